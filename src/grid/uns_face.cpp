/*
 * Builds the table of unique faces from the cell and boundary files and writes the face, adjacency
 * and numbering files from it. Callers first count every face slot with uns_face_count_slot;
 * uns_face_assemble then turns the counts into buckets and adds the cell faces, followed by the
 * boundary faces. uns_face_add pairs a face with an earlier one in the bucket of its smallest
 * node, or appends it. Face numbers are positions in the table, and the index is used up by the
 * assembly because its counts become fill levels.
 */
#include "grid/uns_face.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "core/global.h"
#include "core/log.h"

namespace {

// Records handled per read or write, 65536. A block of cells therefore takes 65536 * 8 * 4 bytes,
// or 2 MiB, however large the grid is.
constexpr std::size_t kChunk = 1u << 16;

int report_memory(std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), bytes);
  return 0;
}

// Local four-slot copy of a face: a triangle repeats its third node.
void face_slots(std::uint32_t nverts, const std::uint32_t* nodes, std::uint32_t out[4])
{
  out[0] = nodes[0];
  out[1] = nodes[1];
  out[2] = nodes[2];
  out[3] = nverts == 3 ? nodes[2] : nodes[3];
}

// Order and winding play no part, since two cells list their common face from opposite sides: 4 7
// 9 8 is found in a stored 7 4 8 9. The repeated node of a triangle is just tested twice.
bool face_contains(const uns_face_rec_t& face, const std::uint32_t slots[4])
{
  for (int k = 0; k < 4; ++k) {
    const std::uint32_t v = slots[k];
    if (face.node[0] != v && face.node[1] != v && face.node[2] != v && face.node[3] != v) return false;
  }
  return true;
}

// Message 18 naming the input file, what breaks it and the record (counted from 1).
int bad_record(const char* input, const char* what, std::uint32_t record)
{
  const std::string text = std::string(input ? input : "") + " - " + what;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, text.c_str(), static_cast<long>(record) + 1);
  return 0;
}

// Cells are added in file order, so the first cell of a shared face is the one with the lower
// number. A full bucket is reported like a third cell on a face, because either way the face does
// not fit what was counted.
int add_cell_faces(const uns_assembly_t* a, std::vector<uns_face_rec_t>* faces, uns_face_index_t* index)
{
  grid_stream_t cel;
  if (!cel.open_read(uns_path(a->prefix, UNS_SUFFIX_CEL))) return 0;
  std::vector<std::uint32_t> block(kChunk * UNS_CELL_SLOTS);
  for (std::uint32_t first = 0; first < a->ncells; first += static_cast<std::uint32_t>(kChunk)) {
    const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(kChunk), a->ncells - first);
    if (!cel.read_uint(block.data(), std::size_t(n) * UNS_CELL_SLOTS)) return 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t cell = first + i;
      std::uint32_t fn[UNS_CELL_MAX_FACES][4], fc[UNS_CELL_MAX_FACES], nf = 0, nodes[UNS_CELL_SLOTS], nn = 0;
      if (!a->cell_faces(&block[std::size_t(i) * UNS_CELL_SLOTS], fn, fc, &nf, nodes, &nn))
        return bad_record(a->cel_input, "the cell's vertices, which make no cell shape", cell);
      for (std::uint32_t f = 0; f < nf; ++f) {
        const uns_face_add_e r = uns_face_add(fc[f], fn[f], faces, cell, index);
        if (r == UNS_FACE_TAKEN || r == UNS_FACE_OVERFLOW)
          return bad_record(a->cel_input, "a face of the cell that more than two cells share", cell);
      }
    }
  }
  return cel.close();
}

