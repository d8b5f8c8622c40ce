/*
 * Sorts a zone's cells by shape and its boundary faces by boundary condition, as index lists that
 * point back into the zone. It relies on the cell order of the zone: own cells first, then halo
 * cells up to idx_last_neig, then ghosts up to ncells. The two node lookups turn the collected
 * face and cell indices into node lists for the writers.
 */
#include "output/plot_mesh.h"

#include "core/bc_list.h"
#include "core/log.h"
#include "zone/zone.h"

int plot_mesh_build(const zone_t* zone, int include_neig, plot_mesh_t* mesh)
{
  const uns_grid_t& g = zone->grid.uns;
  mesh->ncells = include_neig ? g.build.idx_last_neig : g.build.idx_last_own;
  mesh->nnodes = zone->nnodes;
  for (auto& kind : mesh->cells) kind.clear();
  for (std::uint32_t c = 0; c < mesh->ncells; ++c) {
    // PLOT_CELL_KINDS stands for no match. The node counts 4, 5, 6 and 8 differ, so at most one
    // kind fits.
    int kind = PLOT_CELL_KINDS;
    for (int k = 0; k < PLOT_CELL_KINDS; ++k)
      if (g.cell.data[c].cell_node_count == kPlotKindNodes[k]) kind = k;
    if (kind == PLOT_CELL_KINDS) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 32);
      // The mesh is left partly filled here, so a caller must not use it after a 0.
      return 0;
    }
    mesh->cells[kind].push_back(c);
  }
  mesh->bc_faces.assign(bc_count(), {});
  // Ghosts begin after the halo cells whatever include_neig says, so this loop does not start at
  // mesh->ncells.
  for (std::uint32_t c = g.build.idx_last_neig; c < zone->ncells; ++c) {
    const uns_cell_t& ghost = g.cell.data[c];
    // The sign is tested before the cast; a negative index would otherwise turn into a huge
    // unsigned one.
    if (ghost.cell_face_count == 0 || ghost.bc_index < 0 || static_cast<std::uint32_t>(ghost.bc_index) >= bc_count())
      continue;
    const std::uint32_t f = g.cell_face.data[ghost.cell_face_first];
    // Without halo cells, a boundary face lying between a halo cell and its ghost is dropped here,
    // since neither side is below ncells.
    if (zone->stack.face_cell_0[f] < mesh->ncells || zone->stack.face_cell_1[f] < mesh->ncells)
      mesh->bc_faces[static_cast<std::uint32_t>(ghost.bc_index)].push_back(f);
  }
  return 1;
}

std::vector<std::uint32_t> plot_face_nodes(const zone_t* zone, std::uint32_t face)
{
  const std::uint32_t first = zone_face_node_first(zone->stack, face);
  return {zone->face_node_list + first, zone->face_node_list + first + zone_face_node_count(zone->stack, face)};
}

const std::uint32_t* plot_cell_nodes(const zone_t* zone, std::uint32_t cell)
{
  // Points into the zone's own array without copying, so it holds only as long as that array does;
  // the length comes from the cell's kind.
  return zone->grid.uns.cell_node.data + zone->grid.uns.cell.data[cell].cell_node_first;
}
