/*
 * Renumbers the cells of a grid stored in files so that each part owns one contiguous range, then
 * rewrites the cell, numbering, face and partition files to match. bin_reorder_metis reads the
 * cell graph, has it partitioned and passes the part of each cell to bin_reorder_apply, which
 * builds the numbering; bin_reorder_renumber starts from a ready order and leaves the partition
 * file alone. Both check the numbering before the first file is replaced. The writers share one
 * temporary name per prefix, so they must run one after another.
 */
#include "grid/bin_reorder.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "core/global.h"
#include "core/log.h"
#include "grid/metis.h"
#include "grid/uns_bin.h"

namespace {

// Face records handled per block; this bounds the memory rewrite_faces needs, however large the
// file.
constexpr std::size_t kChunk = 1u << 16;
// Sizes both the row buffer and the adjacency reserve in read_graph, which rejects a longer row.
constexpr std::uint32_t kMaxNeighbours = 6;

// Returns 0, the failure value here, so that callers can return the call itself.
int report_memory(std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), bytes);
  return 0;
}

// Derives the count from the file size: 320 bytes with a record of 32 give 10. Bytes short of a
// full record at the end are not counted. A count that reaches UINT32_MAX is refused, so the cast
// below cannot truncate.
int record_count(const char* prefix, const char* suffix, std::uint64_t record, std::uint32_t* count)
{
  grid_stream_t s;
  std::uint64_t bytes = 0;
  if (!s.open_read(uns_path(prefix, suffix)) || !s.size(&bytes)) return 0;
  if (bytes / record >= UINT32_MAX) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, s.path().c_str());
    return 0;
  }
  *count = static_cast<std::uint32_t>(bytes / record);
  return s.close();
}

// The cell graph from ".adj+32": neighbours that are cells (below ncells).
int read_graph(const char* prefix, std::uint32_t ncells, std::uint32_t nbnd, std::vector<idx_t>* xadj,
               std::vector<idx_t>* adjncy)
{
  grid_stream_t adj;
  if (!adj.open_read(uns_path(prefix, UNS_SUFFIX_ADJ))) return 0;
  std::uint32_t n = 0;
  if (!adj.read_uint(&n, 1)) return 0;
  // The file starts with its row count, one row for each cell and each boundary entry. The sum is
  // taken in 64 bits so that it cannot wrap and match by accident.
  if (n != static_cast<std::uint64_t>(ncells) + nbnd) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, adj.path().c_str(), 1L);
    return 0;
  }
  // The reserve covers the largest possible graph, so the push_back calls below never reallocate
  // and cannot throw outside this try block.
  try {
    xadj->assign(std::size_t(ncells) + 1, 0);
    adjncy->reserve(std::size_t(ncells) * kMaxNeighbours);
  } catch (const std::bad_alloc&) {
    return report_memory(std::size_t(ncells) * kMaxNeighbours * sizeof(idx_t));
  }
  // Builds the compressed form METIS takes: the neighbours of cell k are adjncy[xadj[k]] up to,
  // not including, adjncy[xadj[k + 1]]. With 5 cells, a first row "3: 1 4 9" keeps 1 and 4, so
  // xadj[1] is 2. Only the cell rows, which come first, are read.
  for (std::uint32_t k = 0; k < ncells; ++k) {
    (*xadj)[k] = static_cast<idx_t>(adjncy->size());
    std::uint32_t row[kMaxNeighbours + 1];
    if (!adj.read_uint(row, 1)) return 0;
    // Must come before the next read, which would otherwise run past the end of row. The reported
    // position is k + 2 because the leading count is number 1.
    if (row[0] > kMaxNeighbours) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, adj.path().c_str(), static_cast<long>(k) + 2);
      return 0;
    }
    if (!adj.read_uint(row + 1, row[0])) return 0;
    for (std::uint32_t j = 1; j <= row[0]; ++j)
      if (row[j] < ncells) adjncy->push_back(static_cast<idx_t>(row[j]));
  }
  (*xadj)[ncells] = static_cast<idx_t>(adjncy->size());
  return adj.close();
}

