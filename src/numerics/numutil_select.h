#pragma once
// Partition and selection for median splits of point sets. A selection moves
// the k-th smallest key of [lo, hi] to position k, with no larger key before
// it and no smaller key after it, and returns that key; it sorts neither side.
// Layouts: plain doubles; points of three doubles keyed by a coordinate axis;
// wall-point records of eleven doubles whose coordinates are doubles 2 to 4;
// points with a parallel index array permuted alongside; and an index array
// keyed by the values it indexes.
#include <cstdint>

inline constexpr int NUMUTIL_POINT_DOUBLES = 3;
inline constexpr int NUMUTIL_WALL_POINT_DOUBLES = 11;
inline constexpr int NUMUTIL_WALL_POINT_COORDINATES = 2;  // position of x in a wall-point record

void numutil_swap_double(double* a, double* b);
void numutil_swap_uint(std::uint32_t* a, std::uint32_t* b);
void numutil_swap_point(double* a, double* b);
void numutil_swap_wall_point(double* a, double* b);

// Lomuto partition of [lo, hi] around the element at pivot: smaller keys end
// up before it, equal and larger keys after it. Returns its final position.
std::uint32_t numutil_partition_double(double* values, std::uint32_t lo, std::uint32_t hi, std::uint32_t pivot);
std::uint32_t numutil_partition_point(double* points, int axis, std::uint32_t lo, std::uint32_t hi,
                                      std::uint32_t pivot);
std::uint32_t numutil_partition_wall_point(double* records, int axis, std::uint32_t lo, std::uint32_t hi,
                                           std::uint32_t pivot);
std::uint32_t numutil_partition_point_index(double* points, std::uint32_t* indices, int axis, std::uint32_t lo,
                                            std::uint32_t hi, std::uint32_t pivot);
std::uint32_t numutil_partition_index_by_value(const double* values, std::uint32_t* indices, std::uint32_t lo,
                                               std::uint32_t hi, std::uint32_t pivot);

// Iterative quickselect with the middle position as pivot; lo <= k <= hi.
double numutil_select_double(double* values, std::uint32_t lo, std::uint32_t hi, std::uint32_t k);
double numutil_select_point(double* points, int axis, std::uint32_t lo, std::uint32_t hi, std::uint32_t k);
double numutil_select_wall_point(double* records, int axis, std::uint32_t lo, std::uint32_t hi, std::uint32_t k);
double numutil_select_point_index(double* points, std::uint32_t* indices, int axis, std::uint32_t lo,
                                  std::uint32_t hi, std::uint32_t k);
double numutil_select_index_by_value(const double* values, std::uint32_t* indices, std::uint32_t lo,
                                     std::uint32_t hi, std::uint32_t k);