// Runs after add_cell_faces, so that a boundary face finds its cell's face and becomes the second
// side. Its side number is ncells plus its record: with 100 cells, record 3 is entity 103. A
// boundary face that matches nothing may still be appended while its bucket has room;
// uns_write_faces then deals with it as a face without a second side.
int add_boundary_faces(const uns_assembly_t* a, std::vector<uns_face_rec_t>* faces, uns_face_index_t* index)
{
  grid_stream_t bnd;
  if (!bnd.open_read(uns_path(a->prefix, UNS_SUFFIX_BND))) return 0;
  std::vector<uns_bnd_rec_t> block(kChunk);
  for (std::uint32_t first = 0; first < a->nbnd; first += static_cast<std::uint32_t>(kChunk)) {
    const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(kChunk), a->nbnd - first);
    if (!bnd.read(block.data(), std::size_t(n) * sizeof(uns_bnd_rec_t))) return 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      const uns_face_add_e r = uns_face_add(4, block[i].node, faces, a->ncells + first + i, index);
      if (r == UNS_FACE_TAKEN || r == UNS_FACE_OVERFLOW)
        return bad_record(a->bnd_input, "a boundary face that is not the face of exactly one cell", first + i);
    }
  }
  return bnd.close();
}

}  // namespace

std::uint32_t uns_face_min_node(const std::uint32_t nodes[4])
{
  return std::min(std::min(nodes[0], nodes[1]), std::min(nodes[2], nodes[3]));
}

// The count vector must already have one entry per node, and the face's nodes must be valid
// indices into it. The limit is tested before the increment, so a refused slot leaves the counter
// at 65535.
int uns_face_count_slot(uns_face_index_t* index, std::uint32_t nverts, const std::uint32_t* nodes, const char* path)
{
  std::uint32_t slots[4];
  face_slots(nverts, nodes, slots);
  std::uint16_t& c = index->count[uns_face_min_node(slots)];
  if (c == UINT16_MAX) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, path);
    return 0;
  }
  ++c;
  return 1;
}

// Running sum over the counts: 3, 0, 2 give positions 0, 3, 3, 5, so node 1 has an empty bucket
// and the last entry closes node 2's. Each count is cleared once it has been added, and
// uns_face_add then uses it as the number of faces registered in that bucket.
int uns_face_index_build(uns_face_index_t* index, const char* path)
{
  const std::size_t nnodes = index->count.size();
  try {
    index->position.assign(nnodes + 1, 0);
  } catch (const std::bad_alloc&) {
    return report_memory((nnodes + 1) * sizeof(std::uint32_t));
  }
  std::uint64_t sum = 0;
  for (std::size_t n = 0; n < nnodes; ++n) {
    index->position[n] = static_cast<std::uint32_t>(sum);
    sum += index->count[n];
    index->count[n] = 0;
    // The sum is kept in 64 bits and tested after each node, so no position is cut when it is
    // narrowed to 32 bits.
    if (sum >= UINT32_MAX) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, path);
      return 0;
    }
  }
  index->position[nnodes] = static_cast<std::uint32_t>(sum);
  try {
    index->list.assign(sum, 0);
  } catch (const std::bad_alloc&) {
    return report_memory(sum * sizeof(std::uint32_t));
  }
  return 1;
}

// Only the bucket of the smallest node is searched, which is enough because equal faces have the
// same smallest node. The cost grows with the number of faces in that bucket, not with the grid.
uns_face_add_e uns_face_add(std::uint32_t nverts, const std::uint32_t* nodes, std::vector<uns_face_rec_t>* faces,
                            std::uint32_t cell, uns_face_index_t* index)
{
  std::uint32_t slots[4];
  face_slots(nverts, nodes, slots);
  const std::uint32_t m = uns_face_min_node(slots);
  const std::uint32_t first = index->position[m];
  const std::uint32_t n = index->count[m];
  for (std::uint32_t i = 0; i < n; ++i) {
    uns_face_rec_t& face = (*faces)[index->list[first + i]];
    if (!face_contains(face, slots)) continue;
    if (face.cell[1] != UNS_NO_CELL) return UNS_FACE_TAKEN;
    face.cell[1] = cell;
    return UNS_FACE_MATCHED;
  }
  // The bucket ends where the next node's begins: with first 3 and a next position of 5, a third
  // face is refused instead of overwriting the neighbour's entry. This bound also keeps the 16-bit
  // count from wrapping, since the bucket's size was itself such a count.
  if (first + n >= index->position[m + 1]) return UNS_FACE_OVERFLOW;
  index->list[first + n] = static_cast<std::uint32_t>(faces->size());
  ++index->count[m];
  faces->push_back(uns_face_rec_t{{slots[0], slots[1], slots[2], slots[3]}, {cell, UNS_NO_CELL}});
  return UNS_FACE_NEW;
}

