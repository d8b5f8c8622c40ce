/*
 * Sorts the cells, nodes and faces of unstructured zones by writing bit words derived from
 * boundary conditions, cluster movement and geometry. The cell pass has to come first: the node
 * pass merges the words of the cells around a node, and the face pass reads the words of its two
 * cells. The wall-edge pass then reads face and node words and adds one bit to the cell words, a
 * bit the cell pass clears again. The per-item functions work on the worker's current cell, node
 * or face, while the wall-edge pass and the side-boundary check loop over all zones and
 * communicate between ranks.
 */
#include "system/sys_uns_flags.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/log.h"
#include "core/parallel.h"
#include "numerics/axis.h"
#include "grid/cluster.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

namespace {

// Overset boundaries set none.
std::uint64_t kind_bits(std::int32_t type)
{
  const bc_kind_row_t* kind = bc_kind_of(type);
  return kind ? kind->bits : 0;
}

bool moving(const zone_worker_t* w) { return w->cluster && w->cluster->movement.ismovement == 1; }

// Only the vertex count decides the type; any count other than 4, 5, 6 or 8 gives ~0u, which
// sys_uns_cell_flags turns into a failure.
std::uint32_t type_of_vertices(std::uint32_t n)
{
  switch (n) {
    case 4:
      return CELL_TYPE_TETRA;
    case 5:
      return CELL_TYPE_PYRAMID;
    case 6:
      return CELL_TYPE_PRISM;
    case 8:
      return CELL_TYPE_HEXA;
    default:
      return ~0u;
  }
}

flag_word_t* cell_words(const zone_worker_t* w) { return static_cast<flag_word_t*>(w->zone->cell_flags.data); }

}  // namespace

// An unknown index gives 0. The modifiers depend on the numeric order of the boundary types: a
// type numbered above BC_NICHOLS_WALL_FUNCTION gets its kind bits alone.
std::uint64_t sys_uns_bc_bits(std::uint32_t bc)
{
  const bc_t* b = bc_get(bc);
  if (!b) return 0;
  std::uint64_t bits = kind_bits(b->type);
  // Solid walls of the ablation coupling carry no modifier.
  if (b->type <= BC_NICHOLS_WALL_FUNCTION) {
    if (b->param.T.given) bits |= BCF_T_GIVEN;
    if (b->param.species_given) bits |= BCF_SPECIES_GIVEN;
  }
  return bits;
}

const flag_word_t* sys_uns_cell_words(const zone_worker_t* w) { return cell_words(w); }

// Cells are ordered own, halo, ghost, split at idx_last_own and idx_last_neig, and the index alone
// decides which case applies. Ghosts take their bits from their boundary condition, halo cells get
// BCF_NEIG.
success_t sys_uns_cell_flags(zone_worker_t* w)
{
  const uns_grid_t& g = w->zone->grid.uns;
  const std::uint32_t c = w->cell;
  flag_word_t& word = cell_words(w)[c];
  std::uint64_t bits = word.flags;
  bc_flags_clear(&bits);
  // Everything set below is cleared first, so the function can be repeated; bits cleared neither
  // here nor by bc_flags_clear survive. Since CELL_FLAG_WALL_EDGE goes too, sys_uns_wall_edges has
  // to run again afterwards.
  bits &= ~(CELL_FLAG_BOUNDARY | CELL_FLAG_WALL_FUNCTION | CELL_FLAG_MOVING | CELL_FLAG_WALL_EDGE);
  bits |= CELL_FLAG_ACTIVE;
  if (moving(w)) bits |= CELL_FLAG_MOVING;
  const bool ghost = c >= g.build.idx_last_neig;
  if (ghost) {
    // A negative index means no boundary condition: such a ghost gets no kind bits.
    const std::int16_t bc = g.cell.data[c].bc_index;
    const std::uint64_t kind = bc >= 0 ? sys_uns_bc_bits(static_cast<std::uint32_t>(bc)) : 0;
    bits |= kind;
    if (kind & (BCF_AUTOMATIC_WF | BCF_NICHOLS_WF)) bits |= CELL_FLAG_WALL_FUNCTION;
  } else if (c >= g.build.idx_last_own) {
    bits |= BCF_NEIG;
  }
  if (bits & BCF_KINDS) bits |= CELL_FLAG_BOUNDARY;
  // A wall ghost, for example, becomes inactive here, while halo and connector cells stay active
  // although they may carry the boundary flag.
  if ((bits & CELL_FLAG_BOUNDARY) && !(bits & (BCF_NEIG | BCF_CONNECTOR))) bits &= ~CELL_FLAG_ACTIVE;
  word.flags = bits;
  // Ghosts return before the vertex count is looked at, so it cannot make them fail.
  if (ghost) {
    word.type = CELL_TYPE_GHOST;
    return 1;
  }
  word.type = type_of_vertices(g.cell.data[c].cell_node_count);
  if (word.type == ~0u) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  return 1;
}

