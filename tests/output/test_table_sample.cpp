// Table samplers on a box of 8 x 2 x 2 unit cells in four parts, with the
// mean-flow state items bound by the mean-flow binder: a ray through a
// pressure linear in x gives the function at every inner crossing, each face once
// whatever the ranks hold; a plane cut of a wall interpolates along its
// edges; a boundary table of a uniform flow holds the free-stream values at
// every wall node once; and the same table file comes out of 1, 2 and 4 ranks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/solver_state.h"
#include "models/sys_mf.h"
#include "output/plot_value.h"
#include "output/table.h"
#include "system/sys_flow_slots.h"
#include "zone/zone_stack.h"
#include "zone_env.h"

namespace {

namespace fs = std::filesystem;
using grid_fixture::shape;

double pressure_of(double x) { return 3.0 * x + 1.0; }

// The sound speed 340 and velocity (102, 0, 0): Mach 0.3.
constexpr double kT = 288.15, kU = 102.0, kC = 340.0;

class TableSample : public zone_env::Env {
 protected:
  std::string dir;
  void SetUp() override
  {
    zone_env::Env::SetUp();
    system_table_init();
    plot_set_mean_flow_binder(plot_mean_flow_bind);
    // The mean flow's expanded state: r, then p, T, u, v, w, E, H, c.
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    fv.cell_slots[ZONE_SLOT_R] = -1;
    for (int k = 0; k < 8; ++k) fv.cell_slots[ZONE_SLOT_EXPANDED + k] = -1;
    dir = zone_env::shared_dir("table_sample");
    zone_env::write_shared(dir + "/box", grid_fixture::make_box(8, 2, 2, shape::hexa, {8, 2, 2}), 4);
    ASSERT_EQ(read(dir + "/box"), 1);
    fill_state();
  }
  void TearDown() override
  {
    system_table_free();
    zone_env::Env::TearDown();
  }

  // p linear in x at the own and halo centroids; a ghost takes the mirror
  // image of its cell in the boundary face, so that the mean of the cells
  // around any node is the function at the node.
  static void fill_state()
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_cell_geometry_t cells = zone_cell_geometry(zone);
      const zone_face_geometry_t faces = zone_face_geometry(zone);
      zone_field_t* s = zone->stack.cell;
      const auto set = [&](std::uint32_t c, double x) {
        s[ZONE_SLOT_R][c] = 1.2;
        s[ZONE_SLOT_EXPANDED + MF_X_P][c] = pressure_of(x);
        s[ZONE_SLOT_EXPANDED + MF_X_T][c] = kT;
        s[ZONE_SLOT_EXPANDED + MF_X_U][c] = kU;
        s[ZONE_SLOT_EXPANDED + MF_X_V][c] = 0.0;
        s[ZONE_SLOT_EXPANDED + MF_X_W][c] = 0.0;
        s[ZONE_SLOT_EXPANDED + MF_X_C][c] = kC;
      };
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_neig; ++c) set(c, cells.of(c)[ZONE_CELL_X]);
      for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
        const std::uint32_t ghost = zone->stack.face_cell_1[f];
        if (ghost < zone->grid.uns.build.idx_last_neig) continue;
        set(ghost, 2 * faces.of(f)[ZONE_FACE_X] - cells.of(zone->stack.face_cell_0[f])[ZONE_CELL_X]);
      }
    }
  }

  output_table_t* table(const char* name, int method, const double point[3], const double vector[3], std::uint16_t bc,
                        std::initializer_list<int> codes)
  {
    output_table_t* t = system_table_ctor(static_cast<std::uint32_t>(table_count() + 1), name, (dir + "/").c_str(), 1, 0,
                                          0, point, vector, bc, method);
    for (int code : codes) {
      EXPECT_EQ(system_table_add_column(t, code, 0, "q", "flow"), 1);
      EXPECT_EQ(uns_plot_variable_bind(&t->columns.back(), 0, 1), 1);
    }
    return t;
  }

  // Samples every zone of this rank and writes the table; the data rows of
  // the file, on world rank 0.
  std::vector<std::vector<double>> write(const output_table_t& t)
  {
    std::vector<table_zone_rows_t> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w{};
      zone_worker_prepare(&w, zone_zone(z), g_designation, nullptr);
      mine.emplace_back();
      EXPECT_EQ(system_table_sample_zone(&w, t, &mine.back()), 1);
      EXPECT_EQ(mine.back().rows.size() % (table_leading(t) + t.columns.size()), 0u);
    }
    EXPECT_EQ(table_write(t, 1, mine), 1);
    std::vector<std::vector<double>> rows;
    if (g_world_rank != 0) return rows;
    std::istringstream in(kavex_test::read_file(table_file_name(t, 1)));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#", 0) == 0) continue;
      std::istringstream values(line);
      rows.emplace_back();
      for (double v; values >> v;) rows.back().push_back(v);
    }
    return rows;
  }
};