// graph_bytes: the size of the graph handed to METIS, reported when METIS
// runs out of memory (it does not say how much it asked for).
int report_metis(int status, const char* errbuf, std::size_t graph_bytes = 0)
{
  // -1 stands for an option text that could not be parsed, with the reason in errbuf; the other
  // values are METIS status codes.
  if (status == -1) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 58, errbuf);
  if (status == METIS_ERROR_INPUT) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 59);
  if (status == METIS_ERROR_MEMORY) report_memory(graph_bytes);
  if (status == METIS_ERROR) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 60);
  return 0;
}

// ".cel+32" in the new order: record k is the old record new_to_old[k].
int rewrite_cells(const char* prefix, const std::vector<std::uint32_t>& new_to_old)
{
  const std::string path = uns_path(prefix, UNS_SUFFIX_CEL), tmp = uns_path(prefix, UNS_SUFFIX_TMP);
  const std::size_t n = new_to_old.size();
  std::vector<std::uint32_t> old;
  try {
    // The old records are picked in arbitrary order, so the whole file is held in memory, 8 words
    // per cell, while the new one is written sequentially.
    old.resize(n * 8);
  } catch (const std::bad_alloc&) {
    return report_memory(n * UNS_CEL_RECORD);
  }
  grid_stream_t in, out;
  if (!in.open_read(path) || !in.read_uint(old.data(), old.size()) || !in.close()) return 0;
  if (!out.open_write(tmp)) return 0;
  global_progress_start("bin_reorder_metis start");
  for (std::size_t k = 0; k < n; ++k) {
    // The index is widened before the multiplication; in 32 bits it would wrap from 2^29 cells on.
    if (!out.write_uint(&old[std::size_t(new_to_old[k]) * 8], 8)) return 0;
    global_progress("saving new cel+ file", static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(n));
  }
  // The temporary file takes the place of the old one only after every record is written and the
  // stream has closed without error.
  if (!out.close() || !uns_replace_file(tmp, path)) return 0;
  global_progress_done("cel+ file saved", static_cast<std::uint32_t>(n));
  return 1;
}

// Line k holds k, the new number of old cell k, and the old number of new cell k. For new_to_old =
// {2, 0, 1} the inverse is {1, 2, 0} and the first line reads 0 1 2. Both vectors must have the
// same length.
int rewrite_numbering(const char* prefix, const std::vector<std::uint32_t>& old_to_new,
                      const std::vector<std::uint32_t>& new_to_old)
{
  const std::string path = uns_path(prefix, UNS_SUFFIX_CNV), tmp = uns_path(prefix, UNS_SUFFIX_TMP);
  grid_stream_t out;
  if (!out.open_write(tmp, true)) return 0;
  for (std::size_t k = 0; k < old_to_new.size(); ++k)
    if (!out.printf("%10ld %10ld %10ld\n", static_cast<long>(k), static_cast<long>(old_to_new[k]),
                    static_cast<long>(new_to_old[k])))
      return 0;
  return out.close() && uns_replace_file(tmp, path);
}

// ".fac+32" in the same order, its cell fields below ncells renumbered.
int rewrite_faces(const char* prefix, const std::vector<std::uint32_t>& old_to_new)
{
  // Cell fields at or above ncells do not name a cell and pass through unchanged.
  const std::string path = uns_path(prefix, UNS_SUFFIX_FAC), tmp = uns_path(prefix, UNS_SUFFIX_TMP);
  const std::uint32_t ncells = static_cast<std::uint32_t>(old_to_new.size());
  grid_stream_t in, out;
  std::uint64_t bytes = 0;
  if (!in.open_read(path) || !in.size(&bytes) || !out.open_write(tmp)) return 0;
  const std::uint64_t nfaces = bytes / UNS_FAC_RECORD;
  std::vector<uns_face_rec_t> block(kChunk);
  global_progress_start("bin_reorder_metis start");
  for (std::uint64_t first = 0; first < nfaces; first += kChunk) {
    // The last block may be shorter: 100000 faces are handled as 65536 and then 34464.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, nfaces - first));
    if (!in.read(block.data(), n * sizeof(uns_face_rec_t))) return 0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::uint32_t& c : block[i].cell)
        if (c < ncells) c = old_to_new[c];
    if (!out.write(block.data(), n * sizeof(uns_face_rec_t))) return 0;
    global_progress("saving new fac+ file", static_cast<std::uint32_t>(first + n), static_cast<std::uint32_t>(nfaces));
  }
  if (!in.close() || !out.close() || !uns_replace_file(tmp, path)) return 0;
  global_progress_done("fac+ file saved", static_cast<std::uint32_t>(nfaces));
  return 1;
}

