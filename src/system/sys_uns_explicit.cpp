#include "system/sys_uns_explicit.h"

#include <cfloat>
#include <cmath>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/system_list.h"
#include "grid/movement.h"
#include "grid/cluster.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_stack.h"

sys_uns_minimal_timestep_t g_sys_uns_minimal_timestep{DBL_MAX, -1, -1};

namespace {

template <typename Each>
void for_cells(zone_range_t range, Each each)
{
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) each(c);
}

// The dt* field of the zone's stack.
zone_field_t dt_field(const zone_worker_t* w) { return w->pack->cell[ZONE_CELL_DT_FACTOR]; }

}  // namespace

namespace {

// N: the number of values per cell when the form knows it (0: the set's).
template <std::uint32_t N>
void zero_cells(zone_range_t range, const zone_set_view_t& set)
{
  const std::uint32_t n = N ? N : set.n;
  for_cells(range, [&](std::uint32_t i) {
    double* x = set.of(i);
    for (std::uint32_t k = 0; k < n; ++k) x[k] = 0.0;
  });
}

success_t zero_set(zone_worker_t* w, zone_range_t range, zone_set_e which)
{
  const zone_set_view_t set = zone_set_view(w, which);
  if (!set) return 0;
  if (set.n == 5)
    zero_cells<5>(range, set);
  else
    zero_cells<0>(range, set);
  return 1;
}

}  // namespace

success_t system_zero_rhs(zone_worker_t* w, zone_range_t range) { return zero_set(w, range, ZONE_SET_RHS); }
// The Jacobi set too: the first sweep of a stage reads no increment of an
// earlier stage (it is the increment set itself unless "-implicit.jacobi").
success_t system_zero_dq(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ), jacobi = zone_set_view(w, ZONE_SET_JACOBI);
  if (!zero_set(w, range, ZONE_SET_DQ)) return 0;
  return !jacobi || jacobi.data == dq.data || zero_set(w, range, ZONE_SET_JACOBI);
}

namespace {

// Largest finite double: the step of a cell without faces.
constexpr double kNoLimit = DBL_MAX;

// std::fmin(a, b) as the C library computes it, without the call: the
// smaller value, b when the two compare equal, the other one where one is
// a NaN (a NaN where both are).
inline double fmin_inline(double a, double b) { return std::isnan(b) ? a : (a < b ? a : b); }

success_t missing_field(int line)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(line));
  return 0;
}

