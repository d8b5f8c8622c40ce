// The named Spalart-Allmaras functions: each gathers one cell or face from
// the zone's slots and calls the pure form of flux/flx_trb_sa.h.
#include "flux/flx_trb_sa.h"

#include <string>

#include "core/global_settings.h"
#include "core/log.h"
#include "flux/flx_mf_ausm.h"
#include "flux/flx_mf_state.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone_stack.h"

namespace {

// ---- cells --------------------------------------------------------------------------

double value(const zone_worker_t* ctx, std::uint32_t slot, std::uint32_t cell)
{
  // A slot whose field tests false reads as 0.0, so the gathering functions below can ask for a
  // slot without checking first. A zero from here can therefore mean that the field is absent, not
  // that it was computed as zero.
  const zone_field_t& f = ctx->pack->cell[slot];
  return f ? f[cell] : 0.0;
}

// Builds the whole input of the pure Spalart-Allmaras functions for one cell. The source and its
// Jacobian both go through here, so they see the same values; an input added for one reaches the
// other as well.
trb_sa_cell_t cell_of(const zone_worker_t* ctx, std::uint32_t c)
{
  trb_sa_cell_t x{};
  x.rho = value(ctx, ZONE_SLOT_R, c);
  x.mu = value(ctx, ZONE_SLOT_MU, c);
  x.nu = value(ctx, ZONE_SLOT_NU, c);
  // Relies on the nine gradient slots being numbered consecutively from ZONE_SLOT_GRAD_U in the
  // order of grad_u. The two loads of three components below rest on the same rule, so renumbering
  // slots must keep these runs together.
  for (std::uint32_t k = 0; k < 9; ++k) x.grad_u[k] = value(ctx, ZONE_SLOT_GRAD_U + k, c);
  for (std::uint32_t k = 0; k < 3; ++k) {
    x.grad_rho[k] = value(ctx, ZONE_SLOT_TRB_GRAD_R + k, c);
    x.grad_nu[k] = value(ctx, ZONE_SLOT_GRAD_NU + k, c);
  }
  x.hoop = ctx->system->model.phys.hoop(value(ctx, ZONE_SLOT_W, c), value(ctx, ZONE_CELL_Z, c));
  x.c = value(ctx, ZONE_SLOT_C, c);
  return x;
}

template <bool Compressible>
void source(zone_worker_t* ctx, std::uint32_t cell, double out[1], double d)
{
  out[0] = flx_trb_sa_source(cell_of(ctx, cell), d, Compressible);
}

// The source also depends on nu~ through its gradient, so the derivative needs to know how far the
// cell's own value moves that gradient. That vector is computed afresh from the face geometry on
// each call, which costs a loop over the cell's faces.
template <bool Compressible>
void source_jacobian(zone_worker_t* ctx, std::uint32_t cell, double block[1], double d)
{
  double g[3];
  trb_sa_gradient_self_derivative(ctx, cell, g);
  block[0] = jac_trb_sa_source(cell_of(ctx, cell), d, g, Compressible);
}

}  // namespace

// Reports the missing feature and returns 0, the failure value, which the wall-function entry
// passes on unchanged. The flux output is not written in that case, so a caller must test the
// result before using it.
success_t flx_trb_dnu_no_wall_function(const char* function)
{
  const std::string what = std::string("wall functions of the Spalart-Allmaras model (") + function + ")";
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, what.c_str());
  return 0;
}

int flx_mf_diff_trb_dnu_wf(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, const double*, double*)
{
  return flx_trb_dnu_no_wall_function("flx_mf_diff_trb_dnu_wf");
}

// The four named functions from here on only fix the Compressible flag: the _comp names pass true
// and the others false. The gathering is identical, so source and Jacobian should be chosen as a
// pair with the same flag.
void flx_trb_dnu_sorc_sa_2012(zone_worker_t* ctx, std::uint32_t cell, double out[1], double d)
{
  source<false>(ctx, cell, out, d);
}
void flx_trb_dnu_sorc_sa_2012_comp(zone_worker_t* ctx, std::uint32_t cell, double out[1], double d)
{
  source<true>(ctx, cell, out, d);
}
void jac_trb_dnu_sorc_sa_2012(zone_worker_t* ctx, std::uint32_t cell, double block[1], double d)
{
  source_jacobian<false>(ctx, cell, block, d);
}
void jac_trb_dnu_sorc_sa_2012_comp(zone_worker_t* ctx, std::uint32_t cell, double block[1], double d)
{
  source_jacobian<true>(ctx, cell, block, d);
}

