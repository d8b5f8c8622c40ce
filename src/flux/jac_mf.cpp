// The named mean-flow Jacobian kernels: each gathers its cells from the
// zone's slots and calls the pure form of jac_mf_blocks.h.
#include "flux/jac_mf.h"

#include "flux/flx_trb_face.h"

#include "core/global_settings.h"
#include "core/log.h"
#include "core/system_list.h"
#include "gas/molecular.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone_stack.h"

namespace {


// The expanded values of one cell the blocks read.
struct cell_t {
  // E is the total energy per unit mass and contains the formation enthalpy h_f, which is why the
  // viscous and split-flux callers subtract h_f before using it. Total enthalpy is not stored;
  // callers that need it form E + p / r.
  double r, p, T, u[3], E, c;
};

// Copies the cell's values out of the slots, so a block is built from one local snapshot. The
// slots must already hold the expanded state of the cell, because nothing is recomputed from the
// conserved variables here.
cell_t cell_of(const zone_worker_t* ctx, std::uint32_t c)
{
  const zone_field_t* f = ctx->pack->cell;
  return {f[ZONE_SLOT_R][c], f[ZONE_SLOT_P][c],
          f[ZONE_SLOT_T][c],   {f[ZONE_SLOT_U][c], f[ZONE_SLOT_V][c], f[ZONE_SLOT_W][c]},
          f[ZONE_SLOT_E][c],   f[ZONE_SLOT_C][c]};
}

// The ratio of specific heats depends on the equation of state alone, with no cell argument, so
// both sides of a face share one gamma in these blocks.
double gamma_of(const zone_worker_t* ctx) { return ctx->eos->gamma_fn(ctx->eos); }
double h_f_of(const zone_worker_t* ctx) { return ctx->eos->h_f; }

double face_mean(const zone_worker_t* ctx, std::uint32_t slot, std::uint32_t c0, std::uint32_t c1)
{
  const zone_field_t& f = ctx->pack->cell[slot];
  return 0.5 * (f[c0] + f[c1]);
}

// Reads a slot that is indexed by face number although it sits in the same table as the cell
// slots. A slot without storage reads as zero, so a term such as the eddy viscosity drops out
// instead of failing.
double face_value(const zone_worker_t* ctx, std::uint32_t slot, std::uint32_t face)
{
  const zone_field_t& f = ctx->pack->cell[slot];
  return f ? f[face] : 0.0;
}

double grid_speed(const zone_worker_t* ctx, std::uint32_t face, const double n[3])
{
  return flx_mf_face_grid_speed(ctx, face, n);
}

// Common ending of the kernels that have no implementation: it logs the feature and the routine,
// touches no output block and returns 0, where the working kernels return 1. Callers must test the
// result before using their block.
success_t unsupported(const char* what, const char* routine)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 9, what, routine);
  return 0;
}

// Shared body of the analytic convective kernels. They differ in which cell they pass and in v_n,
// the normal grid speed, which is 0 for the fixed-grid forms. The blocks come from a single cell's
// state, so the other cell index in the public signatures is unused.
void analytic_at(zone_worker_t* ctx, std::uint32_t cell, const double n[3], double v_n, double A[25])
{
  const cell_t c = cell_of(ctx, cell);
  jac_mf_analytic_block(c.u, c.E, gamma_of(ctx), h_f_of(ctx), n, v_n, A);
}

// Centroid offset of the two cells along the normal, guarded.
double normal_distance(const zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3])
{
  const zone_field_t* f = ctx->pack->cell;
  // The offset runs from c0 to c1, the same way as the normal n, so swapping the cells would
  // reverse the sign of its projection on n.
  const double d[3] = {f[ZONE_CELL_X][c1] - f[ZONE_CELL_X][c0], f[ZONE_CELL_Y][c1] - f[ZONE_CELL_Y][c0],
                       f[ZONE_CELL_Z][c1] - f[ZONE_CELL_Z][c0]};
  return jac_mf_normal_distance(d, n);
}

// The eddy viscosity, turbulent conductivity and k of a k-omega face as the
// diffusive fluxes take them, from the two cells (no face slot holds them);
// zero without the k-omega values.
struct kw_face_t {
  // Also used as a plain carrier by the trb_dnu forms below, which fill mu_t and k_t from the face
  // slots and set k to 0 because that model supplies no turbulent kinetic energy.
  double mu_t, k_t, k;
};
kw_face_t kw_face(const zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face)
{
  // Model 3 selects the sst variant of the face evaluation; any other model, or a context with no
  // system, takes the plain one.
  const bool sst = ctx->system && ctx->system->viscous_model == 3;
  const trb_kw_face_view_t v = trb_kw_face_view_t::of(ctx, sst);
  // With some of the k-omega values absent the result is all zeros, and a block built from it
  // reduces to the laminar one.
  if (!v.complete()) return {0.0, 0.0, 0.0};
  const trb_kw_face_t x = v.of_face(c0, c1, face);
  return {x.mu_t, x.k_t, x.k};
}

}  // namespace

