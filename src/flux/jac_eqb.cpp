// The named equilibrium-gas Jacobian kernels: each gathers its cells from
// the zone's slots and calls the pure form of jac_eqb_blocks.h.
#include "flux/jac_eqb.h"

#include <limits>

#include "core/global_settings.h"
#include "core/log.h"
#include "flux/jac_mcg.h"
#include "gas/eos.h"
#include "gas/eos_table.h"
#include "gas/molecular.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone.h"

// Kernels here read cell and face values from the worker's slot pack and hand them to inline block
// functions, which write a 5 x 5 block, one row or a flux into the caller's array. The convective,
// wall, axisymmetric and physical-flux paths start from state_of; the laminar and turbulent
// viscous ones all meet in viscous_block and differ only in turbulence values and sign. The slots
// must therefore be filled, and the context's current face set, before a call. Unsupported kernels
// log and return 0, sometimes after writing a block, so callers must go by the status and not by
// the array.
success_t jac_eqb_unsupported(const char* module, const char* function)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 9, module, function);
  return 0;
}

// A null gas gives false before eos_is_table is called, so the analytic kernel reports instead of
// dereferencing it.
bool jac_eqb_gas_has_gamma(const eos_t* eos) { return eos && !eos_is_table(eos); }

namespace {

constexpr const char* kSteger = "jac_eqb_steger";
constexpr const char* kRusanov = "jac_eqb_rusanov";

// Does not test whether the slot is present, so use it only for fields that must exist; optional
// ones go through value_or_zero.
double value(const zone_worker_t* ctx, std::uint32_t slot, std::uint32_t index) { return ctx->pack->cell[slot][index]; }

double value_or_zero(const zone_worker_t* ctx, std::uint32_t slot, std::uint32_t index)
{
  // An absent field tests false and counts as zero, so a missing eddy viscosity adds nothing to
  // the molecular one. The index is a cell or a face according to the slot, since some face fields
  // are also kept in the cell array.
  const zone_field_t& f = ctx->pack->cell[slot];
  return f ? f[index] : 0.0;
}

double mean(const zone_worker_t* ctx, std::uint32_t slot, std::uint32_t c0, std::uint32_t c1)
{
  // Unweighted: values 1 and 3 give 2 wherever the face lies between the two cells.
  return 0.5 * (value(ctx, slot, c0) + value(ctx, slot, c1));
}

jac_eqb_state_t state_of(const zone_worker_t* ctx, std::uint32_t cell)
{
  jac_eqb_state_t s;
  s.r = value(ctx, ZONE_SLOT_R, cell);
  s.p = value(ctx, ZONE_SLOT_P, cell);
  // Relies on the three velocity slots being consecutive; viscous_block reads the same components
  // by their own slot names.
  for (int i = 0; i < 3; ++i) s.u[i] = value(ctx, ZONE_SLOT_U + i, cell);
  s.H = value(ctx, ZONE_SLOT_H, cell);
  s.c = value(ctx, ZONE_SLOT_C, cell);
  // Indices from this bound up are boundary ghosts: with a bound of 1000, cell 999 uses stored
  // derivatives and cell 1000 computes them. Without a zone, each cell is taken to have stored
  // ones.
  if (ctx->zone && cell >= ctx->zone->grid.uns.build.idx_last_neig) {
    // A boundary ghost: its condition writes the state but not the
    // pressure's derivatives, which only the expansion of the zone's own and
    // halo cells stores; they are taken from the gas at the ghost's state
    // (the ghost of an outlet or inlet moves with its cell, and the operator
    // takes the ghost's block along).
    const eos_t* eos = ctx->eos;
    const double epsilon = value(ctx, ZONE_SLOT_EPSILON, cell);
    const double V2 = flx_dot(s.u, s.u);
    // Whatever total energy is left after internal and kinetic energy is the turbulent part. With
    // E = 2.6, epsilon = 2.0 and V2 = 1.0, k is 0.1.
    const double k = value(ctx, ZONE_SLOT_E, cell) - epsilon - 0.5 * V2;
    // V2 is the full squared speed, not half of it; the halving happens only in the line for k.
    s.P_r = eos->dpdr_repsilonV2(eos, s.r, epsilon, V2, k);
    s.P_e = eos->dpdre_repsilon(eos, s.r, epsilon);
    return s;
  }
  s.P_r = value(ctx, JAC_EQB_CELL_P_R, cell);
  s.P_e = value(ctx, JAC_EQB_CELL_P_E, cell);
  return s;
}

}  // namespace

// --- Steger-Warming ---------------------------------------------------------------------