// Sums the outward area vectors of the listed faces and divides by twice the volume. The area
// vectors of a closed surface cancel, so g is zero up to rounding when the listed faces enclose
// the cell. For a unit cube listing five faces, without the one at +x, the sum is (-1, 0, 0) and g
// is (-0.5, 0, 0).
void trb_sa_gradient_self_derivative(const zone_worker_t* ctx, std::uint32_t cell, double g[3])
{
  const zone_t* zone = ctx->zone;
  const uns_cell_t& rec = zone->grid.uns.cell.data[cell];
  const std::uint32_t* faces = zone->grid.uns.cell_face.data + rec.cell_face_first;
  const zone_face_geometry_t geometry = zone_face_geometry(zone);
  const zone_cell_geometry_t cells = zone_cell_geometry(zone);
  // The loop accumulates into the caller's array, which source_jacobian passes uninitialised, so
  // it has to be cleared first.
  g[0] = g[1] = g[2] = 0.0;
  for (std::uint32_t k = 0; k < rec.cell_face_count; ++k) {
    const std::uint32_t f = faces[k];
    const double* x = geometry.of(f);
    // The stored normal points from cell_0 to cell_1. It is outward for cell_0 and must be flipped
    // for the other cell, otherwise the area vectors would not cancel around the cell.
    const double s = ctx->pack->face_cell_0[f] == cell ? 1.0 : -1.0;
    for (int i = 0; i < 3; ++i) g[i] += s * x[ZONE_FACE_AREA] * x[ZONE_FACE_NX + i];
  }
  // The factor 2 matches a Green-Gauss gradient whose face value is the mean of the two adjacent
  // cells: half of each face value belongs to this cell. The cell volume must not be zero.
  const double scale = 1.0 / (2.0 * cells.of(cell)[ZONE_CELL_VOLUME]);
  for (int i = 0; i < 3; ++i) g[i] *= scale;
}

// ---- convective Jacobians ------------------------------------------------------------

namespace {

flx_mf_state_t state_of(const zone_worker_t* ctx, std::uint32_t c)
{
  const eos_t* eos = ctx->eos;
  // The values are matched to the members by position, so this order must follow the declaration
  // of flx_mf_state_t. The 0.0 holds the place of H, which is filled in below.
  flx_mf_state_t s{value(ctx, ZONE_SLOT_R, c), value(ctx, ZONE_SLOT_P, c), value(ctx, ZONE_SLOT_T, c),
                   value(ctx, ZONE_SLOT_U, c), value(ctx, ZONE_SLOT_V, c), value(ctx, ZONE_SLOT_W, c),
                   value(ctx, ZONE_SLOT_E, c), 0.0, value(ctx, ZONE_SLOT_C, c)};
  // Has to follow the initialisation, because it takes r, p and E from the state itself.
  s.H = eos->h_rpe(eos, s.r, s.p, s.E);
  return s;
}

double rho_nu(const zone_worker_t* ctx, std::uint32_t c) { return value(ctx, ZONE_SLOT_RHO_NU, c); }

// The wave speeds of the two cells by a named signal routine.
hllc_signal_t signal_of(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                        hllc_signal_routine_f routine, double w_n)
{
  // A is the left state and B the right one, and n has to be oriented to match. The routine
  // delivers its result through the pointer to s, which starts zeroed. w_n is the grid speed along
  // the normal, 0.0 on a grid at rest.
  const flx_mf_state_t L = state_of(ctx, A), R = state_of(ctx, B);
  const double v_L[3] = {L.u, L.v, L.w}, v_R[3] = {R.u, R.v, R.w};
  hllc_signal_t s{};
  routine(ctx, v_L, v_R, n, &s, L.r, L.p, L.T, L.H, R.r, R.p, R.T, R.H, w_n);
  return s;
}

jac_trb_hllc_speed_t speed_of(const zone_worker_t* ctx, const hllc_signal_t& s, std::uint32_t A, std::uint32_t B)
{
  return jac_trb_hllc_speed(s, value(ctx, ZONE_SLOT_R, A), value(ctx, ZONE_SLOT_R, B));
}

// The weighted blocks; dig or odg null when not asked for.
void weighted(const zone_worker_t* ctx, const hllc_signal_t& s, std::uint32_t A, std::uint32_t B, double* dig,
              double* odg)
{
  // The pure function writes both blocks, so they go to locals first and only the requested ones
  // are copied out. Asking for a single block therefore saves no work.
  double d, o;
  jac_trb_conv_hllc_weighted(speed_of(ctx, s, A, B), rho_nu(ctx, A), rho_nu(ctx, B), &d, &o);
  if (dig) *dig = d;
  if (odg) *odg = o;
}

// Unlike weighted, this hands dig and odg straight on without a null test, and it also passes
// ctx->face_speed for the speed of the face. Callers must supply both pointers.
void advective(zone_worker_t* ctx, const hllc_signal_t& s, std::uint32_t A, std::uint32_t B, double* dig, double* odg)
{
  jac_trb_conv_hllc_advective(speed_of(ctx, s, A, B), dig, odg, &ctx->face_speed);
}

// The face index comes from ctx->face and not from an argument, so the caller's loop must have set
// it to the current face before calling a _dof variant that uses this.
double grid_speed(zone_worker_t* ctx, const double n[3]) { return flx_mf_face_grid_speed(ctx, ctx->face, n); }

// Returns 0 after logging, with dig and odg left unwritten.
success_t moving_preconditioned(const char* function)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 9, "grid movement", function);
  return 0;
}