TEST_F(TableSample, RayThroughALinearFieldGivesTheFunctionAtEveryCrossing)
{
  // Along x at y = 0.7, z = 0.6 from x = -1: it crosses the nine planes x = 0 .. 8.
  const double point[3] = {-1.0, 0.7, 0.6}, vector[3] = {1.0, 0.0, 0.0};
  const output_table_t* t = table("ray", TABLE_RAY, point, vector, 65535, {1, 3, 23});
  const auto rows = write(*t);
  if (g_world_rank != 0) return;
  ASSERT_EQ(rows.size(), 9u);
  std::map<double, int> crossings;
  double before = -1.0;
  for (const auto& r : rows) {
    EXPECT_GT(r[3], before);  // listed along the ray
    before = r[3];
    ASSERT_EQ(r.size(), 7u);
    EXPECT_NEAR(r[1], 0.7, 1e-12);
    EXPECT_NEAR(r[2], 0.6, 1e-12);
    EXPECT_NEAR(r[3], r[0] + 1.0, 1e-12);  // the ray parameter of a unit direction
    // Inside, the cells around a node balance about it and the node value is
    // exact; on the end faces the ghosts of the sides pull it inwards.
    if (r[0] > 0.5 && r[0] < 7.5)
      EXPECT_NEAR(r[4], pressure_of(r[0]), 1e-11) << "at x = " << r[0];
    else
      EXPECT_LT(std::fabs(r[4] - pressure_of(r[0])), pressure_of(0.5) - pressure_of(0.0));
    EXPECT_NEAR(r[5], kU, 1e-11);
    EXPECT_NEAR(r[6], kU / kC, 1e-13);  // the Mach number
    ++crossings[std::round(r[0])];
  }
  for (int x = 0; x <= 8; ++x) EXPECT_EQ(crossings[x], 1) << "x = " << x;
}

TEST_F(TableSample, PlaneCutOfAWallInterpolatesAlongItsEdges)
{
  // The plane x = 2.5 cuts the two ymin faces of 2 < x < 3 along their edges
  // parallel to x: four crossings at z = 0, 1, 1, 2.
  const double point[3] = {2.5, 0.0, 0.0}, normal[3] = {1.0, 0.0, 0.0};
  const output_table_t* t = table("cut", TABLE_PLANE_BC, point, normal, 2, {1, 16});
  const auto rows = write(*t);
  if (g_world_rank != 0) return;
  ASSERT_EQ(rows.size(), 4u);
  std::multiset<double> heights;
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 5u);
    EXPECT_NEAR(r[0], 2.5, 1e-12);
    EXPECT_NEAR(r[1], 0.0, 1e-12);
    EXPECT_NEAR(r[3], pressure_of(2.5), 1e-11);
    heights.insert(std::round(r[2]));
  }
  EXPECT_EQ(heights, (std::multiset<double>{0, 1, 1, 2}));
}

TEST_F(TableSample, WallTableOfAUniformFlowHoldsItsStateAtEveryNodeOnce)
{
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) zone->stack.cell[ZONE_SLOT_EXPANDED + MF_X_P][c] = 101325.0;
  }
  const double none[3] = {0, 0, 0};
  const output_table_t* t = table("wall", TABLE_BC, none, none, 2, {0, 1, 2, 3, 4, 5, 23});
  const auto rows = write(*t);
  if (g_world_rank != 0) return;
  ASSERT_EQ(rows.size(), 9u * 3u);  // the nodes of the ymin side, 9 x 3
  std::set<std::pair<double, double>> nodes;
  const double expected[7] = {1.2, 101325.0, kT, kU, 0.0, 0.0, kU / kC};
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(r[1], 0.0);
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(r[3 + k], expected[k], 1e-9 * (1 + std::fabs(expected[k])));
    nodes.insert({r[0], r[2]});
  }
  EXPECT_EQ(nodes.size(), rows.size());
}

// World rank 0 compares the files with those of the one-rank run.
TEST_F(TableSample, SameTablesOnEveryRankCount)
{
  const double point[3] = {-1.0, 0.3, 1.0}, vector[3] = {1.0, 0.2, 0.1};
  const double plane[3] = {3.3, 0.0, 0.0}, normal[3] = {1.0, 0.5, 0.0};
  const double none[3] = {0, 0, 0};
  const output_table_t* tables[] = {table("oblique", TABLE_RAY, point, vector, 65535, {1, 16}),
                                    table("slant", TABLE_PLANE_BC, plane, normal, 4, {1, 23}),
                                    table("side", TABLE_BC, none, none, 5, {1})};
  for (const output_table_t* t : tables) {
    (void)write(*t);
    if (g_world_rank != 0) continue;
    const std::string text = kavex_test::read_file(table_file_name(*t, 1));
    EXPECT_GT(text.size(), 400u);
    const std::string reference = std::string(TABLE_REFERENCE_DIR) + "/" + t->name + ".tbl";
    if (g_world_size == 1) {
      fs::copy_file(table_file_name(*t, 1), reference, fs::copy_options::overwrite_existing);
    } else {
      ASSERT_TRUE(fs::exists(reference));
      EXPECT_EQ(text, kavex_test::read_file(reference)) << t->name;
    }
  }
}

}  // namespace
