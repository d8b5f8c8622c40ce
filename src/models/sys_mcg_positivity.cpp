#include "models/sys_mcg_positivity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/log.h"
#include "core/march.h"
#include "core/solver_state.h"
#include "gas/eos_mcg.h"
#include "grid/cluster.h"
#include "flux/flx_trb_coming.h"
#include "models/sys_mcg_expand.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_uns_flags.h"
#include "system/system_update.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

constexpr double kFloor = 1e-20;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint32_t kReportLimit = 50;
// The increment of a steady march that would leave a cell without a
// physical state is halved up to kHalvings times, to the first that leaves
// one; that share of it is taken. It is the foot of a shock that moves into
// a cell: most of the gas's energy is kinetic there, and a small error in
// the momentum's increment leaves less energy than the mixture holds at
// 1 K. A cell that no such share keeps physical (an increment that is not a
// number), or more such cells in a pass than kScaledCells or a hundredth of
// the rank's own cells, make the check fail as before: the march halves its
// CFL number (the step is then too large for the flow, not for one cell).
constexpr int kHalvings = 20;
constexpr std::uint32_t kScaledCells = 8;

// The cut-off: mass fractions clamped to [1e-20, 1] and renormalised at the
// density r and the temperature of the raw composition; the energy follows.
void cut_off(const mcg_t* gas, double* q, double r, double k, double* Y, mcg_realized_t* out)
{
  const std::uint32_t ns = gas->ns;
  const double inv = 1.0 / r;
  for (std::uint32_t s = 0; s < ns; ++s) Y[s] = q[MCG_Q_SPECIES + s] * inv;
  const double u = q[0] * inv, v = q[1] * inv, w = q[2] * inv;
  const double e = eos_mcg_epsilon_E(nullptr, q[3] * inv, u, v, w, k);
  const double T = eos_mcg_T_from_e(nullptr, Y, e);
  double sum = 0.0;
  for (std::uint32_t s = 0; s < ns; ++s) {
    Y[s] = Y[s] < kFloor ? kFloor : (Y[s] > 1.0 ? 1.0 : Y[s]);
    sum += Y[s];
  }
  for (std::uint32_t s = 0; s < ns; ++s) Y[s] /= sum;
  const double E = eos_mcg_E_epsilon(nullptr, mcg_e(gas, Y, T), u * u + v * v + w * w, k);
  q[3] = r * E;
  for (std::uint32_t s = 0; s < ns; ++s) q[MCG_Q_SPECIES + s] = r * Y[s];
  out->T = T;
  out->changed = true;
}

}  // namespace

bool mcg_floor_keeping_density(double* rs, std::uint32_t ns)
{
  double added = 0.0, above = 0.0;
  for (std::uint32_t s = 0; s < ns; ++s) {
    if (rs[s] < kFloor)
      added += kFloor - rs[s];
    else
      above += rs[s];
  }
  if (!(above > added)) return false;
  const double keep = (above - added) / above;
  for (std::uint32_t s = 0; s < ns; ++s) rs[s] = rs[s] < kFloor ? kFloor : rs[s] * keep;
  return true;
}

mcg_realized_t mcg_realize(const mcg_t* gas, mcg_realize_e mode, double* q, double k, double* Y)
{
  const std::uint32_t ns = gas->ns;
  mcg_realized_t out{MCG_REALIZED, 0, 0.0, kNaN, false};
  double* rs = q + MCG_Q_SPECIES;
  bool below = false;
  for (std::uint32_t s = 0; s < ns; ++s) {
    if (!std::isfinite(rs[s])) return {MCG_REALIZE_NOT_A_NUMBER, s, kNaN, kNaN, false};
    below = below || rs[s] < kFloor;
  }
  double r = 0.0;
  for (std::uint32_t s = 0; s < ns; ++s) r += rs[s];
  out.r = r;
  if (mode == MCG_REALIZE_FLOOR && below) {
    if (!mcg_floor_keeping_density(rs, ns)) {
      out.status = MCG_REALIZE_NO_DENSITY;
      return out;
    }
    out.changed = true;
  }
  if (mode == MCG_REALIZE_CUTOFF && below) {
    if (!(r > 0.0)) {
      out.status = MCG_REALIZE_NO_DENSITY;
      return out;
    }
    cut_off(gas, q, r, k, Y, &out);
    return out;
  }
  const double inv = 1.0 / r;
  for (std::uint32_t s = 0; s < ns; ++s) Y[s] = rs[s] * inv;
  return out;
}