void jac_eqb_conv_steger_split(int sigma, zone_worker_t* ctx, std::uint32_t cell, double block[25], double nx,
                               double ny, double nz)
{
  const double n[3] = {nx, ny, nz};
  // sigma is +1 or -1 and picks which waves the block keeps. For u.n = 100 and c = 340 the speeds
  // are 100, 440 and -240: with +1 their slopes are 1, 1 and 0, with -1 they are 0, 0 and 1.
  jac_eqb_steger_block(static_cast<double>(sigma), state_of(ctx, cell), n, g_steger_eps_lhs, block);
}

success_t jac_eqb_conv_dig_odg_steger(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3],
                                      double dig[25], double odg[25])
{
  // Both halves use the same owner-to-neighbour normal. Flipping it for the neighbour would select
  // the wrong waves, because the sign of sigma already makes the distinction.
  jac_eqb_conv_steger_split(+1, ctx, c0, dig, n[0], n[1], n[2]);
  jac_eqb_conv_steger_split(-1, ctx, c1, odg, n[0], n[1], n[2]);
  return 1;
}

success_t jac_eqb_conv_wall_dig_steger_r_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t,
                                                     const double n[3], double dig[25])
{
  // A wall face has only the owner's state to differentiate, so the second cell index stays
  // unnamed and may hold any value.
  jac_eqb_conv_wall_pressure_dr_ru_rv_rw_re(ctx, c0, n, dig);
  return 1;
}

success_t jac_eqb_conv_wall_dig_steger_mod_r_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t,
                                                         const double n[3], double dig[25])
{
  // Same block as the supported wall entry; only the returned status tells the two apart.
  jac_eqb_conv_wall_pressure_dr_ru_rv_rw_re(ctx, c0, n, dig);
  return jac_eqb_unsupported(kSteger, "jac_eqb_conv_wall_dig_steger_mod_r_ru_rv_rw_re");
}

// Stringizing NAME keeps the logged name equal to the function's own. The parameters are unnamed,
// so neither the context nor the output array is touched.
#define KAVEX_JAC_EQB_UNSUPPORTED_ONE(NAME, MODULE)                                                  \
  success_t NAME(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*)               \
  {                                                                                                  \
    return jac_eqb_unsupported(MODULE, #NAME);                                                       \
  }
// The same for kernels that return both blocks; the extra pointer is needed to match their
// declared signature.
#define KAVEX_JAC_EQB_UNSUPPORTED_TWO(NAME, MODULE)                                                  \
  success_t NAME(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*, double*)      \
  {                                                                                                  \
    return jac_eqb_unsupported(MODULE, #NAME);                                                       \
  }
KAVEX_JAC_EQB_UNSUPPORTED_ONE(jac_eqb_conv_dig_steger, kSteger)
KAVEX_JAC_EQB_UNSUPPORTED_ONE(jac_eqb_conv_dig_steger_mod, kSteger)
KAVEX_JAC_EQB_UNSUPPORTED_ONE(jac_eqb_conv_odg_steger, kSteger)
KAVEX_JAC_EQB_UNSUPPORTED_ONE(jac_eqb_conv_odg_steger_mod, kSteger)
KAVEX_JAC_EQB_UNSUPPORTED_TWO(jac_eqb_conv_dig_odg_steger_mod, kSteger)
KAVEX_JAC_EQB_UNSUPPORTED_ONE(jac_eqb_conv_dig_rusanov, kRusanov)
KAVEX_JAC_EQB_UNSUPPORTED_ONE(jac_eqb_conv_odg_rusanov, kRusanov)
KAVEX_JAC_EQB_UNSUPPORTED_TWO(jac_eqb_conv_dig_odg_rusanov, kRusanov)
#undef KAVEX_JAC_EQB_UNSUPPORTED_ONE
#undef KAVEX_JAC_EQB_UNSUPPORTED_TWO

// --- Rusanov ------------------------------------------------------------------------------

success_t jac_eqb_conv_wall_dig_rusanov_r_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t,
                                                      const double n[3], double dig[25])
{
  jac_eqb_conv_wall_pressure_dr_ru_rv_rw_re(ctx, c0, n, dig);
  return jac_eqb_unsupported(kRusanov, "jac_eqb_conv_wall_dig_rusanov_r_ru_rv_rw_re");
}

success_t jac_eqb_conv_wall_rusanov_dr_ru_rv_rw_re(zone_worker_t*, std::uint32_t, const double*, double*)
{
  // Unlike the Rusanov wall entry above, this one leaves the block as the caller passed it.
  return jac_eqb_unsupported(kRusanov, "jac_eqb_conv_wall_rusanov_dr_ru_rv_rw_re");
}

// --- Pressure wall ------------------------------------------------------------------------

success_t jac_eqb_conv_wall_dig_r_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t, const double n[3],
                                              double dig[25])
{
  jac_eqb_conv_wall_pressure_dr_ru_rv_rw_re(ctx, c0, n, dig);
  return 1;
}

