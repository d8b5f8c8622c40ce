#pragma once
// Sod's shock tube as the whole-run tests set it up: air (R = 287.22,
// gamma = 1.4), rho, p = 1, 1e5 left of x = 0.5 (the initial domain
// "driver") and 0.125, 1e4 right (the free stream), T = p / (rho R), at
// rest, second order, time-accurate explicit.rk3 over nx steps to
// t = 0.2 / sqrt(1e5), where the waves of the scaled problem stand where
// those of the unit problem do at t = 0.2; and its exact solution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/unique.h"
#include "exact_riemann.h"
#include "gas/eos_ideal_gas.h"
#include "zone/zone_env.h"

namespace sod_case {

constexpr double kR = 287.22, kGamma = 1.4;
constexpr double kLeftP = 1e5, kLeftRho = 1.0, kRightP = 1e4, kRightRho = 0.125;
inline const double kEndTime = 0.2 / std::sqrt(1e5);

inline bc_value_t given(double v) { return {v, 1}; }

// The gas (unless the caller declared its own), the march over `steps`
// steps (nx: CFL about 0.35 with the fastest wave on hexahedra), the free
// stream and the driver domain. The init and domain registries must be set
// up.
inline void prepare(int nx, int steps = 0, bool declare_gas = true)
{
  if (declare_gas) {
    EXPECT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state"), 1);
    g_eos_index = 0;
  }
  g_spatial_order = 2;
  g_steps = steps > 0 ? steps : nx;
  g_dt = kEndTime / g_steps;
  g_iterations = 1;
  g_dual_time = 0;
  g_time_march = static_cast<time_march_e>(system_time_march_to_time_accurate(TIME_MARCH_EXPLICIT_RK3));
  g_freestream.p = given(kRightP);
  g_freestream.T = given(kRightP / (kRightRho * kR));
  g_freestream.u = given(0.0), g_freestream.v = given(0.0), g_freestream.w = given(0.0);

  init_registry_t high{};
  high.param = g_freestream;
  high.param.p = given(kLeftP);
  high.param.T = given(kLeftP / (kLeftRho * kR));
  EXPECT_NE(init_registry_add(unique_next_id(), "high", &high), nullptr);
  domain_t box{};
  domain_defaults(&box);
  box.init = init_registry_get(0);
  box.max[0] = 0.5;
  EXPECT_NE(domain_add(unique_next_id(), "driver", &box), nullptr);
}

// Dual time stepping over the case's steps, their inner iterations by
// `march` to five decades: point-implicit sweeps at CFL 20 (at most 30
// iterations) or an explicit march at CFL 1.5 (at most 60). The system's
// words go in front of `args`.
inline void dual_time(time_march_e march, std::vector<std::string>* args)
{
  g_dual_time = 1;
  g_time_march = march;
  const bool implicit = system_time_march_is_implicit(march) != 0;
  g_iterations = implicit ? 30 : 60;
  const char* cfl = implicit ? "20" : "1.5";
  args->insert(args->begin(), {"-time.step", cfl, "1", "cfl.linear", cfl, "-iteration.convergence", "-5"});
}

// The tube [0, 1] x [0, h] x [0, h] of nx x 2 x 2 hexahedra (or their
// tetrahedra), h = 2 / nx, written for every rank under `prefix`. Its ends
// are open; between hexahedra its sides carry the state across (the flow is
// one-dimensional, so no flux crosses them but the pressure's). Between
// tetrahedra the flow is one-dimensional only up to the truncation error:
// there the sides are symmetry planes, which let no mass out. The boundary
// conditions must exist.
inline void write_tube(const std::string& prefix, int nx, grid_fixture::shape cells = grid_fixture::shape::hexa)
{
  for (std::uint32_t b = 0; b < bc_count(); ++b) {
    const bool end = bc_get(b)->name[0] == 'x';
    bc_get(b)->type = end || cells == grid_fixture::shape::hexa ? BC_EXTRAP : BC_SYMMETRY;
  }
  const double h = 2.0 / nx;
  zone_env::write_shared(prefix, grid_fixture::make_box(nx, 2, 2, cells, {1.0, h, h}), g_world_size);
}

inline const exact_riemann::solution_t& exact()
{
  static const exact_riemann::solution_t s({kLeftRho, 0.0, kLeftP}, {kRightRho, 0.0, kRightP}, kGamma);
  return s;
}

inline double exact_density(double x) { return exact().density((x - 0.5) / kEndTime); }

// The mean L1 error of column densities at the column centres x.
inline double l1_error(const std::vector<double>& x, const std::vector<double>& rho)
{
  double sum = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) sum += std::fabs(rho[i] - exact_density(x[i]));
  return sum / static_cast<double>(x.size());
}

}  // namespace sod_case
