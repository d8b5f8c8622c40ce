// The implicit operator of the mean-flow system: face Jacobian kernels over
// batches and their selector, the mean flow's shape of the system layer's
// operator and sweeps, and the primitive maps of the Rossow Jacobians.
#include "models/sys_mf_implicit.h"

#include "core/global_settings.h"
#include "core/march.h"
#include "flux/flx_mf_ausm.h"
#include "flux/jac_mf.h"
#include "models/sys_mf.h"
#include "models/sys_mf_cell_gas.h"
#include "models/sys_mf_face_sides.h"
#include "models/sys_mf_viscous_jacobian.h"
#include "numerics/axis.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

using sys_mf_parts::for_face_sides;
using sys_mf_parts::for_range;

using pair_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*, double*);
using pair_dof_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, std::uint32_t, const double*, double*,
                                 double*);
using one_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*);
using one_dof_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, std::uint32_t, const double*, double*);

constexpr int kBlock = 25;

template <pair_f J>
success_t face_dig_odg(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count, [w](std::uint32_t, std::uint32_t own, std::uint32_t nb, const double* n,
                                             double* dig, double* odg) { return J(w, own, nb, n, dig, odg); });
}

template <pair_dof_f J>
success_t face_dig_odg_dof(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count, [w](std::uint32_t f, std::uint32_t own, std::uint32_t nb, const double* n,
                                             double* dig, double* odg) { return J(w, own, nb, f, n, dig, odg); });
}

// dig = D + O S: the neighbour block taken at the mirrored wall state.
void mirror_into(const double D[25], const double O[25], double* dig)
{
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) dig[5 * i + j] = D[5 * i + j] + ((j >= 1 && j <= 3) ? -1.0 : 1.0) * O[5 * i + j];
}

template <one_f Dig, one_f Odg>
success_t face_noslip(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count,
                        [w](std::uint32_t, std::uint32_t own, std::uint32_t nb, const double* n, double* dig, double*) {
                          double D[25], O[25];
                          const int ok = Dig(w, own, nb, n, D) && Odg(w, own, nb, n, O);
                          if (ok) mirror_into(D, O, dig);
                          return ok;
                        });
}

template <one_dof_f Dig, one_dof_f Odg>
success_t face_noslip_dof(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count,
                        [w](std::uint32_t f, std::uint32_t own, std::uint32_t nb, const double* n, double* dig,
                            double*) {
                          double D[25], O[25];
                          const int ok = Dig(w, own, nb, f, n, D) && Odg(w, own, nb, f, n, O);
                          if (ok) mirror_into(D, O, dig);
                          return ok;
                        });
}

template <one_f Wall>
success_t face_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count,
                        [w](std::uint32_t, std::uint32_t own, std::uint32_t nb, const double* n, double* dig, double*) {
                          return Wall(w, own, nb, n, dig);
                        });
}

success_t face_wall_dof(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count,
                        [w](std::uint32_t f, std::uint32_t own, std::uint32_t nb, const double* n, double* dig,
                            double*) { return jac_mf_conv_wall_dig_r_ru_rv_rw_re_dof(w, own, nb, f, n, dig); });
}

bool rossow() { return g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH ||
                       g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF; }

#define KAVEX_HLLC_FACES(S)                                                                                        \
  zone_kernel_f hllc_##S(bool moving, bool noslip)                                                                 \
  {                                                                                                                \
    if (g_precondition == 1) {                                                                                     \
      if (moving) return SYS_UNS_UNSUPPORTED;                                                                      \
      return noslip ? face_noslip<jac_mf_conv_dig_hllc_##S##_preconditioned,                                      \
                                  jac_mf_conv_odg_hllc_##S##_preconditioned>                                      \
                    : face_dig_odg<jac_mf_conv_dig_odg_hllc_##S##_preconditioned>;                                 \
    }                                                                                                              \
    if (moving)                                                                                                    \
      return noslip ? face_noslip_dof<jac_mf_conv_dig_hllc_##S##_dof, jac_mf_conv_odg_hllc_##S##_dof>             \
                    : face_dig_odg_dof<jac_mf_conv_dig_odg_hllc_##S##_dof>;                                        \
    return noslip ? face_noslip<jac_mf_conv_dig_hllc_##S, jac_mf_conv_odg_hllc_##S>                               \
                  : face_dig_odg<jac_mf_conv_dig_odg_hllc_##S>;                                                    \
  }
