// Zones of grid kind 1: created, measured and released through the
// operations the structured layer installs, with their ghost cells; and
// refused, with message 12 on every rank, wherever a run would meet one
// (the finite-volume set-up, the kernel choice, plots, restart saves) or
// where no structured layer is installed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "output/plot.h"
#include "output/plot_dispatch.h"
#include "output/restart_field.h"
#include "solver/solver.h"
#include "str_zone_fixture.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_structured.h"
#include "zone_env.h"

namespace {

// Shared by the refusal test, which needs a filled zone but never looks at the conditions of its
// ghosts.
const std::int32_t kNoSides[6] = {-1, -1, -1, -1, -1, -1};

// The spacing grows along i (x = 0, 0.5, 2, 4.5 for i = 0 to 3) and z falls as k rises, so the
// index directions form a left-handed set. The volumes checked below must come out positive all
// the same.
p3d_point_t stretched(int i, int j, int k) { return {0.5 * i * i, 1.0 + j, -0.25 * k}; }

class StructuredZone : public zone_env::Env {};

TEST_F(StructuredZone, IsBuiltMeasuredAndReleasedWithItsGhostCells)
{
  zone_t* zone = str_fixture::structured_zone();
  ASSERT_NE(zone, nullptr);
  ASSERT_NE(zone->str, nullptr);
  // Six different values, each equal to its side's number, so a ghost that took the condition of
  // another side shows up.
  const std::int32_t sides[6] = {0, 1, 2, 3, 4, 5};
  ASSERT_EQ(str_fixture::fill(zone, 4, 3, 2, stretched, sides), 1);
  const str_grid_t& g = *zone->str;
  // 4 x 3 x 2 points give 3 x 2 x 1 = 6 interior cells; one ghost per boundary face adds 2 * (2 +
  // 3 + 6) = 22, so 28 in all.
  EXPECT_EQ(zone->ncells, 3u * 2u * 1u + 2u * (2 * 1 + 3 * 1 + 3 * 2));
  EXPECT_EQ(zone->nnodes, 24u);
  // The zone's geometry slots hold the storage's metrics, ghosts included.
  const zone_cell_geometry_t cg = zone_cell_geometry(zone);
  for (std::uint32_t c = 0; c < zone->ncells; ++c) {
    EXPECT_EQ(cg.of(c)[ZONE_CELL_X], g.cells[c].x);
    EXPECT_EQ(cg.of(c)[ZONE_CELL_VOLUME], g.cells[c].volume);
    EXPECT_GT(g.cells[c].volume, 0.0);
  }
  // Each ghost carries the condition of its side.
  const std::uint32_t interior = str_grid_interior_cells(&g);
  // Ghosts are numbered from `interior` upwards. On the low side of direction d the ghost is
  // cell_0 and on the high side cell_1, hence 2 * d and 2 * d + 1. STR_NONE is ruled out first
  // because it must not index the cells.
  for (int d = 0; d < 3; ++d)
    for (const str_face_t& f : g.faces[d].data) {
      if (f.cell_0 != STR_NONE && f.cell_0 >= interior) EXPECT_EQ(g.cells[f.cell_0].bc, 2 * d);
      if (f.cell_1 != STR_NONE && f.cell_1 >= interior) EXPECT_EQ(g.cells[f.cell_1].bc, 2 * d + 1);
    }
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  // The span is a global, so it is reset before this zone is measured.
  zone_span_reset();
  ASSERT_EQ(zone_geom_span(&w), 1);
  // These are the extremes of the grid points: x ends at 0.5 * 3 * 3 = 4.5, y at 1 + 2 = 3, and z
  // reaches down to -0.25 * 1. The ghosts do not widen them.
  EXPECT_EQ(g_zone_span.min[0], 0.0);
  EXPECT_EQ(g_zone_span.max[0], 4.5);
  EXPECT_EQ(g_zone_span.min[2], -0.25);
  EXPECT_EQ(g_zone_span.max[1], 3.0);
}

TEST_F(StructuredZone, WithoutTheStructuredLayerItIsRefused)
{
  // An empty set of operations stands for a program without the structured layer.
  zone_structured_install({});
  testing::internal::CaptureStderr();
  EXPECT_EQ(str_fixture::structured_zone(), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  // Put back before the check, since the installed operations outlive this test and others rely on
  // them.
  str_zone_install();
  EXPECT_NE(err.find("err 0012: unimplemented: the storage of structured zones"), std::string::npos) << err;
}

TEST_F(StructuredZone, ARunRefusesItAtSetUpOnEveryRank)
{
  // The name matters here: the set-up message is expected to quote it.
  zone_t* zone = str_fixture::structured_zone("blockA");
  ASSERT_NE(zone, nullptr);
  ASSERT_EQ(str_fixture::fill(zone, 3, 3, 3, stretched, kNoSides), 1);
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  main_args_t args{0, nullptr};
  // One capture spans all four refusals, each of which returns 0; their messages are then looked
  // for in the joint text.
  testing::internal::CaptureStderr();
  EXPECT_EQ(solver_finite_volume_setup(&args), 0);
  EXPECT_EQ(zone_initialize_flags_and_funcs(&w), 0);
  plot_t plot{};
  EXPECT_EQ(sys_uns_zone_plot(&w, &plot, 0), 0);
  restart_staged_t staged;
  EXPECT_EQ(restart_stage_all(0, 0, &staged), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  if (g_world_rank == 0)
    EXPECT_NE(err.find("err 0012: unimplemented: runs on the structured grid of cluster blockA"), std::string::npos)
        << err;
  EXPECT_NE(err.find("err 0012: unimplemented: the kernel choice in a run of structured zones"), std::string::npos);
  EXPECT_NE(err.find("err 0012: unimplemented: plots of structured zones"), std::string::npos);
  EXPECT_NE(err.find("err 0012: unimplemented: restart saves of structured zones"), std::string::npos);
}

}  // namespace
