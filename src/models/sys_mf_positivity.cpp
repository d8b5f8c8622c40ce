#include "models/sys_mf_positivity.h"

#include "models/sys_flow_positivity.h"

#include <cmath>
#include <type_traits>

#include "core/log.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "gas/eos.h"
#include "grid/cluster.h"
#include "models/sys_mf_cell_gas.h"
#include "numerics/lanes.h"
#include "system/sys_uns_flags.h"
#include "system/system_update.h"
#include "zone/zone_stack.h"

namespace {

using flow_positivity::failure_t;
using flow_positivity::update_e;

bool positive(double x) { return x > 0.0 && std::isfinite(x); }

double smaller(double a, double b) { return b < a ? b : a; }

// Whether every test below passes: the seven values are finite (x - x is 0
// for a finite x and NaN otherwise, and a NaN stays in the sum), and of
// finite values the smallest of the four that must be positive is.
bool passes(const double s[5], double p, double T)
{
  const double finite = (s[0] - s[0]) + (s[1] - s[1]) + (s[2] - s[2]) + (s[3] - s[3]) + (s[4] - s[4]) + (p - p) + (T - T);
  return finite == 0.0 && smaller(smaller(s[0], s[4]), smaller(p, T)) > 0.0;
}

#if defined(__x86_64__) && defined(__GNUC__)
using four_t = lanes::four_t;

[[gnu::always_inline]] inline four_t splat(double v) { return four_t{v, v, v, v}; }
[[gnu::always_inline]] inline four_t smaller(four_t a, four_t b) { return b < a ? b : a; }

// Whether the time-accurate candidates c2 x + c3 x0 + c1 d of four
// consecutive cells (rows of five values) all pass `passes` under the ideal
// gas: the candidates formed row by row as `candidate` forms them, then per
// lane the operations of ideal_gas_t::p and T and of `passes`, so each
// lane's verdict is the cell's own.
__attribute__((target("avx2"))) bool four_pass_avx2(const double* __restrict__ x, const double* __restrict__ x0,
                                                    const double* __restrict__ d, double c1, double c2, double c3,
                                                    const mf_cell::ideal_gas_t& gas)
{
  double s[20];
  for (int j = 0; j < 20; j += 4)
    lanes::store(s + j, splat(c2) * lanes::load<four_t>(x + j) + splat(c3) * lanes::load<four_t>(x0 + j) +
                            splat(c1) * lanes::load<four_t>(d + j));
  four_t v[5];
  for (int e = 0; e < 5; ++e) v[e] = four_t{s[e], s[5 + e], s[10 + e], s[15 + e]};
  const four_t p =
      splat(gas.gm1) * (v[4] - (v[1] * v[1] + v[2] * v[2] + v[3] * v[3]) / (splat(2.0) * v[0]) - v[0] * splat(gas.h_k));
  const four_t T = p / (v[0] * splat(gas.R));
  const four_t finite = (v[0] - v[0]) + (v[1] - v[1]) + (v[2] - v[2]) + (v[3] - v[3]) + (v[4] - v[4]) + (p - p) + (T - T);
  const four_t least = smaller(smaller(v[0], v[4]), smaller(p, T));
  const auto pass = (finite == splat(0.0)) & (least > splat(0.0));
  return __builtin_ia32_movmskpd256(reinterpret_cast<four_t>(pass)) == 0xF;
}
#endif

// The perfect gas: a positive, finite density, energy, pressure and
// temperature and finite momenta (message 54). A cell that passes is known
// from one test; only a failing one looks for its first failure.
template <class Gas>
struct mf_check_t {
  Gas gas;
  failure_t operator()(const zone_worker_t*, std::uint32_t, const double s[5]) const
  {
    const double p = gas.p(s);
    const double T = gas.T(s[0], p);
    if (passes(s, p, T)) return {};
    if (!positive(s[0])) return {"density", s[0]};
    if (!std::isfinite(s[1])) return {"momentum-x", s[1]};
    if (!std::isfinite(s[2])) return {"momentum-y", s[2]};
    if (!std::isfinite(s[3])) return {"momentum-z", s[3]};
    if (!positive(s[4])) return {"energy", s[4]};
    if (!positive(p)) return {"pressure", p};
    if (!positive(T)) return {"temperature", T};
    return {};
  }
  // Whether four consecutive cells' time-accurate candidates all pass
  // (flow_positivity::positivity_of): the ideal gas's lane form.
  bool four_pass(const double* x, const double* x0, const double* d, double c1, double c2, double c3) const
    requires std::is_same_v<Gas, mf_cell::ideal_gas_t>
  {
#if defined(__x86_64__) && defined(__GNUC__)
    return four_pass_avx2(x, x0, d, c1, c2, c3, gas);
#else
    return false;
#endif
  }
};

template <update_e Form>
success_t positivity(zone_worker_t* w, zone_range_t range, int solution_dropped = -1)
{
  if (!w->eos) return 0;
  return mf_cell::with_gas(w->eos, [&](const auto& gas) {
    return flow_positivity::positivity<Form>(w, range, mf_check_t<std::decay_t<decltype(gas)>>{gas}, solution_dropped);
  });
}

}  // namespace

success_t sys_uns_compressible_fluid_mf_cell_positivity(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_rkq(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::q_based>(w, range);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_explicit(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::time_accurate>(w, range);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 0);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_yz(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 1);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xz(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 2);
}

success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xy(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range, 3);
}
