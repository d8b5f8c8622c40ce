// The named AUSM+-up and AUFSR kernels and the run settings of the mean-flow
// fluxes: each kernel gathers one face and calls its inline form.
#include "flux/flx_mf_aufsr.h"
#include "flux/flx_mf_ausm.h"
#include "core/global_settings.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "system/sys_flow_slots.h"
#include "zone/zone_stack.h"

// Each kernel gathers the left and right states of one face from the worker's pack and hands them
// to an inline AUSM+-up or AUFSR formula. Fixed-grid kernels pass a face speed of 0, while the
// moving ones pass the grid velocity projected on n. The AUSM kernels rebuild the settings from
// the run's globals on each call, so a changed global takes effect at the next face. The last two
// functions give the grid velocity of a face to other callers.
flx_mf_settings_t flx_mf_settings()
{
  const double mach = g_freestream.mach.value;
  // With g_steps > 0 and g_dual_time 0 the cut-off speed is infinite, so a free stream slower than
  // the reference velocity gets Mo^2 = min(1, inf) = 1.
  return {3.0 * g_reference_velocity * g_reference_velocity,
          mach * mach,
          {g_freestream.u.value, g_freestream.v.value, g_freestream.w.value},
          g_freestream.c,
          g_reference_velocity,
          flx_ausm_cutoff_speed(g_steps > 0 && g_dual_time == 0, g_reference_velocity)};
}

void flx_mf_conv_ausm(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  const flx_mf_face_view_t v = flx_mf_face_view(ctx->pack);
  flx_mf_ausm_up(v.left_of(face), v.right_of(face), n, 0.0, flx_mf_ausm_reference(flx_mf_settings()), F);
}

void flx_mf_conv_ausm_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  const flx_mf_face_view_t v = flx_mf_face_view(ctx->pack);
  double v_grid[3];
  v.grid_velocity(face, v_grid);
  // The grid velocity enters twice: its normal part shifts the fluxes, the whole vector sets the
  // reference Mach number. A grid moving exactly with the free stream gives a reference Mach
  // number of 0.
  flx_mf_ausm_up(v.left_of(face), v.right_of(face), n, flx_dot(v_grid, n),
                 flx_mf_ausm_reference_dof(flx_mf_settings(), v_grid), F);
}

void flx_mf_conv_aufsr(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  const flx_mf_face_view_t v = flx_mf_face_view(ctx->pack);
  flx_mf_aufsr<false>(flx_eos_gas_t{ctx->eos}, v.left_of(face), v.right_of(face), n, 0.0, F);
}

void flx_mf_conv_aufsr_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  const flx_mf_face_view_t v = flx_mf_face_view(ctx->pack);
  flx_mf_aufsr<false>(flx_eos_gas_t{ctx->eos}, v.left_of(face), v.right_of(face), n, v.grid_speed(face, n), F);
}

void flx_mf_conv_aufsr_plus(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  const flx_mf_face_view_t v = flx_mf_face_view(ctx->pack);
  flx_mf_aufsr<true>(flx_eos_gas_t{ctx->eos}, v.left_of(face), v.right_of(face), n, 0.0, F);
}

void flx_mf_conv_aufsr_plus_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  const flx_mf_face_view_t v = flx_mf_face_view(ctx->pack);
  flx_mf_aufsr_plus_moving(flx_eos_gas_t{ctx->eos}, v.left_of(face), v.right_of(face), n, v.grid_speed(face, n), F);
}

void flx_mf_face_grid_velocity(const zone_worker_t* ctx, std::uint32_t face, double v_g[3])
{
  // A moving cluster takes precedence: its velocity is evaluated from the face's position, and the
  // stored grid-velocity fields are not read.
  if (ctx->cluster && ctx->cluster->movement.ismovement == 1 && ctx->zone) {
    movement_grid_velocity(zone_face_geometry(ctx->zone).of(face) + ZONE_FACE_X, &ctx->cluster->movement, v_g);
    return;
  }
  // The three components sit in consecutive slots. If one of them is unset, the result stays zero
  // in all three.
  const zone_field_t* grid = ctx->pack->cell + ZONE_SLOT_FACE_GRID_U;
  v_g[0] = v_g[1] = v_g[2] = 0.0;
  if (grid[0] && grid[1] && grid[2]) flx_mf_face_view(ctx->pack).grid_velocity(face, v_g);
}

double flx_mf_face_grid_speed(const zone_worker_t* ctx, std::uint32_t face, const double n[3])
{
  double v_g[3];
  flx_mf_face_grid_velocity(ctx, face, v_g);
  return v_g[0] * n[0] + v_g[1] * n[1] + v_g[2] * n[2];
}