// Writes the number of parts, then the first cell of each part. starts must hold exactly nparts
// entries; the end of the last part is not stored. ncells serves only the progress message.
int write_partition(const char* prefix, int nparts, const std::vector<std::uint32_t>& starts, std::uint32_t ncells)
{
  const std::string path = uns_path(prefix, UNS_SUFFIX_RNK), tmp = uns_path(prefix, UNS_SUFFIX_TMP);
  grid_stream_t out;
  const std::int32_t p = nparts;
  if (!out.open_write(tmp) || !out.write_int(&p, 1) || !out.write_uint(starts.data(), starts.size())) return 0;
  if (!out.close() || !uns_replace_file(tmp, path)) return 0;
  global_progress_done("rnk+ file saved", ncells);
  return 1;
}

// The caller passes its own __LINE__, so the message tells which check failed.
int report_bug(long line)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, line);
  return 0;
}

// A renumbering that is not a permutation of the file's cells would lose
// cells: nothing is written then.
int check_numbering(const char* prefix, const std::vector<std::uint32_t>& old_to_new,
                    const std::vector<std::uint32_t>& new_to_old)
{
  // The cells are counted again from the file because the size of the numbering comes from the
  // caller's vector, which need not match it.
  std::uint32_t ncells = 0;
  if (!record_count(prefix, UNS_SUFFIX_CEL, UNS_CEL_RECORD, &ncells)) return 0;
  if (ncells != new_to_old.size()) return report_bug(__LINE__);
  if (!bin_reorder_is_inverse(old_to_new, new_to_old)) return report_bug(__LINE__);
  return 1;
}

}  // namespace

// part[l] is the part of old cell l and is used as an index unchecked, so it must lie in 0 to np -
// 1. An nparts below 1 counts as 1.
int bin_reorder_apply(const char* prefix, int nparts, const std::vector<std::int32_t>& part, bin_locality_e method)
{
  const std::uint32_t ncells = static_cast<std::uint32_t>(part.size());
  const std::size_t np = static_cast<std::size_t>(std::max(nparts, 1));
  std::vector<std::uint32_t> starts, old_to_new, new_to_old;
  try {
    starts.assign(np + 1, 0);
    old_to_new.resize(ncells);
    new_to_old.resize(ncells);
  } catch (const std::bad_alloc&) {
    return report_memory(std::size_t(ncells) * 8);
  }
  // Stable counting sort by part: within a part the cells keep their order.
  for (std::int32_t p : part) ++starts[static_cast<std::size_t>(p) + 1];
  // Before this sum starts[p + 1] is the size of part p; afterwards starts[p] is its first new
  // number and starts[np] equals ncells. For part = {1, 1, 0} the array goes from {0, 1, 2} to {0,
  // 1, 3}.
  for (std::size_t p = 0; p < np; ++p) starts[p + 1] += starts[p];
  // A separate cursor per part, since starts itself is still needed for the partition file.
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (std::uint32_t l = 0; l < ncells; ++l) {
    // Continuing the example, cells 0, 1 and 2 get the new numbers 1, 2 and 0.
    const std::uint32_t k = next[static_cast<std::size_t>(part[l])]++;
    old_to_new[l] = k;
    new_to_old[k] = l;
  }
  // Drops the closing total, leaving one start per part as write_partition expects.
  starts.pop_back();
  // The starts are written out later, so cells may move only within the range of their own part
  // here.
  if (method != BIN_LOCALITY_KEEP && ncells > 0) {
    bin_cell_graph_t graph;
    if (!bin_reorder_read_cell_graph(prefix, ncells, &graph)) return 0;
    try {
      bin_reorder_locality_parts(graph, method, starts, &new_to_old);
    } catch (const std::bad_alloc&) {
      return report_memory(std::size_t(ncells) * 8 * sizeof(std::uint32_t));
    }
    // The locality step changed new_to_old alone, so the inverse has to be rebuilt before the
    // check.
    for (std::uint32_t k = 0; k < ncells; ++k) old_to_new[new_to_old[k]] = k;
  }
  if (!check_numbering(prefix, old_to_new, new_to_old)) return 0;
  return rewrite_cells(prefix, new_to_old) && rewrite_numbering(prefix, old_to_new, new_to_old) &&
         rewrite_faces(prefix, old_to_new) && write_partition(prefix, static_cast<int>(np), starts, ncells);
}