void ausm(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3], const double* v_g, double* dig,
          double* odg)
{
  // A null v_g means a grid at rest and selects both the plain reference and a zero normal grid
  // speed. Any other v_g switches the two together, so they cannot disagree.
  const flx_mf_settings_t settings = flx_mf_settings();
  const flx_ausm_reference_t ref = v_g ? flx_mf_ausm_reference_dof(settings, v_g) : flx_mf_ausm_reference(settings);
  const double w_n = v_g ? flx_dot(v_g, n) : 0.0;
  // Only a negative speed m contributes: m = -3 gives dig = 3 and odg = -3, while m = 2 gives zero
  // for both. The diagonal is thus never negative, and the two blocks sum to zero.
  const double m = jac_trb_conv_ausm_speed(state_of(ctx, A), state_of(ctx, B), n, w_n, ref);
  *dig = -flx_min(m, 0.0);
  *odg = flx_min(m, 0.0);
  // Keeps the signed speed, including a positive one that left both blocks zero. The next face
  // overwrites it, so it must be used before then.
  ctx->face_speed = m;
}

}  // namespace

// Each use defines a dig and an odg function for a grid at rest. Both evaluate the signal routine
// on their own, so calling the two for one face computes the wave speeds twice; the paired
// functions below do it once.
#define KAVEX_JAC_TRB_DNU_ONE_BLOCK(SCHEME, ROUTINE)                                                            \
  success_t jac_trb_dnu_conv_dig_##SCHEME(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3], \
                                          double* dig)                                                           \
  {                                                                                                              \
    weighted(ctx, signal_of(ctx, A, B, n, ROUTINE, 0.0), A, B, dig, nullptr);                                    \
    return 1;                                                                                                    \
  }                                                                                                              \
  success_t jac_trb_dnu_conv_odg_##SCHEME(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3], \
                                          double* odg)                                                           \
  {                                                                                                              \
    weighted(ctx, signal_of(ctx, A, B, n, ROUTINE, 0.0), A, B, nullptr, odg);                                    \
    return 1;                                                                                                    \
  }
KAVEX_JAC_TRB_DNU_ONE_BLOCK(hllc_roe, hllc_roe_init_signal_velocities)
KAVEX_JAC_TRB_DNU_ONE_BLOCK(hllc_davis, hllc_davis_init_signal_velocities)
KAVEX_JAC_TRB_DNU_ONE_BLOCK(hllc_roe_preconditioned, hllc_roe_init_signal_velocities_preconditioned)
KAVEX_JAC_TRB_DNU_ONE_BLOCK(hllc_davis_preconditioned, hllc_davis_init_signal_velocities_preconditioned)
#undef KAVEX_JAC_TRB_DNU_ONE_BLOCK

success_t jac_trb_dnu_conv_dig_odg_hllc_weighted(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B,
                                                 const double n[3], hllc_signal_routine_f signal, double* dig,
                                                 double w_n, double* odg)
{
  // The routine and the grid speed come from the caller here. Note the argument order: w_n stands
  // between dig and odg.
  weighted(ctx, signal_of(ctx, A, B, n, signal, w_n), A, B, dig, odg);
  return 1;
}

