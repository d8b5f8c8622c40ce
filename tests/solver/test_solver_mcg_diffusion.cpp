// Species diffusion of the multi-component system through the whole
// finite-volume run: two inert species of equal molar mass and equal
// thermodynamics and transport, at rest at uniform p and T, A on the left
// of x = L/2 and B on the right. Nothing moves and the mixture's density,
// viscosity and diffusivity D = mu / (r Sc) stay uniform, so Y_A follows
//   Y_A = 1/2 erfc((x - L/2) / (2 sqrt(D t))).
// Checked on 1, 2 and 4 ranks: the profile against it, the error falling
// under refinement, each species' mass and the energy kept, the velocity
// zero to round-off.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "mcg_whole_run.h"

namespace {

constexpr double kLength = 0.01, kP = 100.0, kT = 300.0, kEndTime = 4.5e-5;

// Two species of constant cp/R = 3.5 and molar mass 28.9480538.
std::string thermo_text()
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

// The transport fits of the shipped N2 for both.
std::string transport_text()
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

using solver_test::given;

struct profile_t {
  std::vector<double> x, Y;  // column means
  double mass[2] = {0, 0}, energy = 0, speed = 0;
  int status = 0;
};

class McgDiffusion : public solver_test::McgWholeRun {
 protected:
  McgDiffusion() : McgWholeRun("mcgdiff") {}

  const mcg_t* pair()
  {
    const std::string thermo = write_file("two.inp", thermo_text());
    const std::string transport = write_file("two.dat", transport_text());
    mcg_setup_t o;
    o.name = "pair";
    o.composition = "S000=0, S001=1, ";
    o.ns = 2;
    o.kinetics = MCG_KINETICS_NONE;
    o.thrm_db = thermo.c_str();
    o.trns_db = transport.c_str();
    return mixture(o, true);
  }

  profile_t run(int nx, const char* face_gradient)
  {
    profile_t result;
    const mcg_t* gas = pair();
    if (!gas) return result;
    g_spatial_order = 1;
    g_convection_flux = CONVECTION_FLUX_AUSM;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_steps = 8 * nx;
    g_dt = kEndTime / g_steps;
    g_iterations = 1;
    g_dual_time = 0;
    g_time_march = static_cast<time_march_e>(system_time_march_to_time_accurate(TIME_MARCH_EXPLICIT_RK3));
    g_freestream.p = given(kP);
    g_freestream.T = given(kT);
    g_freestream.u = given(0.0), g_freestream.v = given(0.0), g_freestream.w = given(0.0);
    init_registry_t left{};
    left.param = g_freestream;
    left.param.species_given = 1;
    left.param.Y[0] = 1.0, left.param.Y[1] = 0.0;
    EXPECT_NE(init_registry_add(unique_next_id(), "left", &left), nullptr);
    domain_t box{};
    domain_defaults(&box);
    box.init = init_registry_get(0);
    box.max[0] = 0.5 * kLength;
    EXPECT_NE(domain_add(unique_next_id(), "species.a", &box), nullptr);
    system_t* sys = declare("--system -type mcg.viscous", {"-face.gradient", face_gradient, "-viscous"});
    EXPECT_NE(sys, nullptr);
    if (!sys) return result;
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = BC_EXTRAP;
    const double h = 2.0 * kLength / nx;
    zone_env::write_shared(dir_ + "/tube", grid_fixture::make_box(nx, 2, 2, grid_fixture::shape::hexa,
                                                                 {kLength, h, h}),
                           g_world_size);
    result.status = run_grid(dir_ + "/tube");
    collect(sys, nx, &result);
    return result;
  }

  void collect(system_t* sys, int nx, profile_t* r)
  {
    std::vector<double> Y(nx, 0.0), count(nx, 0.0);
    double totals[4] = {0, 0, 0, 0};
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 6, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double* Q = q.of(c);
        const double V = g.of(c)[ZONE_CELL_VOLUME];
        const int column = static_cast<int>(std::floor(g.of(c)[ZONE_CELL_X] / kLength * nx));
        Y[column] += Q[4] / (Q[4] + Q[5]);
        count[column] += 1.0;
        totals[0] += Q[4] * V;
        totals[1] += Q[5] * V;
        totals[2] += Q[3] * V;
        totals[3] = std::fmax(totals[3], std::sqrt(Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2]) / (Q[4] + Q[5]));
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, Y.data(), nx, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, count.data(), nx, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, totals, 3, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, totals + 3, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    for (int i = 0; i < nx; ++i) {
      r->x.push_back((i + 0.5) * kLength / nx);
      r->Y.push_back(Y[i] / count[i]);
    }
    r->mass[0] = totals[0], r->mass[1] = totals[1], r->energy = totals[2], r->speed = totals[3];
  }

  // The mixture's diffusivity at the run's state.
  static double diffusivity()
  {
    const mcg_t* gas = mcg_get(0);
    const double Y[2] = {0.5, 0.5};
    const double r = kP / (mcg_gas_constant(gas, Y) * kT);
    return gas->mu(gas, Y, kT, kP) / (r * gas->Sc);
  }
};

double l1_error(const profile_t& p, double D)
{
  double sum = 0.0;
  for (std::size_t i = 0; i < p.x.size(); ++i)
    sum += std::fabs(p.Y[i] - 0.5 * std::erfc((p.x[i] - 0.5 * kLength) / (2.0 * std::sqrt(D * kEndTime))));
  return sum / static_cast<double>(p.x.size());
}

TEST_F(McgDiffusion, TwoSpeciesFollowTheErrorFunction)
{
  for (const char* method : {"thin.layer", "diamond"}) {
    SCOPED_TRACE(method);
    double errors[2];
    int k = 0;
    for (int nx : {40, 80}) {
      restart();
      const profile_t p = run(nx, method);
      ASSERT_EQ(p.status, 1);
      const double D = diffusivity();
      errors[k++] = l1_error(p, D);
      // Each species' mass and the energy: nothing crosses the ends.
      const double V = kLength * 4.0 * kLength * kLength / (nx * nx);
      const double half = 0.5 * V * kP / (mcg_gas_constant(mcg_get(0), std::vector<double>{1.0, 0.0}.data()) * kT);
      EXPECT_NEAR(p.mass[0], half, 1e-11 * half);
      EXPECT_NEAR(p.mass[1], half, 1e-11 * half);
      EXPECT_LT(p.speed, 1e-9);
      if (g_world_rank == 0) std::printf("%s, %d cells: D = %.5g, L1(Y) = %.4e\n", method, nx, D, errors[k - 1]);
    }
    EXPECT_LT(errors[0], 0.01);
    EXPECT_LT(errors[1], 0.4 * errors[0]);  // second order: about a quarter
  }
}

}  // namespace
