// CGNS plot files of boxes of every cell kind, on one and two ranks: each
// file passes cgnscheck, its cell sections come first (elements 1 .. C, the
// zone's volume for readers), and the CGNS library reads back the coordinates,
// the cell and boundary connectivities, the element ranges of the boundary
// conditions and a node field that is a linear function of position, all
// equal to what the zone holds, and the moment of the solution (time and
// counter of its one step).
#include <gtest/gtest.h>
#include <cgnslib.h>

#include <filesystem>
#include <map>
#include <vector>

#include "core/bc_list.h"
#include "output/output_file.h"
#include "output/plot.h"
#include "output/plot_cgns.h"
#include "output/plot_value.h"
#include "support/run_command.h"
#include "zone_env.h"

namespace {

namespace fs = std::filesystem;
using grid_fixture::shape;

constexpr std::int32_t kNodeSlot = 114;
double linear(const double* x) { return 2.0 * x[0] - 3.0 * x[1] + 0.5 * x[2] + 1.0; }

// Binds the test's item (code 1) to the node field the test fills.
int bind_to_node_field(plot_variable_t* item, int)
{
  item->location = PLOT_LOCATION_NODE;
  item->node_slot = kNodeSlot;
  return 1;
}

class Cgns : public zone_env::Env, public testing::WithParamInterface<shape> {
 protected:
  std::string dir;
  std::vector<double> field;
  void SetUp() override
  {
    zone_env::Env::SetUp();
    plot_init();
    dir = zone_env::shared_dir("cgns");
    plot_set_mean_flow_binder(bind_to_node_field);
  }
  void TearDown() override
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) zone_zone(z)->stack.node[kNodeSlot] = {};
    plot_set_mean_flow_binder(nullptr);
    plot_free();
    zone_env::Env::TearDown();
  }
};

struct section_t {
  CGNS_ENUMT(ElementType_t) type;
  cgsize_t first, last;
  std::vector<cgsize_t> nodes;
};