int uns_write_faces(const char* prefix, const std::vector<uns_face_rec_t>& faces, std::uint32_t ncells,
                    std::uint32_t nbnd, uns_unmatched_e unmatched, const char* input)
{
  const std::uint64_t limit = std::uint64_t(ncells) + nbnd;
  if (unmatched != UNS_UNMATCHED_KEEP) {
    // The check runs over the whole table before the file is opened, so a refused grid gets no
    // face file from this call. The first face without a second side ends it.
    for (const uns_face_rec_t& f : faces) {
      if (f.cell[1] < limit) continue;
      // Counted from 1. When the lone side is a boundary face, the CGNS text takes ncells off
      // again: with 100 cells, entity 103 gives 104 here and is named as boundary element 4.
      const unsigned long c = static_cast<unsigned long>(f.cell[0]) + 1;
      if (unmatched == UNS_UNMATCHED_REFUSE_CGNS) {
        char text[160];
        std::snprintf(text, sizeof text, "%s %lu; nodes: (%lu,%lu,%lu,%lu)",
                      f.cell[0] >= ncells ? "boundary element" : "cell", c - (f.cell[0] >= ncells ? ncells : 0),
                      f.node[0] + 1ul, f.node[1] + 1ul, f.node[2] + 1ul, f.node[3] + 1ul);
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 44, input, "face without a matching cell or boundary element:", text);
      } else if (f.node[2] == f.node[3])
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 27, c, f.node[0] + 1ul, f.node[1] + 1ul, f.node[2] + 1ul);
      else
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 28, c, f.node[0] + 1ul, f.node[1] + 1ul, f.node[2] + 1ul,
                   f.node[3] + 1ul);
      return 0;
    }
  }
  if (faces.size() > UINT32_MAX) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, uns_path(prefix, UNS_SUFFIX_FAC).c_str());
    return 0;
  }
  const std::uint32_t nfaces = static_cast<std::uint32_t>(faces.size());
  grid_stream_t fac;
  if (!fac.open_write(uns_path(prefix, UNS_SUFFIX_FAC))) return 0;
  global_progress_start("str2bin start");
  for (std::uint32_t first = 0; first < nfaces; first += static_cast<std::uint32_t>(kChunk)) {
    const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(kChunk), nfaces - first);
    if (!fac.write(&faces[first], std::size_t(n) * sizeof(uns_face_rec_t))) return 0;
    global_progress("saving new fac+ file", first + n, nfaces);
  }
  if (!fac.close()) return 0;
  global_progress_done("fac+ file saved", nfaces);
  return 1;
}