// --- Analytic ------------------------------------------------------------------------

void jac_mf_conv_analytic_dr_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t a, std::uint32_t, const double n[3],
                                         double A[25])
{
  analytic_at(ctx, a, n, 0.0, A);
}
void jac_mf_conv_analytic_dr_ru_rv_rw_re_dof(zone_worker_t* ctx, std::uint32_t a, std::uint32_t, const double n[3],
                                             double A[25], double v_n)
{
  analytic_at(ctx, a, n, v_n, A);
}
void jac_mf_conv_analytic_dr_ru_rv_rw_re_2(zone_worker_t* ctx, std::uint32_t, std::uint32_t b, const double n[3],
                                           double A[25])
{
  // The forms ending in _2 differentiate with respect to the second cell, so b supplies the state
  // while the normal stays that of the face, not reversed for the neighbour.
  analytic_at(ctx, b, n, 0.0, A);
}
void jac_mf_conv_analytic_dr_ru_rv_rw_re_dof_2(zone_worker_t* ctx, std::uint32_t, std::uint32_t b, const double n[3],
                                               double A[25], double v_n)
{
  analytic_at(ctx, b, n, v_n, A);
}
void jac_mf_conv_analytic_cell_dr_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell, const double n[3], double A[25])
{
  analytic_at(ctx, cell, n, 0.0, A);
}
void jac_mf_conv_analytic_cell_dr_ru_rv_rw_re_dof(zone_worker_t* ctx, std::uint32_t cell, const double n[3],
                                                  double A[25], double v_n)
{
  analytic_at(ctx, cell, n, v_n, A);
}

// --- Matrix-free ----------------------------------------------------------------------

double jac_mf_analytic_diff_eig_inviscid(zone_worker_t*, std::uint32_t, std::uint32_t, const double*) { return 0.0; }

// The signature has no face argument, so the face comes from ctx->face. The caller must have set
// it to the face between c0 and c1, or a stored face viscosity would be read from the wrong place.
double jac_mf_analytic_diff_eig_laminar(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3])
{
  const zone_field_t* f = ctx->pack->cell;
  return jac_mf_diff_eig(flx_mf_face_viscosity(ctx, c0, c1, ctx->face), f[ZONE_SLOT_R][c0], f[ZONE_SLOT_R][c1],
                         normal_distance(ctx, c0, c1, n));
}

double jac_mf_analytic_diff_eig_trb(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3])
{
  const zone_field_t* f = ctx->pack->cell;
  // Models 2 and 3 are the k-omega family, whose eddy viscosity is rebuilt from the two cells
  // because no face slot holds it. The remaining models read the face slot, which yields zero when
  // it has no storage.
  const int model = ctx->system ? ctx->system->viscous_model : 0;
  const double mu_t = model == 2 || model == 3 ? kw_face(ctx, c0, c1, ctx->face).mu_t
                                               : face_value(ctx, ZONE_SLOT_FACE_MU_T, ctx->face);
  // Molecular and eddy viscosity are added before the eigenvalue is formed, so the two densities
  // and the distance enter once for the sum.
  const double mu = flx_mf_face_viscosity(ctx, c0, c1, ctx->face) + mu_t;
  return jac_mf_diff_eig(mu, f[ZONE_SLOT_R][c0], f[ZONE_SLOT_R][c1], normal_distance(ctx, c0, c1, n));
}

// Chooses the diffusive eigenvalue by viscous model: 0 or no system gives 0, 1 the laminar value,
// and every other model the turbulent one. A new turbulence model therefore lands in the last
// branch and needs its eddy viscosity source decided there.
double jac_mf_diffusive_spectral_radius(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3])
{
  const int model = ctx->system ? ctx->system->viscous_model : 0;
  if (model == 0) return jac_mf_analytic_diff_eig_inviscid(ctx, c0, c1, n);
  if (model == 1) return jac_mf_analytic_diff_eig_laminar(ctx, c0, c1, n);
  return jac_mf_analytic_diff_eig_trb(ctx, c0, c1, n);
}

double jac_mf_analytic_conv_eig(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3])
{
  // Both cells' velocities and sound speeds enter, so the estimate covers the two sides of the
  // face.
  const cell_t a = cell_of(ctx, c0), b = cell_of(ctx, c1);
  return jac_mf_conv_eig(a.u, a.c, b.u, b.c, n);
}