int bin_reorder_metis(const char* prefix, long nparts, const char* text, bin_locality_e method)
{
  // The count is stored as a 32 bit integer in the partition file and narrowed to int below.
  if (nparts > INT32_MAX) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, uns_path(prefix, UNS_SUFFIX_RNK).c_str());
    return 0;
  }
  std::uint32_t nbnd = 0, ncells = 0;
  if (!record_count(prefix, UNS_SUFFIX_BND, UNS_BND_RECORD, &nbnd)) return 0;
  if (!record_count(prefix, UNS_SUFFIX_CEL, UNS_CEL_RECORD, &ncells)) return 0;
  std::vector<idx_t> xadj, adjncy;
  if (!read_graph(prefix, ncells, nbnd, &xadj, &adjncy)) return 0;
  log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 155, static_cast<long>(nparts));
  if (nparts > static_cast<long>(ncells)) {
    // Allowed, but the ranks of the empty parts will have no work.
    const std::string text = std::to_string(ncells) + " cells for " + std::to_string(nparts) + " parts: " +
                             std::to_string(nparts - static_cast<long>(ncells)) + " parts at least stay empty";
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 173, text.c_str());
  }
  std::vector<std::int32_t> part;
  try {
    // Part 0 for every cell is already the final answer when METIS is not called, that is for one
    // part or less.
    part.assign(ncells, 0);
  } catch (const std::bad_alloc&) {
    return report_memory(std::size_t(ncells) * sizeof(idx_t));
  }
  if (nparts > 1 && ncells > 0) {
    // One balance constraint; the null arguments leave weights and target sizes at the METIS
    // defaults, which treat all cells and parts alike.
    idx_t nvtxs = static_cast<idx_t>(ncells), ncon = 1, np = static_cast<idx_t>(nparts), objval = 0;
    char errbuf[128] = "";
    const int status = metis_partition_graph(&nvtxs, &ncon, xadj.data(), adjncy.data(), nullptr, nullptr, nullptr,
                                             &np, nullptr, nullptr, text, &objval, part.data(), sizeof errbuf, errbuf);
    if (status != METIS_OK)
      return report_metis(status, errbuf, (xadj.size() + adjncy.size() + part.size()) * sizeof(idx_t));
  } else if (nparts > 1) {
    // No cells: nothing to partition, but the options must still be right.
    idx_t options[METIS_NOPTIONS];
    int recursive;
    char errbuf[128] = "";
    if (metis_parse_options(text, options, &recursive, sizeof errbuf, errbuf) < 0) return report_metis(-1, errbuf);
  }
  xadj = {};
  adjncy = {};
  global_progress_start("bin_reorder_metis start");
  return bin_reorder_apply(prefix, static_cast<int>(nparts), part, method);
}

// order[k] is the old number of the cell that becomes k.
int bin_reorder_renumber(const char* prefix, const std::vector<std::uint32_t>& order)
{
  std::vector<std::uint32_t> old_to_new;
  try {
    old_to_new.resize(order.size());
  } catch (const std::bad_alloc&) {
    return report_memory(order.size() * sizeof(std::uint32_t));
  }
  // Entries out of range are skipped to keep the write within bounds; check_numbering then rejects
  // the order. A duplicate fails as well: {0, 0} gives the inverse {1, 0}, which does not lead
  // cell 0 back to position 0.
  for (std::size_t k = 0; k < order.size(); ++k)
    if (order[k] < order.size()) old_to_new[order[k]] = static_cast<std::uint32_t>(k);
  if (!check_numbering(prefix, old_to_new, order)) return 0;
  return rewrite_cells(prefix, order) && rewrite_numbering(prefix, old_to_new, order) &&
         rewrite_faces(prefix, old_to_new);
}

// Writes the partition file alone, for cells that are already in part order. The number of parts
// is the length of starts.
int bin_reorder_write_partition(const char* prefix, const std::vector<std::uint32_t>& starts, std::uint32_t ncells)
{
  global_progress_start("bin_reorder start");
  return write_partition(prefix, static_cast<int>(starts.size()), starts, ncells);
}