KAVEX_HLLC_FACES(roe)
KAVEX_HLLC_FACES(davis)
#undef KAVEX_HLLC_FACES

// ---- The AUSM+-up flux's own blocks ----------------------------------------------

// The face state of conserved values q, completed as the expansion
// completes a cell's.
template <class Gas>
flx_mf_state_t ausm_side(const Gas& gas, const double q[5])
{
  flx_mf_state_t s;
  s.r = q[0];
  s.u = q[1] / s.r;
  s.v = q[2] / s.r;
  s.w = q[3] / s.r;
  s.E = q[4] / s.r;
  s.p = gas.p(q);
  s.T = gas.T(s.r, s.p);
  s.H = s.E + s.p / s.r;
  s.c = gas.c(s.r, s.p, s.T);
  return s;
}

// The conserved values of cell c from its expanded slots.
void conserved_of(const zone_worker_t* w, std::uint32_t c, double q[5])
{
  const zone_field_t* f = w->pack->cell;
  const double r = f[ZONE_SLOT_R][c];
  q[0] = r;
  q[1] = r * f[ZONE_SLOT_U][c];
  q[2] = r * f[ZONE_SLOT_V][c];
  q[3] = r * f[ZONE_SLOT_W][c];
  q[4] = r * f[ZONE_SLOT_E][c];
}

template <class Gas>
void ausm_up_blocks_of(const Gas& gas, const flx_ausm_reference_t& ref, const zone_worker_t* w, std::uint32_t own,
                       std::uint32_t nb, const double n[3], double dig[25], double odg[25])
{
  double q[2][5];
  conserved_of(w, own, q[0]);
  conserved_of(w, nb, q[1]);
  const flx_mf_state_t sides[2] = {ausm_side(gas, q[0]), ausm_side(gas, q[1])};
  for (int side = 0; side < 2; ++side) {
    double* J = side == 0 ? dig : odg;
    const double r = q[side][0], a = sides[side].c;
    // Central differences (the flux has kinks where the two states meet,
    // in the pressure jump's scaling of its reference Mach number), steps of
    // 1e-6 of each component's own scale.
    const double scale[5] = {r, r * a, r * a, r * a, r * a * a};
    for (int j = 0; j < 5; ++j) {
      double up[5], down[5];
      for (int e = 0; e < 5; ++e) up[e] = down[e] = q[side][e];
      up[j] += 1e-6 * scale[j];
      down[j] -= 1e-6 * scale[j];
      const double h = up[j] - down[j];
      const flx_mf_state_t u = ausm_side(gas, up), d = ausm_side(gas, down);
      double Fu[5], Fd[5];
      flx_mf_ausm_up(side == 0 ? u : sides[0], side == 0 ? sides[1] : u, n, 0.0, ref, Fu);
      flx_mf_ausm_up(side == 0 ? d : sides[0], side == 0 ? sides[1] : d, n, 0.0, ref, Fd);
      for (int i = 0; i < 5; ++i) J[5 * i + j] = (Fu[i] - Fd[i]) / h;
    }
  }
}

success_t face_ausm_up(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const flx_ausm_reference_t ref = flx_mf_ausm_reference(flx_mf_settings());
  return mf_cell::with_gas(w->eos, [&](const auto& gas) {
    return for_face_sides(w, first, count,
                          [&](std::uint32_t, std::uint32_t own, std::uint32_t nb, const double* n, double* dig,
                              double* odg) {
                            ausm_up_blocks_of(gas, ref, w, own, nb, n, dig, odg);
                            return 1;
                          });
  });
}