// The unnamed second argument keeps the signature parallel to the _dof form, where that position
// carries the face index. Passing the cell second would silently evaluate another cell.
void jac_mf_conv_physical_flux(zone_worker_t* ctx, std::uint32_t, std::uint32_t cell, const double n[3], double F[5])
{
  const cell_t c = cell_of(ctx, cell);
  // Total enthalpy is E + p / r. With E = 250000, p = 100000 and r = 1.25 it is 250000 + 80000 =
  // 330000. Since E includes h_f, so does the enthalpy.
  const flx_mf_state_t s{c.r, c.p, c.T, c.u[0], c.u[1], c.u[2], c.E, c.E + c.p / c.r, c.c};
  flx_mf_state_flux(s, n, 0.0, F);
}

void jac_mf_conv_physical_flux_dof(zone_worker_t* ctx, std::uint32_t face, std::uint32_t cell, const double n[3],
                                   double F[5])
{
  const cell_t c = cell_of(ctx, cell);
  const flx_mf_state_t s{c.r, c.p, c.T, c.u[0], c.u[1], c.u[2], c.E, c.E + c.p / c.r, c.c};
  // Same flux as the fixed-grid form, but the grid's normal speed replaces the 0.0, so the
  // convected part is measured relative to the moving face.
  flx_mf_state_flux(s, n, grid_speed(ctx, face, n), F);
}

// Works from a conserved vector instead of a cell index, so it can evaluate a trial state that is
// not stored in the zone. Q[0] must be nonzero because the specific energy Q[4] / Q[0] goes into
// the enthalpy.
void jac_mf_conv_flux_r_ru_rv_rw_re(zone_worker_t* ctx, const double Q[5], const double n[3], double F[5])
{
  const eos_t* eos = ctx->eos;
  const double p = eos->p_cons(eos, Q[0], Q[1], Q[2], Q[3], Q[4], 0.0);
  const double H = eos->h_rpe(eos, Q[0], p, Q[4] / Q[0]);
  jac_mf_flux_of(Q, p, H, n, F);
}

void jac_mf_conv_wall_flux_r_ru_rv_rw_re(zone_worker_t* ctx, const double Q[5], const double n[3], double F[5])
{
  const eos_t* eos = ctx->eos;
  const double p = eos->p_cons(eos, Q[0], Q[1], Q[2], Q[3], Q[4], 0.0);
  // No mass and no energy cross a fixed wall, so what remains of the flux is pressure along the
  // normal in the three momentum entries. That is why no enthalpy is evaluated here.
  F[0] = F[4] = 0.0;
  for (int k = 0; k < 3; ++k) F[1 + k] = p * n[k];
}

// Matrix-free replacement for the two blocks: it returns two vectors of five instead of two 5 x 5
// matrices. The neighbour's off-diagonal product is taken through a flux evaluated at its
// incremented state, and c0 enters through the face eigenvalue lambda alone.
success_t jac_mf_conv_dig_odg_matrixfree(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3],
                                         double dig[5], double odg[5])
{
  const zone_set_view_t q = zone_set_view(ctx, ZONE_SET_Q);
  // The increments are read as the set holds them at this moment, so the order in which the sweep
  // updates cells decides whether c1 contributes an old or a new increment.
  const zone_set_view_t dq = zone_set_view(ctx, ZONE_SET_JACOBI);
  // The diffusive radius counts twice against the convective one: a convective value of 340 and a
  // diffusive value of 3 give lambda = 340 + 2 * 3 = 346.
  const double lambda =
      jac_mf_analytic_conv_eig(ctx, c0, c1, n) + 2.0 * jac_mf_diffusive_spectral_radius(ctx, c0, c1, n);
  const double* Q1 = q.of(c1);
  const double* dQ1 = dq.of(c1);
  // The trial state is the neighbour's Q plus its increment, for example density 1.20 with
  // increment 0.05 gives 1.25. Pressure and enthalpy are nonlinear in Q, so they are evaluated
  // again from Qs; the values in the cell slots belong to the state without the increment.
  double Qs[5];
  for (int k = 0; k < 5; ++k) Qs[k] = Q1[k] + dQ1[k];
  const eos_t* eos = ctx->eos;
  const double p = eos->p_cons(eos, Qs[0], Qs[1], Qs[2], Qs[3], Qs[4], 0.0);
  const double H = eos->h_rpe(eos, Qs[0], p, Qs[4] / Qs[0]);
  jac_mf_matrixfree_terms(lambda, Qs, p, H, dQ1, n, dig, odg);
  return 1;
}

success_t jac_mf_conv_dig_odg_matrixfree_dof(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t,
                                             const double n[3], double dig[5], double odg[5])
{
  return jac_mf_conv_dig_odg_matrixfree(ctx, c0, c1, n, dig, odg);
}

