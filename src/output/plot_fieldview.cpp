/*
 * Writes a zone's mesh and its plot variables as two binary files that share one node numbering.
 * The grid writer has plot_mesh_build sort the cells and boundary faces before it opens its
 * output, then streams coordinates, faces and elements in a fixed record order. The solution
 * writer builds no mesh: it takes the node count from the zone and fetches one variable at a time
 * through plot_zone_values, so a node share must be installed before it runs if borrowed values
 * are wanted. Both return the result of the commit.
 */
#include "output/plot_fieldview.h"

#include <vector>

#include "core/bc_list.h"
#include "output/output_file.h"
#include "output/plot.h"
#include "output/plot_mesh.h"
#include "output/plot_node_share.h"
#include "zone/zone.h"

namespace {

constexpr std::int32_t kMagic = 66051;
constexpr std::size_t kNameWidth = 80;

void write_head(output_file_t& f, std::int32_t file_type)
{
  f.ints({kMagic});
  f.padded("FIELDVIEW", kNameWidth);
  f.ints({3, 0, file_type, 0});
}

struct element_form_t {
  int kind;
  std::uint32_t header;
  // order[k] is the position, in the cell's own node list, of the k-th node to write; the array
  // must hold kPlotKindNodes[kind] entries.
  const int* order;
};
// Elements go tetrahedra, pyramids, prisms, hexahedra; the counts record
// lists tetrahedra, hexahedra, prisms, pyramids.
const element_form_t kElementForms[] = {{PLOT_TETRA, 1u << 18, kFvunsTetra},
                                        {PLOT_PYRAMID, 2u << 18, kFvunsPyramid},
                                        {PLOT_PRISM, 3u << 18, kFvunsPrism},
                                        {PLOT_HEXA, 4u << 18, kFvunsHexa}};

}  // namespace

int uns_fvuns_grid_write(const std::string& path, const zone_t* zone, int include_neig, output_staged_t* staged)
{
  plot_mesh_t mesh;
  // Sorting first means that a cell without a plot kind ends the call before the output is opened.
  if (!plot_mesh_build(zone, include_neig, &mesh)) return 0;
  output_file_t f(path, FILE_BINARY, 4, 4, 0);
  if (!f.ok()) return 0;
  write_head(f, 1);
  f.ints({1, static_cast<std::int32_t>(bc_count())});
  for (std::uint32_t b = 0; b < bc_count(); ++b) {
    f.ints({0, 1});
    f.padded(bc_get(b)->name, kNameWidth);
  }
  f.ints({1001, static_cast<std::int32_t>(mesh.nnodes)});
  std::vector<double> coordinate(mesh.nnodes);
  for (int a = 0; a < 3; ++a) {
    for (std::uint32_t n = 0; n < mesh.nnodes; ++n) coordinate[n] = zone_node_xyz(zone, n)[a];
    f.reals(coordinate.data(), coordinate.size());
  }
  for (std::uint32_t b = 0; b < mesh.bc_faces.size(); ++b) {
    // The name table above also lists conditions without faces, so b + 1 still selects the right
    // name after a group is skipped.
    if (mesh.bc_faces[b].empty()) continue;
    f.ints({1002, static_cast<std::int32_t>(b + 1), static_cast<std::int32_t>(mesh.bc_faces[b].size())});
    for (std::uint32_t face : mesh.bc_faces[b]) {
      const std::vector<std::uint32_t> nodes = plot_face_nodes(zone, face);
      // A triangle with nodes 7, 8, 9 becomes 8 9 10 0; the filler cannot be mistaken for a node
      // because the numbering starts at 1.
      for (std::size_t k = 0; k < 4; ++k) f.uint(k < nodes.size() ? nodes[k] + 1 : 0);
    }
  }
  const auto count = [&mesh](int kind) { return static_cast<std::int32_t>(mesh.cells[kind].size()); };
  f.ints({1003, count(PLOT_TETRA), count(PLOT_HEXA), count(PLOT_PRISM), count(PLOT_PYRAMID)});
  for (const element_form_t& form : kElementForms)
    for (std::uint32_t c : mesh.cells[form.kind]) {
      const std::uint32_t* nodes = plot_cell_nodes(zone, c);
      f.uint(form.header);
      // A prism whose cell nodes are 10 to 15 is written as 11 14 15 12 16 13.
      for (std::uint32_t k = 0; k < kPlotKindNodes[form.kind]; ++k) f.uint(nodes[form.order[k]] + 1);
    }
  return f.commit(staged);
}

int uns_fvuns_solution_write(const zone_worker_t* worker, const plot_t* plot, const std::string& path, double mach,
                             double alpha, output_staged_t* staged)
{
  const zone_t* zone = worker->zone;
  output_file_t f(path, FILE_BINARY, 4, 4, 0);
  if (!f.ok()) return 0;
  write_head(f, 2);
  const double constants[4] = {0.0, mach, alpha, 0.0};
  f.reals(constants, 4);
  f.ints({1, static_cast<std::int32_t>(plot->variables.size())});
  for (const plot_variable_t& item : plot->variables) f.padded(item.text, kNameWidth);
  // The grid writer also counts every zone node, with or without halo cells, so value n here
  // belongs to coordinate n there.
  f.ints({0, 1001, static_cast<std::int32_t>(zone->nnodes), 1004});
  std::vector<double> values(zone->nnodes);
  for (std::size_t k = 0; k < plot->variables.size(); ++k) {
    plot_zone_values(worker, plot, k, &values);
    f.reals(values.data(), values.size());
  }
  f.ints({1006});
  return f.commit(staged);
}