// The local time-step factor of every cell of the range. Mode 0 is the
// convective limit only; modes 1 and 2 add the viscous limit
// 0.375 rho L^2 / mu_eff (mu, or mu + mu_t). The preconditioned forms use the
// spectral radius of the low-Mach system with the reference speed
//   Ur^2 = min(max(|u|^2, 3 U_ref^2 [, (mu_eff / (rho L))^2], |p - p_nb| / rho), c^2),
// per face, p_nb the pressure of the face's other cell: the bounds of the
// preconditioned HLLC speeds of the face (flux/hllc.h), so that a cell next to
// a pressure jump steps by the speeds its faces' fluxes carry. The normal's
// orientation towards or away from the cell changes no value: each reads a
// product with it through |.| or a square.
template <int Mode, bool Preconditioned>
success_t local_dt(zone_worker_t* w, zone_range_t range)
{
  const zone_t* zone = w->zone;
  const zone_cell_geometry_t cells = zone_cell_geometry(zone);
  const zone_face_geometry_t faces = zone_face_geometry(zone);
  const zone_field_t dt = dt_field(w);
  const zone_field_t* f = w->pack->cell;
  const zone_field_t c_of = f[ZONE_SLOT_C], u = f[ZONE_SLOT_U], v = f[ZONE_SLOT_V], wv = f[ZONE_SLOT_W];
  const zone_field_t rho = f[ZONE_SLOT_R], mu = f[ZONE_SLOT_MU], mu_t = f[ZONE_SLOT_MU_T];
  if (!dt || !c_of || !u || !v || !wv) return missing_field(__LINE__);
  const zone_field_t p = f[ZONE_SLOT_P];
  if ((Mode >= 1 || Preconditioned) && !rho) return missing_field(__LINE__);
  if (Preconditioned && !p) return missing_field(__LINE__);
  if (Mode >= 1 && !mu) return missing_field(__LINE__);
  if (Mode == 2 && !mu_t) return missing_field(__LINE__);
  const std::uint32_t* cell_face = zone->grid.uns.cell_face.data;
  const std::uint32_t* cell_face_offset = zone->grid.uns.cell_face.offset;
  const std::uint64_t* face_words = static_cast<const std::uint64_t*>(zone->face_flags.data);
  const std::uint32_t* face_cell_0 = zone->stack.face_cell_0;
  const std::uint32_t* face_cell_1 = zone->stack.face_cell_1;
  const bool moving = w->cluster && g_moving_grid;
  const double three_uref2 = 3.0 * g_reference_velocity * g_reference_velocity;
  for_cells(range, [&](std::uint32_t i) {
    const double* x = cells.of(i) + ZONE_CELL_X;
    const double V = cells.of(i)[ZONE_CELL_VOLUME];
    double ug[3] = {0.0, 0.0, 0.0};
    if (moving) movement_grid_velocity(x, &w->cluster->movement, ug);
    const double vel[3] = {u[i], v[i], wv[i]};
    const double rel[3] = {vel[0] - ug[0], vel[1] - ug[1], vel[2] - ug[2]};
    const double c = c_of[i], c2 = c * c;
    double mu_eff = 0.0;
    if constexpr (Mode == 1) mu_eff = mu[i];
    if constexpr (Mode == 2) mu_eff = mu[i] + mu_t[i];
    const double q2 = vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2];
    const double cell_ur2 = std::fmin(std::fmax(q2, three_uref2), c2);
    double best = kNoLimit;
    const uns_run_t run = uns_run_of(cell_face_offset, i);
    for (std::uint32_t k = 0; k < run.count; ++k) {
      const std::uint32_t face = cell_face[run.first + k];
      const double* g = faces.of(face);
      const double* n = g + ZONE_FACE_NX;
      double L = V / g[ZONE_FACE_AREA];
      if (!(face_words[face] & FACE_FLAG_SKEWED)) {
        const double d = (g[ZONE_FACE_X] - x[0]) * n[0] + (g[ZONE_FACE_Y] - x[1]) * n[1] + (g[ZONE_FACE_Z] - x[2]) * n[2];
        L = fmin_inline(L, 2.0 * std::fabs(d));
      }
      const double rel_n = std::fabs(rel[0] * n[0] + rel[1] * n[1] + rel[2] * n[2]);
      double lambda = c + rel_n;
      if constexpr (Preconditioned) {
        double ur2 = cell_ur2;
        if constexpr (Mode >= 1) {
          const double diffusive = mu_eff / (rho[i] * L);
          ur2 = std::fmin(std::fmax(std::fmax(q2, three_uref2), diffusive * diffusive), c2);
        }
        const std::uint32_t other = face_cell_0[face] == i ? face_cell_1[face] : face_cell_0[face];
        const double jump = std::fabs(p[i] - p[other]) / rho[i];
        if (jump > ur2) ur2 = std::fmin(jump, c2);
        const double M2 = ur2 / c2;
        const double a = 0.5 * (1.0 + M2), b = 0.5 * (1.0 - M2);
        const double bun = b * (vel[0] * n[0] + vel[1] * n[1] + vel[2] * n[2]);
        lambda = a * rel_n + std::sqrt(bun * bun + ur2);
      }
      best = fmin_inline(best, L / lambda);
      if constexpr (Mode >= 1) best = fmin_inline(best, 0.375 * rho[i] * L * L / mu_eff);
    }
    dt[i] = best;
  });
  return 1;
}

}  // namespace

success_t sys_uns_cell_local_dt_mode0(zone_worker_t* w, zone_range_t r) { return local_dt<0, false>(w, r); }
success_t sys_uns_cell_local_dt_mode1(zone_worker_t* w, zone_range_t r) { return local_dt<1, false>(w, r); }
success_t sys_uns_cell_local_dt_mode2(zone_worker_t* w, zone_range_t r) { return local_dt<2, false>(w, r); }
success_t sys_uns_cell_local_dt_mode0_preconditioned(zone_worker_t* w, zone_range_t r) { return local_dt<0, true>(w, r); }
success_t sys_uns_cell_local_dt_mode1_preconditioned(zone_worker_t* w, zone_range_t r) { return local_dt<1, true>(w, r); }
success_t sys_uns_cell_local_dt_mode2_preconditioned(zone_worker_t* w, zone_range_t r) { return local_dt<2, true>(w, r); }

success_t sys_uns_cell_local_dt_unit(zone_worker_t* w, zone_range_t range)
{
  const zone_field_t dt = dt_field(w);
  if (!dt) return missing_field(__LINE__);
  for_cells(range, [&](std::uint32_t i) { dt[i] = 1.0; });
  return 1;
}

bool sys_uns_local_dt_windowed(const system_t* system)
{
  const system_op_f op = system->ops[FPTR_SYSTEM_CELL_DT];
  return op == sys_uns_cell_local_dt_mode0 || op == sys_uns_cell_local_dt_unit;
}