// The word is rebuilt from zero and overwritten, unlike the cell and face words, which keep
// foreign bits. A node without cells gets 0, and bits above the low 32 are dropped.
success_t sys_uns_node_flags(zone_worker_t* w)
{
  const uns_grid_t& g = w->zone->grid.uns;
  const uns_node_t& node = g.node.data[w->node];
  const flag_word_t* cells = cell_words(w);
  std::uint64_t bits = 0;
  for (std::uint32_t k = 0; k < node.node_cell_count; ++k)
    bc_flags_merge(&bits, cells[g.node_cell.data[node.node_cell_first + k]].flags);
  static_cast<std::uint32_t*>(w->zone->node_flags.data)[w->node] = static_cast<std::uint32_t>(bits);
  return 1;
}

namespace {

double dot_from(const double* a, const double* b, const double* n)
{
  return (a[0] - b[0]) * n[0] + (a[1] - b[1]) * n[1] + (a[2] - b[2]) * n[2];
}

// Whether the normal fails to separate the centres x0 and x1 through xf; a
// NaN makes every comparison false and so leaves the face regular.
bool skewed(const double* x0, const double* x1, const double* xf, const double* n)
{
  // With x0 = 0, x1 = 2 and n = 1 along one axis, a face at 1 gives 2, -1 and 1 and is regular; a
  // face at 2.5 makes the last product -0.5 and is skewed. A product of exactly zero counts as
  // skewed.
  return dot_from(x1, x0, n) <= 0.0 || dot_from(x0, xf, n) >= 0.0 || dot_from(x1, xf, n) <= 0.0;
}

}  // namespace

success_t sys_uns_face_flags(zone_worker_t* w)
{
  zone_t* zone = w->zone;
  const std::uint32_t f = w->face;
  const std::uint32_t c0 = zone->stack.face_cell_0[f], c1 = zone->stack.face_cell_1[f];
  const flag_word_t* cells = cell_words(w);
  const std::uint64_t w0 = cells[c0].flags, w1 = cells[c1].flags;
  auto* faces = static_cast<std::uint64_t*>(zone->face_flags.data);
  std::uint64_t bits = faces[f];
  bc_flags_clear(&bits);
  // Clears bits 32 to 37. The code below only adds bits, so a flag left standing here could never
  // go off again.
  bits &= ~(std::uint64_t{0x3F} << 32);
  if (moving(w)) bits |= FACE_FLAG_MOVING;
  // Halo cells are excluded because a face towards one lies inside the grid, even if the halo cell
  // carries the boundary flag.
  const auto boundary = [](std::uint64_t cw) { return (cw & CELL_FLAG_BOUNDARY) && !(cw & BCF_NEIG); };
  // Cell 0 is tested first and wins if both qualify. The low 32 bits of the boundary cell's word
  // go to the face, which is how edge_nodes can test BCF bits on faces.
  if (boundary(w0)) {
    bits |= FACE_FLAG_BOUNDARY | (w0 & 0xFFFFFFFFull);
  } else if (boundary(w1)) {
    bits |= FACE_FLAG_BOUNDARY | FACE_FLAG_GHOST_IS_CELL_1 | (w1 & 0xFFFFFFFFull);
  }
  const zone_cell_geometry_t cg = zone_cell_geometry(zone);
  const double* fg = zone_face_geometry(zone).of(f);
  if (skewed(cg.of(c0) + ZONE_CELL_X, cg.of(c1) + ZONE_CELL_X, fg + ZONE_FACE_X, fg + ZONE_FACE_NX))
    bits |= FACE_FLAG_SKEWED;
  if ((w0 | w1) & BCF_T_GIVEN) bits |= FACE_FLAG_T_GIVEN;
  if (zone_face_node_count(zone->stack, f) == 4) bits |= FACE_FLAG_QUAD;
  faces[f] = bits;
  return 1;
}

