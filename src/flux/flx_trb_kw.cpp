// The named turbulence diffusion kernels and the perfect gas's wall-function
// fluxes: each gathers its face from the zone's slots and calls the pure form.
#include "flux/flx_trb_kw.h"

#include <cstring>
#include <vector>

#include "core/system_list.h"
#include "core/system_type.h"
#include "flux/flx_mf_state.h"
#include "flux/flx_trb_wall.h"
#include "gas/molecular.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_residual.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

// Cell slot that flx_trb_dnu_diff_coef averages over the face's two cells.
constexpr std::uint32_t kCellNuTilde = 529;

// Plain average without distance weights: cell values 1 and 3 give 2 wherever the face lies
// between them. The slot is read without a test, so it has to be present.
double mean(const zone_worker_t* ctx, std::uint32_t slot, std::uint32_t a, std::uint32_t b)
{
  const zone_field_t& f = ctx->pack->cell[slot];
  return 0.5 * (f[a] + f[b]);
}

// Without the face slot the eddy viscosity counts as 0, and the kernels below go on with the
// molecular viscosity.
double face_eddy_viscosity(const zone_worker_t* ctx, std::uint32_t face)
{
  const zone_field_t& f = ctx->pack->cell[ZONE_SLOT_FACE_MU_T];
  return f ? f[face] : 0.0;
}

}  // namespace

// The unnamed arguments, among them the wall distance, are unused; they keep the parameter list
// equal to that of the SST kernel.
void flx_trb_kw_diff_coef_tnt(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                              const double grad_k[3], const double grad_w[3], double, const double n[3],
                              const double*, double out[2])
{
  flx_trb_kw_diff_tnt(flx_mf_face_viscosity(ctx, c0, c1, face), face_eddy_viscosity(ctx, face), grad_k, grad_w, n,
                      out);
}

// Besides the viscosities, this form needs the means of density, k and omega and the wall distance
// d_f, which the caller supplies.
void flx_trb_kw_diff_coef_sst(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                              const double grad_k[3], const double grad_w[3], double d_f, const double n[3],
                              const double*, double out[2])
{
  flx_trb_kw_diff_sst(flx_mf_face_viscosity(ctx, c0, c1, face), face_eddy_viscosity(ctx, face),
                      mean(ctx, ZONE_SLOT_R, c0, c1), mean(ctx, ZONE_SLOT_K, c0, c1), mean(ctx, ZONE_SLOT_OMEGA, c0, c1),
                      d_f, grad_k, grad_w, n, out);
}

// Takes no eddy viscosity from the face slot; the means of density and nu~ go to the pure form
// instead.
void flx_trb_dnu_diff_coef(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                           const double grad_nu[3], const double n[3], double, const double*, double out[1])
{
  out[0] = flx_trb_dnu_diff(flx_mf_face_viscosity(ctx, c0, c1, face), mean(ctx, ZONE_SLOT_R, c0, c1),
                            mean(ctx, kCellNuTilde, c0, c1), grad_nu, n);
}

// Suits the TNT kernel, which ignores its distance; it has the parameters of the mean form, so
// either can stand in the same place.
double flx_trb_kw_face_wall_distance_zero(const zone_worker_t*, std::uint32_t, std::uint32_t) { return 0.0; }

double flx_trb_kw_face_wall_distance_mean(const zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1)
{
  return mean(ctx, ZONE_CELL_WALL_DISTANCE, c0, c1);
}

// Returns the first system, in list order, whose type keyword begins with the 12 characters of
// kKind, so keywords with a longer ending match too; null when there is none.
system_t* flx_trb_kw_system(const zone_worker_t* ctx)
{
  static constexpr char kKind[] = "turbulent.kw";
  const std::uint32_t n = system_count(ctx->designation);
  for (std::uint32_t k = 0; k < n; ++k) {
    system_t* s = system_get(ctx->designation, k);
    if (s && s->type && s->type->keyword && std::strncmp(s->type->keyword, kKind, sizeof kKind - 1) == 0) return s;
  }
  return nullptr;
}

// Runs the k-omega system's own diffusive face role and adds its first output, the rho k flux, to
// the energy entry of F. Returns 1 on success, also for an empty range, and 0 when the role fails,
// with F unchanged.
int flx_trb_kw_add_energy_diffusion(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count, double* F,
                                    std::uint32_t stride, std::uint32_t energy)
{
  if (count == 0) return 1;
  // One buffer per thread: threads do not share it, and its storage is reused between calls. It is
  // zeroed each time, so no values of an earlier batch remain.
  thread_local std::vector<double> scratch;
  scratch.assign(2 * std::size_t{count}, 0.0);
  if (!sys_uns_run_face_role(ctx, flx_trb_kw_system(ctx), FPTR_FACE_RHS_DIFF, first, count, 2, scratch.data()))
    return 0;
  // F and scratch both count from the batch's first face, not from face 0 of the zone. With stride
  // 5 and energy 4, f = 2 adds scratch[4] to F[14].
  for (std::uint32_t f = 0; f < count; ++f) F[std::size_t{stride} * f + energy] += scratch[2 * std::size_t{f}];
  return 1;
}