void jac_eqb_conv_wall_pressure_dr_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell, const double n[3],
                                               double A[25])
{
  // The normal spreads one pressure row over the momentum rows. With n = (1, 0, 0), u = (10, 0, 0)
  // and P_e = 0.4, only row 1 is nonzero, and its r u entry is -4.
  jac_eqb_wall_block(state_of(ctx, cell), n, A);
}

// --- Viscous ------------------------------------------------------------------------------

void jac_eqb_dTdU(const eos_t* eos, double out[5], double r, double e, double u, double v, double w, double k)
{
  const double vel[3] = {u, v, w};
  // e must be internal energy alone, since the row subtracts e and k separately, and r must not be
  // zero because it divides T_e. With r = 2, T_e = 0.001 and u = 100, the r u entry is -0.05.
  jac_eqb_temperature_row(r, vel, e, k, eos->partial_dTdr_repsilon(eos, r, e),
                          eos->partial_dTdepsilon_repsilon(eos, r, e), out);
}

namespace {

// The turbulence of a face: eddy viscosity, turbulent conductivity and the
// turbulent kinetic energy of the normal stresses and of dT/dQ.
struct turbulence_t {
  double mu_t, kappa_t, k;
};

turbulence_t face_turbulence(const zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                             bool with_k)
{
  // With with_k false the k slots are not read at all, so both the normal stress and the
  // temperature row see k = 0.
  const double k = with_k ? 0.5 * (value_or_zero(ctx, ZONE_SLOT_K, c0) + value_or_zero(ctx, ZONE_SLOT_K, c1)) : 0.0;
  // These are indexed by the face argument, while face_viscosity and the hoop term use the
  // context's face; both must name the same face for a consistent block.
  return {value_or_zero(ctx, ZONE_SLOT_FACE_MU_T, face), value_or_zero(ctx, ZONE_SLOT_FACE_K_T, face), k};
}

// The molecular viscosity of the context's face: its own slot where a system
// keeps one, else (the equilibrium-gas system keeps none: its diffusive
// fluxes evaluate it in their locals) the molecular model's at the face's
// mean pressure and temperature, as the diffusive flux takes it.
double face_viscosity(const zone_worker_t* ctx, double p, double T)
{
  const zone_field_t& stored = ctx->pack->cell[ZONE_SLOT_FACE_MU];
  // When the slot exists, p and T are ignored.
  if (stored) return stored[ctx->face];
  const molecular_t* m = ctx->molecular;
  return m->mu_pT(ctx->eos, m, p, T);
}

// sign -1: the owner's block (cell_0), +1: the neighbour's (cell_1).
void viscous_block(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double* gu, const double* gv,
                   const double* gw, double Nx, double Ny, double Nz, const double* n, const turbulence_t& trb,
                   double sign, double J[25])
{
  const eos_t* eos = ctx->eos;
  const molecular_t* m = ctx->molecular;
  const double p = mean(ctx, ZONE_SLOT_P, c0, c1), T = mean(ctx, ZONE_SLOT_T, c0, c1);
  jac_eqb_viscous_face_t f;
  for (int i = 0; i < 3; ++i) f.u[i] = mean(ctx, ZONE_SLOT_U + i, c0, c1);
  // Molecular and eddy parts are summed here once, so the stress and its derivatives below share
  // the same effective viscosity.
  f.mu = face_viscosity(ctx, p, T) + trb.mu_t;
  f.kappa = m->ka_pT(eos, m, p, T) + trb.kappa_t;
  f.mask = flx_axis_mask();
  // Skips the density read when there is no turbulent energy, as in the laminar kernels.
  const double rho_k = trb.k == 0.0 ? 0.0 : mean(ctx, ZONE_SLOT_R, c0, c1) * trb.k;
  const zone_field_t& zf = ctx->pack->face[ZONE_FACE_Z];
  // An absent face-z field passes 0 as the position to the hoop function.
  const double hoop = ctx->system->model.phys.hoop(f.u[2], zf ? zf[ctx->face] : 0.0);
  // Initialised by position, so the order must follow the struct's declaration; viscosity,
  // conductivity and mask have to be set in f beforehand.
  const jac_mf_viscous_face_t stress{{gu, gv, gw}, hoop, rho_k, f.mu, f.kappa, {f.u[0], f.u[1], f.u[2]}, f.mask};
  double traction[3];
  // Only f.tau is used afterwards. The traction is a required output, but jac_eqb_viscous_block
  // forms tau n again from the tensor.
  jac_mf_viscous_stress(stress, n, f.tau, traction);
  // From here on the values belong to the cell being differentiated, not to the face: the owner
  // for a negative sign, the neighbour otherwise.
  const std::uint32_t a = sign < 0.0 ? c0 : c1;
  const double r = value(ctx, ZONE_SLOT_R, a);
  const double u[3] = {value(ctx, ZONE_SLOT_U, a), value(ctx, ZONE_SLOT_V, a), value(ctx, ZONE_SLOT_W, a)};
  double t[5];
  // Taken from pressure and temperature rather than from the total energy, so no kinetic or
  // turbulent part has to be removed.
  const double e = eos->epsilon_pT(eos, value(ctx, ZONE_SLOT_P, a), value(ctx, ZONE_SLOT_T, a));
  // Density, energy and velocity are the cell's own, but k is the face value, the same one that
  // enters the normal stress.
  jac_eqb_dTdU(eos, t, r, e, u[0], u[1], u[2], trb.k);
  // P is how the face gradient moves with this cell's value. With N = (5, 0, 0), raising the
  // owner's temperature by 1 lowers the x gradient by 5, and raising the neighbour's lifts it by
  // 5.
  const double P[3] = {sign * Nx, sign * Ny, sign * Nz};
  jac_eqb_viscous_block(f, P, n, r, u, t, J);
}

}  // namespace

