#include "output/plot_cgns.h"

#include <algorithm>

#include <cgnslib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/bc_list.h"
#include "core/log.h"
#include "output/output_file.h"
#include "output/plot.h"
#include "output/plot_mesh.h"
#include "output/plot_node_share.h"
#include "zone/zone.h"

namespace {

static_assert(sizeof(cgsize_t) == 4, "the plot connectivities are built for the installed 32-bit CGNS size type");

// A file whose close failed stays half-open inside the storage library,
// whose own exit handler would then close it again and crash. The process
// ends at once instead, with its status, once the standard streams are
// flushed: everything of this program is finished by then, and the file is
// a staged one that was removed.
void end_without_storage_cleanup(int status, void*)
{
  std::fflush(nullptr);
  std::_Exit(status);
}

void abandon_half_closed_file()
{
  static bool registered = false;
  // Registered after the library's own handler (installed at its first
  // open), so it runs before it.
  if (!registered && ::on_exit(end_without_storage_cleanup, nullptr) == 0) registered = true;
}

// An open plot file; every failure path closes it (the destructor).
struct cgns_file_t {
  std::string path;
  int fn = 0;
  int base = 0;
  int zone = 0;
  bool open = false;

  // Reports a failed call (message 44 with the path and the library's text); false.
  bool check(int status)
  {
    if (status == CG_OK) return true;
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 44, path.c_str(), cg_get_error(), "");
    return false;
  }
  bool open_for_writing(const std::string& file)
  {
    open = check(cg_open(file.c_str(), CG_MODE_WRITE, &fn));
    return open;
  }
  // 1 when the file was closed with everything written.
  bool close()
  {
    if (!open) return true;
    open = false;
    if (check(cg_close(fn))) return true;
    abandon_half_closed_file();
    return false;
  }
  ~cgns_file_t() { close(); }
};

const char* const kCellSectionNames[PLOT_CELL_KINDS] = {"TetraCells", "PyramidCells", "PrismCells", "HexaCells"};
const CGNS_ENUMT(ElementType_t) kCellTypes[PLOT_CELL_KINDS] = {CGNS_ENUMV(TETRA_4), CGNS_ENUMV(PYRA_5),
                                                                CGNS_ENUMV(PENTA_6), CGNS_ENUMV(HEXA_8)};

bool write_section(cgns_file_t& f, const std::string& name, CGNS_ENUMT(ElementType_t) type,
                   const std::vector<cgsize_t>& nodes, std::uint32_t per_element, cgsize_t* next)
{
  const auto count = static_cast<cgsize_t>(nodes.size() / per_element);
  int section = 0;
  if (!f.check(cg_section_write(f.fn, f.base, f.zone, name.c_str(), type, *next, *next + count - 1, 0, nodes.data(),
                                &section)))
    return false;
  *next += count;
  return true;
}

bool write_cells(cgns_file_t& f, const zone_t* zone, const plot_mesh_t& mesh, cgsize_t* next)
{
  for (int kind = 0; kind < PLOT_CELL_KINDS; ++kind) {
    if (mesh.cells[kind].empty()) continue;
    std::vector<cgsize_t> nodes;
    nodes.reserve(mesh.cells[kind].size() * kPlotKindNodes[kind]);
    for (std::uint32_t c : mesh.cells[kind]) {
      const std::uint32_t* cell = plot_cell_nodes(zone, c);
      for (std::uint32_t k = 0; k < kPlotKindNodes[kind]; ++k) nodes.push_back(static_cast<cgsize_t>(cell[k]) + 1);
    }
    if (!write_section(f, kCellSectionNames[kind], kCellTypes[kind], nodes, kPlotKindNodes[kind], next)) return false;
  }
  return true;
}

// Per boundary condition with faces: its triangles, its quadrilaterals, and
// the condition over their element range.
bool write_boundaries(cgns_file_t& f, const zone_t* zone, const plot_mesh_t& mesh, cgsize_t* next)
{
  for (std::uint32_t b = 0; b < mesh.bc_faces.size(); ++b) {
    if (mesh.bc_faces[b].empty()) continue;
    const cgsize_t first = *next;
    const struct {
      std::uint32_t nodes;
      const char* suffix;
      CGNS_ENUMT(ElementType_t) type;
    } shapes[2] = {{3, "TriangleFaces", CGNS_ENUMV(TRI_3)}, {4, "QuadFaces", CGNS_ENUMV(QUAD_4)}};
    for (const auto& shape : shapes) {
      std::vector<cgsize_t> nodes;
      for (std::uint32_t face : mesh.bc_faces[b]) {
        const std::vector<std::uint32_t> ring = plot_face_nodes(zone, face);
        if (ring.size() == shape.nodes)
          for (std::uint32_t n : ring) nodes.push_back(static_cast<cgsize_t>(n) + 1);
      }
      if (nodes.empty()) continue;
      const std::string name = std::string(bc_get(b)->name) + "-" + shape.suffix;
      if (!write_section(f, name, shape.type, nodes, shape.nodes, next)) return false;
    }
    if (*next == first) continue;  // only faces of other shapes
    const cgsize_t range[2] = {first, *next - 1};
    int boco = 0;
    if (!f.check(cg_boco_write(f.fn, f.base, f.zone, bc_get(b)->name, CGNS_ENUMV(BCTypeUserDefined),
                               CGNS_ENUMV(ElementRange), 2, range, &boco)))
      return false;
  }
  return true;
}

