#pragma once
// What the implicit face and cell loops of the mean-flow system share: the
// faces of a batch seen from one side, and the cell loops of the system layer.
#include <cstddef>
#include <cstdint>

#include "system/sys_uns_cells.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

namespace sys_mf_parts {

// Doubles between the outputs of two faces of a batch (a 5x5 block; the
// matrix-free kernels write the first five).
inline constexpr int kFaceStride = 25;

// The faces of a batch seen from the pass's side (w->face_scalar: +1 the
// face's first cell, -1 its second): body(face, own, neighbour, oriented
// normal, owner block, neighbour block); the context's face is set.
template <class Body>
success_t for_face_sides(zone_worker_t* w, std::uint32_t first, std::uint32_t count, Body body);

// The same with the outputs of two faces `stride` doubles apart (an n x n
// block of a system of n equations).
template <class Body>
success_t for_face_sides_strided(zone_worker_t* w, std::uint32_t first, std::uint32_t count, std::size_t stride,
                                 Body body)
{
  const double sigma = w->face_scalar < 0.0 ? -1.0 : 1.0;
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint32_t* __restrict__ cell_0 = w->pack->face_cell_0;
  const std::uint32_t* __restrict__ cell_1 = w->pack->face_cell_1;
  int ok = 1;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const double* nf = g.of(f) + ZONE_FACE_NX;
    const double n[3] = {sigma * nf[0], sigma * nf[1], sigma * nf[2]};
    const std::uint32_t own = sigma > 0.0 ? cell_0[f] : cell_1[f];
    const std::uint32_t nb = sigma > 0.0 ? cell_1[f] : cell_0[f];
    const std::size_t at = stride * static_cast<std::size_t>(f - first);
    w->face = f;
    ok = body(f, own, nb, n, w->out_cell_0 + at, w->out_cell_1 + at) && ok;
  }
  return ok;
}

template <class Body>
success_t for_face_sides(zone_worker_t* w, std::uint32_t first, std::uint32_t count, Body body)
{
  return for_face_sides_strided(w, first, count, kFaceStride, body);
}

// The cell loops of the system layer.
using sys_uns_parts::for_cell_faces;
using sys_uns_parts::for_range;

}  // namespace sys_mf_parts