void jac_eqb_diff_dig_laminar(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double gu[3],
                              const double gv[3], const double gw[3], double Nx, double Ny, double Nz,
                              const double n[3], double dig[25])
{
  // The zero turbulence triple reduces the shared routine to molecular transport and switches off
  // the k terms.
  viscous_block(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, n, {0.0, 0.0, 0.0}, -1.0, dig);
}
void jac_eqb_diff_odg_laminar(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double gu[3],
                              const double gv[3], const double gw[3], double Nx, double Ny, double Nz,
                              const double n[3], double odg[25])
{
  viscous_block(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, n, {0.0, 0.0, 0.0}, +1.0, odg);
}

// SIDE only builds the name; SIGN chooses the cell and the gradient's direction. Nothing checks
// that they agree, so dig must go with -1 and odg with +1.
#define KAVEX_JAC_EQB_DIFF_TRB(SIDE, MODEL, SIGN, WITH_K)                                                        \
  void jac_eqb_diff_##SIDE##_##MODEL(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face, \
                                     const double gu[3], const double gv[3], const double gw[3], double Nx,      \
                                     double Ny, double Nz, const double n[3], double J[25])                      \
  {                                                                                                              \
    viscous_block(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, n, face_turbulence(ctx, c0, c1, face, WITH_K), SIGN, J); \
  }
KAVEX_JAC_EQB_DIFF_TRB(dig, trb_kw, -1.0, true)
KAVEX_JAC_EQB_DIFF_TRB(odg, trb_kw, +1.0, true)
KAVEX_JAC_EQB_DIFF_TRB(dig, trb_dnu, -1.0, false)
KAVEX_JAC_EQB_DIFF_TRB(odg, trb_dnu, +1.0, false)
#undef KAVEX_JAC_EQB_DIFF_TRB

void jac_eqb_diff_dig_trb(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t, const double gu[3],
                          const double gv[3], const double gw[3], double Nx, double Ny, double Nz, double mu_t,
                          double kappa_t, double k, const double n[3], double dig[25])
{
  // The given values replace the slot reads of face_turbulence, so the face index is not needed;
  // the hoop position still comes from the context's face.
  viscous_block(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, n, {mu_t, kappa_t, k}, -1.0, dig);
}
void jac_eqb_diff_odg_trb(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t, const double gu[3],
                          const double gv[3], const double gw[3], double Nx, double Ny, double Nz, double mu_t,
                          double kappa_t, double k, const double n[3], double odg[25])
{
  viscous_block(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, n, {mu_t, kappa_t, k}, +1.0, odg);
}

// --- Axisymmetric source ---------------------------------------------------------------

