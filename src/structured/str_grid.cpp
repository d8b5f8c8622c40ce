/*
 * Turns a block of node coordinates into connected storage: nodes, interior cells followed by
 * ghost cells, three face families with the cells on both sides, and a template of index offsets
 * from a cell to its faces and neighbours. str_grid_set_block drives this: it checks the sizes,
 * sizes and clears the arrays, then links them, since the linking helpers write into records that
 * must already exist. Geometry beyond the node coordinates stays NaN here, and the cell counts are
 * derived from the extents stored with the cells.
 */
#include "structured/str_grid.h"

#include <limits>
#include <new>

#include "core/log.h"
#include "structured/p3d.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Swapping with an empty vector gives the memory back; clear() would keep the capacity of a large
// block.
template <class Record>
void empty(str_array_t<Record>* a)
{
  a->count = 0;
  a->ni = a->nj = a->nk = 0;
  a->stride_i = a->stride_j = a->stride_k = 0;
  std::vector<Record>().swap(a->data);
}

// The count is passed separately because it may differ from ni nj nk: cells carry interior extents
// but also hold the ghosts, and faces keep node extents even with no records.
template <class Record>
void shape(str_array_t<Record>* a, std::int32_t ni, std::int32_t nj, std::int32_t nk, std::size_t count)
{
  a->data.assign(count, Record{});
  a->count = static_cast<std::uint32_t>(count);
  a->ni = ni, a->nj = nj, a->nk = nk;
  a->stride_i = 1, a->stride_j = ni, a->stride_k = ni * nj;
}

// Records outside the box keep these values, so STR_NONE in both cells marks a face that belongs
// to no cell.
void clear_face_metrics(str_face_t& f)
{
  for (int a = 0; a < 3; ++a) f.S[a] = f.x[a] = f.n[a] = kNaN;
  f.q = f.area = kNaN;
  f.cell_0 = f.cell_1 = STR_NONE;
}

// The faces of family d of the box and their cells, ghosts numbered from
// `ghost` on: low side, then high side, each in face order.
struct block_extents_t {
  std::int64_t n[3];   // nodes per direction
  std::int64_t nc[3];  // cells per direction
  std::int64_t cell(const std::int64_t ijk[3]) const { return ijk[0] + nc[0] * (ijk[1] + nc[1] * ijk[2]); }
  // Uses node extents for every family, which is why a cell's own (i, j, k) gives one base face
  // index valid in all three.
  std::int64_t face(const std::int64_t ijk[3]) const { return ijk[0] + n[0] * (ijk[1] + n[1] * ijk[2]); }
};

// Expects shaped arrays and *ghost at the first ghost index. With 3 x 2 x 2 nodes there are 2
// interior cells and 10 ghosts: 2 and 3 lie at the low and high i ends, 4-5 and 6-7 at the j ends,
// 8-9 and 10-11 at the k ends. The high i-face is record 2, with cell 1 below it and ghost 3
// above.
void number_faces(str_grid_t* g, const block_extents_t& e, std::uint32_t* ghost)
{
  for (int d = 0; d < 3; ++d) {
    str_array_t<str_face_t>& faces = g->faces[d];
    for (int side = 0; side < 2; ++side) {
      std::int64_t ijk[3];
      const std::int64_t fixed = side == 0 ? 0 : e.nc[d];
      const int a = (d + 1) % 3, b = (d + 2) % 3;
      // Sorted so that the lower direction runs fastest; for j-faces (d + 1) % 3 is k, which would
      // otherwise reverse the order.
      const int lo = a < b ? a : b, hi = a < b ? b : a;
      for (ijk[hi] = 0; ijk[hi] < e.nc[hi]; ++ijk[hi])
        for (ijk[lo] = 0; ijk[lo] < e.nc[lo]; ++ijk[lo]) {
          ijk[d] = fixed;
          str_face_t& f = faces[static_cast<std::size_t>(e.face(ijk))];
          str_cell_t& c = g->cells[*ghost];
          c.bc = -1;
          c.base_face = STR_NONE;
          if (side == 0) {
            f.cell_0 = *ghost;
          } else {
            f.cell_1 = *ghost;
          }
          ++*ghost;
        }
    }
    // Interior sides of every face of the box.
    std::int64_t ijk[3];
    for (ijk[2] = 0; ijk[2] < e.nc[2] + (d == 2); ++ijk[2])
      for (ijk[1] = 0; ijk[1] < e.nc[1] + (d == 1); ++ijk[1])
        for (ijk[0] = 0; ijk[0] < e.nc[0] + (d == 0); ++ijk[0]) {
          str_face_t& f = faces[static_cast<std::size_t>(e.face(ijk))];
          // At either end of the box one side is skipped, which preserves the ghost index stored
          // there above.
          if (ijk[d] > 0) {
            std::int64_t low[3] = {ijk[0], ijk[1], ijk[2]};
            --low[d];
            f.cell_0 = static_cast<std::uint32_t>(e.cell(low));
          }
          if (ijk[d] < e.nc[d]) f.cell_1 = static_cast<std::uint32_t>(e.cell(ijk));
        }
  }
}

