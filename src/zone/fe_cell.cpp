// The finite-element kernels of a zone: the shape functions, gradients and
// weights of its cells in the zone's finite-element arrays, the volumes of
// revolution, and the face block of a boundary face.
#include <cstring>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/system_list.h"
#include "grid/cluster.h"
#include "zone/fe.h"
#include "zone/zone.h"

namespace {

// Logs the caller's line and returns 0, the failure value, so a check can log and leave in one
// statement.
int internal_error(long line)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, line);
  return 0;
}

const uns_cell_t* cell_of(const zone_worker_t* w)
{
  const zone_t* zone = w->zone;
  if (zone->grid_kind != CLUSTER_UNSTRUCTURED || w->cell >= zone->grid.uns.cell.nelements) return nullptr;
  return &zone->grid.uns.cell.data[w->cell];
}

bool fe_arrays_hold(const zone_t* zone, const uns_cell_t& cell, std::uint32_t index)
{
  // Shape and gradient families are indexed by position in the cell-to-node list, weight and
  // radius by cell. Cell 7 with cell_node_first 40 and 8 nodes needs 48 entries in the former and
  // 8 in the latter. The 64-bit arithmetic keeps the sums from wrapping.
  const std::uint64_t entries = std::uint64_t{cell.cell_node_first} + cell.cell_node_count;
  for (const auto& point : zone->fe_gauss) {
    for (int f = 0; f < ZONE_FE_FAMILIES; ++f) {
      const std::uint64_t need = f < ZONE_FE_WEIGHT ? entries : std::uint64_t{index} + 1;
      if (!point[f].data || point[f].count < need) return false;
    }
  }
  return true;
}

// Values of the element of the given code on the worker's cell, scattered
// into the zone's arrays: all eight slots, so nothing of an earlier pass or
// of another shape survives in the slots an element does not use.
success_t cell_kernel(zone_worker_t* w, int code)
{
  const uns_cell_t* cell = cell_of(w);
  if (!cell) return internal_error(__LINE__);
  const int nnodes = fe_shape_node_count(code);
  // A cell may have more nodes than the code takes; then its first nnodes are used. With fewer,
  // the loops below would run past the cell's own node entries.
  if (cell->cell_node_count < static_cast<std::uint32_t>(nnodes)) return internal_error(__LINE__);
  zone_t* zone = w->zone;
  // Checked before the first write, so a failed call leaves the arrays as they were.
  if (!fe_arrays_hold(zone, *cell, w->cell)) return internal_error(__LINE__);

  const uns_grid_t& grid = zone->grid.uns;
  double xyz[3 * 8];
  for (int k = 0; k < nnodes; ++k)
    std::memcpy(&xyz[3 * k], grid.node_xyz + 3 * std::size_t{grid.cell_node.data[cell->cell_node_first + k]}, sizeof(double[3]));
  fe_cell_values_t v;
  fe_element_values(code, xyz, g_ablation_axisymmetric, &v);

  for (int g = 0; g < FE_GAUSS_POINTS; ++g) {
    zone_doubles_t* family = zone->fe_gauss[g];
    for (int k = 0; k < nnodes; ++k) {
      // Entries belong to a pair of cell and node, not to the node: with cell_node_first 40, node
      // k = 3 goes to entry 43. Gradients at a shared node can thus differ from cell to cell.
      const std::uint32_t e = cell->cell_node_first + static_cast<std::uint32_t>(k);
      family[ZONE_FE_SHAPE].data[e] = v.shape[g][k];
      family[ZONE_FE_DSHAPE_DX].data[e] = v.dshape[g][k][0];
      family[ZONE_FE_DSHAPE_DY].data[e] = v.dshape[g][k][1];
      family[ZONE_FE_DSHAPE_DZ].data[e] = v.dshape[g][k][2];
    }
    family[ZONE_FE_WEIGHT].data[w->cell] = v.weight[g];
    family[ZONE_FE_RADIUS].data[w->cell] = v.radius[g];
  }
  return 1;
}

// The shape code of the worker's cell, or -1 when its flags hold none.
int code_of(const zone_worker_t* w)
{
  const zone_t* zone = w->zone;
  // A missing flag array, an index past its end and a type outside the table all give -1; any
  // other result can index the kernel table directly.
  if (!zone->cell_flags.data || w->cell >= zone->cell_flags.count) return -1;
  const std::uint32_t type = static_cast<const flag_word_t*>(zone->cell_flags.data)[w->cell].type;
  return type < static_cast<std::uint32_t>(FE_SHAPE_COUNT) ? static_cast<int>(type) : -1;
}

}  // namespace

success_t fe_cell_tetra(zone_worker_t* w) { return cell_kernel(w, FE_SHAPE_TETRA); }
success_t fe_cell_tetra_collapsed(zone_worker_t* w) { return cell_kernel(w, FE_SHAPE_TETRA_COLLAPSED); }
success_t fe_cell_pyramid(zone_worker_t* w) { return cell_kernel(w, FE_SHAPE_PYRAMID); }
success_t fe_cell_prism(zone_worker_t* w) { return cell_kernel(w, FE_SHAPE_PRISM); }
success_t fe_cell_hexa(zone_worker_t* w) { return cell_kernel(w, FE_SHAPE_HEXA); }

// The order must follow fe_shape_code_e, since the code is the index; ghost cells get the dummy in
// the last slot.
const fe_cell_kernel_f g_fe_cell_kernels[FE_SHAPE_COUNT] = {
    fe_cell_tetra, fe_cell_tetra_collapsed, fe_cell_pyramid, fe_cell_prism, fe_cell_hexa, system_fptr_dummy_f,
};

