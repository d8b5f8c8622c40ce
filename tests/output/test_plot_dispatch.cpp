// A due plot on every zone of every rank: the zone files under their names
// with and without the counter stamp, and the layout file the master writes
// for every part of the cluster, also for parts it does not hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "output/plot.h"
#include "output/plot_dispatch.h"
#include "output/plot_value.h"
#include "support/run_command.h"
#include "zone_env.h"

namespace {

namespace fs = std::filesystem;
using grid_fixture::shape;

class Dispatch : public zone_env::Env {
 protected:
  std::string dir;
  void SetUp() override
  {
    zone_env::Env::SetUp();
    plot_init();
    dir = zone_env::shared_dir("dispatch");
    zone_env::write_shared(dir + "/box", grid_fixture::make_box(4, 2, 2, shape::tetra), g_world_size);
    for (int r = 0; r < g_world_size; ++r) parallel_set_rank_parts(r, 2);  // two zones on every rank
    ASSERT_EQ(read(dir + "/box"), 1);
    if (g_world_rank == 0) fs::create_directories(dir + "/out");
    MPI_Barrier(MPI_COMM_WORLD);
  }
  void TearDown() override
  {
    plot_free();
    zone_env::Env::TearDown();
  }
  int plot_all(const plot_t* plot, long counter)
  {
    int ok = 1;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w{};
      w.zone = zone_zone(z);
      ok = sys_uns_zone_plot(&w, plot, counter) && ok;
    }
    return mpi_and_reduce_own(ok) && plot_layouts_write(plot, counter);
  }
};

TEST_F(Dispatch, EveryFormatWritesItsFilesAndLayouts)
{
  const struct {
    int format;
    int sequential;
    std::vector<std::string> files;  // of part 1; "%" stands for the cluster name
    std::string layout;
    std::string listed;  // the first listed name
  } cases[] = {
      {PLOT_FORMAT_FVUNS, 0, {"p_box-grid-z1.fvuns", "p_box-sol-z1.fvuns"}, "p_box-grid.fvlayout", "p_box-grid-z0.fvuns"},
      {PLOT_FORMAT_FVUNS, 1, {"p_box-grid-z1.t200.fvuns", "p_box-sol-z1.t200.fvuns"}, "p_box-sol-t200.fvlayout",
       "p_box-sol-z0.t200.fvuns"},
      {PLOT_FORMAT_CGNS, 0, {"p_box-z1.cgns"}, "p_box.fvlayout", "p_box-z0.cgns"},
      {PLOT_FORMAT_VESSA, 0, {"p_box-grid-z1.vessa", "p_box-sol-z1.vessa"}, "", ""},
  };
  std::uint32_t id = 1;
  for (const auto& c : cases) {
    plot_t* plot = plot_ctor(id, ("plot" + std::to_string(id)).c_str(), (dir + "/out/p_").c_str(), 1, c.sequential, 0,
                             c.format);
    ++id;
    ASSERT_EQ(plot_add_variable(plot, 48, -1, "orig", ""), 1);
    ASSERT_EQ(plot_bind_all(0, 1), 1);
    ASSERT_EQ(plot_all(plot, 200), 1);
    for (const std::string& f : c.files) EXPECT_TRUE(fs::exists(dir + "/out/" + f)) << f;
    if (!c.layout.empty() && g_world_rank == 0) {
      std::string expected = "FIELDVIEW LAYOUT 1\n";
      for (int part = 0; part < 2 * g_world_size; ++part) {
        std::string name = c.listed;
        name.replace(name.find("-z0"), 3, "-z" + std::to_string(part));
        expected += name + "\n*\n.\n";
      }
      EXPECT_EQ(kavex_test::read_file(dir + "/out/" + c.layout), expected);
    }
  }
  EXPECT_FALSE(fs::exists(dir + "/out/grid-grid-combined.fvlayout"));  // one cluster: no combined layout
}

// A folder that does not exist: every rank stops with the writer's message.
TEST_F(Dispatch, UnwritablePrefixFailsOnEveryRank)
{
  plot_t* plot = plot_ctor(1, "flow", (dir + "/none/p_").c_str(), 1, 0, 0, PLOT_FORMAT_FVUNS);
  testing::internal::CaptureStderr();
  EXPECT_EQ(plot_all(plot, 1), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unable to open file:'" + dir + "/none/p_box-grid-z"), std::string::npos) << err;
}

}  // namespace