// With 3 x 2 x 2 nodes the cell steps are 1, 2, 2 and the face steps 1, 3, 6. The neighbour
// offsets hold only between interior cells; across a boundary the ghost's index has to come from
// the face's cell_0 or cell_1.
void fill_template(str_grid_t* g, const block_extents_t& e)
{
  str_cell_faces_t& t = g->cell_faces;
  const std::int32_t cell_step[3] = {1, static_cast<std::int32_t>(e.nc[0]), static_cast<std::int32_t>(e.nc[0] * e.nc[1])};
  const std::int32_t face_step[3] = {1, static_cast<std::int32_t>(e.n[0]), static_cast<std::int32_t>(e.n[0] * e.n[1])};
  t.faces_per_cell = 6;
  for (std::uint32_t d = 0; d < 3; ++d) {
    t.face_direction[2 * d] = t.face_direction[2 * d + 1] = d;
    t.face_neighbour_offset[2 * d] = -cell_step[d];
    t.face_neighbour_offset[2 * d + 1] = cell_step[d];
    t.face_index_offset[2 * d] = 0;
    t.face_index_offset[2 * d + 1] = face_step[d];
  }
}

// A count equal to STR_NONE is refused too, so no record index can collide with that marker.
bool too_large(std::int64_t records) { return records >= static_cast<std::int64_t>(STR_NONE); }

}  // namespace

int str_grid_init(str_grid_t* grid)
{
  grid->i_begin = grid->j_begin = grid->k_begin = 0;
  grid->i_end = grid->j_end = grid->k_end = 0;
  str_grid_free(grid);
  grid->cell_faces = str_cell_faces_t{};
  grid->handedness = 1.0;
  return 1;
}

void str_grid_free(str_grid_t* grid)
{
  empty(&grid->nodes);
  empty(&grid->cells);
  for (auto& faces : grid->faces) empty(&faces);
  for (int d = 0; d < 3; ++d) {
    std::vector<flx_mf_state_t>().swap(grid->face_left[d]);
    std::vector<flx_mf_state_t>().swap(grid->face_right[d]);
  }
}

std::uint32_t str_grid_interior_cells(const str_grid_t* grid)
{
  return static_cast<std::uint32_t>(grid->cells.ni) * static_cast<std::uint32_t>(grid->cells.nj) *
         static_cast<std::uint32_t>(grid->cells.nk);
}

std::uint32_t str_grid_ghost_cells(const str_grid_t* grid) { return grid->cells.count - str_grid_interior_cells(grid); }

int str_grid_set_block(str_grid_t* grid, int ni, int nj, int nk, const p3d_point_t* points)
{
  if (ni < 1 || nj < 1 || nk < 1 || !points) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, "a structured block needs at least one node in each direction");
    return 0;
  }
  block_extents_t e{{ni, nj, nk}, {ni - 1, nj - 1, nk - 1}};
  const std::int64_t nodes = e.n[0] * e.n[1] * e.n[2];
  const std::int64_t interior = e.nc[0] * e.nc[1] * e.nc[2];
  // A block one node thick has no cells, yet the sum alone would not vanish: 5 x 4 x 1 nodes would
  // give 24 ghosts around nothing.
  const std::int64_t ghosts =
      interior == 0 ? 0 : 2 * (e.nc[1] * e.nc[2] + e.nc[0] * e.nc[2] + e.nc[0] * e.nc[1]);
  if (too_large(nodes) || too_large(interior + ghosts)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "a structured block of 2^32 - 1 nodes or cells or more");
    return 0;
  }
  try {
    str_grid_free(grid);
    shape(&grid->nodes, ni, nj, nk, static_cast<std::size_t>(nodes));
    for (std::int64_t p = 0; p < nodes; ++p) {
      str_node_t& n = grid->nodes[static_cast<std::size_t>(p)];
      n.x = points[p].x, n.y = points[p].y, n.z = points[p].z;
    }
    shape(&grid->cells, ni - 1, nj - 1, nk - 1, static_cast<std::size_t>(interior + ghosts));
    for (str_cell_t& c : grid->cells.data) {
      c.x = c.y = c.z = c.volume = kNaN;
      c.bc = -1;
      c.base_face = STR_NONE;
    }
    for (int d = 0; d < 3; ++d) {
      shape(&grid->faces[d], ni, nj, nk, interior == 0 ? 0 : static_cast<std::size_t>(nodes));
      for (str_face_t& f : grid->faces[d].data) clear_face_metrics(f);
      grid->face_left[d].assign(grid->faces[d].count, flx_mf_state_t{});
      grid->face_right[d].assign(grid->faces[d].count, flx_mf_state_t{});
    }
  } catch (const std::bad_alloc&) {
    // The earlier block was released before the allocations, so a failure leaves empty arrays, not
    // the old contents.
    str_grid_free(grid);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               static_cast<std::size_t>(nodes) * (sizeof(str_node_t) + 3 * sizeof(str_face_t)));
    return 0;
  }
  grid->i_begin = grid->j_begin = grid->k_begin = 0;
  grid->i_end = static_cast<std::uint32_t>(ni - 1);
  grid->j_end = static_cast<std::uint32_t>(nj - 1);
  grid->k_end = static_cast<std::uint32_t>(nk - 1);
  grid->cell_faces = str_cell_faces_t{};
  // Without cells there are no face records to link, and the template stays zeroed; this still
  // counts as success.
  if (interior == 0) return 1;
  std::int64_t ijk[3];
  for (ijk[2] = 0; ijk[2] < e.nc[2]; ++ijk[2])
    for (ijk[1] = 0; ijk[1] < e.nc[1]; ++ijk[1])
      for (ijk[0] = 0; ijk[0] < e.nc[0]; ++ijk[0])
        grid->cells[static_cast<std::size_t>(e.cell(ijk))].base_face = static_cast<std::uint32_t>(e.face(ijk));
  std::uint32_t ghost = static_cast<std::uint32_t>(interior);
  number_faces(grid, e, &ghost);
  fill_template(grid, e);
  return 1;
}