// The matrix-free terms are formed as a pair from one lambda, so the separate dig and odg entry
// points report the combination as unsupported and leave their output unwritten.
success_t jac_mf_conv_dig_matrixfree(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*)
{
  return unsupported("matrix.free", "jac_mf_conv_dig_matrixfree");
}
success_t jac_mf_conv_odg_matrixfree(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*)
{
  return unsupported("matrix.free", "jac_mf_conv_odg_matrixfree");
}

// --- Axisymmetric ------------------------------------------------------------------------

namespace {

// mu_e is the viscosity in the hoop term: 0 for inviscid, the molecular value for laminar, and
// molecular plus eddy for turbulent flow. The centroid's z serves as the radius. Rows other than
// row 3 (r w), which occupies indices 15 to 19 of the block, keep what the caller put there.
void axi_row(zone_worker_t* ctx, std::uint32_t cell, double mu_e, double A[25])
{
  const cell_t c = cell_of(ctx, cell);
  const double r_c = ctx->pack->cell[ZONE_CELL_Z][cell];
  double row[5] = {};
  jac_mf_axi_source_row(c.r, c.u, gamma_of(ctx), h_f_of(ctx), mu_e, r_c, row);
  A[15] = row[0];
  A[16] = row[1];
  A[18] = row[3];
  A[19] = row[4];
}

}  // namespace

void jac_mf_axi_sorc_inviscid(zone_worker_t* ctx, std::uint32_t cell, double A[25]) { axi_row(ctx, cell, 0.0, A); }
void jac_mf_axi_sorc_laminar(zone_worker_t* ctx, std::uint32_t cell, double A[25])
{
  axi_row(ctx, cell, ctx->pack->cell[ZONE_SLOT_MU][cell], A);
}
void jac_mf_axi_sorc_trb(zone_worker_t* ctx, std::uint32_t cell, double A[25])
{
  // Takes the cell values of both viscosities directly, without the zero fallback of face_value,
  // so both slots must have storage when this form is selected.
  const zone_field_t* f = ctx->pack->cell;
  axi_row(ctx, cell, f[ZONE_SLOT_MU][cell] + f[ZONE_SLOT_MU_T][cell], A);
}

// --- Viscous, conservative ---------------------------------------------------------------

namespace {

// The frozen face quantities of the viscous blocks: face means, viscosity
// mu_f + mu_t, conductivity ka(mu_f) + kappa_t, rho_f k and the hoop strain.
jac_mf_viscous_face_t viscous_face(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                                   const double* grad_u, const double* grad_v, const double* grad_w, double mu_t,
                                   double kappa_t, double k)
{
  // Density, pressure and temperature are averaged separately, and the conductivity is evaluated
  // at those means. Needs ctx->molecular and ctx->system to be set, since both are dereferenced
  // below.
  const double r = face_mean(ctx, ZONE_SLOT_R, c0, c1);
  const double p = face_mean(ctx, ZONE_SLOT_P, c0, c1);
  const double T = face_mean(ctx, ZONE_SLOT_T, c0, c1);
  const double mu = flx_mf_face_viscosity(ctx, c0, c1, face);
  const molecular_t* m = ctx->molecular;
  // The initialisers follow the member order of jac_mf_viscous_face_t, so reordering that struct
  // would shift values between fields. The conductivity is computed from the molecular mu alone;
  // the turbulent share comes in through kappa_t, and using mu + mu_t there would count it twice.
  jac_mf_viscous_face_t f{{grad_u, grad_v, grad_w},
                          0.0,
                          r * k,
                          mu + mu_t,
                          m->ka(ctx->eos, m, r, p, T, mu) + kappa_t,
                          {face_mean(ctx, ZONE_SLOT_U, c0, c1), face_mean(ctx, ZONE_SLOT_V, c0, c1),
                           face_mean(ctx, ZONE_SLOT_W, c0, c1)},
                          flx_axis_mask()};
  const zone_field_t& z = ctx->pack->face[ZONE_FACE_Z];
  const phys_hoop_f hoop = ctx->system->model.phys.hoop;
  // Filled in after the initialiser because it needs the mean w already stored in f.u[2]. Without
  // a hoop function, as in a plane or 3-D case, the strain is 0; without face centroids the
  // function receives radius 0.
  f.hoop = hoop ? hoop(f.u[2], z ? z[face] : 0.0) : 0.0;
  return f;
}

// sign -1: owner block (cell_0), +1: neighbour block (cell_1).
void viscous_block(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face, const double* gu,
                   const double* gv, const double* gw, const double W[3], double mu_t, double kappa_t, double k,
                   int sign, const double n[3], double A[25])
{
  const jac_mf_viscous_face_t f = viscous_face(ctx, c0, c1, face, gu, gv, gw, mu_t, kappa_t, k);
  const cell_t c = cell_of(ctx, sign < 0 ? c0 : c1);
  // W is the same vector for both sides. For W = (2, 0, 0) the owner gets (-2, 0, 0), as raising
  // its value lowers the gradient along n, and the neighbour gets (2, 0, 0).
  const double g[3] = {sign * W[0], sign * W[1], sign * W[2]};
  const eos_t* eos = ctx->eos;
  // The energy is handed over without h_f, and h_f follows as a separate argument so that the
  // block can account for it in the derivative with respect to density.
  jac_mf_viscous_block(f, g, n, c.r, c.u, c.E - eos->h_f, gamma_of(ctx), eos->constant(eos), eos->h_f, A);
}


}  // namespace

