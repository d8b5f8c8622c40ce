#include "grid/bin_reorder_split.h"

#include <algorithm>
#include <new>
#include <string>
#include <unistd.h>

#include "core/log.h"
#include "grid/bin_reorder.h"
#include "grid/convert2metis.h"
#include "grid/str2bin.h"
#include "grid/uns_bin.h"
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

int report_memory(std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), bytes);
  return 0;
}

// Number of whole records of a file; message 56 when it does not fit the
// 32-bit numbering.
int record_count(grid_stream_t* s, std::uint64_t record, std::uint32_t* count)
{
  std::uint64_t bytes = 0;
  if (!s->size(&bytes)) return 0;
  if (bytes / record >= UINT32_MAX) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, s->path().c_str());
    return 0;
  }
  *count = static_cast<std::uint32_t>(bytes / record);
  return 1;
}

// The number of blocks x·y·z, or UINT64_MAX when the product does not fit
// 64 bits (three 32-bit counts can reach 2^96).
std::uint64_t block_count(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
  std::uint64_t blocks = std::max<std::uint32_t>(x, 1);
  for (std::uint64_t v : {std::max<std::uint32_t>(y, 1), std::max<std::uint32_t>(z, 1)}) {
    if (blocks > UINT64_MAX / v) return UINT64_MAX;
    blocks *= v;
  }
  return blocks;
}

// More blocks than cells leaves blocks without a cell, and a product beyond
// 64 bits cannot even be divided by: both are refused before any division.
// A grid without cells has nothing to divide.
int check_blocks(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t n)
{
  if (n == 0 || block_count(x, y, z) <= n) return 1;
  std::string splits = std::to_string(x);
  splits.append("x").append(std::to_string(y)).append("x").append(std::to_string(z));
  std::string reason = "more blocks than the ";
  reason.append(std::to_string(n)).append(" cells of the grid");
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, splits.c_str(), reason.c_str());
  return 0;
}

int read_split_order(const char* prefix, std::uint32_t x, std::uint32_t y, std::uint32_t z, int rank,
                     std::vector<std::uint32_t>* order)
{
  std::vector<double> centres;
  if (!bin_reorder_read_centres(prefix, true, &centres)) return 0;
  const std::uint32_t n = static_cast<std::uint32_t>(centres.size() / 3);
  if (!check_blocks(x, y, z, n)) return 0;
  log_stdout(rank, LOG_LEVEL_INF, 153, static_cast<long>(x), static_cast<long>(y), static_cast<long>(z));
  try {
    order->resize(n);
  } catch (const std::bad_alloc&) {
    return report_memory(std::size_t(n) * sizeof(std::uint32_t));
  }
  for (std::uint32_t p = 0; p < n; ++p) (*order)[p] = p;
  bin_reorder_split_order(centres.data(), order->data(), n, x, y, z);
  return 1;
}

// Split counts of the converter mode: at least 1 and within the 32-bit
// numbering of the grid files.
int check_splits(const char* prefix, long x, long y, long z)
{
  for (long v : {x, y, z}) {
    if (v >= 1 && v <= long(UINT32_MAX)) continue;
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, uns_path(prefix, UNS_SUFFIX_RNK).c_str());
    return 0;
  }
  return 1;
}

}  // namespace

int bin_reorder_read_centres(const char* prefix, bool check_bnd, std::vector<double>* centres)
{
  constexpr std::uint32_t kChunk = 1u << 16;
  std::uint32_t nnodes = 0, ncells = 0;
  std::vector<double> nodes;
  {
    grid_stream_t vrt;
    if (!vrt.open_read(uns_path(prefix, UNS_SUFFIX_VRT)) || !record_count(&vrt, UNS_VRT_RECORD, &nnodes)) return 0;
    try {
      nodes.resize(3 * std::size_t(nnodes));
    } catch (const std::bad_alloc&) {
      return report_memory(3 * std::size_t(nnodes) * sizeof(double));
    }
    if (!vrt.read_real(nodes.data(), nodes.size()) || !vrt.close()) return 0;
  }
  if (check_bnd) {
    grid_stream_t bnd;
    std::uint64_t bytes = 0;
    if (!bnd.open_read(uns_path(prefix, UNS_SUFFIX_BND)) || !bnd.size(&bytes) || !bnd.close()) return 0;
  }
  grid_stream_t cel;
  if (!cel.open_read(uns_path(prefix, UNS_SUFFIX_CEL)) || !record_count(&cel, UNS_CEL_RECORD, &ncells)) return 0;
  try {
    centres->assign(3 * std::size_t(ncells), 0.0);
  } catch (const std::bad_alloc&) {
    return report_memory(3 * std::size_t(ncells) * sizeof(double));
  }
  std::vector<std::uint32_t> block(std::size_t(kChunk) * 8);
  for (std::uint32_t first = 0; first < ncells; first += kChunk) {
    const std::uint32_t count = std::min(kChunk, ncells - first);
    if (!cel.read_uint(block.data(), std::size_t(count) * 8)) return 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t* record = &block[std::size_t(i) * 8];
      for (int k = 0; k < 8; ++k) {
        if (record[k] < nnodes) continue;
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 39, cel.path().c_str(), static_cast<long>(first + i));
        return 0;
      }
      bin_reorder_cell_centre(record, nodes.data(), &(*centres)[3 * (std::size_t(first) + i)]);
    }
  }
  return cel.close();
}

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
  const std::uint64_t blocks = block_count(x, y, z);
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

int bin_reorder_split(const char* prefix, std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
  std::vector<std::uint32_t> order;
  return read_split_order(prefix, x, y, z, LOG_RANK_ALL, &order) && bin_reorder_renumber(prefix, order);
}

int bin_reorder_metis_split(const char* prefix, long x, long y, long z)
{
  if (!check_splits(prefix, x, y, z)) return 0;
  std::vector<std::uint32_t> order;
  if (!read_split_order(prefix, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                        static_cast<std::uint32_t>(z), LOG_RANK_MSTR, &order))
    return 0;
  // The partition file last: it marks the grid files as complete.
  return bin_reorder_renumber(prefix, order) &&
         bin_reorder_write_partition(prefix, {0}, static_cast<std::uint32_t>(order.size()));
}

int bin_convert_and_split(const char* input, const char* output, long x, long y, long z)
{
  if (!bin_files_output_folder(output)) return 0;
  const std::string staged = bin_files_staged(output, "split");
  bin_files_remove_stale(output);
  bin_files_remove(staged.c_str());
  if (str2bin_convert_with_counts(input, staged.c_str()) != 1 || !bin_reorder_metis_split(staged.c_str(), x, y, z)) {
    bin_files_remove(staged.c_str());
    return 0;
  }
  return bin_files_publish(output, staged.c_str());
}