TEST_P(Cgns, FilePassesCgnscheckAndReadsBackAsWritten)
{
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(3, 2, 2, GetParam()), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  zone_t* zone = zone_zone(0);
  ASSERT_EQ(zone->own_node[kNodeSlot], 0);
  field.resize(zone->nnodes);
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) field[n] = linear(zone_node_xyz(zone, n));
  zone->stack.node[kNodeSlot] = {field.data(), 1};

  plot_t* plot = plot_ctor(1, "flow", "./", 1, 0, 0, PLOT_FORMAT_CGNS);
  ASSERT_EQ(plot_add_variable(plot, 1, 0, "p-pressure", "flow"), 1);
  ASSERT_EQ(plot_add_variable(plot, 45, -1, "rank", ""), 1);
  ASSERT_EQ(plot_bind_all(0, 1), 1);
  zone_worker_t w{};
  w.zone = zone;
  const std::string path = dir + "/box-z" + std::to_string(zone->part) + ".cgns";
  ASSERT_EQ(uns_cgns_write(&w, plot, path, 0, nullptr, plot_moment_t{40, 1.25e-3, true}), 1);
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  // Each rank runs the checker in a folder of its own: the captured output goes to files there.
  const auto check = kavex_test::run_command({"cgnscheck", path}, kavex_test::make_temp_dir("cgnscheck"), 60);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("checking complete"), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find("ERROR"), std::string::npos) << check.out;
  EXPECT_EQ(check.err.find("ERROR"), std::string::npos) << check.err;

  int fn = 0;
  ASSERT_EQ(cg_open(path.c_str(), CG_MODE_READ, &fn), CG_OK);
  char name[64];
  cgsize_t size[3];
  ASSERT_EQ(cg_zone_read(fn, 1, 1, name, size), CG_OK);
  EXPECT_EQ(std::string(name), "zone " + std::to_string(zone->part));
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  EXPECT_EQ(size[0], static_cast<cgsize_t>(zone->nnodes));
  EXPECT_EQ(size[1], static_cast<cgsize_t>(own));
  std::vector<double> x(zone->nnodes);
  const cgsize_t lo = 1, hi = zone->nnodes;
  const char* axes[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
  for (int a = 0; a < 3; ++a) {
    ASSERT_EQ(cg_coord_read(fn, 1, 1, axes[a], CGNS_ENUMV(RealDouble), &lo, &hi, x.data()), CG_OK);
    for (std::uint32_t n = 0; n < zone->nnodes; ++n) EXPECT_EQ(x[n], zone_node_xyz(zone, n)[a]);
  }
  // Sections, consecutive from element 1.
  int nsections = 0;
  ASSERT_EQ(cg_nsections(fn, 1, 1, &nsections), CG_OK);
  std::map<std::string, section_t> sections;
  cgsize_t expected_first = 1;
  bool faces_seen = false;
  for (int s = 1; s <= nsections; ++s) {
    section_t sec;
    int nbndry = 0, parent = 0;
    ASSERT_EQ(cg_section_read(fn, 1, 1, s, name, &sec.type, &sec.first, &sec.last, &nbndry, &parent), CG_OK);
    EXPECT_EQ(sec.first, expected_first);
    expected_first = sec.last + 1;
    // The volume first: elements 1 .. C are the cells, the faces follow
    // (readers take the zone's first C elements for its volume).
    const bool face = sec.type == CGNS_ENUMV(TRI_3) || sec.type == CGNS_ENUMV(QUAD_4);
    if (face && !faces_seen) EXPECT_EQ(sec.first, static_cast<cgsize_t>(own) + 1) << name;
    EXPECT_FALSE(!face && faces_seen) << "cell section " << name << " after a face section";
    faces_seen = faces_seen || face;
    cgsize_t length = 0;
    ASSERT_EQ(cg_ElementDataSize(fn, 1, 1, s, &length), CG_OK);
    sec.nodes.resize(length);
    ASSERT_EQ(cg_elements_read(fn, 1, 1, s, sec.nodes.data(), nullptr), CG_OK);
    sections[name] = sec;
  }
  // Cell sections: every own cell once, its nodes in its own order.
  const char* cell_names[4] = {"TetraCells", "PyramidCells", "PrismCells", "HexaCells"};
  const std::uint32_t kind_nodes[4] = {4, 5, 6, 8};
  std::uint32_t cells = 0;
  for (int k = 0; k < 4; ++k) {
    std::vector<cgsize_t> expected;
    for (std::uint32_t c = 0; c < own; ++c) {
      const uns_cell_t& cell = zone->grid.uns.cell.data[c];
      if (cell.cell_node_count != kind_nodes[k]) continue;
      ++cells;
      for (std::uint32_t j = 0; j < cell.cell_node_count; ++j)
        expected.push_back(zone->grid.uns.cell_node.data[cell.cell_node_first + j] + 1);
    }
    if (expected.empty())
      EXPECT_EQ(sections.count(cell_names[k]), 0u);
    else
      EXPECT_EQ(sections[cell_names[k]].nodes, expected) << cell_names[k];
  }
  EXPECT_EQ(cells, own);
  // Boundary conditions: one per patch with faces, over its sections' range,
  // every face node on the patch's plane.
  int nbocos = 0;
  ASSERT_EQ(cg_nbocos(fn, 1, 1, &nbocos), CG_OK);
  EXPECT_GT(nbocos, 0);
  for (int b = 1; b <= nbocos; ++b) {
    CGNS_ENUMT(BCType_t) type;
    CGNS_ENUMT(PointSetType_t) set;
    cgsize_t npoints = 0, normal_size = 0;
    int normal_index[3], ndatasets = 0;
    CGNS_ENUMT(DataType_t) normal_type;
    ASSERT_EQ(cg_boco_info(fn, 1, 1, b, name, &type, &set, &npoints, normal_index, &normal_size, &normal_type, &ndatasets),
              CG_OK);
    EXPECT_EQ(type, CGNS_ENUMV(BCTypeUserDefined));
    cgsize_t range[2];
    ASSERT_EQ(cg_boco_read(fn, 1, 1, b, range, nullptr), CG_OK);
    int patch = -1;
    for (int p = 0; p < 6; ++p)
      if (std::string(name) == grid_fixture::kPatches[p]) patch = p;
    ASSERT_GE(patch, 0) << name;
    const double plane = (patch % 2) ? 1.0 : 0.0;  // the unit box
    cgsize_t first = 0, last = 0;
    for (const char* suffix : {"-TriangleFaces", "-QuadFaces"}) {
      const auto it = sections.find(std::string(name) + suffix);
      if (it == sections.end()) continue;
      if (!first) first = it->second.first;
      last = it->second.last;
      for (cgsize_t n : it->second.nodes) EXPECT_NEAR(zone_node_xyz(zone, n - 1)[patch / 2], plane, 1e-12) << name;
    }
    EXPECT_EQ(range[0], first);
    EXPECT_EQ(range[1], last);
  }
  // The solution: the linear field exact at every node, then the rank.
  int nfields = 0;
  ASSERT_EQ(cg_nfields(fn, 1, 1, 1, &nfields), CG_OK);
  ASSERT_EQ(nfields, 2);
  ASSERT_EQ(cg_field_read(fn, 1, 1, 1, "p-pressure@flow", CGNS_ENUMV(RealDouble), &lo, &hi, x.data()), CG_OK);
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) EXPECT_EQ(x[n], linear(zone_node_xyz(zone, n)));
  ASSERT_EQ(cg_field_read(fn, 1, 1, 1, "rank", CGNS_ENUMV(RealDouble), &lo, &hi, x.data()), CG_OK);
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) EXPECT_EQ(x[n], zone->rank + 1.0);
  // The moment: one step at time 1.25e-3 and counter 40, whose solution is
  // "Flow Solution", of a time-accurate simulation.
  CGNS_ENUMT(SimulationType_t) simulation;
  ASSERT_EQ(cg_simulation_type_read(fn, 1, &simulation), CG_OK);
  EXPECT_EQ(simulation, CGNS_ENUMV(TimeAccurate));
  int nsteps = 0;
  ASSERT_EQ(cg_biter_read(fn, 1, name, &nsteps), CG_OK);
  EXPECT_EQ(std::string(name), "TimeIterValues");
  EXPECT_EQ(nsteps, 1);
  ASSERT_EQ(cg_goto(fn, 1, "BaseIterativeData_t", 1, "end"), CG_OK);
  double time = 0.0;
  int counter = 0;
  ASSERT_EQ(cg_array_read_as(1, CGNS_ENUMV(RealDouble), &time), CG_OK);
  ASSERT_EQ(cg_array_read_as(2, CGNS_ENUMV(Integer), &counter), CG_OK);
  EXPECT_EQ(time, 1.25e-3);
  EXPECT_EQ(counter, 40);
  ASSERT_EQ(cg_ziter_read(fn, 1, 1, name), CG_OK);
  ASSERT_EQ(cg_goto(fn, 1, "Zone_t", 1, "ZoneIterativeData_t", 1, "end"), CG_OK);
  char pointer[33] = {};
  ASSERT_EQ(cg_array_read(1, pointer), CG_OK);
  EXPECT_EQ(std::string(pointer).substr(0, 13), "Flow Solution");
  EXPECT_EQ(std::string(pointer).find_first_not_of(' ', 13), std::string::npos);
  EXPECT_EQ(cg_close(fn), CG_OK);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Cgns, testing::Values(shape::hexa, shape::prism, shape::tetra, shape::pyramid));