// With zero mu_t, kappa_t and k the shared routine gives the laminar block. The face is ctx->face
// here, whereas the turbulent forms take it as an argument.
void jac_mf_diff_dig_laminar(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double gu[3],
                             const double gv[3], const double gw[3], const double W[3], const double n[3],
                             double A[25])
{
  viscous_block(ctx, c0, c1, ctx->face, gu, gv, gw, W, 0.0, 0.0, 0.0, -1, n, A);
}
void jac_mf_diff_odg_laminar(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double gu[3],
                             const double gv[3], const double gw[3], const double W[3], const double n[3],
                             double A[25])
{
  viscous_block(ctx, c0, c1, ctx->face, gu, gv, gw, W, 0.0, 0.0, 0.0, +1, n, A);
}

// FACE is an expression written in terms of the generated function's own parameters ctx, c0, c1
// and face, so renaming a parameter inside the macro breaks the invocations below.
#define KAVEX_JAC_DIFF_TRB(SIDE, MODEL, SIGN, FACE)                                                               \
  void jac_mf_diff_##SIDE##_##MODEL(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,  \
                                    const double gu[3], const double gv[3], const double gw[3], const double W[3], \
                                    const double n[3], double A[25])                                              \
  {                                                                                                               \
    const kw_face_t t = FACE;                                                                                     \
    viscous_block(ctx, c0, c1, face, gu, gv, gw, W, t.mu_t, t.k_t, t.k, SIGN, n, A);                             \
  }
// The trb_dnu arguments are wrapped in an extra pair of parentheses because the preprocessor does
// not treat braces as grouping: the commas inside kw_face_t{...} would otherwise split it into
// several macro arguments.
KAVEX_JAC_DIFF_TRB(dig, trb_kw, -1, kw_face(ctx, c0, c1, face))
KAVEX_JAC_DIFF_TRB(odg, trb_kw, +1, kw_face(ctx, c0, c1, face))
KAVEX_JAC_DIFF_TRB(dig, trb_dnu, -1, (kw_face_t{face_value(ctx, ZONE_SLOT_FACE_MU_T, face), face_value(ctx, ZONE_SLOT_FACE_K_T, face), 0.0}))
KAVEX_JAC_DIFF_TRB(odg, trb_dnu, +1, (kw_face_t{face_value(ctx, ZONE_SLOT_FACE_MU_T, face), face_value(ctx, ZONE_SLOT_FACE_K_T, face), 0.0}))
#undef KAVEX_JAC_DIFF_TRB

void jac_mf_diff_dig_trb(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                         const double gu[3], const double gv[3], const double gw[3], const double W[3], double mu_t,
                         double kappa_t, double k, const double n[3], double A[25])
{
  viscous_block(ctx, c0, c1, face, gu, gv, gw, W, mu_t, kappa_t, k, -1, n, A);
}

void jac_mf_diff_odg_trb(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                         const double gu[3], const double gv[3], const double gw[3], const double W[3], double mu_t,
                         double kappa_t, double k, const double n[3], double A[25])
{
  viscous_block(ctx, c0, c1, face, gu, gv, gw, W, mu_t, kappa_t, k, +1, n, A);
}

// --- Viscous, primitive ----------------------------------------------------------------------