mcg_realize_e sys_mcg_realize_mode(int cutoff_on, bool unsteady)
{
  if (!cutoff_on) return MCG_REALIZE_NONE;
  return unsteady ? MCG_REALIZE_CUTOFF : MCG_REALIZE_FLOOR;
}

namespace {

// The own interior cells of a range, in its direction.
template <class Body>
success_t own_cells(const zone_worker_t* w, zone_range_t range, Body body)
{
  const std::uint32_t own = w->zone->grid.uns.build.idx_last_own;
  const auto* flags = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
  int ok = 1;
  std::uint32_t c = range.first;
  for (std::uint32_t k = 0; k < range.count; ++k, c += static_cast<std::uint32_t>(range.stride)) {
    if (c >= own || (flags && (flags[c].flags & CELL_FLAG_BOUNDARY))) continue;
    ok = body(c) && ok;
  }
  return ok;
}

template <mcg_realize_e Mode>
success_t realizability(zone_worker_t* w, zone_range_t range)
{
  const mcg_t* gas = mcg_get(0);
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  if (!gas || !q) return 0;
  const zone_field_t kf = w->zone->stack.cell[MCG_CELL_K];
  mcg_scratch_t Y(gas->ns), state(4 + gas->ns);
  return own_cells(w, range, [&](std::uint32_t c) {
    double* cell = q.of(c);
    if constexpr (Mode == MCG_REALIZE_FLOOR) {
      double* rs = cell + MCG_Q_SPECIES;
      bool below = false;
      for (std::uint32_t s = 0; s < gas->ns; ++s) {
        if (!std::isfinite(rs[s])) return 1;
        below = below || rs[s] < kFloor;
      }
      if (below) mcg_floor_keeping_density(rs, gas->ns);
      return 1;
    }
    // The cut-off works on a copy: a cell it does not correct (nothing below
    // the floor, a value that is not a number) keeps every bit.
    for (std::uint32_t e = 0; e < q.n; ++e) state[e] = cell[e];
    const mcg_realized_t done = mcg_realize(gas, Mode, state.data(), kf ? kf[c] : 0.0, Y.data());
    if (done.status == MCG_REALIZED && done.changed)
      for (std::uint32_t e = 0; e < q.n; ++e) cell[e] = state[e];
    return 1;
  });
}

}  // namespace

success_t sys_uns_compressible_fluid_mcg_cell_realizability_floor(zone_worker_t* w, zone_range_t range)
{
  return realizability<MCG_REALIZE_FLOOR>(w, range);
}

success_t sys_uns_compressible_fluid_mcg_cell_realizability_cutoff(zone_worker_t* w, zone_range_t range)
{
  return realizability<MCG_REALIZE_CUTOFF>(w, range);
}