// Four nodes give the closed-form tetrahedron; the collapsed one has four as well and is never
// returned here.
int fe_shape_code_of_count(std::uint32_t nnodes)
{
  switch (nnodes) {
    case 4: return FE_SHAPE_TETRA;
    case 5: return FE_SHAPE_PYRAMID;
    case 6: return FE_SHAPE_PRISM;
    case 8: return FE_SHAPE_HEXA;
    default: return -1;
  }
}

success_t fe_cell_shape_functions(zone_worker_t* w)
{
  const int code = code_of(w);
  if (code < 0) return internal_error(__LINE__);
  return g_fe_cell_kernels[code](w);
}

// Must run after the cell kernels have filled the weights. A linear tetrahedron contributes slot 0
// alone, the other seven being zero.
success_t fe_cell_volume_sum(zone_worker_t* w)
{
  const int code = code_of(w);
  if (code < 0) return internal_error(__LINE__);
  // Tested before the volume and weight arrays, so a ghost cell succeeds even when these are
  // absent.
  if (code == FE_SHAPE_GHOST) return 1;
  zone_t* zone = w->zone;
  const zone_field_t& volume = zone->stack.cell[ZONE_CELL_VOLUME];
  if (!volume || w->cell >= zone->ncells) return internal_error(__LINE__);
  double weight[FE_GAUSS_POINTS];
  for (int g = 0; g < FE_GAUSS_POINTS; ++g) {
    const zone_doubles_t& family = zone->fe_gauss[g][ZONE_FE_WEIGHT];
    if (!family.data || w->cell >= family.count) return internal_error(__LINE__);
    weight[g] = family.data[w->cell];
  }
  // Written once all eight weights have been found, so a failure leaves the old volume.
  volume[w->cell] = fe_weight_sum(weight);
  return 1;
}

void fe_face_quad_gauss(zone_worker_t* w)
{
  const zone_t* zone = w->zone;
  const zone_pack_record_t& pack = zone->stack;
  // A face without its data or with fewer than four nodes returns quietly and leaves the worker's
  // face block as it was; of a longer face, the first four nodes are used.
  if (w->face >= zone->nfaces || !pack.face_node_offset || !zone->face_node_list) return;
  if (zone_face_node_count(pack, w->face) < 4) return;
  const std::uint32_t first = zone_face_node_first(pack, w->face);
  double x[12];
  for (int k = 0; k < 4; ++k) std::memcpy(&x[3 * k], zone_node_xyz(zone, zone->face_node_list[first + k]), sizeof(double[3]));
  fe_face_quad_values(x, g_ablation_axisymmetric, w->fe_face_shape, w->fe_face_weight);
}

void fe_face_none(zone_worker_t*) {}

const fe_face_kernel_f g_fe_face_kernels[2] = {fe_face_none, fe_face_quad_gauss};

void fe_face_shape_functions(zone_worker_t* w)
{
  const zone_t* zone = w->zone;
  if (!zone->face_flags.data || w->face >= zone->face_flags.count) return;
  const std::uint64_t flags = static_cast<const std::uint64_t*>(zone->face_flags.data)[w->face];
  // The masked value is 0 or 1 << 37, so it is turned into 0 or 1 before indexing.
  g_fe_face_kernels[(flags & FE_FACE_FOUR_NODES) ? 1 : 0](w);
}

// Reads back what the cell kernels stored, so they must have run for this cell. Refusals are not
// logged, and they come before the first write to work. K, M, J, f and equation are not set here.
int fe_element_gather(const zone_t* zone, std::uint32_t cell, fe_element_work_t* work)
{
  if (zone->grid_kind != CLUSTER_UNSTRUCTURED || cell >= zone->grid.uns.build.idx_last_neig) return 0;
  if (!zone->cell_flags.data || cell >= zone->cell_flags.count) return 0;
  const std::uint32_t type = static_cast<const flag_word_t*>(zone->cell_flags.data)[cell].type;
  if (type >= static_cast<std::uint32_t>(FE_SHAPE_GHOST)) return 0;
  const uns_grid_t& grid = zone->grid.uns;
  const uns_cell_t& rec = grid.cell.data[cell];
  const int code = static_cast<int>(type);
  const int nnodes = fe_shape_node_count(code);
  if (rec.cell_node_count < static_cast<std::uint32_t>(nnodes) || !fe_arrays_hold(zone, rec, cell)) return 0;
  work->cell = cell;
  work->code = code;
  work->nnodes = static_cast<std::uint32_t>(nnodes);
  // Points into the zone's cell-node list rather than copying it, so it is valid only as long as
  // that array stays in place.
  work->nodes = grid.cell_node.data + rec.cell_node_first;
  fe_cell_values_t& v = work->values;
  v.nnodes = nnodes;
  for (int g = 0; g < FE_GAUSS_POINTS; ++g) {
    const zone_doubles_t* family = zone->fe_gauss[g];
    const double* n = family[ZONE_FE_SHAPE].data + rec.cell_node_first;
    const double* dx = family[ZONE_FE_DSHAPE_DX].data + rec.cell_node_first;
    const double* dy = family[ZONE_FE_DSHAPE_DY].data + rec.cell_node_first;
    const double* dz = family[ZONE_FE_DSHAPE_DZ].data + rec.cell_node_first;
    for (int k = 0; k < nnodes; ++k) {
      v.shape[g][k] = n[k];
      v.dshape[g][k][0] = dx[k];
      v.dshape[g][k][1] = dy[k];
      v.dshape[g][k][2] = dz[k];
    }
    v.weight[g] = family[ZONE_FE_WEIGHT].data[cell];
    v.radius[g] = family[ZONE_FE_RADIUS].data[cell];
  }
  return 1;
}