bool ausm_up_flux()
{
  return g_convection_flux == CONVECTION_FLUX_AUSM || g_convection_flux == CONVECTION_FLUX_AUSM_UP;
}

// The scheme's kernel of an interior face (or of a no-slip face composed).
zone_kernel_f scheme_kernel(bool moving, bool noslip)
{
  switch (g_convection_jacobian) {
    case CONVECTION_JACOBIAN_HLLC_ROE:
    case CONVECTION_JACOBIAN_HLLC_DAVIS:
      // With the AUSM+-up flux the PETSc marches take that flux's own blocks
      // in place of the HLLC ones: these dissipate the sound less than the
      // flux, and from a CFL number of about 20 on the iteration amplified
      // what the flux damps (limit cycles also under exact linear solves).
      // The point-implicit sweeps keep the HLLC blocks, which carry each
      // wave one way: with the flux's own blocks six sweeps let a plate at
      // CFL 50000 diverge.
      if (ausm_up_flux() && system_time_march_is_petsc(g_time_march) && !moving && !noslip && g_precondition != 1)
        return face_ausm_up;
      return g_convection_jacobian == CONVECTION_JACOBIAN_HLLC_ROE ? hllc_roe(moving, noslip)
                                                                    : hllc_davis(moving, noslip);
    case CONVECTION_JACOBIAN_VANLEER:
      if (moving) return SYS_UNS_UNSUPPORTED;
      return noslip ? face_noslip<jac_mf_conv_dig_vanleer, jac_mf_conv_odg_vanleer>
                    : face_dig_odg<jac_mf_conv_dig_odg_vanleer>;
    case CONVECTION_JACOBIAN_ROSSOW_LOWMACH:
    case CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF:
      if (moving) return SYS_UNS_UNSUPPORTED;
      return noslip ? face_noslip<jac_mf_conv_dig_rossow_lowmach, jac_mf_conv_odg_rossow_lowmach>
                    : face_dig_odg<jac_mf_conv_dig_odg_rossow_lowmach>;
    default:
      return SYS_UNS_UNSUPPORTED;
  }
}

zone_kernel_f wall_kernel(bool moving)
{
  if (rossow()) return moving ? SYS_UNS_UNSUPPORTED : face_wall<jac_mf_conv_wall_dig_r_u_v_w_p>;
  return moving ? face_wall_dof : face_wall<jac_mf_conv_wall_dig_r_ru_rv_rw_re>;
}

}  // namespace

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                          std::uint64_t own, std::uint32_t own_type,
                                                                          std::uint64_t other, std::uint32_t)
{
  // Rows of ghost and halo cells are not assembled here; 2d and axis sides
  // carry no flux.
  if (own_type == CELL_TYPE_GHOST || (own & (BCF_NEIG | BCF_CONNECTOR)) || (other & BCF_2D_AXIS))
    return ZONE_KERNEL_NONE;
  const bool moving = (face & FACE_FLAG_MOVING) != 0;
  if (other & (BCF_IMPERMEABLE | BCF_SYMMETRY)) return wall_kernel(moving);
  if (other & BCF_NOSLIP) {
    const int diagonal = w->system->model.flow.wall_convection_diagonal;
    if (diagonal == 2) return wall_kernel(moving);
    if (diagonal == 1) return scheme_kernel(moving, true);
  }
  // The ghost of an outlet, inlet or in-out face moves with its cell, and
  // the operator takes it along through the ghost's block (the boundary
  // dispatch's ghost response). The van Leer split, so folded, leaves the
  // block of a subsonic outlet cell without the dissipation of the incoming
  // acoustic wave (sweeps and PETSc solves diverge, held fixed they stalled):
  // these faces take the HLLC blocks of the flux's estimate instead, the
  // exact derivative of an HLLC face.
  if ((other & (BCF_OUTLET | BCF_INLET | BCF_INOUT)) && !moving && g_convection_jacobian == CONVECTION_JACOBIAN_VANLEER)
    return g_convection_flux == CONVECTION_FLUX_HLLC_DAVIS ? hllc_davis(false, false) : hllc_roe(false, false);
  return scheme_kernel(moving, false);
}