// A missing folder: message 44 naming the file with the library's text,
// nothing written.
// The plot's text of an item is cut at 21 characters; a CGNS field keeps
// its whole "<quantity>@<system>" up to CGNS's 32, then as much of the
// system name as fits, and names that would be the same get "~<k>".
TEST_F(Cgns, FieldNamesKeepWhatFitsAndStayApart)
{
  plot_t* plot = plot_ctor(1, "names", "./", 1, 0, 0, PLOT_FORMAT_CGNS);
  ASSERT_NE(plot, nullptr);
  const std::pair<const char*, const char*> items[] = {
      {"rt-total-density", "decomposition"},        {"p-pressure", "flow"},
      {"rank", ""},                                 {"rt-total-density", "decomposition-system"},
      {"rt-total-density", "decomposition-solver"}, {"rt-total-density", "decomposition-sys"},
  };
  for (const auto& [quantity, system] : items) ASSERT_EQ(plot_add_variable(plot, 1, 0, quantity, system), 1);
  EXPECT_STREQ(plot->variables[0].text, "rt-total-density@dec*") << "the plot's own text stays as it is";
  const std::vector<std::string> expected = {"rt-total-density@decomposition",   "p-pressure@flow",
                                             "rank",                             "rt-total-density@decomposition-s",
                                             "rt-total-density@decomposition~2", "rt-total-density@decomposition~3"};
  EXPECT_EQ(plot_cgns_field_names(plot), expected);
  for (const std::string& name : plot_cgns_field_names(plot)) EXPECT_LE(name.size(), 32u) << name;
}

TEST_F(Cgns, MissingFolderIsReported)
{
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2, 1, 1, shape::hexa), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  plot_t* plot = plot_ctor(1, "flow", "./", 1, 0, 0, PLOT_FORMAT_CGNS);
  zone_worker_t w{};
  w.zone = zone_zone(0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(uns_cgns_write(&w, plot, dir + "/none/box.cgns", 0), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("err 0044: CGNS error: " + dir + "/none/box.cgns "), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir + "/none"));
}

// With a staged list the finished file stays under "<path>.tmp", listed by
// its final path; a failed one is neither left nor listed.
TEST_F(Cgns, StagedFileWaitsUnderItsTemporaryName)
{
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2, 1, 1, shape::hexa), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  plot_t* plot = plot_ctor(1, "flow", "./", 1, 0, 0, PLOT_FORMAT_CGNS);
  zone_worker_t w{};
  w.zone = zone_zone(0);
  const std::string path = dir + "/box-z" + std::to_string(w.zone->part) + ".cgns";
  output_staged_t staged;
  ASSERT_EQ(uns_cgns_write(&w, plot, path, 0, &staged), 1);
  EXPECT_EQ(staged.paths, std::vector<std::string>{path});
  EXPECT_TRUE(fs::exists(path + ".tmp"));
  EXPECT_FALSE(fs::exists(path));
  testing::internal::CaptureStderr();
  EXPECT_EQ(uns_cgns_write(&w, plot, dir + "/none/box.cgns", 0, &staged), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(staged.paths.size(), 1u);
  EXPECT_EQ(output_rename_staged(staged.paths), 1);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

}  // namespace