namespace {

// Selects how the primitive-variable block is produced: lowmach calls a routine that writes it
// directly, while pelto builds an intermediate block and then converts its rows.
enum class prim_kind_e { lowmach, pelto };

// sign -1: owner (work = its switch), +1: neighbour (work = 1).
void primitive_viscous(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face, const double* gu,
                       const double* gv, const double* gw, double d, const double n[3], int sign, double work,
                       double mu_t, double kappa_t, double k, prim_kind_e kind, double A[25])
{
  // k is passed as 0 here because the turbulent normal stress travels separately as sigma_t.
  // Passing k as well would leave it in the face state too and count it twice.
  jac_mf_viscous_face_t f = viscous_face(ctx, c0, c1, face, gu, gv, gw, mu_t, kappa_t, 0.0);
  const double r_f = face_mean(ctx, ZONE_SLOT_R, c0, c1);
  const double T_f = face_mean(ctx, ZONE_SLOT_T, c0, c1);
  const cell_t c = cell_of(ctx, sign < 0 ? c0 : c1);
  const double gamma = gamma_of(ctx);
  // Turbulent normal stress 2/3 r k: a face density of 1.2 and k = 10 give 8.
  const double sigma_t = 2.0 / 3.0 * r_f * k;
  if (kind == prim_kind_e::lowmach) {
    jac_mf_diff_rossow_lowmach_block(A, n, sign, f, sigma_t, d, c.r, c.p, c.T, c.u, gamma, work);
    return;
  }
  double B[25];
  const eos_t* eos = ctx->eos;
  // The switch scales sigma_t on the owner's side alone, so work = 0 removes the turbulent normal
  // stress from dig while odg keeps it in full. In the lowmach branch the switch is passed on as
  // an argument instead.
  jac_mf_diff_viscous_block(B, n, sign, gu, gv, gw, d, sign < 0 ? work * sigma_t : sigma_t, f.u, r_f, T_f, f.mu,
                            f.kappa, eos->constant(eos), f.mask);
  // The row conversion uses the state of the cell being differentiated, c, whereas B was built
  // from the face means.
  jac_mf_primitive_rows(B, c.r, c.u, gamma, A);
}

}  // namespace

// The integer work_switch reaches the owner's block as a double, and the neighbour's block uses a
// fixed 1.0. The unnamed pointer argument is accepted for a uniform signature and not read.
#define KAVEX_JAC_DIFF_PRIM_LAMINAR(KIND, KENUM)                                                                   \
  void jac_mf_diff_dig_laminar_##KIND(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double gu[3], \
                                      const double gv[3], const double gw[3], double d, const double*,            \
                                      const double n[3], int work_switch, double A[25])                           \
  {                                                                                                                \
    primitive_viscous(ctx, c0, c1, ctx->face, gu, gv, gw, d, n, -1, work_switch, 0.0, 0.0, 0.0, KENUM, A);       \
  }                                                                                                                \
  void jac_mf_diff_odg_laminar_##KIND(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double gu[3], \
                                      const double gv[3], const double gw[3], double d, const double*,            \
                                      const double n[3], double A[25])                                            \
  {                                                                                                                \
    primitive_viscous(ctx, c0, c1, ctx->face, gu, gv, gw, d, n, +1, 1.0, 0.0, 0.0, 0.0, KENUM, A);               \
  }
// Turbulent counterpart of the macro above: the face is an explicit argument and the turbulent
// values come from FACE, evaluated once per generated call.
#define KAVEX_JAC_DIFF_PRIM_TRB(MODEL, KIND, KENUM, FACE)                                                         \
  void jac_mf_diff_dig_##MODEL##_##KIND(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1,                  \
                                        std::uint32_t face, const double gu[3], const double gv[3],               \
                                        const double gw[3], double d, const double*, const double n[3],           \
                                        int work_switch, double A[25])                                            \
  {                                                                                                               \
    const kw_face_t t = FACE;                                                                                     \
    primitive_viscous(ctx, c0, c1, face, gu, gv, gw, d, n, -1, work_switch, t.mu_t, t.k_t, t.k, KENUM, A);       \
  }                                                                                                               \
  void jac_mf_diff_odg_##MODEL##_##KIND(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1,                  \
                                        std::uint32_t face, const double gu[3], const double gv[3],               \
                                        const double gw[3], double d, const double*, const double n[3],           \
                                        double A[25])                                                             \
  {                                                                                                               \
    const kw_face_t t = FACE;                                                                                     \
    primitive_viscous(ctx, c0, c1, face, gu, gv, gw, d, n, +1, 1.0, t.mu_t, t.k_t, t.k, KENUM, A);               \
  }
KAVEX_JAC_DIFF_PRIM_LAMINAR(rossow_lowmach, prim_kind_e::lowmach)
KAVEX_JAC_DIFF_PRIM_LAMINAR(rossow_lowmach_pelto, prim_kind_e::pelto)
#define KAVEX_DNU_FACE (kw_face_t{face_value(ctx, ZONE_SLOT_FACE_MU_T, face), face_value(ctx, ZONE_SLOT_FACE_K_T, face), 0.0})
KAVEX_JAC_DIFF_PRIM_TRB(trb_kw, rossow_lowmach, prim_kind_e::lowmach, kw_face(ctx, c0, c1, face))
KAVEX_JAC_DIFF_PRIM_TRB(trb_kw, rossow_lowmach_pelto, prim_kind_e::pelto, kw_face(ctx, c0, c1, face))
KAVEX_JAC_DIFF_PRIM_TRB(trb_dnu, rossow_lowmach, prim_kind_e::lowmach, KAVEX_DNU_FACE)
KAVEX_JAC_DIFF_PRIM_TRB(trb_dnu, rossow_lowmach_pelto, prim_kind_e::pelto, KAVEX_DNU_FACE)
#undef KAVEX_DNU_FACE
#undef KAVEX_JAC_DIFF_PRIM_LAMINAR
#undef KAVEX_JAC_DIFF_PRIM_TRB