system_op_f sys_uns_select_local_dt(int ramp_law, int viscous_model, int preconditioned)
{
  if (ramp_law >= 3 && ramp_law <= 5) return sys_uns_cell_local_dt_unit;
  if (ramp_law < 0 || ramp_law > 2) return system_fptr_dummy_f;
  static constexpr system_op_f kForms[2][3] = {
      {sys_uns_cell_local_dt_mode0, sys_uns_cell_local_dt_mode1, sys_uns_cell_local_dt_mode2},
      {sys_uns_cell_local_dt_mode0_preconditioned, sys_uns_cell_local_dt_mode1_preconditioned,
       sys_uns_cell_local_dt_mode2_preconditioned}};
  int mode = -1;
  switch (viscous_model) {
    case 0: mode = 0; break;
    case 1: mode = 1; break;
    case 2: case 3: case 5: mode = 2; break;
    default: return system_fptr_dummy_f;
  }
  return kForms[preconditioned == 1 ? 1 : 0][mode];
}

void sys_uns_install_local_dt(system_t* system)
{
  system_op_f* ops = system->ops;
  ops[FPTR_SYSTEM_CELL_DT] = sys_uns_select_local_dt(system->ramp.law, system->viscous_model, g_precondition);
  if (g_global_minimal_timestep || g_log_minimal_timestep)
    ops[FPTR_SYSTEM_CELL_MINIMAL_TIMESTEP_FIND] = sys_uns_cell_minimal_timestep;
  if (g_global_minimal_timestep) ops[FPTR_SYSTEM_CELL_MINIMAL_TIMESTEP_SET] = sys_uns_cell_set_global_timestep;
}

namespace {

// dq = R ramp dt* / (V w); in the two-dimensional forms the momentum of the
// missing direction (component Dropped) is set to exactly 0 rather than to
// the rounding left of the pressures on the two side faces. N: the number of
// equations when the form knows it (0: the sets' own).
// The coefficient of the physical-time term of the residual: the second-order
// backward difference -(3 Q - 4 Q0 + Q1) / (2 dt) moves with Q as -1.5 / dt.
constexpr double kDualTimeCoefficient = 1.5;

// The pseudo step of a cell: ramp dt*, bounded in dual time (see the header).
template <bool Dual>
inline double pseudo_step(double ramp, double dt_factor, double per_physical_step)
{
  const double tau = ramp * dt_factor;
  if constexpr (Dual) return tau / (1.0 + kDualTimeCoefficient * tau * per_physical_step);
  return tau;
}

template <int Dropped, std::uint32_t N, bool Dual>
void scale_cells(const zone_worker_t* w, zone_range_t range, const zone_set_view_t& rhs, const zone_set_view_t& dq)
{
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME];
  const zone_field_t weight = w->pack->cell[ZONE_CELL_VOLUME_WEIGHT];
  const zone_field_t dt = dt_field(w);
  const double ramp = w->system->ramp_value;
  const double per_physical_step = Dual ? 1.0 / g_dt : 0.0;
  const std::uint32_t n = N ? N : rhs.n;
  for_cells(range, [&](std::uint32_t i) {
    const double f = pseudo_step<Dual>(ramp, dt[i], per_physical_step) / (volume[i] * weight[i]);
    const double* __restrict__ r = rhs.of(i);
    double* __restrict__ d = dq.of(i);
    for (std::uint32_t k = 0; k < n; ++k) d[k] = r[k] * f;
    if constexpr (Dropped > 0) d[Dropped] = 0.0;
  });
}

template <int Dropped, bool Dual = false>
success_t scale_rhs_to_dq(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  if (!rhs || !dq) return missing_field(__LINE__);
  if (rhs.n == 5)
    scale_cells<Dropped, 5, Dual>(w, range, rhs, dq);
  else
    scale_cells<Dropped, 0, Dual>(w, range, rhs, dq);
  return 1;
}

}  // namespace

success_t sys_uns_cell_scale_rhs_to_dq(zone_worker_t* w, zone_range_t r) { return scale_rhs_to_dq<0>(w, r); }
success_t sys_uns_cell_scale_rhs_to_dq_2d_yz(zone_worker_t* w, zone_range_t r) { return scale_rhs_to_dq<1>(w, r); }
success_t sys_uns_cell_scale_rhs_to_dq_2d_xz(zone_worker_t* w, zone_range_t r) { return scale_rhs_to_dq<2>(w, r); }
success_t sys_uns_cell_scale_rhs_to_dq_2d_xy(zone_worker_t* w, zone_range_t r) { return scale_rhs_to_dq<3>(w, r); }
success_t sys_uns_cell_scale_rhs_to_dq_dual(zone_worker_t* w, zone_range_t r) { return scale_rhs_to_dq<0, true>(w, r); }
success_t sys_uns_cell_scale_rhs_to_dq_dual_2d_yz(zone_worker_t* w, zone_range_t r)
{
  return scale_rhs_to_dq<1, true>(w, r);
}
success_t sys_uns_cell_scale_rhs_to_dq_dual_2d_xz(zone_worker_t* w, zone_range_t r)
{
  return scale_rhs_to_dq<2, true>(w, r);
}
success_t sys_uns_cell_scale_rhs_to_dq_dual_2d_xy(zone_worker_t* w, zone_range_t r)
{
  return scale_rhs_to_dq<3, true>(w, r);
}

