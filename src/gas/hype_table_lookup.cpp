/*
 * Finds the cell around a coordinate on each axis of a property table and blends the cell's corner
 * values linearly. Two-axis lookups go through the table's own index function, while the 1D, 2D
 * and 3D kernels compute the cell from the node spacing, fill one bracket per axis and pass the
 * brackets to the interpolators. The functions keep no state and read nodes and values straight
 * from the table. Coordinates are not limited on the way, so the two bounds checks have to run
 * before a lookup wherever extrapolation is unwanted.
 */
#include "gas/hype_table_lookup.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "gas/eos.h"

namespace {

constexpr auto blend = hype_blend;

// Runs from 0 at the lower node to 1 at the upper one; outside the cell it drops below 0 or
// exceeds 1, which is what makes the blend extrapolate.
double weight(const hype_bracket_t* b, double x) { return (x - b->lower_node) / (b->upper_node - b->lower_node); }

// The cell of a uniform-index kernel: (x - node 0)/delta truncated, limited
// to the cells of the axis.
std::uint32_t uniform_cell(const hype_link_t* axis, double x)
{
  // With node 0 at 300, delta 50 and 5 nodes, x = 420 gives u = 2.4 and cell 2, x = 500 gives u =
  // 4 and is held at cell 3, and x = 200 gives cell 0.
  const double u = (x - axis->nodes[0]) / axis->delta;
  const double highest = static_cast<double>(axis->total) - 2.0;
  // The limits are tested on the double before the cast, because converting a negative or too
  // large double to an unsigned integer is undefined. The axis needs at least two nodes, or
  // highest itself is negative.
  if (u >= highest) return static_cast<std::uint32_t>(highest);
  if (u > 0.0) return static_cast<std::uint32_t>(u);
  // A NaN fails both comparisons and lands here; its weight is then NaN and carries through to the
  // result.
  return 0;
}

// A value that is no number lies in no range.
int outside(double v, const hype_link_t* axis) { return !(v >= axis->first && v <= axis->last); }

}  // namespace

bool hype_table_same_grid_2d(const hype_table_t* a, const hype_table_t* b)
{
  if (!a || !b || a->naxes != 2 || b->naxes != 2 || a->index_of != b->index_of) return false;
  for (int k = 0; k < 2; ++k) {
    const hype_link_t &p = a->axis[k], &q = b->axis[k];
    // Equal totals are established first, so the byte comparison below stays inside both node
    // arrays.
    if (p.total != q.total || !p.nodes || !q.nodes) return false;
    // Shared node arrays skip the comparison. Otherwise the match is bitwise, so 0.0 and -0.0
    // count as different.
    if (p.nodes != q.nodes && std::memcmp(p.nodes, q.nodes, p.total * sizeof(double)) != 0) return false;
    // The index functions read the distribution's parameters as well.
    if (p.n != q.n || p.nmin != q.nmin || p.min != q.min || p.max != q.max || p.delta != q.delta || p.p0 != q.p0 ||
        p.p1 != q.p1 || p.p2 != q.p2)
      return false;
  }
  return true;
}

double hype_table_interpolate_2d(const hype_table_t* t, double x, double y)
{
  return hype_table_at_2d(t, hype_table_point_2d(t, x, y));
}

// Reads nodes[lower + 1], so lower may be at most the axis total minus 2.
void hype_bracket_init(hype_bracket_t* b, std::uint32_t lower, std::uint32_t stride, const hype_link_t* axis)
{
  b->stride = stride;
  b->lower = lower;
  b->upper = lower + 1;
  b->lower_node = axis->nodes[lower];
  b->upper_node = axis->nodes[lower + 1];
}

double hype_bracket_interp_1d(const double* v, const hype_bracket_t* b, double x)
{
  return blend(weight(b, x), v[b->lower], v[b->upper]);
}

double hype_bracket_interp_2d(const double* v, double x, double y, const hype_bracket_t* b0, const hype_bracket_t* b1)
{
  const double w0 = weight(b0, x);
  // Axis 0 varies fastest: with a stride of 5, lower cells 2 and 3 read values 17 and 18 here and
  // 22 and 23 in the next row. The cast keeps the product from wrapping at 32 bits.
  const double* row0 = v + b0->lower + static_cast<std::size_t>(b0->stride) * b1->lower;
  const double* row1 = v + b0->lower + static_cast<std::size_t>(b0->stride) * b1->upper;
  return blend(weight(b1, y), blend(w0, row0[0], row0[1]), blend(w0, row1[0], row1[1]));
}

double hype_bracket_interp_3d(const double* v, double x, double y, double z, const hype_bracket_t* b0,
                              const hype_bracket_t* b1, const hype_bracket_t* b2)
{
  // A plane holds one full layer of axes 0 and 1: strides 5 and 4 give 20, so a lower index of 2
  // on axis 2 blends the layers starting at 40 and 60.
  const std::size_t plane = static_cast<std::size_t>(b0->stride) * b1->stride;
  const double lower = hype_bracket_interp_2d(v + plane * b2->lower, x, y, b0, b1);
  const double upper = hype_bracket_interp_2d(v + plane * b2->upper, x, y, b0, b1);
  return blend(weight(b2, z), lower, upper);
}

double hype_table_lookup_1d_linear(const hype_table_t* t, double x)
{
  hype_bracket_t b0;
  hype_bracket_init(&b0, uniform_cell(&t->axis[0], x), t->axis[0].total, &t->axis[0]);
  return hype_bracket_interp_1d(t->values, &b0, x);
}