namespace {

// The squared distance of two points along the run's axes (a
// two-dimensional run's missing axis left out: a grid one cell thick puts
// every cell centroid half its thickness off the nodes).
double squared_distance(const double* a, const double* b)
{
  double s = 0.0;
  // With y inactive, (0, 0, 0) and (3, 0.5, 4) give 9 + 16 = 25.
  for (int d = 0; d < 3; ++d)
    if (g_axis_active.axis[d]) s += (a[d] - b[d]) * (a[d] - b[d]);
  return s;
}

// The edge nodes of a zone's own cells, each with its reach: x, y, z and
// twice the distance of the cell's centroid.
void edge_nodes(const zone_t* zone, std::vector<double>* out)
{
  const uns_grid_t& g = zone->grid.uns;
  const auto* faces = static_cast<const std::uint64_t*>(zone->face_flags.data);
  const auto* nodes = static_cast<const std::uint32_t*>(zone->node_flags.data);
  const zone_cell_geometry_t cells = zone_cell_geometry(zone);
  if (!faces || !nodes) return;
  for (std::uint32_t c = 0; c < g.build.idx_last_own; ++c) {
    bool other_boundary = false, wall = false;
    const uns_run_t run = uns_run_of(g.cell_face.offset, c);
    for (std::uint32_t i = 0; i < run.count && !wall; ++i) {
      const std::uint64_t f = faces[g.cell_face.data[run.first + i]];
      if (!(f & FACE_FLAG_BOUNDARY)) continue;
      wall = (f & BCF_NOSLIP) != 0;
      other_boundary = other_boundary || !(f & BCF_2D_AXIS);
    }
    // What remains are cells with a boundary face that is neither no-slip nor BCF_2D_AXIS, and no
    // no-slip face of their own. They touch the wall through nodes at most, and those nodes are
    // collected below.
    if (wall || !other_boundary) continue;
    const double* xc = cells.of(c) + ZONE_CELL_X;
    const uns_cell_t& cell = g.cell.data[c];
    for (std::uint32_t i = 0; i < cell.cell_node_count; ++i) {
      const std::uint32_t n = g.cell_node.data[cell.cell_node_first + i];
      if (!(nodes[n] & BCF_NOSLIP)) continue;
      const double* xn = zone_node_xyz(zone, n);
      // A node shared by several such cells is entered once per cell, each time with that cell's
      // reach; a centroid 0.5 away gives a reach of 1.0.
      out->insert(out->end(), {xn[0], xn[1], xn[2], 2.0 * std::sqrt(squared_distance(xn, xc))});
    }
  }
}

// Every rank's edge nodes.
bool gathered(const std::vector<double>& mine, std::vector<double>* all)
{
  // Collective: every rank has to call it, even with nothing to contribute.
  const int nranks = mpi_designated_comm_size();
  int count = static_cast<int>(mine.size());
  std::vector<int> counts(static_cast<std::size_t>(nranks)), offsets(static_cast<std::size_t>(nranks), 0);
  mpi_collective_counted();
  if (MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, g_designated_comm) != MPI_SUCCESS) return false;
  // Counts are in doubles, four per node: counts 8, 0, 4 give offsets 0, 8, 8 and a total of 12.
  for (int r = 1; r < nranks; ++r) offsets[r] = offsets[r - 1] + counts[r - 1];
  all->assign(static_cast<std::size_t>(offsets[nranks - 1]) + static_cast<std::size_t>(counts[nranks - 1]), 0.0);
  mpi_collective_counted();
  return MPI_Allgatherv(mine.data(), count, MPI_DOUBLE, all->data(), counts.data(), offsets.data(), MPI_DOUBLE,
                        g_designated_comm) == MPI_SUCCESS;
}

}  // namespace

