#pragma once
// Lookups in property tables. Every lookup is bilinear in the cell of each
// axis that the axis's own index function finds, so its cost does not depend
// on the table size: no search, no allocation.
//
//   f(x, y) = (1 - w1) ((1 - w0) f00 + w0 f10) + w1 ((1 - w0) f01 + w0 f11)
//   w0 = (x - N0[i]) / (N0[i+1] - N0[i]),  w1 = (y - N1[j]) / (N1[j+1] - N1[j])
//
// A point beyond the first or last node uses the end cell with its weight
// unclamped: it is extrapolated linearly from that cell. Callers that must
// not extrapolate check the bounds first. A NaN coordinate gives NaN.
#include <cstddef>
#include <cstdint>

#include "gas/hype_table.h"

struct eos_t;

// The cell and the two nodes of one axis around a coordinate.
struct hype_bracket_t {
  std::uint32_t stride;  // the axis total: the stride of the next axis
  std::uint32_t lower;
  std::uint32_t upper;
  double lower_node;
  double upper_node;
};

double hype_table_interpolate_2d(const hype_table_t* table, double x, double y);

// One point of a two-axis table: the offset of its cell's lowest value, the
// node count of axis 0 (the distance to the next row) and the two weights.
// The tables of one grid share it: bracket once, interpolate each table.
struct hype_point_2d_t {
  std::size_t offset;
  std::uint32_t row;
  double w0, w1;
};
// Inline: the equilibrium-gas kernels look up several tables per face side.
inline double hype_blend(double w, double lo, double hi) { return (1.0 - w) * lo + w * hi; }
// The cell of x on an axis of table t: the linear axes' index inline (the
// same operations as hype_index_linear), the others by their function.
inline std::uint32_t hype_table_cell(const hype_table_t* t, const hype_link_t& a, double x)
{
  if (t->index_of != hype_index_linear) return static_cast<std::uint32_t>(t->index_of(&a, x));
  const double u = (x - a.nodes[0]) / a.delta;
  const double highest = static_cast<double>(a.total) - 2.0;
  if (u >= highest) return static_cast<std::uint32_t>(highest);
  if (u > 0.0) return static_cast<std::uint32_t>(u);
  return 0;
}
inline hype_point_2d_t hype_table_point_2d(const hype_table_t* t, double x, double y)
{
  const hype_link_t& a0 = t->axis[0];
  const hype_link_t& a1 = t->axis[1];
  const std::uint32_t i = hype_table_cell(t, a0, x);
  const std::uint32_t j = hype_table_cell(t, a1, y);
  hype_point_2d_t at;
  at.row = a0.total;
  at.offset = i + static_cast<std::size_t>(j) * at.row;
  at.w0 = (x - a0.nodes[i]) / (a0.nodes[i + 1] - a0.nodes[i]);
  at.w1 = (y - a1.nodes[j]) / (a1.nodes[j + 1] - a1.nodes[j]);
  return at;
}
// The value of `table` at a point of its grid (bitwise what
// hype_table_interpolate_2d gives at the point's coordinates).
inline double hype_table_at_2d(const hype_table_t* t, const hype_point_2d_t& at)
{
  const double* row0 = t->values + at.offset;
  const double* row1 = row0 + at.row;
  return hype_blend(at.w1, hype_blend(at.w0, row0[0], row0[1]), hype_blend(at.w0, row1[0], row1[1]));
}
// 1 when the two tables have two axes with the same nodes and index
// function: a point of one is a point of the other.
bool hype_table_same_grid_2d(const hype_table_t* a, const hype_table_t* b);

void hype_bracket_init(hype_bracket_t* bracket, std::uint32_t lower, std::uint32_t stride, const hype_link_t* axis);
double hype_bracket_interp_1d(const double* values, const hype_bracket_t* b, double x);
double hype_bracket_interp_2d(const double* values, double x, double y, const hype_bracket_t* b0,
                              const hype_bracket_t* b1);
double hype_bracket_interp_3d(const double* values, double x, double y, double z, const hype_bracket_t* b0,
                              const hype_bracket_t* b1, const hype_bracket_t* b2);

// Uniform-index kernels, exact only on linear axes.
double hype_table_lookup_1d_linear(const hype_table_t* table, double x);
double hype_table_lookup_2d_linear(const hype_table_t* table, double x, double y);
double hype_table_lookup_3d_linear(const hype_table_t* table, double x, double y, double z);
std::int64_t hype_linear_index(const double* nodes, double delta, double x);
std::int64_t hype_bracket_check(const double* nodes, std::int64_t lower, std::int64_t upper, double x);
std::int64_t hype_bisect(const double* nodes, std::int64_t left, std::int64_t right, double closeness, double x);

// 1 when (a, b) lies within the table of this kind of the equation of state
// (or it has none); else message 68 naming the first parameter outside.
int hype_table_check_bounds(std::int32_t cell, const eos_t* eos, const double coordinates[3], int kind,
                            const char* name0, const char* name1, double a, double b);
int hype_table_check_bounds_print(std::int32_t cell, const hype_table_t* table, double a, double b);