namespace {

enum class update_e { in_place, q_based, time_accurate, petsc_block };

bool positive(double x) { return x > 0.0 && std::isfinite(x); }

mcg_realize_e installed_mode(const system_t* s)
{
  const system_op_f op = s->ops[FPTR_SYSTEM_CELL_REALIZABILITY];
  if (op == sys_uns_compressible_fluid_mcg_cell_realizability_floor) return MCG_REALIZE_FLOOR;
  if (op == sys_uns_compressible_fluid_mcg_cell_realizability_cutoff) return MCG_REALIZE_CUTOFF;
  return MCG_REALIZE_NONE;
}

// The first failing quantity of a realized candidate, or null.
struct verdict_t {
  const char* name = nullptr;
  double value = 0.0;
  std::int32_t species = -1;  // a mass fraction: its species
};

// The lowest temperature of the species' viscosity fits: below it the
// mixture's viscosity is an extrapolation that may vanish or be no number.
double lowest_viscosity_temperature(const mcg_t* gas)
{
  double lowest = INFINITY;
  for (std::uint32_t s = 0; s < gas->ns; ++s) lowest = std::fmin(lowest, gas->species[s].mu_range[0].T_lo);
  return lowest;
}

// What the check needs of its system: whether its residual takes the
// mixture's viscosity, and below which temperature that must be tested.
struct judged_t {
  bool viscous;
  double T_viscosity;
};

verdict_t judge(const mcg_t* gas, const double* s, const mcg_realized_t& done, const double* Y, double k,
                const judged_t& j)
{
  verdict_t v;
  if (done.status == MCG_REALIZE_NOT_A_NUMBER) return {"mass fraction", s[MCG_Q_SPECIES + done.species],
                                                       static_cast<std::int32_t>(done.species)};
  if (done.status == MCG_REALIZE_NO_DENSITY) return {"density", done.r};
  for (std::uint32_t i = 0; i < gas->ns; ++i)
    if (!(Y[i] >= 0.0) || !std::isfinite(Y[i])) return {"mass fraction", Y[i], static_cast<std::int32_t>(i)};
  const double r = done.r;
  if (!positive(r)) return {"density", r};
  if (!std::isfinite(s[0])) return {"momentum-x", s[0]};
  if (!std::isfinite(s[1])) return {"momentum-y", s[1]};
  if (!std::isfinite(s[2])) return {"momentum-z", s[2]};
  if (!std::isfinite(s[3])) return {"energy", s[3]};
  double T = done.T;
  if (!done.changed || std::isnan(T)) {
    const double inv = 1.0 / r;
    T = eos_mcg_T_from_e(nullptr, Y, eos_mcg_epsilon_E(nullptr, s[3] * inv, s[0] * inv, s[1] * inv, s[2] * inv, k));
  }
  const double p = eos_mcg_p_rTR(nullptr, r, T, mcg_gas_constant(gas, Y));
  if (!positive(p)) return {"pressure", p};
  if (!positive(T)) return {"temperature", T};
  if (j.viscous && T < j.T_viscosity) {
    const double mu = gas->mu(gas, Y, T, p);
    if (!positive(mu)) return {"viscosity", mu};
  }
  return v;
}

void report(const zone_worker_t* w, update_e form, std::uint32_t cell, const verdict_t& v, const mcg_t* gas)
{
  if (++g_solver.report.positivity_reports >= kReportLimit) return;
  const bool species = v.species >= 0;
  const unsigned long code = (form == update_e::q_based || form == update_e::time_accurate) && !species ? 54 : 55;
  char label[4096];
  if (species && form == update_e::in_place)
    std::snprintf(label, sizeof label, "mass fraction: %s", gas->species[v.species].name);
  else
    std::snprintf(label, sizeof label, "%s", v.name);
  const double* x = zone_cell_geometry(w->zone).of(cell) + ZONE_CELL_X;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, code, label, v.value, w->cluster ? w->cluster->name : "?",
             static_cast<int>(w->zone->grid.uns.cell.data[cell].orig + 1), x[0], x[1], x[2]);
}

// Whether another cell of this pass may take a share of its increment.
bool scaled_cells_left(const zone_worker_t* w)
{
  const std::uint32_t limit = std::max(kScaledCells, w->zone->grid.uns.build.idx_last_own / 100);
  return g_solver.report.positivity_scaled < limit;
}

// The largest share 2^-i (i = 1 .. kHalvings) of the increment d of the
// in-place form c3 Q + c1 d whose state, as the realizability leaves it, is
// physical; d becomes that share. False, and d unchanged, when none is.
// The k the coming turbulence update leaves is taken at each share's density.
bool scale_back(const mcg_t* gas, mcg_realize_e mode, const double* Q, double* d, std::uint32_t n, double c1,
                double c3, const flx_trb_kw_coming_k_t& coming, std::uint32_t cell, const judged_t& judged,
                double* s, double* Y)
{
  double share = 1.0;
  for (int i = 0; i < kHalvings; ++i) {
    share *= 0.5;
    double r = 0.0;
    for (std::uint32_t e = 0; e < n; ++e) s[e] = c3 * Q[e] + share * c1 * d[e];
    for (std::uint32_t e = MCG_Q_SPECIES; e < n; ++e) r += s[e];
    const double k = r > 0.0 ? coming.k(cell, r) : 0.0;
    const mcg_realized_t done = mcg_realize(gas, mode, s, k, Y);
    if (judge(gas, s, done, Y, k, judged).name) continue;
    for (std::uint32_t e = 0; e < n; ++e) d[e] *= share;
    return true;
  }
  return false;
}

