// The implicit marches of the multi-component system on a moving grid, on 1
// and 4 ranks: frozen five-species air past a wedge at first order on a
// coarse sector, in dual time with steps of ten flow-through times. The grid
// translates upstream at a quarter of the flow's speed under a free stream
// slowed by as much, the wedge a slip wall moving across its normal:
//   - from the free stream, the moving faces' fluxes and blocks give the
//     fixed grid's field seen from the moving frame (Galilean invariance),
//     with the point-implicit sweeps and with the PETSc solve (one rank:
//     352 and 331 iterations in two steps, within 5e-11);
//   - from the explicit march's steady field seen from the moving frame,
//     three steps keep it (within 1e-9).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mcg_implicit_run.h"

namespace {

using namespace mcg_implicit;

TEST_F(McgImplicit, FrozenWedgeOnATranslatingGridIsTheFixedWedgeShifted)
{
  const double speed = 5000.0, shift = 0.25 * speed;
  const case_t frozen{"none", 1e4, 300.0, speed, "ausm", 1, "-10"};
  const auto grid = sector_writer({40, 20, 0.05, 10.0, 0.1});
  const field_t steady = explicit_sector(frozen, grid, 800);
  ASSERT_FALSE(HasFailure());
  // From the free stream: two steps of ten flow-through times, each
  // converged 10 decades, on the fixed grid and on the translating one.
  const motion_t still{0.02, 2, 0.0}, moving{0.02, 2, -shift};
  const march_t pgs{"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, kImplicitRamp};
  const field_t fixed = run(frozen, pgs, 600, grid, wedge_boundaries, nullptr, &still);
  ASSERT_EQ(fixed.status, 1);
  // From the steady field (seen from the moving frame on the moving grid):
  // three steps of at most 10 iterations keep it (its residual is rounding,
  // which 10 decades below cannot be reached).
  const field_t start = shifted(steady, -shift);
  const march_t marches[] = {pgs, {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, kImplicitRamp}};
  for (const march_t& m : marches) {
    const field_t f = run(frozen, m, 600, grid, wedge_boundaries, nullptr, &moving);
    ASSERT_EQ(f.status, 1) << m.name;
    const double galilean = difference(shifted(f, shift), fixed, 1e-9);
    EXPECT_LT(galilean, 1e-8) << m.name;
    const motion_t longer{0.02, 3, -shift};
    const field_t kept = run(frozen, m, 10, grid, wedge_boundaries, &start, &longer);
    ASSERT_EQ(kept.status, 1) << m.name;
    const double moved = difference(shifted(kept, shift), steady, 1e-9);
    EXPECT_LT(moved, 1e-6) << m.name;
    if (g_world_rank == 0)
      std::printf("frozen wedge translating, %s: %u iterations in %d steps, difference to the fixed grid %.2e; from "
                  "the steady field (explicit, %u iterations) %u iterations in %d steps, moved %.2e\n",
                  m.name, f.iterations, moving.steps, galilean, steady.iterations, kept.iterations, longer.steps, moved);
  }
}

// ---- no-slip walls ----------------------------------------------------------------------------

// Couette flow of nitrogen across a gap of 1 mm in 16 cells, started in
// dual time (two steps of 2 ms, 40 iterations each): a no-slip isothermal
// wall under a side that imposes U. On a grid translating along the wall at
// V, the wall moves with the grid and the side imposes U + V: the field
// seen from the grid is the fixed grid's (Galilean invariance), under each
// estimate of the convective diagonal at no-slip walls, with the sweeps and
// with the PETSc solve. Steger-Warming fluxes: at rest the AUSM+-up
// pressure diffusion leaves the implicit sweeps an odd-even pressure. The
// profile is far from steady after these iterations (the implicit marches
// converge this viscous gap slowly), so the straight profile is left to
// the explicit Couette test.
constexpr double kCouetteU = 10.0, kGap = 1e-3;
constexpr int kGapCells = 16;

class McgMovingCouette : public McgImplicit {
 protected:
  field_t couette(const march_t& m, const char* diagonal, double grid_velocity)
  {
    mcg_setup_t o;
    o.name = "nitrogen";
    o.composition = "N2=1, ";
    o.ns = 1;
    o.kinetics = MCG_KINETICS_NONE;
    field_t out;
    if (!mixture(o, true)) return out;
    g_spatial_order = 2;
    g_convection_flux = CONVECTION_FLUX_STEGER;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_reference_velocity = kCouetteU;
    g_time_march = m.march;
    g_sweeps = m.sweeps;
    g_dual_time = 1, g_dt = 2e-3, g_steps = 2, g_iterations = 40;
    g_moving_grid = grid_velocity != 0.0 ? 1 : 0;
    g_freestream.p = given(1e3), g_freestream.T = given(300.0);
    g_freestream.u = given(grid_velocity), g_freestream.v = given(0.0), g_freestream.w = given(0.0);
    std::vector<std::string> args = {"-time.step"};
    args.insert(args.end(), m.ramp.begin(), m.ramp.end());
    args.insert(args.end(), {"-iteration.convergence", "-8", "-convection.noslip.diagonal", diagonal, "-viscous"});
    system_t* sys = declare("--system -type mcg.viscous", args);
    if (!sys) return out;
    for (std::uint32_t b = 0; b < bc_count(); ++b) {
      bc_t* bc = bc_get(b);
      const std::string name = bc->name;
      if (name == "zmin") {
        bc->type = BC_NOSLIP_WALL;
        bc->param.T = given(300.0);
      } else if (name == "zmax") {
        bc->type = BC_FIXED;
        bc->param.u = given(kCouetteU + grid_velocity), bc->param.v = given(0.0), bc->param.w = given(0.0);
        bc->param.T = given(300.0), bc->param.p = given(1e3);
      } else {
        bc->type = BC_EXTRAP;
      }
    }
    const double h = kGap / kGapCells;
    zone_env::write_shared(dir_ + "/gap", grid_fixture::make_box(1, 1, kGapCells, grid_fixture::shape::hexa, {h, h, kGap}),
                           g_world_size);
    if (g_moving_grid) {
      fresh_movement(&motion_);
      movement_law_t* velocity = add_record(&motion_.laws, MOVEMENT_LAW_VELOCITY, 0.0, 1e9);
      velocity->start.velocity[0] = velocity->end.velocity[0] = grid_velocity;
      if (!read_moving(dir_ + "/gap", &motion_)) return out;
    } else if (!read(dir_ + "/gap")) {
      return out;
    }
    const unsigned before = g_run.iteration_count;
    const int setup = solver_finite_volume_setup(nullptr);
    if (setup != 1) return out;
    out.status = solver_finite_volume_loop(setup);
    out.iterations = g_run.iteration_count - before;
    gather(sys, out, grid_velocity * g_dt * g_steps);
    if (g_moving_grid) movement_free(&motion_);
    restart();
    return out;
  }
};

TEST_F(McgMovingCouette, TranslatingGridIsTheFixedGridShiftedUnderEveryNoslipDiagonal)
{
  const double shift = 50.0;
  const std::vector<std::string> ramp = {"10", "20", "cfl.linear", "1000"};
  const march_t marches[] = {{"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, ramp, 4},
                             {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, ramp}};
  for (const char* diagonal : {"normal", "analytic", "implicit.on.noslip"})
    for (const march_t& m : marches) {
      SCOPED_TRACE(testing::Message() << diagonal << ", " << m.name);
      const field_t fixed = couette(m, diagonal, 0.0);
      const field_t moving = couette(m, diagonal, -shift);
      ASSERT_EQ(fixed.status, 1);
      ASSERT_EQ(moving.status, 1);
      ASSERT_EQ(fixed.cells.size(), static_cast<std::size_t>(kGapCells));
      const double galilean = difference(shifted(moving, shift), fixed, 1e-9);
      EXPECT_LT(galilean, 1e-8);
      // The side has started the flow: the cell beside it moves with it.
      const std::vector<double>& top = fixed.cells.back();
      EXPECT_GT(top[3] / top[7], 0.5 * kCouetteU);
      if (g_world_rank == 0)
        std::printf("Couette translating, %s, %s: %u iterations (fixed %u), difference to the fixed grid %.2e, u/U "
                    "beside the side %.3f\n",
                    diagonal, m.name, moving.iterations, fixed.iterations, galilean, top[3] / top[7] / kCouetteU);
    }
}

}  // namespace
