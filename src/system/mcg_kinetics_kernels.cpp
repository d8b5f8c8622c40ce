/*
 * Computes the chemical source terms and Jacobian blocks of a batch of cells, either straight from
 * the reaction rates or from rates stored by an earlier time-split integration. In the direct path
 * the rates, and on request their derivative rows in a shared work area, are turned into species
 * rows before the next cell overwrites them. In the split path an integration over the time step
 * or the residence time writes one rate per species into the cell slots. The time-split source
 * kernels only read those slots, so the integration has to run first.
 */
#include "system/mcg_kinetics_kernels.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "chemistry/mcg_kinetics.h"
#include "chemistry/mcg_reactor.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "gas/eos_mcg.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "zone/zone_stack.h"

namespace {

// What the chemistry kernels read of the cells, taken once per batch.
struct cell_view_t {
  const mcg_t* gas;
  std::uint32_t ns;
  std::uint32_t n;
  zone_set_view_t q;
  zone_field_t rho;
  zone_field_t p;
  zone_field_t T;
  const zone_field_t* u;     // u, v, w
  const zone_field_t* Y;     // ns mass fractions
  const zone_field_t* rate;  // ns stored time-split rates
};

// The view holds handles to the slots, not copies, so what an operation writes through `rate`
// lands in the zone itself. Mixture 0 must be set up by then, because its species count is read at
// once.
cell_view_t cell_view(const zone_worker_t* w)
{
  const mcg_t* gas = mcg_get(0);
  const zone_field_t* cell = w->zone->stack.cell;
  return {gas,
          gas->ns,
          4 + gas->ns,
          zone_set_view(w, ZONE_SET_Q),
          cell[ZONE_SLOT_R],
          cell[ZONE_SLOT_P],
          cell[ZONE_SLOT_T],
          cell + ZONE_SLOT_U,
          cell + ZONE_SLOT_Y,
          cell + ZONE_SLOT_TIME_SPLIT_RATE};
}

void mass_fractions(const cell_view_t& v, std::uint32_t c, double* Y)
{
  for (std::uint32_t i = 0; i < v.ns; ++i) Y[i] = v.Y[i][c];
}

// S[4 + i] = omega_i - Y_i Omega.
void write_source(const cell_view_t& v, std::uint32_t c, const double* Rf, const double* Rb, double* S)
{
  // Taking off Y_i times the total makes the species sources sum to zero when the mass fractions
  // sum to one. With omega = {3, -1} and Y = {0.25, 0.75} the total is 2 and S = {2.5, -2.5}.
  mcg_scratch_t omega(v.ns);
  mcg_kinetics_production(v.gas, Rf, Rb, omega.data());
  double total = 0.0;
  for (std::uint32_t i = 0; i < v.ns; ++i) total += omega[i];
  for (std::uint32_t i = 0; i < v.ns; ++i) S[4 + i] = omega[i] - v.Y[i][c] * total;
}

// J[4 + i][j] -= sum_k N_ki (Df[k][j] - Db[k][j]), N_ki = (nu''_ki - nu'_ki) M_i,
// the sums in reaction order; a species a reaction leaves unchanged adds
// nothing to its sums.
void add_jacobian(const cell_view_t& v, const double* Df, const double* Db, double* J)
{
  const std::uint32_t n = v.n;
  // The sums sit behind the two derivative tables, so they overwrite neither. With nr = 2, ns = 3
  // and n = 7, Df takes doubles 0 to 13, Db 14 to 27 and the sums 28 to 48.
  double* sums = mcg_kinetics_derivative_work() + 2 * std::size_t{v.gas->nr} * n;
  for (std::size_t a = 0; a < std::size_t{v.ns} * n; ++a) sums[a] = 0.0;
  for (std::uint32_t k = 0; k < v.gas->nr; ++k) {
    const mcg_reaction_t& r = v.gas->reactions[k];
    const double* df = Df + std::size_t{k} * n;
    const double* db = Db + std::size_t{k} * n;
    for (std::uint32_t i = 0; i < v.ns; ++i) {
      const double N = (r.nu_p[i] - r.nu_r[i]) * v.gas->species[i].M;
      if (N == 0.0) continue;
      double* sum = sums + std::size_t{i} * n;
      for (std::uint32_t j = 0; j < n; ++j) sum[j] += N * (df[j] - db[j]);
    }
  }
  for (std::uint32_t i = 0; i < v.ns; ++i)
    for (std::uint32_t j = 0; j < n; ++j) J[std::size_t{4 + i} * n + j] -= sums[std::size_t{i} * n + j];
}

// Rates of progress of cell c, with their derivative rows into the work
// area when `rows` is set.
void cell_rates(const cell_view_t& v, std::uint32_t c, double* Rf, double* Rb, bool rows)
{
  const double* U = v.q.of(c);
  if (!rows) {
    mcg_kinetics_rates(v.gas, U + 4, v.T[c], nullptr, Rf, Rb, nullptr, nullptr);
    return;
  }
  mcg_scratch_t Y(v.ns), dTdU(v.n);
  mass_fractions(v, c, Y.data());
  // The rates depend on the conserved set through T as well as through the partial densities, so
  // their derivative rows need dT/dU first.
  eos_mcg_dTdU(v.gas, Y.data(), dTdU.data(), v.rho[c], v.u[0][c], v.u[1][c], v.u[2][c], v.T[c]);
  double* Df = mcg_kinetics_derivative_work();
  double* Db = Df + std::size_t{v.gas->nr} * v.n;
  mcg_kinetics_rates(v.gas, U + 4, v.T[c], dTdU.data(), Rf, Rb, Df, Db);
}

int report_failure(std::uint32_t cell, double T, double p, int flag)
{
  char text[200];
  std::snprintf(text, sizeof text, "time-split chemistry: integration failed in cell %u at T = %g K, p = %g Pa (CVODES flag %d)",
                cell, T, p, flag);
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 173, text);
  return 0;
}

