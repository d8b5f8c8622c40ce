#include "system/system_update.h"

#include <cmath>

#include "core/global_settings.h"
#include "core/solver_state.h"
#include "core/kernel_forms.h"
#include "core/log.h"
#include "core/system_list.h"
#include "numerics/lanes.h"
#include "system/sys_uns_explicit.h"
#include "zone/zone_stack.h"

namespace {

template <typename Each>
void for_cells(zone_range_t range, Each each)
{
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) each(c);
}

success_t copy_set(zone_worker_t* w, zone_range_t range, zone_set_e from, zone_set_e to)
{
  const zone_set_view_t a = zone_set_view(w, from);
  const zone_set_view_t b = zone_set_view(w, to);
  if (!a || !b) return 0;
  if (a.data == b.data) return 1;
  const std::uint32_t n = a.n;
  for_cells(range, [&](std::uint32_t c) {
    const double* __restrict__ x = a.of(c);
    double* __restrict__ y = b.of(c);
    for (std::uint32_t k = 0; k < n; ++k) y[k] = x[k];
  });
  return 1;
}

}  // namespace

success_t system_copy_Q_to_RKn(zone_worker_t* w, zone_range_t r) { return copy_set(w, r, ZONE_SET_Q, ZONE_SET_RKN); }
success_t system_copy_RKn_to_Q(zone_worker_t* w, zone_range_t r) { return copy_set(w, r, ZONE_SET_RKN, ZONE_SET_Q); }
success_t system_copy_Q_to_DT0(zone_worker_t* w, zone_range_t r) { return copy_set(w, r, ZONE_SET_Q, ZONE_SET_DT0); }
success_t system_copy_Q_to_DT1(zone_worker_t* w, zone_range_t r) { return copy_set(w, r, ZONE_SET_Q, ZONE_SET_DT1); }
success_t system_copy_DT0_to_DT1(zone_worker_t* w, zone_range_t r) { return copy_set(w, r, ZONE_SET_DT0, ZONE_SET_DT1); }
success_t system_copy_gauss_to_jacobi(zone_worker_t* w, zone_range_t r)
{
  return copy_set(w, r, ZONE_SET_DQ, ZONE_SET_JACOBI);
}

success_t system_zero_linres(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t lr = zone_set_view(w, ZONE_SET_LINRES);
  if (!lr) return 0;
  for_cells(range, [&](std::uint32_t c) {
    for (std::uint32_t k = 0; k < lr.n; ++k) lr.of(c)[k] = 0.0;
  });
  return 1;
}

success_t system_scale_rhs_stage(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS);
  if (!rhs) return 0;
  const double c2 = w->stage->c2;
  for_cells(range, [&](std::uint32_t c) {
    for (std::uint32_t k = 0; k < rhs.n; ++k) rhs.of(c)[k] *= c2;
  });
  return 1;
}

namespace {

// x := a x0 + b x + c d over n values (x0 null: x := b x + c d).
// From the last value to the first: the positivity check just read the
// same three sets from the first cell to the last, so what it read last is
// still in cache when this starts; a zone larger than the cache then reads
// only the other part from memory again. Each value is its own sum, so the
// order changes no result.
// The compiler vectorises the loops: each value's products and sums are its
// own, so the AVX2 form (four values per instruction, no fused
// multiply-adds) gives the baseline's numbers bit for bit.
[[gnu::always_inline]] inline void combine_values_in(double* __restrict__ x, const double* __restrict__ x0,
                                                     const double* __restrict__ d, std::size_t n, double a, double b,
                                                     double c)
{
  if (x0) {
    for (std::size_t k = n; k-- > 0;) x[k] = a * x0[k] + b * x[k] + c * d[k];
  } else {
    for (std::size_t k = n; k-- > 0;) x[k] = b * x[k] + c * d[k];
  }
}
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void combine_values_avx2(double* __restrict__ x, const double* __restrict__ x0,
                                                         const double* __restrict__ d, std::size_t n, double a,
                                                         double b, double c)
{
  combine_values_in(x, x0, d, n, a, b, c);
}
#endif
void combine_values(double* __restrict__ x, const double* __restrict__ x0, const double* __restrict__ d,
                    std::size_t n, double a, double b, double c)
{
#if defined(__x86_64__) && defined(__GNUC__)
  if (lanes::avx2_forms()) return combine_values_avx2(x, x0, d, n, a, b, c);
#endif
  combine_values_in(x, x0, d, n, a, b, c);
}

// Q := a RKn + b Q + c dq in every cell of the range (a = 0: RKn unread).
// A range of consecutive cells is one run of values: the sets lay the
// cells' values one after the other.
success_t combine(zone_worker_t* w, zone_range_t range, double a, double b, double c)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q), dq = zone_set_view(w, ZONE_SET_DQ);
  const zone_set_view_t rk = a != 0.0 ? zone_set_view(w, ZONE_SET_RKN) : zone_set_view_t{nullptr, 0};
  if (!q || !dq || (a != 0.0 && !rk)) return 0;
  const auto start = [&](std::uint32_t cell) { return rk ? rk.of(cell) : nullptr; };
  if (range.stride == 1 && dq.n == q.n && (!rk || rk.n == q.n)) {
    combine_values(q.of(range.first), start(range.first), dq.of(range.first), std::size_t{range.count} * q.n, a, b, c);
    return 1;
  }
  for_cells(range, [&](std::uint32_t cell) { combine_values(q.of(cell), start(cell), dq.of(cell), q.n, a, b, c); });
  return 1;
}

}  // namespace