namespace {

void axi_row(zone_worker_t* ctx, std::uint32_t cell, double mu_e, double A[25])
{
  const jac_eqb_state_t s = state_of(ctx, cell);
  // Zero viscosity skips the division, so the inviscid form never reads z; the viscous forms need
  // a nonzero z and density. With mu_e = 0.3, r = 1 and z = 2, coef is 0.2, and w = 10 then adds 2
  // to the r column.
  const double coef = mu_e == 0.0 ? 0.0 : 4.0 / 3.0 * mu_e / (s.r * value(ctx, ZONE_CELL_Z, cell));
  // Offset 15 is 5 * 3, the start of the z-momentum row in the row-major block.
  jac_eqb_axi_row(s, coef, A + 15);
}

}  // namespace

// Passes an exact zero, which is what the test in axi_row compares against.
void jac_eqb_axi_sorc_inviscid(zone_worker_t* ctx, std::uint32_t cell, double A[25]) { axi_row(ctx, cell, 0.0, A); }
void jac_eqb_axi_sorc_laminar(zone_worker_t* ctx, std::uint32_t cell, double A[25])
{
  axi_row(ctx, cell, value(ctx, ZONE_SLOT_MU, cell), A);
}
void jac_eqb_axi_sorc_trb(zone_worker_t* ctx, std::uint32_t cell, double A[25])
{
  // The molecular slot must exist, while a missing eddy viscosity makes this equal to the laminar
  // form.
  axi_row(ctx, cell, value(ctx, ZONE_SLOT_MU, cell) + value_or_zero(ctx, ZONE_SLOT_MU_T, cell), A);
}

// --- Analytic ----------------------------------------------------------------------------

success_t jac_eqb_conv_analytic_dr_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell, const double n[3],
                                               double A[25])
{
  constexpr const char* kModule = "jac_eqb_analytic";
  constexpr const char* kName = "jac_eqb_conv_analytic_dr_ru_rv_rw_re";
  // Has to precede the gamma_fn call below, which is made only for a gas that has a ratio of
  // specific heats.
  if (!jac_eqb_gas_has_gamma(ctx->eos)) return jac_eqb_unsupported(kModule, kName);
  const double u[3] = {value(ctx, ZONE_SLOT_U, cell), value(ctx, ZONE_SLOT_V, cell), value(ctx, ZONE_SLOT_W, cell)};
  jac_mf_euler_block(u, value(ctx, ZONE_SLOT_E, cell), ctx->eos->gamma_fn(ctx->eos), n, 0.0, A);
  // Returns 0 even though the block has just been filled, so a caller that checks the status will
  // treat it as failed.
  return jac_eqb_unsupported(kModule, kName);
}

// --- Matrix-free -------------------------------------------------------------------------

double jac_eqb_analytic_diff_eig_inviscid(zone_worker_t*, std::uint32_t, std::uint32_t) { return 0.0; }

namespace {

double viscous_radius(zone_worker_t* ctx, std::uint32_t ci, std::uint32_t cj, const char* function)
{
  // The viscosity is evaluated and dropped, so the molecular model and the density, pressure and
  // temperature slots must still be valid here.
  const molecular_t* m = ctx->molecular;
  (void)m->mu(ctx->eos, m, mean(ctx, ZONE_SLOT_R, ci, cj), mean(ctx, ZONE_SLOT_P, ci, cj),
              mean(ctx, ZONE_SLOT_T, ci, cj));
  (void)jac_eqb_unsupported("jac_eqb_matrixfree", function);
  // NaN carries through later arithmetic, so the result cannot pass for a usable radius as 0
  // could.
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

double jac_eqb_analytic_diff_eig_laminar(zone_worker_t* ctx, std::uint32_t ci, std::uint32_t cj)
{
  // Differs from the turbulent variant only in the name it reports.
  return viscous_radius(ctx, ci, cj, "jac_eqb_analytic_diff_eig_laminar");
}
double jac_eqb_analytic_diff_eig_trb(zone_worker_t* ctx, std::uint32_t ci, std::uint32_t cj)
{
  return viscous_radius(ctx, ci, cj, "jac_eqb_analytic_diff_eig_trb");
}

void jac_eqb_conv_physical_flux(zone_worker_t* ctx, std::uint32_t, std::uint32_t cell, const double n[3], double F[5])
{
  // Mass flux multiplies the whole state: r = 1.2 and u.n = 10 give m = 12, and H = 300000 gives
  // an energy flux of 3600000. For a boundary ghost, state_of also calls the gas for derivatives
  // this flux does not use, so the context's gas must be set.
  const jac_eqb_state_t s = state_of(ctx, cell);
  jac_eqb_physical_flux(s.r, s.p, s.u, s.H, n, F);
}