// Y* of one cell over dt, or 0 after the report.
int integrate(const cell_view_t& v, std::uint32_t c, const double* Y, double dt, double* Y_star)
{
  // Y_star counts as a result only when this returns 1; the callers leave the stored rates of the
  // cell alone otherwise.
  int flag = 0;
  if (cantera_mcg_integrate_ode(v.gas, Y, Y_star, v.T[c], v.p[c], dt, &flag)) return 1;
  return report_failure(c, v.T[c], v.p[c], flag);
}

// Own cells of a range, in its direction.
template <typename Body>
success_t own_cells(const zone_worker_t* w, zone_range_t range, Body body)
{
  // The index is an exclusive bound: with 100, cell 99 is handled and cell 100 is passed over. A
  // negative stride works through unsigned wrap-around, so -1 takes c from 9 to 8. The first
  // failing cell ends the range, and cells done before it keep their new rates.
  const std::uint32_t own = w->zone->grid.uns.build.idx_last_own;
  std::uint32_t c = range.first;
  for (std::uint32_t k = 0; k < range.count; ++k, c += static_cast<std::uint32_t>(range.stride))
    if (c < own && !body(c)) return 0;
  return 1;
}

}  // namespace

success_t mcg_kinetics_cell_rhs_sorc(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const cell_view_t v = cell_view(w);
  mcg_scratch_t Rf(v.gas->nr), Rb(v.gas->nr);
  double* out = w->out_cell;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t c = first + k;
    cell_rates(v, c, Rf.data(), Rb.data(), false);
    write_source(v, c, Rf.data(), Rb.data(), out + std::size_t{k} * v.n);
  }
  return 1;
}

namespace {

// The Jacobian blocks of a batch, and the sources too when S is given.
success_t jacobian_batch(zone_worker_t* w, std::uint32_t first, std::uint32_t count, double* S, double* J)
{
  const cell_view_t v = cell_view(w);
  mcg_scratch_t Rf(v.gas->nr), Rb(v.gas->nr);
  // These must be the same addresses cell_rates writes to, so the offset of Db has to match in
  // both places.
  const double* Df = mcg_kinetics_derivative_work();
  const double* Db = Df + std::size_t{v.gas->nr} * v.n;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t c = first + k;
    // The rows hold one cell at a time, so the block must be added before the next pass of the
    // loop.
    cell_rates(v, c, Rf.data(), Rb.data(), true);
    if (S) write_source(v, c, Rf.data(), Rb.data(), S + std::size_t{k} * v.n);
    add_jacobian(v, Df, Db, J + std::size_t{k} * v.n * v.n);
  }
  return 1;
}

}  // namespace

success_t mcg_kinetics_cell_lhs_sorc(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return jacobian_batch(w, first, count, nullptr, w->out_cell);
}

success_t mcg_kinetics_cell_sorc_petsc(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return jacobian_batch(w, first, count, w->out_cell, w->out_cell_1);
}