success_t system_forward_rk(zone_worker_t* w, zone_range_t range)
{
  const march_stage_t& s = *w->stage;
  return combine(w, range, s.c2, s.c3, s.c1 * w->system->relax.omega);
}

success_t system_forward_explicit(zone_worker_t* w, zone_range_t range)
{
  const march_stage_t& s = *w->stage;
  return combine(w, range, s.c3, s.c2, s.c1);
}

success_t system_forward(zone_worker_t* w, zone_range_t range)
{
  const march_stage_t& s = *w->stage;
  return combine(w, range, 0.0, s.c3, s.c1 * w->system->relax.omega);
}

double* system_petsc_array(const zone_worker_t* w, system_petsc_array_e which)
{
  const system_t* s = w->system;
  if (which == SYSTEM_PETSC_RHS) return s->b_loc ? s->b_loc[0] : nullptr;
  return s->petsc_system[0].x_loc;
}

double* system_petsc_cell_block(const zone_worker_t* w, system_petsc_array_e which, std::uint32_t cell,
                                std::uint32_t width)
{
  double* base = system_petsc_array(w, which);
  if (!base || cell >= w->zone->grid.uns.build.idx_last_own) return nullptr;
  return base + std::size_t{width} * w->zone->grid.uns.cell.data[cell].petsc_local;
}

namespace {

// Q := c3 Q + c1 relax x over the own cells of the range, x the cell's
// solution block; `Dropped` names the momentum a two-dimensional block
// leaves out (set to exactly 0), 0 for a block of all neq values.
template <std::uint32_t Dropped>
success_t forward_from_solution(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const double* x_loc = system_petsc_array(w, SYSTEM_PETSC_SOLUTION);
  if (!q || !x_loc) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  const double c3 = w->stage->c3, c1 = w->stage->c1 * w->system->relax.omega;
  const std::uint32_t n = q.n, width = Dropped ? n - 1 : n;
  const std::uint32_t own = w->zone->grid.uns.build.idx_last_own;
  const uns_cell_t* records = w->zone->grid.uns.cell.data;
  for_cells(range, [&](std::uint32_t c) {
    if (c >= own) return;
    double* __restrict__ y = q.of(c);
    const double* __restrict__ x = x_loc + std::size_t{width} * records[c].petsc_local;
    for (std::uint32_t k = 0, j = 0; k < n; ++k) {
      if (Dropped && k == Dropped) {
        y[k] = 0.0;
        continue;
      }
      y[k] = c3 * y[k] + c1 * x[j++];
    }
  });
  return 1;
}

}  // namespace

success_t system_forward_petsc_block(zone_worker_t* w, zone_range_t r) { return forward_from_solution<0>(w, r); }
success_t system_forward_petsc_block_2d_yz(zone_worker_t* w, zone_range_t r) { return forward_from_solution<1>(w, r); }
success_t system_forward_petsc_block_2d_xz(zone_worker_t* w, zone_range_t r) { return forward_from_solution<2>(w, r); }
success_t system_forward_petsc_block_2d_xy(zone_worker_t* w, zone_range_t r) { return forward_from_solution<3>(w, r); }

namespace {

// dq := rhs dt / (V w) over the cells of the range; N the values per cell
// where the form knows them (0: the set's).
template <std::uint32_t N>
void scale_by_physical_step(const zone_worker_t* w, zone_range_t range, const zone_set_view_t& rhs,
                            const zone_set_view_t& dq)
{
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME];
  const zone_field_t weight = w->pack->cell[ZONE_CELL_VOLUME_WEIGHT];
  const double dt = g_solver.report.dt;
  const std::uint32_t n = N ? N : rhs.n;
  for_cells(range, [&](std::uint32_t c) {
    const double f = dt / (volume[c] * weight[c]);
    const double* __restrict__ r = rhs.of(c);
    double* __restrict__ d = dq.of(c);
    for (std::uint32_t k = 0; k < n; ++k) d[k] = r[k] * f;
  });
}

}  // namespace