// --- Increment maps -------------------------------------------------------------------------

void jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p(zone_worker_t* ctx, const double Q[5], double dq[5])
{
  // Q is the conserved state in both directions of the map, even when dq holds primitive
  // increments, so the velocities are always momentum over density. Q[0] must be nonzero. dq is
  // converted in place and its old contents are lost.
  const double u[3] = {Q[1] / Q[0], Q[2] / Q[0], Q[3] / Q[0]};
  jac_mf_dq_to_primitive(Q[0], u, gamma_of(ctx), h_f_of(ctx), dq);
}

void jac_mf_dq_r_u_v_w_p_to_r_ru_rv_rw_re(zone_worker_t* ctx, const double Q[5], double dq[5])
{
  const double u[3] = {Q[1] / Q[0], Q[2] / Q[0], Q[3] / Q[0]};
  jac_mf_dq_to_conservative(Q[0], u, gamma_of(ctx), h_f_of(ctx), dq);
}

// --- Low-Mach ----------------------------------------------------------------------------------

void jac_mf_conv_central_r_u_v_w_p(zone_worker_t* ctx, std::uint32_t cell, const double n[3], double A[25])
{
  const cell_t c = cell_of(ctx, cell);
  jac_mf_central_primitive(c.r, c.u, c.p, gamma_of(ctx), n, A);
}

// Dissipation matrix at a density-weighted face state. The dig and odg kernels add and subtract
// this same matrix, so both must pass the cells in the same order to obtain identical entries.
void jac_mf_conv_rossow_lowmach_dissipation(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1,
                                            const double n[3], double A[25])
{
  const cell_t a = cell_of(ctx, c0), b = cell_of(ctx, c1);
  const double sa = std::sqrt(a.r), sb = std::sqrt(b.r);
  // Square-root-of-density weights: densities 1 and 4 give w0 = 1 / (1 + 2) = 1/3 and w1 = 2/3, so
  // the denser side counts more. Taking w1 as 1 - w0 keeps their sum at one.
  const double w0 = sa / (sa + sb), w1 = 1.0 - w0;
  const eos_t* eos = ctx->eos;
  jac_mf_rossow_face_t f;
  f.p = w0 * a.p + w1 * b.p;
  f.T = w0 * a.T + w1 * b.T;
  for (int i = 0; i < 3; ++i) f.u[i] = w0 * a.u[i] + w1 * b.u[i];
  // Density and sound speed follow from the averaged p and T through the equation of state and are
  // not averaged themselves, which keeps the face state thermodynamically consistent. The density
  // has to come first because the sound speed takes it as input.
  f.r = eos->r(eos, f.p, f.T);
  f.c = eos->cRPT(eos, f.r, f.p, f.T);
  f.gamma = gamma_of(ctx);
  // Without a system the parameter falls back to 0.02.
  const double delta = ctx->system ? ctx->system->model.flow.rossow_delta : 0.02;
  jac_mf_rossow_dissipation(f, delta, jac_mf_rossow_reference_mach(g_reference_velocity, f.c), n, A);
}

success_t jac_mf_conv_dig_rossow_lowmach(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3],
                                         double A[25])
{
  double D[25];
  // The central block overwrites A and the dissipation is then added to it, so this order cannot
  // be reversed.
  jac_mf_conv_central_r_u_v_w_p(ctx, c0, n, A);
  jac_mf_conv_rossow_lowmach_dissipation(ctx, c0, c1, n, D);
  for (int e = 0; e < 25; ++e) A[e] += D[e];
  return 1;
}

success_t jac_mf_conv_odg_rossow_lowmach(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3],
                                         double A[25])
{
  double D[25];
  jac_mf_conv_central_r_u_v_w_p(ctx, c1, n, A);
  jac_mf_conv_rossow_lowmach_dissipation(ctx, c0, c1, n, D);
  // The neighbour's block subtracts the dissipation that the owner's block adds, so when both
  // cells hold the same state the two contributions cancel in dig + odg and the central parts
  // remain.
  for (int e = 0; e < 25; ++e) A[e] -= D[e];
  return 1;
}

success_t jac_mf_conv_dig_odg_rossow_lowmach(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1,
                                             const double n[3], double dig[25], double odg[25])
{
  // D is computed once and used for both blocks, giving the same entries as the separate dig and
  // odg kernels with one dissipation evaluation fewer.
  double D[25];
  jac_mf_conv_central_r_u_v_w_p(ctx, c0, n, dig);
  jac_mf_conv_central_r_u_v_w_p(ctx, c1, n, odg);
  jac_mf_conv_rossow_lowmach_dissipation(ctx, c0, c1, n, D);
  for (int e = 0; e < 25; ++e) {
    dig[e] += D[e];
    odg[e] -= D[e];
  }
  return 1;
}

