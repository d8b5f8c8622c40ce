// The named equilibrium-gas diffusive kernels: each reads its cell and face
// values from the zone's slots and calls the mean flow's inline flux with the
// equilibrium gas's face values.
#include "flux/flx_eqb_diff.h"

#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/system_list.h"
#include "core/system_type.h"
#include "flux/flx_trb_face.h"
#include "gas/molecular.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_residual.h"
#include "zone/zone_fptr.h"

// Sums the molecular and turbulent parts into the effective coefficients that flx_mf_diff takes.
// The viscosity arrives ready made, while the conductivity is evaluated here from p_f and T_f.
flx_mf_diff_face_t flx_eqb_diff_face(const eos_t* eos, const molecular_t* m, double p_f, double T_f, const double u_f[3],
                                     double mu_f, double mu_t, double k_t, double hoop)
{
  flx_mf_diff_face_t f;
  f.u = u_f[0];
  f.v = u_f[1];
  f.w = u_f[2];
  f.mu_e = mu_f + mu_t;
  f.lambda_e = m->ka_pT(eos, m, p_f, T_f) + k_t;
  // Zero suits the forms without a k equation; diffusive overwrites it with the value its caller
  // passes.
  f.rho_k = 0.0;
  f.hoop = hoop;
  return f;
}

namespace {

// Unweighted mean of the two cells, whatever their sizes: 300 and 320 give 310. The slot must be
// present, as it is read without a test.
double face_mean(const zone_pack_record_t* pack, std::uint32_t slot, std::uint32_t c0, std::uint32_t c1)
{
  const zone_field_t& f = pack->cell[slot];
  return 0.5 * (f[c0] + f[c1]);
}

// An absent slot counts as zero, so an eddy-viscosity flux without stored turbulent values reduces
// to the laminar one.
double face_value_or_zero(const zone_pack_record_t* pack, std::uint32_t slot, std::uint32_t face)
{
  const zone_field_t& f = pack->cell[slot];
  return f ? f[face] : 0.0;
}

// Common body of the named kernels, which differ in the turbulent additions they pass. The
// defaulted rho_k is non-zero only for the k-omega form.
int diffusive(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face, const double* gu,
              const double* gv, const double* gw, const double* gT, const double* n, double mu_t, double k_t,
              double F[5], double rho_k = 0.0)
{
  const zone_pack_record_t* pack = ctx->pack;
  const molecular_t* m = ctx->molecular;
  const double p = face_mean(pack, ZONE_SLOT_P, c0, c1), T = face_mean(pack, ZONE_SLOT_T, c0, c1);
  const double u[3] = {face_mean(pack, ZONE_SLOT_U, c0, c1), face_mean(pack, ZONE_SLOT_V, c0, c1),
                       face_mean(pack, ZONE_SLOT_W, c0, c1)};
  // A stored face viscosity takes precedence; the molecular model is called only when the slot is
  // absent.
  const zone_field_t& stored = pack->cell[ZONE_SLOT_FACE_MU];
  const double mu = stored ? stored[face] : m->mu_pT(ctx->eos, m, p, T);
  const zone_field_t& z = pack->face[ZONE_FACE_Z];
  // u[2] is the mean w velocity, paired with the z of the face centre; without a z field the
  // coordinate passed is 0.
  const double hoop = ctx->system->model.phys.hoop(u[2], z ? z[face] : 0.0);
  flx_mf_diff_face_t values = flx_eqb_diff_face(ctx->eos, m, p, T, u, mu, mu_t, k_t, hoop);
  values.rho_k = rho_k;
  flx_mf_diff(values, gu, gv, gw, gT, n, flx_axis_mask(), F);
  return 1;
}

}  // namespace

int flx_eqb_diff_laminar(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                         const double grad_u[3], const double grad_v[3], const double grad_w[3], const double grad_T[3],
                         const double n[3], const double*, double F[5])
{
  return diffusive(ctx, c0, c1, face, grad_u, grad_v, grad_w, grad_T, n, 0.0, 0.0, F);
}

int flx_eqb_diff_trb_dnu(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                         const double grad_u[3], const double grad_v[3], const double grad_w[3], const double grad_T[3],
                         const double n[3], const double*, double F[5])
{
  const zone_pack_record_t* pack = ctx->pack;
  return diffusive(ctx, c0, c1, face, grad_u, grad_v, grad_w, grad_T, n,
                   face_value_or_zero(pack, ZONE_SLOT_FACE_MU_T, face), face_value_or_zero(pack, ZONE_SLOT_FACE_K_T, face),
                   F);
}

system_t* flx_eqb_turbulence_system(const zone_worker_t* ctx) { return flx_trb_kw_system(ctx); }

int flx_eqb_diff_add_trb_kw_faces(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count, double* F)
{
  // The 5 is the number of components per face and the 4 the place of energy among them: with
  // count 2, the entries changed are F[4] for face first and F[9] for face first + 1.
  return flx_trb_kw_add_energy_diffusion(ctx, first, count, F, 5, 4);
}

int flx_eqb_diff_add_trb_kw(zone_worker_t* ctx, double F[5]) { return flx_eqb_diff_add_trb_kw_faces(ctx, ctx->face, 1, F); }

int flx_eqb_diff_trb_kw(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                        const double grad_u[3], const double grad_v[3], const double grad_w[3], const double grad_T[3],
                        const double n[3], const double*, double F[5])
{
  constexpr std::int32_t kSstFlow = 3;  // the viscous-model word of an SST flow
  const trb_kw_face_view_t tv = trb_kw_face_view_t::of(ctx, ctx->system && ctx->system->viscous_model == kSstFlow);
  // Leaves before anything is written, so F is untouched when the turbulence values are
  // incomplete.
  if (!tv.complete()) return 0;
  const trb_kw_face_t t = tv.of_face(c0, c1, face);
  // This must come before the k diffusion, which adds to the energy component that the mean flow's
  // flux fills here.
  diffusive(ctx, c0, c1, face, grad_u, grad_v, grad_w, grad_T, n, t.mu_t, t.k_t, F, t.rho * t.k);
  // The one-face form takes its face from the context, not from an argument, so the context is
  // pointed at this face for the call and restored afterwards, on failure too. If the addition
  // fails, the result is 0 although F already holds the mean flow's part.
  const std::uint32_t saved = ctx->face;
  ctx->face = face;
  const int ok = flx_eqb_diff_add_trb_kw(ctx, F);
  ctx->face = saved;
  return ok;
}

// The arguments are unnamed because none is read; F keeps its earlier contents, so a caller must
// look at the returned 0 before using it.
int flx_eqb_diff_trb_dnu_wf(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, const double*, double*)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 9, "flx_eqb_diff", "flx_eqb_diff_trb_dnu_wf");
  return 0;
}