success_t sys_uns_cell_scale_rhs_to_dq_physical(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS), dq = zone_set_view(w, ZONE_SET_DQ);
  if (!rhs || !dq) return 0;
  if (rhs.n == 5)
    scale_by_physical_step<5>(w, range, rhs, dq);
  else if (rhs.n == 2)
    scale_by_physical_step<2>(w, range, rhs, dq);
  else
    scale_by_physical_step<0>(w, range, rhs, dq);
  return 1;
}

double system_cell_adaptive_omega(const zone_worker_t* w, const double* rhs, std::uint32_t n, double volume)
{
  const system_t* s = w->system;
  double sum = 0.0;
  for (std::uint32_t k = 0; k < n; ++k) sum += rhs[k] * rhs[k];
  const double floor = s->relax_adaptive_floor;
  const double span = s->relax_adaptive_span;
  const double m = std::log10(std::sqrt(sum / s->res_min / (volume * volume)));
  double omega = s->relax.a - m / span;
  // A zero span (every cell alike) or a zero smallest residual leaves no
  // slope: the cell then gets a, never less than the floor.
  if (!std::isfinite(omega)) omega = s->relax.a;
  return std::fmax(floor, omega);
}

success_t sys_adaptive_dq_map_res_omega(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS), dq = zone_set_view(w, ZONE_SET_DQ);
  if (!rhs || !dq) return 0;
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME];
  for_cells(range, [&](std::uint32_t c) {
    const double omega = system_cell_adaptive_omega(w, rhs.of(c), rhs.n, volume[c]);
    double* d = dq.of(c);
    for (std::uint32_t k = 0; k < dq.n; ++k) d[k] *= omega;
  });
  return 1;
}

void system_install_update_operations(system_t* system)
{
  system_op_f* ops = system->ops;
  const auto has = [&](system_set_e set) { return system->sets[set] != SOLVER_CELL_SLOTS; };
  const march_properties_t& march = march_properties(g_time_march);
  if (g_dual_time && has(SYSTEM_SET_DT0) && has(SYSTEM_SET_DT1)) {
    ops[FPTR_SYSTEM_CELL_COPY_Q_TO_DT0] = system_copy_Q_to_DT0;
    ops[FPTR_SYSTEM_CELL_COPY_Q_TO_DT1] = system_copy_Q_to_DT1;
    ops[FPTR_SYSTEM_CELL_COPY_DT0_TO_DT1] = system_copy_DT0_to_DT1;
  }
  if (system->frozen || !has(SYSTEM_SET_DQ)) return;
  if (has(SYSTEM_SET_JACOBI) && system->sets[SYSTEM_SET_JACOBI] != system->sets[SYSTEM_SET_DQ])
    ops[FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI] = system_copy_gauss_to_jacobi;
  if (has(SYSTEM_SET_LINRES)) ops[FPTR_SYSTEM_CELL_INIT_LINRES] = system_zero_linres;
  if (march.single_pass) return;
  const bool start_state = system_time_march_keeps_start_state(march.code) && has(SYSTEM_SET_RKN);
  if (start_state) {
    ops[FPTR_SYSTEM_CELL_COPY_Q_TO_RKN] = system_copy_Q_to_RKn;
    ops[FPTR_SYSTEM_CELL_COPY_RKN_TO_Q] = system_copy_RKn_to_Q;
  }
  if (march.update == MARCH_UPDATE_STAGE_SCALED) ops[FPTR_SYSTEM_CELL_RHS_RUNGE_KUTA] = system_scale_rhs_stage;
  if (march.update == MARCH_UPDATE_TIME_ACCURATE && start_state) {
    ops[FPTR_SYSTEM_CELL_FORWARD_DQ] = system_forward_explicit;
    ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ] = sys_uns_cell_scale_rhs_to_dq_physical;
  } else if (march.update == MARCH_UPDATE_FROM_START && start_state) {
    ops[FPTR_SYSTEM_CELL_FORWARD_DQ] = system_forward_rk;
  } else if (march.update == MARCH_UPDATE_IN_PLACE || march.update == MARCH_UPDATE_STAGE_SCALED) {
    ops[FPTR_SYSTEM_CELL_FORWARD_DQ] = system_forward;
  }
  // The explicit marches iterate each physical step in pseudo time.
  if (g_dual_time && !march.implicit)
    ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ] = sys_uns_explicit_increment_in_dual_time(ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ]);
  if (system->relax.adaptive == 1) ops[FPTR_SYSTEM_CELL_ADAPTIVE_DQ] = sys_adaptive_dq_map_res_omega;
}
