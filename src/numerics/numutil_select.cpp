#include "numerics/numutil_select.h"

#include <cstddef>
#include <utility>

namespace {

inline std::size_t at(std::uint32_t position, int width) { return static_cast<std::size_t>(position) * width; }

// The five layouts: a key per position and a swap of whole elements.
struct values_layout {
  double* v;
  double key(std::uint32_t j) const { return v[j]; }
  void swap(std::uint32_t i, std::uint32_t j) const { numutil_swap_double(v + i, v + j); }
};

struct points_layout {
  double* p;
  std::int8_t axis;
  double key(std::uint32_t j) const { return p[at(j, NUMUTIL_POINT_DOUBLES) + axis]; }
  void swap(std::uint32_t i, std::uint32_t j) const
  {
    numutil_swap_point(p + at(i, NUMUTIL_POINT_DOUBLES), p + at(j, NUMUTIL_POINT_DOUBLES));
  }
};

struct wall_points_layout {
  double* r;
  std::int8_t axis;
  double key(std::uint32_t j) const
  {
    return r[at(j, NUMUTIL_WALL_POINT_DOUBLES) + NUMUTIL_WALL_POINT_COORDINATES + axis];
  }
  void swap(std::uint32_t i, std::uint32_t j) const
  {
    numutil_swap_wall_point(r + at(i, NUMUTIL_WALL_POINT_DOUBLES), r + at(j, NUMUTIL_WALL_POINT_DOUBLES));
  }
};

struct point_index_layout {
  double* p;
  std::uint32_t* idx;
  std::int8_t axis;
  double key(std::uint32_t j) const { return p[at(j, NUMUTIL_POINT_DOUBLES) + axis]; }
  void swap(std::uint32_t i, std::uint32_t j) const
  {
    numutil_swap_point(p + at(i, NUMUTIL_POINT_DOUBLES), p + at(j, NUMUTIL_POINT_DOUBLES));
    numutil_swap_uint(idx + i, idx + j);
  }
};

struct index_by_value_layout {
  const double* v;
  std::uint32_t* idx;
  double key(std::uint32_t j) const { return v[idx[j]]; }
  void swap(std::uint32_t i, std::uint32_t j) const { numutil_swap_uint(idx + i, idx + j); }
};

template <typename L>
std::uint32_t partition(const L& l, std::uint32_t lo, std::uint32_t hi, std::uint32_t pivot)
{
  const double pivot_key = l.key(pivot);
  l.swap(pivot, hi);
  std::uint32_t i = lo;
  for (std::uint32_t j = lo; j < hi; ++j) {
    if (pivot_key > l.key(j)) {
      l.swap(i, j);
      ++i;
    }
  }
  l.swap(hi, i);
  return i;
}

// The loop runs while the range holds more than one position, so that a
// range that has closed around k (or an out-of-range k) ends it.
template <typename L>
double select(const L& l, std::uint32_t lo, std::uint32_t hi, std::uint32_t k)
{
  while (lo < hi) {
    const std::uint32_t i = partition(l, lo, hi, lo + (hi - lo) / 2);
    if (i == k) break;
    if (k < i)
      hi = i - 1;
    else
      lo = i + 1;
  }
  return l.key(k);
}

}  // namespace

void numutil_swap_double(double* a, double* b) { std::swap(*a, *b); }

void numutil_swap_uint(std::uint32_t* a, std::uint32_t* b) { std::swap(*a, *b); }

void numutil_swap_point(double* a, double* b)
{
  for (int i = 0; i < NUMUTIL_POINT_DOUBLES; ++i) std::swap(a[i], b[i]);
}

void numutil_swap_wall_point(double* a, double* b)
{
  for (int i = 0; i < NUMUTIL_WALL_POINT_DOUBLES; ++i) std::swap(a[i], b[i]);
}

std::uint32_t numutil_partition_double(double* values, std::uint32_t lo, std::uint32_t hi, std::uint32_t pivot)
{
  return partition(values_layout{values}, lo, hi, pivot);
}

std::uint32_t numutil_partition_point(double* points, int axis, std::uint32_t lo, std::uint32_t hi,
                                      std::uint32_t pivot)
{
  return partition(points_layout{points, static_cast<std::int8_t>(axis)}, lo, hi, pivot);
}

std::uint32_t numutil_partition_wall_point(double* records, int axis, std::uint32_t lo, std::uint32_t hi,
                                           std::uint32_t pivot)
{
  return partition(wall_points_layout{records, static_cast<std::int8_t>(axis)}, lo, hi, pivot);
}

std::uint32_t numutil_partition_point_index(double* points, std::uint32_t* indices, int axis, std::uint32_t lo,
                                            std::uint32_t hi, std::uint32_t pivot)
{
  return partition(point_index_layout{points, indices, static_cast<std::int8_t>(axis)}, lo, hi, pivot);
}

std::uint32_t numutil_partition_index_by_value(const double* values, std::uint32_t* indices, std::uint32_t lo,
                                               std::uint32_t hi, std::uint32_t pivot)
{
  return partition(index_by_value_layout{values, indices}, lo, hi, pivot);
}

double numutil_select_double(double* values, std::uint32_t lo, std::uint32_t hi, std::uint32_t k)
{
  return select(values_layout{values}, lo, hi, k);
}

double numutil_select_point(double* points, int axis, std::uint32_t lo, std::uint32_t hi, std::uint32_t k)
{
  return select(points_layout{points, static_cast<std::int8_t>(axis)}, lo, hi, k);
}

double numutil_select_wall_point(double* records, int axis, std::uint32_t lo, std::uint32_t hi, std::uint32_t k)
{
  return select(wall_points_layout{records, static_cast<std::int8_t>(axis)}, lo, hi, k);
}

double numutil_select_point_index(double* points, std::uint32_t* indices, int axis, std::uint32_t lo,
                                  std::uint32_t hi, std::uint32_t k)
{
  return select(point_index_layout{points, indices, static_cast<std::int8_t>(axis)}, lo, hi, k);
}

double numutil_select_index_by_value(const double* values, std::uint32_t* indices, std::uint32_t lo,
                                     std::uint32_t hi, std::uint32_t k)
{
  return select(index_by_value_layout{values, indices}, lo, hi, k);
}
