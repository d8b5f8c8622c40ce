// Couette flow with species through a steady laminar run, on 1, 2 and 4
// ranks: two inert species of equal molar mass, thermodynamics and transport
// (so viscosity and r D = mu / Sc do not depend on the composition) between
// a no-slip wall at rest, isothermal and holding species A, and a boundary
// that imposes the velocity U and species B. The wall's ghost makes the
// face mean the wall's values, the imposed state stands in the ghost
// cell's centre at H + dz/2, so the steady velocity and mass fraction are
// the straight lines
//   u = U z / (H + dz/2),  Y_A = 1 - z / (H + dz/2),
// up to the viscous heating and the viscosity it changes, which U keeps
// below 1e-3 of the temperature.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "mcg_whole_run.h"
#include "system/sys_flow_slots.h"

namespace {

using solver_test::given;

constexpr double kP = 1e3, kT = 300.0, kU = 10.0, kH = 1e-3;
constexpr int kNz = 16;

std::string pair_thermo()
{
  std::string text;
  for (const char* name : {"S000", "S001"})
    text += std::string(name) +
            "              constant cp/R = 3.5\n"
            " 1 test   N   2.00    0.00    0.00    0.00    0.00 0   28.9480538          0.000\n"
            "    200.000   1000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8678.000\n"
            " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
            " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n";
  return text;
}

std::string pair_transport()
{
  std::ifstream in(KAVEX_SOURCE_DIR "/data/hype/transport.dat");
  std::string line, block;
  bool in_n2 = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != ' ') in_n2 = line.compare(0, 3, "N2 ") == 0;
    if (in_n2 && line[0] == ' ') block += line + "\n";
  }
  return "S000              V3C3  copy of N2\n" + block + "S001              V3C3  copy of N2\n" + block;
}

class McgCouette : public solver_test::McgWholeRun, public testing::WithParamInterface<const char*> {
 protected:
  McgCouette() : McgWholeRun("mcgcouette") {}
};

// One column of cells across the gap, its cells shared out among the ranks.
TEST_P(McgCouette, VelocityAndCompositionAreStraightLines)
{
  const std::string thermo = write_file("pair.inp", pair_thermo()), transport = write_file("pair.dat", pair_transport());
  mcg_setup_t o;
  o.name = "pair";
  o.composition = "S000=0, S001=1, ";
  o.ns = 2;
  o.kinetics = MCG_KINETICS_NONE;
  o.thrm_db = thermo.c_str();
  o.trns_db = transport.c_str();
  ASSERT_NE(mixture(o, true), nullptr);
  g_spatial_order = 2;
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
  g_time_march = TIME_MARCH_EXPLICIT_EULER;
  g_steps = 0, g_dual_time = 0, g_iterations = 40000;
  g_freestream.p = given(kP), g_freestream.T = given(kT);
  g_freestream.u = given(0.0), g_freestream.v = given(0.0), g_freestream.w = given(0.0);
  // The low-Mach reference of AUSM+-up: the speed of the flow.
  g_reference_velocity = kU;
  system_t* sys = declare("--system -type mcg.viscous", {"-face.gradient", GetParam(), "-time.step", "0.5", "1", "cfl.linear", "0.5",
                                                          "-iteration.convergence", "-11", "-viscous"});
  ASSERT_NE(sys, nullptr);
  for (std::uint32_t b = 0; b < bc_count(); ++b) {
    bc_t* bc = bc_get(b);
    const std::string name = bc->name;
    if (name == "zmin") {  // the wall: at rest, at T, species A
      bc->type = BC_NOSLIP_WALL;
      bc->param.T = given(kT);
      bc->param.species_given = 1;
      bc->param.Y[0] = 1.0, bc->param.Y[1] = 0.0;
    } else if (name == "zmax") {  // the moving side: U, T, species B
      bc->type = BC_FIXED;
      bc->param.u = given(kU), bc->param.v = given(0.0), bc->param.w = given(0.0);
      bc->param.T = given(kT), bc->param.p = given(kP);
      bc->param.species_given = 1;
      bc->param.Y[0] = 0.0, bc->param.Y[1] = 1.0;
    } else {
      bc->type = BC_EXTRAP;  // the flow is one-dimensional across the gap
    }
  }
  const double h = kH / kNz;
  zone_env::write_shared(dir_ + "/gap", grid_fixture::make_box(1, 1, kNz, grid_fixture::shape::hexa,
                                                              {h, h, kH}),
                         g_world_size);
  ASSERT_EQ(run_grid(dir_ + "/gap"), 1);
  const double span = kH + 0.5 * h;
  double worst_u = 0.0, worst_Y = 0.0, worst_T = 0.0;
  int checked = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), sys->neq, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const double* Q = q.of(c);
      const double r = Q[4] + Q[5], zc = g.of(c)[ZONE_CELL_Z];
      worst_u = std::fmax(worst_u, std::fabs(Q[0] / r - kU * zc / span) / kU);
      worst_Y = std::fmax(worst_Y, std::fabs(Q[4] / r - (1.0 - zc / span)));
      worst_T = std::fmax(worst_T, std::fabs(zone->stack.cell[ZONE_SLOT_T][c] - kT) / kT);
      ++checked;
    }
  }
  MPI_Allreduce(MPI_IN_PLACE, &worst_u, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  MPI_Allreduce(MPI_IN_PLACE, &worst_Y, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  MPI_Allreduce(MPI_IN_PLACE, &worst_T, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  EXPECT_GT(checked, 0);
  EXPECT_LT(worst_u, 1e-3);
  EXPECT_LT(worst_Y, 1e-3);
  EXPECT_LT(worst_T, 1e-3);
  if (g_world_rank == 0) std::printf("Couette, %s: u %.2e, Y %.2e, T %.2e\n", GetParam(), worst_u, worst_Y, worst_T);
}

INSTANTIATE_TEST_SUITE_P(FaceGradients, McgCouette, testing::Values("thin.layer", "hasselbacher", "diamond"));

}  // namespace