success_t jac_trb_dnu_conv_dig_odg_hllc(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                                        hllc_signal_routine_f signal, double* dig, double w_n, double* odg)
{
  advective(ctx, signal_of(ctx, A, B, n, signal, w_n), A, B, dig, odg);
  return 1;
}

// FORM is either weighted or advective. W_N is pasted as an expression into the body, which is why
// an entry can write grid_speed(ctx, n) with the names of the generated function's parameters; it
// is evaluated anew for each face.
#define KAVEX_JAC_TRB_DNU_PAIR(NAME, FORM, ROUTINE, W_N)                                                        \
  success_t jac_trb_dnu_conv_dig_odg_##NAME(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double* n, \
                                            double* dig, double* odg)                                            \
  {                                                                                                              \
    FORM(ctx, signal_of(ctx, A, B, n, ROUTINE, W_N), A, B, dig, odg);                                            \
    return 1;                                                                                                    \
  }
// The names do not fully tell the form: hllc_roe and hllc_roe_dof are advective and pass on the
// face speed, while the Davis and preconditioned entries are weighted without saying so. The
// one-block hllc_roe functions above use the weighted form too.
KAVEX_JAC_TRB_DNU_PAIR(hllc_roe_weighted, weighted, hllc_roe_init_signal_velocities, 0.0)
KAVEX_JAC_TRB_DNU_PAIR(hllc_roe_weighted_dof, weighted, hllc_roe_init_signal_velocities_dof, grid_speed(ctx, n))
KAVEX_JAC_TRB_DNU_PAIR(hllc_roe, advective, hllc_roe_init_signal_velocities, 0.0)
KAVEX_JAC_TRB_DNU_PAIR(hllc_roe_dof, advective, hllc_roe_init_signal_velocities_dof, grid_speed(ctx, n))
KAVEX_JAC_TRB_DNU_PAIR(hllc_roe_preconditioned, weighted, hllc_roe_init_signal_velocities_preconditioned, 0.0)
KAVEX_JAC_TRB_DNU_PAIR(hllc_davis, weighted, hllc_davis_init_signal_velocities, 0.0)
KAVEX_JAC_TRB_DNU_PAIR(hllc_davis_dof, weighted, hllc_davis_init_signal_velocities_dof, grid_speed(ctx, n))
KAVEX_JAC_TRB_DNU_PAIR(hllc_davis_preconditioned, weighted, hllc_davis_init_signal_velocities_preconditioned, 0.0)
#undef KAVEX_JAC_TRB_DNU_PAIR

// Preconditioning on moving grids has no wave speeds: refused at set-up, and
// a direct call says so.
success_t jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned_dof(zone_worker_t*, std::uint32_t, std::uint32_t,
                                                               const double*, double*, double*)
{
  return moving_preconditioned("jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned_dof");
}
success_t jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned_dof(zone_worker_t*, std::uint32_t, std::uint32_t,
                                                                 const double*, double*, double*)
{
  return moving_preconditioned("jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned_dof");
}

success_t jac_trb_dnu_conv_dig_odg_ausm(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double* n,
                                        double* dig, double* odg)
{
  ausm(ctx, A, B, n, nullptr, dig, odg);
  return 1;
}

success_t jac_trb_dnu_conv_dig_odg_ausm_dof(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double* n,
                                            double* dig, double* odg)
{
  double v_g[3];
  // Reads ctx->face, which must already be the face between A and B. The _vgrid variant below
  // takes the velocity from its caller instead.
  flx_mf_face_grid_velocity(ctx, ctx->face, v_g);
  ausm(ctx, A, B, n, v_g, dig, odg);
  return 1;
}

success_t jac_trb_dnu_conv_dig_odg_ausm_vgrid(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, const double n[3],
                                              const double v_g[3], double* dig, double* odg)
{
  ausm(ctx, A, B, n, v_g, dig, odg);
  return 1;
}

success_t jac_trb_dnu_conv_dig_hllc_signal(zone_worker_t* ctx, const hllc_signal_t* s, std::uint32_t A,
                                           std::uint32_t B, const double*, double* dig)
{
  // The wave speeds are already in s, so the normal is not needed any more. A and B must be in the
  // order in which s was computed, since their densities are paired with its left and right sides.
  weighted(ctx, *s, A, B, dig, nullptr);
  return 1;
}