double hype_table_lookup_2d_linear(const hype_table_t* t, double x, double y)
{
  hype_bracket_t b0, b1;
  hype_bracket_init(&b0, uniform_cell(&t->axis[0], x), t->axis[0].total, &t->axis[0]);
  hype_bracket_init(&b1, uniform_cell(&t->axis[1], y), t->axis[1].total, &t->axis[1]);
  return hype_bracket_interp_2d(t->values, x, y, &b0, &b1);
}

double hype_table_lookup_3d_linear(const hype_table_t* t, double x, double y, double z)
{
  hype_bracket_t b0, b1, b2;
  hype_bracket_init(&b0, uniform_cell(&t->axis[0], x), t->axis[0].total, &t->axis[0]);
  hype_bracket_init(&b1, uniform_cell(&t->axis[1], y), t->axis[1].total, &t->axis[1]);
  hype_bracket_init(&b2, uniform_cell(&t->axis[2], z), t->axis[2].total, &t->axis[2]);
  return hype_bracket_interp_3d(t->values, x, y, z, &b0, &b1, &b2);
}

// Truncates toward zero without limiting the result to the axis: u = -0.4 gives 0, u = -1.6 gives
// -1, and an x past the last node gives an index past the end. A zero delta or a NaN gives 0.
std::int64_t hype_linear_index(const double* nodes, double delta, double x)
{
  const double u = (x - nodes[0]) / delta;
  return std::isfinite(u) ? static_cast<std::int64_t>(u) : 0;
}

std::int64_t hype_bracket_check(const double* nodes, std::int64_t lower, std::int64_t upper, double x)
{
  constexpr double kHit = 1e-4;
  // The upper node is tested first: between nodes 1 and 2, x = 1.99995 counts as a hit on the
  // upper one although it lies inside the cell. The tolerance is absolute, not scaled to the
  // spacing.
  if (std::fabs(nodes[upper] - x) < kHit) return upper;
  if (std::fabs(nodes[lower] - x) < kHit || (nodes[lower] < x && x < nodes[upper])) return lower;
  if (nodes[upper] < x) return upper;
  // One cell below the pair, which is -1 when lower is 0; a NaN reaches the last return and gives
  // -1 as well.
  if (x < nodes[lower]) return lower - 1;
  return -1;
}

// Halves the range until a node lies within closeness of x, then lets hype_bracket_check choose
// the side. For nodes 0 to 4, x = 2.6 and closeness 0.5, node 2 is too far, node 3 is close, and
// the check on 3 and 4 returns 2. Nodes must ascend; an empty range gives -5.
std::int64_t hype_bisect(const double* nodes, std::int64_t left, std::int64_t right, double closeness, double x)
{
  if (left > right) return -5;
  while (left <= right) {
    const std::int64_t mid = left + (right - left) / 2;
    const double diff = nodes[mid] - x;
    std::printf("delta = %lf, diff = %lf, fabs(diff) = %lf \n", closeness, diff, std::fabs(diff));
    std::printf("arrLeft[%d] = %.3lf,arrRight[%d] = %.3lf, arrMid[%d] = %.3lf \n", static_cast<int>(left),
                nodes[left], static_cast<int>(right), nodes[right], static_cast<int>(mid), nodes[mid]);
    std::printf("==============================\n");
    if (std::fabs(diff) < closeness) {
      const std::int64_t found = hype_bracket_check(nodes, mid, mid + 1, x);
      std::printf("index = %d , arr[%d] = %lf\n", static_cast<int>(found), static_cast<int>(found),
                  found >= 0 ? nodes[found] : 0.0);
      return found;
    }
    if (left == right) break;
    if (x > nodes[mid])
      left = mid + 1;
    else
      right = mid - 1;
  }
  std::printf("index = %d , arr[%d] = %lf\n", static_cast<int>(left), static_cast<int>(left), nodes[left]);
  return left;
}

int hype_table_check_bounds(std::int32_t cell, const eos_t* eos, const double c[3], int kind, const char* name0,
                            const char* name1, double a, double b)
{
  // A kind outside the link array is treated like a missing table, so the point passes; the range
  // test has to precede the indexing.
  const hype_table_t* t = kind >= 0 && kind < EOS_TABLE_LINKS ? eos->table_link[kind] : nullptr;
  if (!t) return 1;
  const hype_link_t& a0 = t->axis[0];
  const hype_link_t& a1 = t->axis[1];
  // Axis 0 is judged first, so when both values are outside just the first is reported. The cell
  // and its coordinates serve the message alone.
  if (outside(a, &a0)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 68, name0, static_cast<int>(cell), c[0], c[1], c[2], a, a0.first, a0.last);
    return 0;
  }
  if (outside(b, &a1)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 68, name1, static_cast<int>(cell), c[0], c[1], c[2], b, a1.first, a1.last);
    return 0;
  }
  return 1;
}

int hype_table_check_bounds_print(std::int32_t cell, const hype_table_t* t, double a, double b)
{
  const double v[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    const hype_link_t& axis = t->axis[k];
    if (outside(v[k], &axis)) {
      std::printf("Value of param %s exceeded from table bound in cell %d. value: %lf, bounds: %lf : %lf \n", axis.name,
                  static_cast<int>(cell), v[k], axis.first, axis.last);
      return 0;
    }
  }
  return 1;
}