// ---- The stage's operator: the system layer's, with the mean flow's shape ----------

namespace {

int absent_momentum()
{
  for (int a = 0; a < 3; ++a)
    if (!g_axis_active.axis[a]) return 1 + a;
  return 0;
}

}  // namespace

sys_uns_implicit_shape_t sys_mf_implicit_shape()
{
  const int absent = absent_momentum();
  return {MF_EQUATIONS, absent ? absent : SYS_UNS_IMPLICIT_KEEP_ALL};
}

int sys_mf_implicit_dropped_momentum() { return absent_momentum(); }

success_t sys_uns_solve_point_implicit_mf(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_sweep(w, sys_mf_implicit_shape());
}

success_t sys_uns_linear_residual_mf(zone_worker_t* w, zone_range_t range)
{
  return sys_uns_implicit_linear_residual(w, range, sys_mf_implicit_shape());
}

namespace {

// Maps a set of the range's cells between conservative and primitive
// increments, linearised at the cell's state.
template <void (*Map)(zone_worker_t*, const double*, double*)>
success_t map_set(zone_worker_t* w, zone_range_t range, zone_set_e which)
{
  const zone_set_view_t Q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t v = zone_set_view(w, which);
  if (!Q || !v) return 0;
  for_range(range, [&](std::uint32_t i) { Map(w, Q.of(i), v.of(i)); });
  return 1;
}

}  // namespace

success_t sys_uns_mf_cell_rhs_to_primitive(zone_worker_t* w, zone_range_t range)
{
  return map_set<jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p>(w, range, ZONE_SET_RHS);
}

success_t sys_uns_mf_cell_dq_to_conservative(zone_worker_t* w, zone_range_t range)
{
  return map_set<jac_mf_dq_r_u_v_w_p_to_r_ru_rv_rw_re>(w, range, ZONE_SET_DQ);
}

void sys_mf_install_implicit(system_t* system)
{
  system_selectors_t& s = system->select;
  s.face_pair_conv = sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_;
  if (system->viscous_model != MF_INVISCID) s.face_pair_diff = sys_uns_compressible_fluid_mean_flow_face_lhs_diff_dig_odg_;
  s.cell[FPTR_CELL_LHS_DT] = sys_uns_compressible_fluid_mean_flow_cell_lhs_dt_;
  if (g_dual_time) s.cell[FPTR_CELL_LHS_DUAL] = sys_uns_compressible_fluid_mean_flow_cell_lhs_dual_;
  if (g_axisymmetric) s.cell[FPTR_CELL_LHS_AXI_SORC] = sys_uns_compressible_fluid_mean_flow_cell_lhs_axi_sorc_;
  sys_uns_install_sweeps(system, sys_uns_solve_point_implicit_mf, sys_uns_linear_residual_mf);
  if (rossow()) {
    system_op_f* ops = system->ops;
    ops[FPTR_SYSTEM_CELL_RHS_TRANSFORM] = sys_uns_mf_cell_rhs_to_primitive;
    ops[FPTR_SYSTEM_CELL_LHS_TRANSFORM] = sys_uns_mf_cell_dq_to_conservative;
  }
}

success_t sys_mf_jac_conv_dig_odg_ausm_up(zone_worker_t* w, std::uint32_t own, std::uint32_t nb, const double n[3],
                                         double dig[25], double odg[25])
{
  const flx_ausm_reference_t ref = flx_mf_ausm_reference(flx_mf_settings());
  mf_cell::with_gas(w->eos, [&](const auto& gas) { ausm_up_blocks_of(gas, ref, w, own, nb, n, dig, odg); });
  return 1;
}