success_t jac_trb_dnu_conv_odg_hllc_signal(zone_worker_t* ctx, const hllc_signal_t* s, std::uint32_t A,
                                           std::uint32_t B, const double*, double* odg)
{
  weighted(ctx, *s, A, B, nullptr, odg);
  return 1;
}

// Stores an explicit zero and reports success, so the caller can add the block without presetting
// it.
success_t jac_trb_dnu_conv_dig_zero(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double* dig)
{
  *dig = 0.0;
  return 1;
}

success_t jac_trb_dnu_conv_dig_zero_davis(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double* dig)
{
  *dig = 0.0;
  return 1;
}

// Picks one of four expressions by the signs of a and d. With a > 0 it divides by e and tests d >
// 0; otherwise, a = 0 included, it divides by f and tests d < 0. When d is zero both branches take
// their second expression. g must not be zero, nor the divisor of the chosen branch.
double jac_trb_dnu_conv_coefficient(double a, double b, double c, double d, double e, double f, double g, double h,
                                    double l, double x)
{
  const double P = b * l;
  // Equals 2 max(h - g, 0) / g, so it vanishes for h <= g; g = 2 and h = 3 give 1.
  const double G = (h - g + std::fabs(h - g)) / g;
  // The sum |x| + x is 2 max(x, 0), which the final division by 2 undoes; the branch below keeps
  // the negative part of x in the same way. With P = 1, G = 1, e = 2, x = 0.5 and d <= 0 the
  // result is -(0.5 + 1) / 2 = -0.75.
  if (a > 0.0) return d > 0.0 ? P * (1.0 / e - c) : -P * (G / e + std::fabs(x) + x) / 2.0;
  return d < 0.0 ? P * (1.0 / f - c) : -P * (G / f + std::fabs(x) - x) / 2.0;
}

// ---- diffusive Jacobians ----------------------------------------------------------------

namespace {

jac_trb_sa_face_t face_of(const zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, std::uint32_t face)
{
  // Density and nu~ are taken per cell, A before B, but the viscosity is that of the face. The
  // diagonal and off-diagonal functions share this, so both linearise about the same face state.
  return {value(ctx, ZONE_SLOT_R, A), value(ctx, ZONE_SLOT_R, B), value(ctx, ZONE_SLOT_NU, A),
          value(ctx, ZONE_SLOT_NU, B), flx_mf_face_viscosity(ctx, A, B, face)};
}

// The cell across the face from A (A itself without a face table).
std::uint32_t other_cell(const zone_worker_t* ctx, std::uint32_t A, std::uint32_t face)
{
  const zone_pack_record_t* p = ctx->pack;
  if (!p->face_cell_0 || !p->face_cell_1) return A;
  // For a face between cells 7 and 12, A = 7 gives 12 and A = 12 gives 7. A must be one of the
  // two, as any other index quietly yields cell_0.
  return p->face_cell_0[face] == A ? p->face_cell_1[face] : p->face_cell_0[face];
}

}  // namespace

// Only the component of G along the normal enters, so the tangential part of the gradient has no
// influence on either block.
success_t jac_trb_dnu_diff_dig(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, std::uint32_t face,
                               const double n[3], const double G[3], double inv_delta, double* dig)
{
  *dig = jac_trb_sa_diff_dig(face_of(ctx, A, B, face), trb_dot3(n, G), inv_delta);
  return 1;
}

success_t jac_trb_dnu_diff_odg(zone_worker_t* ctx, std::uint32_t A, std::uint32_t B, std::uint32_t face,
                               const double n[3], const double G[3], double inv_delta, double* odg)
{
  *odg = jac_trb_sa_diff_odg(face_of(ctx, A, B, face), trb_dot3(n, G), inv_delta);
  return 1;
}

// A wall face has no second cell argument, so the neighbour is looked up merely to obtain the face
// viscosity. Neither nu~ nor a gradient enters here, only that viscosity, the density of A and
// inv_delta.
success_t jac_trb_dnu_diff_dig_wall(zone_worker_t* ctx, std::uint32_t A, std::uint32_t face, double inv_delta,
                                    double* dig)
{
  *dig = jac_trb_sa_diff_dig_wall(flx_mf_face_viscosity(ctx, A, other_cell(ctx, A, face), face),
                                  value(ctx, ZONE_SLOT_R, A), inv_delta);
  return 1;
}
