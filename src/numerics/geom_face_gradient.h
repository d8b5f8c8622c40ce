#pragma once
// Face gradients of the diffusive fluxes. Each kernel writes, for count
// variables, one gradient vector through out[i] (a pointer to three doubles
// anywhere in the caller's storage), with the component along a switched-off
// axis (g_axis_active) exactly zero. None of them tests its input.
#include <cstdint>

#include "zone/zone.h"

// Thin layer: out[i] = n s[i] / |n . d|, with n the face normal, d the vector
// from the first cell's centre to the second's and s[i] the difference of
// variable i across the face (second cell minus first). The context is not read.
void geom_face_normal_scaled(zone_worker_t* context, const double* n, const double* d, std::uint32_t count,
                             const double* s, double* const* out);

// Averaged and corrected: the mean m of the cell gradients ga[i] and gb[i]
// with its component along d replaced by the difference quotient:
// out[i] = m + ((s[i] - m . d) / |d|^2) d. The context is not read.
void geom_plane_project_midpoints(zone_worker_t* context, const double* d, std::uint32_t count, const double* s,
                                  const double* const* ga, const double* const* gb, double* const* out);

// Diamond: a Green-Gauss sum over the triangles joining each edge of the
// context's current face to the centres of cells c0 and c1, with the zone's
// face-edge weights. Variable i is the cell array cell_slots[i] and the node
// array node_slots[i] of the context's pack record.
void geom_face_diamond_gradient(zone_worker_t* context, std::uint32_t c0, std::uint32_t c1,
                                const std::uint32_t* cell_slots, const std::uint32_t* node_slots,
                                std::uint32_t count, double* const* out);

// The same kernel under its second name (both read the zone's cell storage).
void geom_face_diamond_gradient_alt(zone_worker_t* context, std::uint32_t c0, std::uint32_t c1,
                                    const std::uint32_t* cell_slots, const std::uint32_t* node_slots,
                                    std::uint32_t count, double* const* out);