// --- Walls --------------------------------------------------------------------------------------

success_t jac_mf_conv_wall_dig_r_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t, const double n[3],
                                             double A[25])
{
  // The wall flux depends on the owner's state alone, so the second cell index is unused and there
  // is no neighbour block to go with this one.
  const cell_t c = cell_of(ctx, c0);
  jac_mf_wall_block(c.u, gamma_of(ctx), h_f_of(ctx), n, 0.0, A);
  return 1;
}

success_t jac_mf_conv_wall_dig_r_ru_rv_rw_re_dof(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t,
                                                 std::uint32_t face, const double n[3], double A[25])
{
  const cell_t c = cell_of(ctx, c0);
  // On a moving wall the pressure does work at the rate p times the normal grid speed; a speed of
  // 0 gives the fixed-wall block above.
  jac_mf_wall_block(c.u, gamma_of(ctx), h_f_of(ctx), n, grid_speed(ctx, face, n), A);
  return 1;
}

success_t jac_mf_conv_wall_dig_r_u_v_w_p(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t, const double n[3],
                                         double A[25])
{
  const cell_t c = cell_of(ctx, c0);
  // In primitive variables the pressure is itself an unknown, so the formation enthalpy is not
  // needed here, unlike in the conservative forms.
  jac_mf_wall_block_primitive(c.r, c.u, gamma_of(ctx), n, A);
  return 1;
}

// --- Van Leer ------------------------------------------------------------------------------------

namespace {

// s = +1 gives the part of the flux derivative carried out of the owner and s = -1 the part
// carried in from the neighbour, both with the same normal.
void vanleer_at(zone_worker_t* ctx, std::uint32_t cell, int s, const double n[3], double A[25])
{
  const cell_t c = cell_of(ctx, cell);
  const double h_f = h_f_of(ctx);
  // The split is differentiated for the energy without h_f. The chain call afterwards modifies A
  // in place to restore the dependence on h_f, so it must run after the block is complete and
  // exactly once.
  jac_mf_conv_vanleer_split(s, A, c.r, c.u[0], c.u[1], c.u[2], c.E - h_f, c.c, gamma_of(ctx), n[0], n[1], n[2]);
  jac_mf_formation_enthalpy_chain(h_f, A);
}

}  // namespace

success_t jac_mf_conv_dig_vanleer(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t, const double n[3],
                                  double A[25])
{
  vanleer_at(ctx, c0, +1, n, A);
  return 1;
}
success_t jac_mf_conv_odg_vanleer(zone_worker_t* ctx, std::uint32_t, std::uint32_t c1, const double n[3],
                                  double A[25])
{
  vanleer_at(ctx, c1, -1, n, A);
  return 1;
}
success_t jac_mf_conv_dig_odg_vanleer(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3],
                                      double dig[25], double odg[25])
{
  // Each block depends on one cell alone, so the two calls are independent and reproduce the
  // separate dig and odg kernels.
  vanleer_at(ctx, c0, +1, n, dig);
  vanleer_at(ctx, c1, -1, n, odg);
  return 1;
}

// The molecular viscosity of a face: the face's own slot where a system
// keeps one, else (the mean-flow system keeps none: its diffusive fluxes
// evaluate it in their locals) the viscosity of the two cells' mean state,
// as the diffusive flux takes it. Without it the viscous blocks and the
// viscous spectral radius would see an inviscid gas, and the implicit
// operator would lose its wall-normal diffusion.
double flx_mf_face_viscosity(const zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face)
{
  // A stored face value takes precedence; the slot is indexed by face although it sits in the cell
  // table.
  const zone_field_t& stored = ctx->pack->cell[ZONE_SLOT_FACE_MU];
  if (stored) return stored[face];
  const molecular_t* m = ctx->molecular;
  // With no molecular model the gas counts as inviscid and the result is 0.
  if (!m) return 0.0;
  const zone_field_t* f = ctx->pack->cell;
  // The viscosity is evaluated at the mean state, not averaged from two cell viscosities:
  // temperatures 300 and 340 give mu at 320, which differs slightly from the mean of the two
  // values because mu is not linear in T.
  return m->mu(ctx->eos, m, 0.5 * (f[ZONE_SLOT_R][c0] + f[ZONE_SLOT_R][c1]),
               0.5 * (f[ZONE_SLOT_P][c0] + f[ZONE_SLOT_P][c1]), 0.5 * (f[ZONE_SLOT_T][c0] + f[ZONE_SLOT_T][c1]));
}