bool write_mesh(cgns_file_t& f, const zone_t* zone, const plot_mesh_t& mesh)
{
  char zone_name[33];
  std::snprintf(zone_name, sizeof(zone_name), "zone %u", zone->part);
  cgsize_t sizes[3] = {static_cast<cgsize_t>(mesh.nnodes), static_cast<cgsize_t>(mesh.ncells), 0};
  if (!f.check(cg_base_write(f.fn, "mesh", 3, 3, &f.base)) ||
      !f.check(cg_zone_write(f.fn, f.base, zone_name, sizes, CGNS_ENUMV(Unstructured), &f.zone)))
    return false;
  const char* const axes[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
  std::vector<double> coordinate(mesh.nnodes);
  for (int a = 0; a < 3; ++a) {
    for (std::uint32_t n = 0; n < mesh.nnodes; ++n) coordinate[n] = zone_node_xyz(zone, n)[a];
    int index = 0;
    if (!f.check(cg_coord_write(f.fn, f.base, f.zone, CGNS_ENUMV(RealDouble), axes[a], coordinate.data(), &index)))
      return false;
  }
  // The cells first (elements 1 .. C), then the boundary faces: readers take
  // the zone's first C elements for its volume.
  cgsize_t next = 1;
  return write_cells(f, zone, mesh, &next) && write_boundaries(f, zone, mesh, &next);
}

bool write_solution(cgns_file_t& f, const zone_worker_t* worker, const plot_t* plot, std::uint32_t nnodes)
{
  int solution = 0;
  if (!f.check(cg_sol_write(f.fn, f.base, f.zone, "Flow Solution", CGNS_ENUMV(Vertex), &solution))) return false;
  std::vector<double> values(nnodes);
  const std::vector<std::string> names = plot_cgns_field_names(plot);
  for (std::size_t k = 0; k < plot->variables.size(); ++k) {
    plot_zone_values(worker, plot, k, &values);
    int field = 0;
    if (!f.check(cg_field_write(f.fn, f.base, f.zone, solution, CGNS_ENUMV(RealDouble), names[k].c_str(),
                                values.data(), &field)))
      return false;
  }
  return true;
}

// The one step of the file: its time and counter under the base, the
// solution that belongs to it under the zone.
bool write_moment(cgns_file_t& f, const plot_moment_t& moment)
{
  const cgsize_t one = 1;
  const double time = moment.time;
  const int counter = static_cast<int>(moment.counter);
  char pointer[33] = {};
  std::snprintf(pointer, sizeof pointer, "%-32s", "Flow Solution");
  const cgsize_t pointers[2] = {32, 1};
  const auto simulation = moment.time_accurate ? CGNS_ENUMV(TimeAccurate) : CGNS_ENUMV(NonTimeAccurate);
  return f.check(cg_simulation_type_write(f.fn, f.base, simulation)) &&
         f.check(cg_biter_write(f.fn, f.base, "TimeIterValues", 1)) &&
         f.check(cg_goto(f.fn, f.base, "BaseIterativeData_t", 1, "end")) &&
         f.check(cg_array_write("TimeValues", CGNS_ENUMV(RealDouble), 1, &one, &time)) &&
         f.check(cg_array_write("IterationValues", CGNS_ENUMV(Integer), 1, &one, &counter)) &&
         f.check(cg_ziter_write(f.fn, f.base, f.zone, "ZoneIterativeData")) &&
         f.check(cg_goto(f.fn, f.base, "Zone_t", f.zone, "ZoneIterativeData_t", 1, "end")) &&
         f.check(cg_array_write("FlowSolutionPointers", CGNS_ENUMV(Character), 2, pointers, pointer));
}

}  // namespace

std::vector<std::string> plot_cgns_field_names(const plot_t* plot)
{
  constexpr std::size_t kLength = 32;  // CGNS's names
  std::vector<std::string> names;
  for (const plot_variable_t& item : plot->variables) {
    const std::string quantity = item.variable;
    std::string name = item.system_name[0] ? quantity + "@" + item.system_name : quantity;
    if (name.size() > kLength) name.resize(kLength);
    const std::string whole = name;
    for (int k = 2; std::find(names.begin(), names.end(), name) != names.end(); ++k) {
      const std::string tail = "~" + std::to_string(k);
      name = whole.substr(0, std::min(whole.size(), kLength - tail.size())) + tail;
    }
    names.push_back(name);
  }
  return names;
}

int uns_cgns_write(const zone_worker_t* worker, const plot_t* plot, const std::string& path, int include_neig,
                   output_staged_t* staged, const plot_moment_t& moment)
{
  plot_mesh_t mesh;
  if (!plot_mesh_build(worker->zone, include_neig, &mesh)) return 0;
  const std::string temp = path + ".tmp";
  cgns_file_t f;
  f.path = path;
  bool ok = f.open_for_writing(temp) && write_mesh(f, worker->zone, mesh) &&
            write_solution(f, worker, plot, mesh.nnodes) && write_moment(f, moment);
  ok = f.close() && ok;
  if (ok && staged) {
    staged->paths.push_back(path);
    return 1;
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, path.c_str());
    ok = false;
  }
  if (!ok) std::remove(temp.c_str());
  return ok ? 1 : 0;
}