namespace {

// The increment forms by dimension (three, then without x, y or z) and time.
constexpr system_op_f kIncrementForms[2][4] = {
    {sys_uns_cell_scale_rhs_to_dq, sys_uns_cell_scale_rhs_to_dq_2d_yz, sys_uns_cell_scale_rhs_to_dq_2d_xz,
     sys_uns_cell_scale_rhs_to_dq_2d_xy},
    {sys_uns_cell_scale_rhs_to_dq_dual, sys_uns_cell_scale_rhs_to_dq_dual_2d_yz, sys_uns_cell_scale_rhs_to_dq_dual_2d_xz,
     sys_uns_cell_scale_rhs_to_dq_dual_2d_xy}};

}  // namespace

system_op_f sys_uns_explicit_increment_in_dual_time(system_op_f form)
{
  for (int d = 0; d < 4; ++d)
    if (form == kIncrementForms[0][d]) return kIncrementForms[1][d];
  return form;
}

system_op_f sys_uns_explicit_increment_in_plane(system_op_f form, int missing_axis)
{
  if (missing_axis < 0 || missing_axis > 2) return form;
  for (const auto& forms : kIncrementForms)
    if (form == forms[0]) return forms[missing_axis + 1];
  return form;
}

void sys_uns_residual_statistics_reset(kernel_array_set_t* set)
{
  set->residual_sum = 0.0;
  set->residual_count = 0;
  set->residual_max = 0.0;
  set->residual_max_cell = set->residual_max_orig = -1;
  set->residual_min = DBL_MAX;
  set->residual_min_cell = set->residual_min_orig = -1;
}

success_t sys_uns_cell_residual_norm(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS);
  if (!rhs) return 0;
  kernel_array_set_t* set = w->kernels;
  const uns_cell_t* records = w->zone->grid.uns.cell.data;
  for_cells(range, [&](std::uint32_t i) {
    const double* r = rhs.of(i);
    double r2 = 0.0;
    for (std::uint32_t k = 0; k < rhs.n; ++k) r2 += r[k] * r[k];
    set->residual_sum += r2;
    set->residual_count += 1;
    // A NaN is the largest residual there is: the report must name its cell.
    const bool largest_is_nan = std::isnan(set->residual_max);
    if (!largest_is_nan && (r2 > set->residual_max || std::isnan(r2))) {
      set->residual_max = r2;
      set->residual_max_cell = static_cast<std::int32_t>(i);
      set->residual_max_orig = static_cast<std::int32_t>(records[i].orig);
    }
    if (set->residual_min > r2) {
      set->residual_min = r2;
      set->residual_min_cell = static_cast<std::int32_t>(i);
      set->residual_min_orig = static_cast<std::int32_t>(records[i].orig);
    }
  });
  return 1;
}

success_t sys_uns_cell_linear_residual_norm(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t linres = zone_set_view(w, ZONE_SET_LINRES);
  if (!linres) return missing_field(__LINE__);
  kernel_array_set_t* set = w->kernels;
  for_cells(range, [&](std::uint32_t i) {
    const double* r = linres.of(i);
    double l2 = 0.0;
    for (std::uint32_t k = 0; k < linres.n; ++k) l2 += r[k] * r[k];
    set->linres_sum += l2;
    set->linres_count += 1;
  });
  return 1;
}

success_t sys_uns_cell_minimal_timestep(zone_worker_t* w, zone_range_t range)
{
  const zone_field_t dt = dt_field(w);
  const uns_cell_t* records = w->zone->grid.uns.cell.data;
  sys_uns_minimal_timestep_t& m = g_sys_uns_minimal_timestep;
  for_cells(range, [&](std::uint32_t i) {
    if (m.value > dt[i]) m = {dt[i], static_cast<std::int32_t>(i), static_cast<std::int32_t>(records[i].orig)};
  });
  return 1;
}

success_t sys_uns_cell_set_global_timestep(zone_worker_t* w, zone_range_t range)
{
  const zone_field_t dt = dt_field(w);
  const double value = g_sys_uns_minimal_timestep.value;
  for_cells(range, [&](std::uint32_t i) { dt[i] = value; });
  return 1;
}