// ---- wall-function fluxes ---------------------------------------------------------

namespace {

// The wall's velocity at the face: the cluster's motion, or the face slots
// of a bare worker, or rest.
void wall_velocity(const zone_worker_t* ctx, std::uint32_t face, double v[3])
{
  // Rest is the fallback when neither source below applies.
  v[0] = v[1] = v[2] = 0.0;
  // The cluster's motion takes precedence over the slots and is evaluated at the face's own
  // position.
  if (ctx->cluster && ctx->cluster->movement.ismovement == 1 && ctx->zone) {
    movement_grid_velocity(zone_face_geometry(ctx->zone).of(face) + ZONE_FACE_X, &ctx->cluster->movement, v);
    return;
  }
  const zone_field_t* g = ctx->pack->cell + ZONE_SLOT_FACE_GRID_U;
  // All three components must be present; a partial set leaves the wall at rest.
  if (g[0] && g[1] && g[2])
    for (int i = 0; i < 3; ++i) v[i] = g[i][face];
}

// Velocity, wall shear and wall heat flux come from the given cell, while the conductivity uses
// the means of both cells of the face.
int wall_function_flux(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face, const double grad_T[3],
                       const double n[3], flx_wall_energy_e rule, double F[5])
{
  const zone_field_t* c = ctx->pack->cell;
  const std::uint32_t a = ctx->pack->face_cell_0[face], b = ctx->pack->face_cell_1[face];
  flx_mf_wall_face_t f{};
  wall_velocity(ctx, face, f.v_wall);
  // Relative to the wall, so a cell moving along with its wall has no slip.
  const double v[3] = {c[ZONE_SLOT_U][cell] - f.v_wall[0], c[ZONE_SLOT_V][cell] - f.v_wall[1],
                       c[ZONE_SLOT_W][cell] - f.v_wall[2]};
  const double v_n = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
  // Removes the normal part: v = (3, 4, 0) with n = (0, 1, 0) leaves t = (3, 0, 0). The vector is
  // not normalised here.
  for (int i = 0; i < 3; ++i) f.t[i] = v[i] - v_n * n[i];
  f.tau_w = c[ZONE_SLOT_WALL_SHEAR][cell];
  // An absent heat flux slot gives 0, as does an absent k_t slot below; the wall shear slot is
  // required.
  f.q_w = c[ZONE_SLOT_WALL_HEAT_FLUX] ? c[ZONE_SLOT_WALL_HEAT_FLUX][cell] : 0.0;
  const molecular_t* m = ctx->molecular;
  f.lambda = m->ka(ctx->eos, m, mean(ctx, ZONE_SLOT_R, a, b), mean(ctx, ZONE_SLOT_P, a, b), mean(ctx, ZONE_SLOT_T, a, b),
                   flx_mf_face_viscosity(ctx, a, b, face));
  f.k_t = c[ZONE_SLOT_FACE_K_T] ? c[ZONE_SLOT_FACE_K_T][face] : 0.0;
  flx_mf_diff_wall_function(f, grad_T, n, rule, F);
  return 1;
}

}  // namespace

// The four named forms differ only in the energy rule they pass on. Both adiabatic ones use
// conduction, so they give the same flux from the same slots.
int flx_mf_diff_trb_kw_automatic_wf_adiabatic(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face,
                                              const double grad_T[3], const double n[3], double F[5])
{
  return wall_function_flux(ctx, cell, face, grad_T, n, flx_wall_energy_e::conduction, F);
}
// Differs from the Nichols isothermic form, which passes heat_flux: here the rule is shear_work.
int flx_mf_diff_trb_kw_automatic_wf_isothermic(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face,
                                               const double grad_T[3], const double n[3], double F[5])
{
  return wall_function_flux(ctx, cell, face, grad_T, n, flx_wall_energy_e::shear_work, F);
}
int flx_mf_diff_trb_kw_nichols_wf_adiabatic(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face,
                                            const double grad_T[3], const double n[3], double F[5])
{
  return wall_function_flux(ctx, cell, face, grad_T, n, flx_wall_energy_e::conduction, F);
}
// The one form that selects the heat_flux rule, so the wall heat flux slot should be filled before
// it runs; otherwise q_w is 0.
int flx_mf_diff_trb_kw_nichols_wf_isothermic(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face,
                                             const double grad_T[3], const double n[3], double F[5])
{
  return wall_function_flux(ctx, cell, face, grad_T, n, flx_wall_energy_e::heat_flux, F);
}