template <update_e Form>
success_t positivity(zone_worker_t* w, zone_range_t range)
{
  const mcg_t* gas = mcg_get(0);
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  const zone_set_view_t rk = zone_set_view(w, ZONE_SET_RKN);
  double* x = Form == update_e::petsc_block ? system_petsc_array(w, SYSTEM_PETSC_SOLUTION) : nullptr;
  constexpr bool kStart = Form == update_e::q_based || Form == update_e::time_accurate;
  // The in-place and PETSc-block updates are those of the steady marches
  // (and of the inner iterations of dual time), whose converged state no
  // share of an increment changes.
  constexpr bool kScalesBack = Form == update_e::in_place || Form == update_e::petsc_block;
  if (!gas || !q || !w->stage || (Form == update_e::petsc_block ? !x : !dq) || (kStart && !rk)) return 0;
  const std::uint32_t n = q.n;
  const march_stage_t& stage = *w->stage;
  const double relax = Form == update_e::time_accurate ? 1.0 : w->system->relax.omega;
  const double c1 = stage.c1 * relax, c2 = stage.c2, c3 = stage.c3;
  const mcg_realize_e mode = installed_mode(w->system);
  const flx_trb_kw_coming_k_t coming =
      sys_mcg_carries_k(w->system) ? flx_trb_kw_coming_k_t::of(w) : flx_trb_kw_coming_k_t{};
  const judged_t judged{w->system->viscous_model != 0 && gas->mu != nullptr, lowest_viscosity_temperature(gas)};
  const uns_cell_t* records = w->zone->grid.uns.cell.data;
  mcg_scratch_t s(n), Y(gas->ns);
  return own_cells(w, range, [&](std::uint32_t c) {
    const double* Q = q.of(c);
    double* d = Form == update_e::petsc_block ? x + std::size_t{n} * records[c].petsc_local : dq.of(c);
    for (std::uint32_t e = 0; e < n; ++e) {
      if constexpr (Form == update_e::q_based)
        s[e] = c2 * rk.of(c)[e] + c3 * Q[e] + c1 * d[e];
      else if constexpr (Form == update_e::time_accurate)
        s[e] = c2 * Q[e] + c3 * rk.of(c)[e] + c1 * d[e];
      else
        s[e] = c3 * Q[e] + c1 * d[e];
    }
    double r = 0.0;
    for (std::uint32_t e = MCG_Q_SPECIES; e < n; ++e) r += s[e];
    const double k = r > 0.0 ? coming.k(c, r) : 0.0;
    const mcg_realized_t done = mcg_realize(gas, mode, s.data(), k, Y.data());
    const verdict_t v = judge(gas, s.data(), done, Y.data(), k, judged);
    if (!v.name) return 1;
    if constexpr (kScalesBack) {
      if (scaled_cells_left(w) && scale_back(gas, mode, Q, d, n, c1, c3, coming, c, judged, s.data(), Y.data())) {
        ++g_solver.report.positivity_scaled;
        return 1;
      }
    }
    report(w, Form, c, v, gas);
    return 0;
  });
}

}  // namespace

success_t sys_uns_compressible_fluid_mcg_cell_positivity(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::in_place>(w, range);
}
success_t sys_uns_compressible_fluid_mcg_cell_positivity_rk(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::q_based>(w, range);
}
success_t sys_uns_compressible_fluid_mcg_cell_positivity_explicit(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::time_accurate>(w, range);
}
success_t sys_uns_compressible_fluid_mcg_cell_positivity_petsc_block(zone_worker_t* w, zone_range_t range)
{
  return positivity<update_e::petsc_block>(w, range);
}
