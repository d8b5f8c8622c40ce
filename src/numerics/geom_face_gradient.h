#pragma once
// Face gradients of the diffusive fluxes. Each kernel writes, for count
// variables, one gradient vector through out[i] (a pointer to three doubles
// anywhere in the caller's storage), with the component along a switched-off
// axis (g_axis_active) exactly zero. None of them tests its input.
#include <cstddef>
#include <cstdint>

#include "numerics/axis.h"
#include "numerics/lanes.h"

// Thin layer: out[i] = n s[i] / max(|n . d|, 0.1 |d|), with n the face
// normal, d the vector from the first cell's centre to the second's and s[i]
// the difference of variable i across the face (second cell minus first).
// The floor keeps the gradient finite where the centre line lies in or near
// the face plane; the Jacobians of this gradient use the same divisor.
void geom_face_normal_scaled(const double* n, const double* d, std::uint32_t count, const double* s,
                             double* const* out);

// Averaged and corrected: the mean m of the cell gradients ga[i] and gb[i]
// with its component along d replaced by the difference quotient:
// out[i] = m + ((s[i] - m . d) / |d|^2) d.
void geom_plane_project_midpoints(const double* d, std::uint32_t count, const double* s, const double* const* ga,
                                  const double* const* gb, double* const* out);

// The face of the diamond kernel: its ring of node_count node numbers, and
// per edge e (from ring[e] to ring[e + 1], the last edge closing the ring)
// the weights at weights + e * weight_stride: three doubles for the side of
// the face's first cell, then three for the side of its second cell.
struct geom_diamond_face_t {
  const std::uint32_t* ring;
  std::uint32_t node_count;
  const double* weights;
  std::size_t weight_stride;  // doubles from one edge's weights to the next
};

// The values of one variable over the cells or the nodes: entity e at
// base[e * stride] (stride 1 for a plain array; the width of the block when
// the values of an entity are stored side by side).
struct geom_values_t {
  const double* base;
  std::uint32_t stride;
  double operator[](std::uint32_t e) const { return base[static_cast<std::size_t>(e) * stride]; }
};

// Diamond: a Green-Gauss sum over the triangles joining each edge of the face
// to the centres of cells c0 and c1, with the face-edge weights. Variable i
// has its cell values in cell_values[i] and its node values in node_values[i];
// with q_k = (v_k + node_a + node_b) / 3 on the edge (a, b) for cell k,
// out[i] = sum over edges of q_0 w_0 + q_1 w_1.
void geom_face_diamond_gradient(const geom_diamond_face_t& face, std::uint32_t c0, std::uint32_t c1,
                                const geom_values_t* cell_values, const geom_values_t* node_values,
                                std::uint32_t count, double* const* out);

// The same for a number of variables fixed at compile time, inline in the
// caller's face loop: the same sums in the same order, so the same results
// bit for bit.
template <std::uint32_t Count>
inline void geom_face_diamond_gradient_of(const geom_diamond_face_t& face, std::uint32_t c0, std::uint32_t c1,
                                          const geom_values_t* cell_values, const geom_values_t* node_values,
                                          double* const* out)
{
  constexpr double kThird = 0.3333333333333333;
  const std::uint32_t k = face.node_count;
  double v0[Count], v1[Count], g[Count][3];
  for (std::uint32_t i = 0; i < Count; ++i) {
    v0[i] = cell_values[i][c0];
    v1[i] = cell_values[i][c1];
    g[i][0] = g[i][1] = g[i][2] = 0.0;
  }
  for (std::uint32_t e = 0; e < k; ++e) {
    const std::uint32_t a = face.ring[e], b = face.ring[e + 1 == k ? 0 : e + 1];
    const double* w = face.weights + e * face.weight_stride;
    for (std::uint32_t i = 0; i < Count; ++i) {
      const double edge = node_values[i][a] + node_values[i][b];
      const double q0 = (v0[i] + edge) * kThird;
      const double q1 = (v1[i] + edge) * kThird;
      for (int d = 0; d < 3; ++d) g[i][d] += q0 * w[d] + q1 * w[3 + d];
    }
  }
  const bool on[3] = {g_axis_active.axis[0] != 0, g_axis_active.axis[1] != 0, g_axis_active.axis[2] != 0};
  for (std::uint32_t i = 0; i < Count; ++i)
    for (int d = 0; d < 3; ++d) out[i][d] = on[d] ? g[i][d] : 0.0;
}

// The same for two variables stored side by side (the second right after the
// first in each cell row and each node row, one stride), in the two lanes of
// a vector: the same operations per variable, so the same results bit for
// bit. out0 and out1 get the gradients of the first and the second.
[[gnu::always_inline]] inline void geom_face_diamond_gradient_pair(const geom_diamond_face_t& face, std::uint32_t c0,
                                                                   std::uint32_t c1, const geom_values_t& cells,
                                                                   const geom_values_t& nodes, double* out0,
                                                                   double* out1)
{
  using v2_t = lanes::pair_t;
  const v2_t third = lanes::splat(0.3333333333333333);
  const std::uint32_t k = face.node_count;
  const v2_t v0 = lanes::load<v2_t>(cells.base + static_cast<std::size_t>(c0) * cells.stride);
  const v2_t v1 = lanes::load<v2_t>(cells.base + static_cast<std::size_t>(c1) * cells.stride);
  v2_t g[3] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  const auto node = [&](std::uint32_t n) {
    return lanes::load<v2_t>(nodes.base + static_cast<std::size_t>(n) * nodes.stride);
  };
  // Edge e's terms, its node values summed (node a, then node b).
  const auto add_edge = [&](std::uint32_t e, const v2_t& edge) {
    const double* w = face.weights + e * face.weight_stride;
    const v2_t q0 = (v0 + edge) * third;
    const v2_t q1 = (v1 + edge) * third;
    for (int d = 0; d < 3; ++d) g[d] = g[d] + (q0 * lanes::splat(w[d]) + q1 * lanes::splat(w[3 + d]));
  };
  if (k == 4) {
    // A quadrilateral's four edges unrolled, each node read once.
    const v2_t n0 = node(face.ring[0]), n1 = node(face.ring[1]), n2 = node(face.ring[2]), n3 = node(face.ring[3]);
    add_edge(0, n0 + n1);
    add_edge(1, n1 + n2);
    add_edge(2, n2 + n3);
    add_edge(3, n3 + n0);
  } else {
    for (std::uint32_t e = 0; e < k; ++e) add_edge(e, node(face.ring[e]) + node(face.ring[e + 1 == k ? 0 : e + 1]));
  }
  for (int d = 0; d < 3; ++d) {
    const bool on = g_axis_active.axis[d] != 0;
    out0[d] = on ? g[d][0] : 0.0;
    out1[d] = on ? g[d][1] : 0.0;
  }
}
