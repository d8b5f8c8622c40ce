#include "grid/bin_reorder_split.h"

#include <algorithm>

#include "numerics/numutil_select.h"

namespace {

// Selects, among positions first..last, the element of position target on
// the axis; the arrays are passed from first on, as the selection expects.
void select_range(double* centres, std::uint32_t* order, int axis, std::uint64_t first, std::uint64_t last,
                  std::uint64_t target)
{
  numutil_select_point_index(centres + 3 * first, order + first, axis, 0, static_cast<std::uint32_t>(last - first),
                             static_cast<std::uint32_t>(target - first));
}

}  // namespace

void bin_reorder_cell_centre(const std::uint32_t record[8], const double* nodes, double centre[3])
{
  double sum[3] = {0.0, 0.0, 0.0};
  int count = 0;
  for (int k = 0; k < 8; ++k) {
    if (k > 0 && record[k] == record[k - 1]) continue;
    const double* p = nodes + 3 * std::size_t(record[k]);
    sum[0] += p[0];
    sum[1] += p[1];
    sum[2] += p[2];
    ++count;
  }
  for (int d = 0; d < 3; ++d) centre[d] = sum[d] / count;
}

void bin_reorder_split_order(double* centres, std::uint32_t* order, std::uint32_t n, std::uint32_t x,
                             std::uint32_t y, std::uint32_t z)
{
  if (n == 0) return;
  // 64-bit block sizes: split counts far above the cell count only make
  // empty blocks, never wrapped ones.
  const std::uint64_t nx = std::max<std::uint32_t>(x, 1), ny = std::max<std::uint32_t>(y, 1),
                      nz = std::max<std::uint32_t>(z, 1);
  const std::uint64_t blocks = nx * ny * nz;
  const std::uint64_t per = n / blocks + (n % blocks ? 1 : 0);
  const std::uint64_t size_y = nz * per, size_x = ny * size_y, last = n - 1;
  // Blocks are filled in order, so once one begins past its slab every
  // later one of that slab is empty too.
  for (std::uint64_t ix = 0; ix < nx; ++ix) {
    const std::uint64_t s = ix * size_x;
    if (s > last) break;
    const std::uint64_t e = std::min(s + size_x - 1, last);
    select_range(centres, order, 0, s, last, e);
    for (std::uint64_t iy = 0; iy < ny; ++iy) {
      const std::uint64_t s2 = s + iy * size_y;
      if (s2 > e) break;
      const std::uint64_t e2 = std::min(s2 + size_y - 1, last);
      select_range(centres, order, 1, s2, e, e2);
      for (std::uint64_t iz = 0; iz < nz; ++iz) {
        const std::uint64_t s3 = s2 + iz * per;
        if (s3 > e2) break;
        const std::uint64_t e3 = std::min(s3 + per - 1, last);
        select_range(centres, order, 2, s3, e2, e3);
      }
    }
  }
}

std::vector<std::uint32_t> bin_reorder_inverse(const std::vector<std::uint32_t>& order)
{
  std::vector<std::uint32_t> table(order.size());
  for (std::size_t p = 0; p < order.size(); ++p) table[order[p]] = static_cast<std::uint32_t>(p);
  return table;
}