double mcg_kinetics_residence_time(const zone_worker_t* w, std::uint32_t cell)
{
  const zone_t* zone = w->zone;
  const zone_field_t* f = zone->stack.cell;
  const zone_field_t rho = f[ZONE_SLOT_R];
  const zone_field_t* u = f + ZONE_SLOT_U;
  const zone_face_geometry_t g = zone_face_geometry(zone);
  const uns_cell_t& record = zone->grid.uns.cell.data[cell];
  const std::uint32_t* faces = zone->grid.uns.cell_face.data + record.cell_face_first;
  double inflow = 0.0;
  for (std::uint32_t k = 0; k < record.cell_face_count; ++k) {
    const std::uint32_t face = faces[k];
    const std::uint32_t c0 = zone->stack.face_cell_0[face], c1 = zone->stack.face_cell_1[face];
    // The normal counts as pointing out of the face's first cell, so the flux changes sign when
    // this cell is the second one.
    const double side = c0 == cell ? 1.0 : -1.0;
    const std::uint32_t nb = c0 == cell ? c1 : c0;
    const double* gf = g.of(face);
    double un = 0.0;
    for (int a = 0; a < 3; ++a) un += 0.5 * (u[a][cell] + u[a][nb]) * gf[ZONE_FACE_NX + a];
    const double outflow = side * gf[ZONE_FACE_AREA] * 0.5 * (rho[cell] + rho[nb]) * un;
    inflow += std::fmax(0.0, -outflow);
  }
  // Without inflow the division would have no finite result, and the steady operation tests for
  // this infinity. Otherwise density 1.2, volume 0.001 and inflow 0.06 give 0.02 s.
  if (!(inflow > 0.0)) return std::numeric_limits<double>::infinity();
  return rho[cell] * zone_cell_geometry(zone).of(cell)[ZONE_CELL_VOLUME] / inflow;
}

success_t mcg_kinetics_time_split_dualtime(zone_worker_t* w, zone_range_t range)
{
  const cell_view_t v = cell_view(w);
  const zone_set_view_t dt0 = zone_set_view(w, ZONE_SET_DT0);
  const double dt = g_dt;
  mcg_scratch_t Y(v.ns), Y_star(v.ns);
  return own_cells(w, range, [&](std::uint32_t c) {
    const double* U = dt0.of(c);
    double r = 0.0;
    // The partial densities of the old time level are divided by their own sum, so the fractions
    // start out summing to one whatever the cell's current density is.
    for (std::uint32_t i = 0; i < v.ns; ++i) r += U[4 + i];
    for (std::uint32_t i = 0; i < v.ns; ++i) Y[i] = U[4 + i] / r;
    if (!integrate(v, c, Y.data(), dt, Y_star.data())) return 0;
    // With Y going from 0.20 to 0.18 over dt = 0.001 the stored rate is -20 per second.
    for (std::uint32_t i = 0; i < v.ns; ++i) v.rate[i][c] = (Y_star[i] - Y[i]) / dt;
    return 1;
  });
}

success_t mcg_kinetics_time_split_steady(zone_worker_t* w, zone_range_t range)
{
  const cell_view_t v = cell_view(w);
  mcg_scratch_t Y(v.ns), Y_star(v.ns);
  return own_cells(w, range, [&](std::uint32_t c) {
    const double tau = mcg_kinetics_residence_time(w, c);
    // This test has to come before the integration, which cannot run over an infinite time, and it
    // also replaces any rate left from an earlier call.
    if (!std::isfinite(tau)) {
      for (std::uint32_t i = 0; i < v.ns; ++i) v.rate[i][c] = 0.0;
      return 1;
    }
    mass_fractions(v, c, Y.data());
    if (!integrate(v, c, Y.data(), tau, Y_star.data())) return 0;
    for (std::uint32_t i = 0; i < v.ns; ++i) v.rate[i][c] = (Y_star[i] - Y[i]) / tau;
    return 1;
  });
}

success_t mcg_kinetics_time_split_cell_rhs_sorc(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const cell_view_t v = cell_view(w);
  double* out = w->out_cell;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t c = first + k;
    double* S = out + std::size_t{k} * v.n;
    for (std::uint32_t i = 0; i < v.ns; ++i) S[4 + i] = v.rho[c] * v.rate[i][c];
  }
  return 1;
}

success_t mcg_kinetics_time_split_cell_lhs_sorc(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const cell_view_t v = cell_view(w);
  double* out = w->out_cell;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t c = first + k;
    double* J = out + std::size_t{k} * v.n * v.n;
    // The density is the sum of the partial densities, so S_i = rate_i (r_1 + .. + r_ns) has the
    // same derivative for each of them with the rate held fixed. That is why a row repeats one
    // value.
    for (std::uint32_t i = 0; i < v.ns; ++i)
      for (std::uint32_t j = 0; j < v.ns; ++j) J[std::size_t{4 + i} * v.n + 4 + j] = -v.rate[i][c];
  }
  return 1;
}
