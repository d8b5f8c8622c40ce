// Tables: the rows of every zone gathered on the master and written in
// cluster and part order, identical on 1, 2 and 4 ranks; the exact cells and
// line starts of both layouts; an unwritable table fails on every rank.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "output/table.h"
#include "support/run_command.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone_env.h"

namespace {

using grid_fixture::shape;
namespace fs = std::filesystem;

class Table : public zone_env::Env {
 protected:
  std::string dir;
  void SetUp() override
  {
    zone_env::Env::SetUp();
    system_table_init();
    dir = zone_env::shared_dir("table");
  }
  void TearDown() override
  {
    system_table_free();
    zone_env::Env::TearDown();
  }
  output_table_t* ray_table(const std::string& prefix, int horizontal)
  {
    const double p[3] = {0, 0, 0}, v[3] = {1, 0, 0};
    output_table_t* t = system_table_ctor(1, "cut", prefix.c_str(), 1, 0, horizontal, p, v, 65535, TABLE_RAY);
    t->columns.resize(2);
    plot_copy_text(t->columns[0].variable, "f");
    plot_copy_text(t->columns[0].system_name, "flow");
    plot_copy_text(t->columns[0].text, "f@flow");
    plot_copy_text(t->columns[1].variable, "g");
    plot_copy_text(t->columns[1].text, "g");
    return t;
  }
  // Rows of every own cell: its centroid, l = x, then 2x + 1 and -0.5.
  std::vector<table_zone_rows_t> sample()
  {
    std::vector<table_zone_rows_t> rows;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      table_zone_rows_t r{zone->cluster, zone->part, {}, {}};
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
        const double* x = g.of(c) + ZONE_CELL_X;
        r.rows.insert(r.rows.end(), {x[0], x[1], x[2], x[0], 2 * x[0] + 1, -0.5});
      }
      rows.push_back(std::move(r));
    }
    return rows;
  }
};

// Four parts on every rank count: the same zones, so the same file, which
// world rank 0 compares with the one of the first rank count that ran.
TEST_F(Table, VerticalTableIsTheSameOnEveryRankCount)
{
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(8, 1, 1, shape::hexa), 4);
  ASSERT_EQ(read(dir + "/box"), 1);
  const output_table_t* t = ray_table(dir + "/", 0);
  ASSERT_EQ(table_write(*t, 7, sample()), 1);
  if (g_world_rank != 0) return;
  const std::string text = kavex_test::read_file(dir + "/cut.tbl");
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u + 8);
  const std::string dash = "  ---------------------" + std::string(" ");
  std::string expected = "#  ";
  for (int k = 0; k < 6; ++k) expected += dash;
  EXPECT_EQ(lines[0], expected + "  ");
  auto cell = [](const std::string& text) { return "  " + std::string(21 - text.size(), ' ') + text + " "; };
  EXPECT_EQ(lines[1], "#  " + cell("x") + cell("y") + cell("z") + cell("l") + cell("f") + cell("g") + "  ");
  EXPECT_EQ(lines[2], "#  " + std::string(4 * 24, ' ') + cell("flow") + cell("") + "  ");
  EXPECT_EQ(lines[3], lines[0]);
  for (std::size_t i = 4; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, 3), "   ");
    EXPECT_EQ(lines[i].size(), 3u + 6 * 24 + 2);
    EXPECT_EQ(lines[i].substr(3 + 5 * 24, 24), "  -5.00000000000000e-01 ");
    double x = 0, f = 0;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf %*f %*f %*f %lf", &x, &f), 2);
    EXPECT_EQ(f, 2 * x + 1);
  }
  // The one-rank run writes the reference that the runs on 2 and 4 ranks,
  // started after it, must equal byte for byte.
  const std::string reference = std::string(TABLE_REFERENCE_DIR) + "/cut_reference.tbl";
  if (g_world_size == 1) {
    fs::copy_file(dir + "/cut.tbl", reference, fs::copy_options::overwrite_existing);
  } else {
    ASSERT_TRUE(fs::exists(reference));
    EXPECT_EQ(text, kavex_test::read_file(reference));
  }
}

TEST_F(Table, HorizontalTableGrowsByOneGroupPerOutput)
{
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(4, 1, 1, shape::hexa), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  const output_table_t* t = ray_table(dir + "/h_", 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(table_write(*t, 1, sample()), 1);
  if (g_world_rank != 0) return;
  std::istringstream in(kavex_test::read_file(dir + "/h_.tbl"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u * 6);
  EXPECT_EQ(lines[0].substr(0, 24), "# " + std::string(20, ' ') + "x ");
  EXPECT_EQ(lines[4].substr(0, 24), "# " + std::string(15, ' ') + "f@flow ");
  EXPECT_EQ(lines[0].size(), 24u + 4 * 24 + 2);
  EXPECT_EQ(lines[6], lines[0]);
}

TEST_F(Table, UnwritableTableFailsOnEveryRank)
{
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2, 1, 1, shape::hexa), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  const output_table_t* t = ray_table(dir + "/none/", 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(table_write(*t, 1, sample()), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  if (g_world_rank == 0) EXPECT_NE(err.find("unable to open file:'" + dir + "/none/cut.tbl'"), std::string::npos) << err;
}

}  // namespace