int uns_write_adjacency(const char* prefix, const std::vector<uns_face_rec_t>& faces, std::uint32_t ncells,
                        std::uint32_t nbnd)
{
  const std::string path = uns_path(prefix, UNS_SUFFIX_ADJ);
  const std::uint64_t total = std::uint64_t(ncells) + nbnd;
  if (total >= UINT32_MAX) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, path.c_str());
    return 0;
  }
  const std::uint32_t n = static_cast<std::uint32_t>(total);
  // Neighbours of every entity in face order, at most six kept per entity.
  std::vector<std::uint32_t> start, neighbours;
  try {
    start.assign(std::size_t(n) + 1, 0);
    // Counts go one place up, into start[c + 1], so that the running sum below leaves start[c] as
    // the first entry of c. Counts of 2 and 1 are held as 0, 2, 1 and become 0, 2, 3.
    for (const uns_face_rec_t& f : faces) {
      if (f.cell[1] == UNS_NO_CELL) continue;
      for (int side = 0; side < 2; ++side)
        if (f.cell[side] < n && start[f.cell[side] + 1] < UNS_CELL_MAX_FACES) ++start[f.cell[side] + 1];
    }
    for (std::uint32_t k = 0; k < n; ++k) start[k + 1] += start[k];
    neighbours.assign(start[n], 0);
  } catch (const std::bad_alloc&) {
    return report_memory((std::size_t(n) + 1) * sizeof(std::uint32_t));
  }
  std::vector<std::uint8_t> filled(n, 0);
  // The second pass must skip the same faces and keep the same limit as the counting pass, or runs
  // would be left part empty. A byte per entity is enough for filled, as a run holds at most six.
  for (const uns_face_rec_t& f : faces) {
    if (f.cell[1] == UNS_NO_CELL) continue;
    for (int side = 0; side < 2; ++side) {
      const std::uint32_t c = f.cell[side];
      if (c >= n || filled[c] >= start[c + 1] - start[c]) continue;
      neighbours[start[c] + filled[c]++] = f.cell[1 - side];
    }
  }
  grid_stream_t adj;
  if (!adj.open_write(path)) return 0;
  global_progress_start("str2bin start");
  if (!adj.write_uint(&n, 1)) return 0;
  std::vector<std::uint32_t> row;
  // Room for one count and six neighbours per entity of a chunk. A row is flushed once it reaches
  // 6 * 65536 entries, and one entity adds at most 7, so it stays within this reservation.
  row.reserve(kChunk * (UNS_CELL_MAX_FACES + 1));
  for (std::uint32_t k = 0; k < n; ++k) {
    row.push_back(start[k + 1] - start[k]);
    row.insert(row.end(), neighbours.begin() + start[k], neighbours.begin() + start[k + 1]);
    if (row.size() >= kChunk * UNS_CELL_MAX_FACES || k + 1 == n) {
      if (!adj.write_uint(row.data(), row.size())) return 0;
      row.clear();
      global_progress("saving new adj+ file", k, n);
    }
  }
  return adj.close();
}

// Each line holds the same cell number three times, counted from 0.
int uns_write_identity_cnv(const char* prefix, std::uint32_t ncells)
{
  grid_stream_t cnv;
  if (!cnv.open_write(uns_path(prefix, UNS_SUFFIX_CNV), true)) return 0;
  for (std::uint32_t i = 0; i < ncells; ++i)
    if (!cnv.printf("%10ld %10ld %10ld\n", static_cast<long>(i), static_cast<long>(i), static_cast<long>(i))) return 0;
  return cnv.close();
}

int uns_face_assemble(const uns_assembly_t* a, uns_face_index_t* index)
{
  if (!uns_face_index_build(index, a->cel_input)) return 0;
  std::vector<uns_face_rec_t> faces;
  // The last position is the total of counted slots. A face met from both sides uses two of them,
  // hence half as many table entries are reserved; unmatched faces can make the table grow past
  // that.
  const std::uint64_t slots = index->position.back();
  try {
    faces.reserve(slots / 2 + 1);
  } catch (const std::bad_alloc&) {
    return report_memory((slots / 2 + 1) * sizeof(uns_face_rec_t));
  }
  // The order matters: both adding steps fill the table the writers read, and uns_write_faces
  // comes first among the writers so that a refused face stops the run before adjacency and
  // numbering are written. The first step that returns 0 ends the chain.
  return add_cell_faces(a, &faces, index) && add_boundary_faces(a, &faces, index) &&
         uns_write_faces(a->prefix, faces, a->ncells, a->nbnd, a->unmatched, a->cel_input) &&
         uns_write_adjacency(a->prefix, faces, a->ncells, a->nbnd) && uns_write_identity_cnv(a->prefix, a->ncells);
}