int sys_uns_wall_edges()
{
  std::vector<double> mine, all;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    if (zone->grid_kind == CLUSTER_UNSTRUCTURED) edge_nodes(zone, &mine);
  }
  if (!gathered(mine, &all)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  if (all.empty()) return 1;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (zone->grid_kind != CLUSTER_UNSTRUCTURED || !zone->cell_flags.data) continue;
    auto* words = static_cast<flag_word_t*>(zone->cell_flags.data);
    const zone_cell_geometry_t cells = zone_cell_geometry(zone);
    // Own and halo cells are tested, ghosts are not. The list holds all ranks' nodes, so an edge
    // also marks cells in neighbouring partitions.
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_neig; ++c) {
      const double* xc = cells.of(c) + ZONE_CELL_X;
      for (std::size_t k = 0; k + 4 <= all.size(); k += 4) {
        // Squares are compared to avoid a root. With reach 1.0 a centroid at 0.9 is marked (0.81 <
        // 1), one at exactly 1.0 is not.
        if (squared_distance(&all[k], xc) < all[k + 3] * all[k + 3]) {
          words[c].flags |= CELL_FLAG_WALL_EDGE;
          break;
        }
      }
    }
  }
  return 1;
}

int sys_uns_check_side_boundaries()
{
  const std::uint32_t nbc = bc_count();
  std::vector<std::int32_t> used(nbc, 0);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    if (zone->grid_kind != CLUSTER_UNSTRUCTURED) continue;
    const uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t c = g.build.idx_last_neig; c < g.cell.nelements; ++c) {
      const std::int16_t bc = g.cell.data[c].bc_index;
      if (bc < 0 || static_cast<std::uint32_t>(bc) >= nbc) continue;
      const std::int32_t type = bc_get(static_cast<std::uint32_t>(bc))->type;
      if (type == BC_2D || type == BC_AXIS) used[static_cast<std::uint32_t>(bc)] = 1;
    }
  }
  // The maximum makes a condition used on one rank count as used on all, so every rank reaches the
  // same verdict although only the master reports it.
  if (nbc > 0 && !mpi_allreduce_int_own(used.data(), static_cast<int>(nbc), MPI_REDUCE_MAX)) return 0;
  const bool three_d = g_axis_active.axis[0] && g_axis_active.axis[1] && g_axis_active.axis[2];
  int ok = 1;
  for (std::uint32_t b = 0; b < nbc; ++b) {
    // A condition that no ghost cell uses is not checked and cannot fail the run.
    if (!used[b]) continue;
    const bc_t* bc = bc_get(b);
    // A grid spanning x and y passes for "2d" but fails for "axis", which rejects any grid
    // spanning y.
    const char* why = nullptr;
    if (bc->type == BC_2D && three_d)
      why = "\"2d\" needs a two-dimensional grid, one cell thick along the axis it leaves out: this grid spans x, y "
            "and z";
    else if (bc->type == BC_AXIS && g_axis_active.axis[1])
      why = "\"axis\" needs a grid in the x-z plane, one cell wide in y: this grid spans y";
    if (!why) continue;
    const std::string text = std::string("boundary condition '") + (bc->name ? bc->name : "") + "': " + why;
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, text.c_str());
    // The loop goes on, so one run reports every unsuitable condition.
    ok = 0;
  }
  return ok;
}
