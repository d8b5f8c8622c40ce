/*
 * Supplies the per-cell kernels of the gas mixture and gathers them, with its wall, diffusive and
 * Jacobian face kernels, into one table. The source kernels work in batches: they bind a view of
 * the worker's arrays, return 0 before writing if the view, the output or an array they test is
 * absent, and otherwise fill block c - first of out_cell. Source Jacobians hold minus the
 * derivative of the source. The four initialisers share one layout and differ in the routine they
 * call and its time-level flag. sys_mcg_kernels() hands out the finished table.
 */
#include "models/sys_mcg_cell.h"

#include "flux/flx_mcg_diff.h"
#include "flux/jac_mcg.h"
#include "gas/eos.h"
#include "models/sys_cell_init.h"
#include "models/sys_mcg_diffusive.h"
#include "models/sys_mcg_jac.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mf_cell.h"
#include "models/sys_mcg_view.h"
#include "system/phys_table.h"
#include "system/sys_trb_slots.h"
#include "zone/zone_slots.h"

// ---- gravity ----------------------------------------------------------------------------

success_t sys_uns_mcg_cell_rhs_sorc_gravity(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const mcg_view_t v = mcg_view_t::of(w);
  double* out = w->out_cell;
  if (!v || !out) return 0;
  const double* g = g_gravity;
  for (std::uint32_t c = first; c < first + count; ++c) {
    // The cast widens the product before it is formed, so a large batch does not wrap at 32 bits.
    // With n = 6 the cell first + 2 starts at out[12]; its entries from 4 on are not written and
    // keep the caller's zeros.
    double* S = out + static_cast<std::size_t>(v.n) * (c - first);
    const double r = v.rho[c];
    const double* x[3] = {&v.x[MCG_X_U][c], &v.x[MCG_X_V][c], &v.x[MCG_X_W][c]};
    for (int a = 0; a < 3; ++a) S[a] = r * g[a];
    // Work of gravity on the moving gas, from the velocities and not the momenta, hence the factor
    // r. With r = 2, g = (0, 0, -10) and w = 3, S[2] is -20 and S[3] is -60.
    S[3] = r * (g[0] * *x[0] + g[1] * *x[1] + g[2] * *x[2]);
  }
  return 1;
}

success_t sys_uns_mcg_cell_lhs_sorc_gravity(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const mcg_view_t v = mcg_view_t::of(w);
  double* out = w->out_cell;
  if (!v || !out) return 0;
  const std::uint32_t n = v.n;
  const double* g = g_gravity;
  for (std::uint32_t c = first; c < first + count; ++c) {
    double* J = out + static_cast<std::size_t>(n) * n * (c - first);
    // The energy source is g . (r u), linear in the momenta, so its derivative is g itself and no
    // cell state is read. With n = 6 these are J[18] to J[20].
    for (int a = 0; a < 3; ++a) J[3 * n + a] = -g[a];
    // Adding to one partial density raises r by the same amount whichever species it is, so the
    // species columns are alike. With two species, n = 6, they are columns 4 and 5: J[4], J[5],
    // J[10], J[11], J[16] and J[17].
    for (std::uint32_t k = MCG_Q_SPECIES; k < n; ++k)
      for (int a = 0; a < 3; ++a) J[a * n + k] = -g[a];
  }
  return 1;
}

// ---- axisymmetric source --------------------------------------------------------------------

namespace {

// Chosen at compile time; it decides both the terms axi_source adds and the arrays complete() asks
// for. laminar adds the molecular stress, dnu the eddy viscosity on top, and kw the r k term as
// well.
enum class axi_model_e { inviscid, laminar, kw, dnu };

// What the axisymmetric kernels read, taken once per batch.
struct axi_view_t {
  mcg_view_t v;
  zone_field_t radius, z, mu_t, k, grad_u[3], grad_v[3], grad_w[3];
  phys_hoop_f hoop;
  static axi_view_t of(const zone_worker_t* w)
  {
    const zone_field_t* cell = w->pack->cell;
    // The members are filled by position, so this list must follow the order of their declaration.
    // The gradients start empty and are set by the loop below.
    axi_view_t a{mcg_view_t::of(w), cell[ZONE_CELL_VOLUME_WEIGHT], cell[ZONE_CELL_Z], cell[ZONE_SLOT_MU_T],
                 cell[MCG_CELL_K], {}, {}, {}, w->system->model.phys.hoop};
    // Nine consecutive slots, velocity component first and direction second: the z derivative of w
    // is MCG_GRAD_U + 8.
    for (int d = 0; d < 3; ++d) {
      a.grad_u[d] = cell[MCG_GRAD_U + d];
      a.grad_v[d] = cell[MCG_GRAD_U + 3 + d];
      a.grad_w[d] = cell[MCG_GRAD_U + 6 + d];
    }
    return a;
  }
  // Tests just what the chosen model reads. Of the gradients that is the diagonal three, the only
  // ones axi_source uses; dnu passes without k because its r k term stays zero.
  bool complete(axi_model_e m) const
  {
    if (!v || !radius || !z) return false;
    if (m == axi_model_e::inviscid) return true;
    if (!v.mu || !grad_u[0] || !grad_v[1] || !grad_w[2]) return false;
    if (m == axi_model_e::laminar) return true;
    return mu_t && (m == axi_model_e::dnu || k);
  }
};

// One loop for the four models. The `if constexpr` branches drop the unused terms at compile time,
// so an inviscid batch never touches the viscosity or gradient arrays, which may be absent there.
template <axi_model_e Model>
success_t axi_source(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const axi_view_t a = axi_view_t::of(w);
  double* out = w->out_cell;
  if (!out || !a.complete(Model)) return 0;
  for (std::uint32_t c = first; c < first + count; ++c) {
    const double p = a.v.x[MCG_X_P][c];
    double S = p;
    if constexpr (Model != axi_model_e::inviscid) {
      const double wc = a.v.x[MCG_X_W][c], zc = a.z[c];
      double mu_e = a.v.mu[c], rho_k = 0.0;
      if constexpr (Model != axi_model_e::laminar) mu_e += a.mu_t[c];
      if constexpr (Model == axi_model_e::kw) rho_k = a.v.rho[c] * a.k[c];
      // The hoop term comes from the function held by the system's model, called with the same w
      // and z as the source itself.
      S = flx_mf_axi_radial_source(p, wc, zc, mu_e, rho_k, a.grad_u[0][c], a.grad_v[1][c], a.grad_w[2][c],
                                   a.hoop(wc, zc));
    }
    // Only the radial momentum entry is written. Inviscid with p = 100000, radius 0.5 and n = 6,
    // the second cell of the batch gets 200000 in out[8].
    out[static_cast<std::size_t>(a.v.n) * (c - first) + FLX_MCG_RADIAL_MOMENTUM] = S / a.radius[c];
  }
  return 1;
}

using axi_row_f = void (*)(zone_worker_t* ctx, std::uint32_t cell, double* block);

// Row writes the undivided derivative for one cell; this wrapper supplies the loop, the block
// address, the sign and the division by the radius, so a row function must not apply them itself.
template <axi_row_f Row>
success_t axi_jacobian(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const axi_view_t a = axi_view_t::of(w);
  double* out = w->out_cell;
  if (!out || !a.v || !a.radius) return 0;
  const std::uint32_t n = a.v.n;
  for (std::uint32_t c = first; c < first + count; ++c) {
    double* J = out + static_cast<std::size_t>(n) * n * (c - first);
    Row(w, c, J);
    // The radius belongs to the mesh and not to the state, so it is a plain factor. With radius
    // 0.5, x is -2 and a derivative of 3 becomes -6. Rows other than radial momentum are not
    // scaled.
    const double x = -1.0 / a.radius[c];
    for (std::uint32_t k = 0; k < n; ++k) J[FLX_MCG_RADIAL_MOMENTUM * n + k] *= x;
  }
  return 1;
}

// ---- initialisations ----------------------------------------------------------------------

// The cell in the hooks' value order: r, p, T, r u, r v, r w, r E, the
// partial densities, by their slots, whichever system asks.
void mcg_cell_values(const zone_worker_t* w, std::uint32_t c, double* values)
{
  const zone_field_t* f = w->pack->cell;
  values[PHYS_VALUE_R] = f[MCG_CELL_RHO][c];
  values[PHYS_VALUE_P] = f[MCG_CELL_P + MCG_X_P][c];
  values[PHYS_VALUE_T] = f[MCG_CELL_P + MCG_X_T][c];
  // Relies on both orders running r u, r v, r w, r E; a change to either one has to be matched in
  // the other.
  for (int k = 0; k < 4; ++k) values[PHYS_VALUE_RU + k] = f[MCG_SLOT_Q + k][c];
  // Mixture 0 gives the species count. Without a mixture the loop does not run and the species
  // entries stay as the caller left them; with one, values needs room for PHYS_VALUE_SPECIES + ns
  // entries.
  const mcg_t* gas = mcg_get(0);
  for (std::uint32_t s = 0; gas && s < gas->ns; ++s) values[PHYS_VALUE_SPECIES + s] = f[MCG_SLOT_Q + MCG_Q_SPECIES + s][c];
}

// Pairs the first conserved slot with the reader above, so that the shared initialisation can work
// on this system without knowing its number of species.
const sys_cell_init_layout_t kLayout{MCG_SLOT_Q, mcg_cell_values};

}  // namespace

success_t sys_uns_mcg_cell_rhs_axi_sorc_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_source<axi_model_e::inviscid>(w, first, count);
}
success_t sys_uns_mcg_cell_rhs_axi_sorc_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_source<axi_model_e::laminar>(w, first, count);
}
success_t sys_uns_mcg_cell_rhs_axi_sorc_trb_kw(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_source<axi_model_e::kw>(w, first, count);
}
success_t sys_uns_mcg_cell_rhs_axi_sorc_trb_dnu(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_source<axi_model_e::dnu>(w, first, count);
}
success_t sys_uns_mcg_cell_lhs_axi_sorc_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_jacobian<jac_mcg_axi_sorc_inviscid>(w, first, count);
}
success_t sys_uns_mcg_cell_lhs_axi_sorc_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_jacobian<jac_mcg_axi_sorc_laminar>(w, first, count);
}
success_t sys_uns_mcg_cell_lhs_axi_sorc_trb(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_jacobian<jac_mcg_axi_sorc_trb>(w, first, count);
}

success_t sys_uns_mcg_cell_init_freestream(zone_worker_t* w, zone_range_t range)
{
  return sys_cell_init_freestream(w, range, false, kLayout);
}
success_t sys_uns_mcg_cell_init_freestream_unsteady(zone_worker_t* w, zone_range_t range)
{
  return sys_cell_init_freestream(w, range, true, kLayout);
}
success_t sys_uns_mcg_cell_init_domain(zone_worker_t* w, zone_range_t range)
{
  return sys_cell_init_domain(w, range, false, kLayout);
}
success_t sys_uns_mcg_cell_init_domain_unsteady(zone_worker_t* w, zone_range_t range)
{
  return sys_cell_init_domain(w, range, true, kLayout);
}

// ---- the kernel table ----------------------------------------------------------------------

namespace {

mcg_kernels_t model_kernels()
{
  // The empty braces give the entries a defined start value, so a combination that is not assigned
  // below does not hold garbage.
  mcg_kernels_t k{};
  k.jac_conv_wall[MCG_FIXED] = sys_uns_jac_mcg_conv_wall;
  k.jac_conv_wall[MCG_MOVING] = sys_uns_dof_jac_mcg_conv_wall;
  k.jac_conv_dig_odg[MCG_FIXED] = sys_uns_jac_mcg_conv_steger;
  k.jac_conv_dig_odg[MCG_MOVING] = sys_uns_dof_jac_mcg_conv_steger;
  k.jac_conv_dig[MCG_FIXED] = sys_uns_jac_mcg_conv_steger_dig;
  k.jac_conv_dig[MCG_MOVING] = sys_uns_dof_jac_mcg_conv_steger_dig;
  k.diff[MCG_DIFF_LAMINAR][MCG_THIN_LAYER] = sys_uns_flx_mcg_diff_laminar_thinlayer;
  k.diff[MCG_DIFF_LAMINAR][MCG_HASSELBACHER] = sys_uns_flx_mcg_diff_laminar_hasselbacher;
  k.diff[MCG_DIFF_LAMINAR][MCG_DIAMOND] = sys_uns_flx_mcg_diff_laminar_diamond;
  k.jac_diff[MCG_DIFF_LAMINAR][MCG_THIN_LAYER] = sys_uns_jac_mcg_diff_laminar_thinlayer;
  k.jac_diff[MCG_DIFF_LAMINAR][MCG_HASSELBACHER] = sys_uns_jac_mcg_diff_laminar_hasselbacher;
  k.jac_diff[MCG_DIFF_LAMINAR][MCG_DIAMOND] = sys_uns_jac_mcg_diff_laminar_diamond;
  k.diff[MCG_DIFF_KW][MCG_THIN_LAYER] = sys_uns_flx_mcg_diff_trb_kw_thinlayer;
  k.diff[MCG_DIFF_KW][MCG_HASSELBACHER] = sys_uns_flx_mcg_diff_trb_kw_hasselbacher;
  k.diff[MCG_DIFF_KW][MCG_DIAMOND] = sys_uns_flx_mcg_diff_trb_kw_diamond;
  k.jac_diff[MCG_DIFF_KW][MCG_THIN_LAYER] = sys_uns_jac_mcg_diff_trb_kw_thinlayer;
  k.jac_diff[MCG_DIFF_KW][MCG_HASSELBACHER] = sys_uns_jac_mcg_diff_trb_kw_hasselbacher;
  k.jac_diff[MCG_DIFF_KW][MCG_DIAMOND] = sys_uns_jac_mcg_diff_trb_kw_diamond;
  // Must be a reference: a plain auto would fill a copy and leave the table as it was. The indices
  // run gradient scheme, wall law, thermal wall condition.
  auto& wf = k.diff_wall_function[MCG_DIFF_KW];
  wf[MCG_WF_THIN_LAYER][MCG_WF_AUTOMATIC][MCG_WALL_ADIABATIC] = sys_uns_flx_mcg_diff_trb_kw_thinlayer_automatic_wf_adiabatic;
  wf[MCG_WF_THIN_LAYER][MCG_WF_AUTOMATIC][MCG_WALL_ISOTHERMIC] = sys_uns_flx_mcg_diff_trb_kw_thinlayer_automatic_wf_isothermic;
  wf[MCG_WF_THIN_LAYER][MCG_WF_NICHOLS][MCG_WALL_ADIABATIC] = sys_uns_flx_mcg_diff_trb_kw_thinlayer_nichols_wf_adiabatic;
  wf[MCG_WF_THIN_LAYER][MCG_WF_NICHOLS][MCG_WALL_ISOTHERMIC] = sys_uns_flx_mcg_diff_trb_kw_thinlayer_nichols_wf_isothermic;
  wf[MCG_WF_DIAMOND][MCG_WF_AUTOMATIC][MCG_WALL_ADIABATIC] = sys_uns_flx_mcg_diff_trb_kw_diamond_automatic_wf_adiabatic;
  wf[MCG_WF_DIAMOND][MCG_WF_AUTOMATIC][MCG_WALL_ISOTHERMIC] = sys_uns_flx_mcg_diff_trb_kw_diamond_automatic_wf_isothermic;
  wf[MCG_WF_DIAMOND][MCG_WF_NICHOLS][MCG_WALL_ADIABATIC] = sys_uns_flx_mcg_diff_trb_kw_diamond_nichols_wf_adiabatic;
  wf[MCG_WF_DIAMOND][MCG_WF_NICHOLS][MCG_WALL_ISOTHERMIC] = sys_uns_flx_mcg_diff_trb_kw_diamond_nichols_wf_isothermic;
  // The diagonals of the mean flow serve n equations.
  k.cell_lhs_dt = sys_uns_mf_cell_lhs_dt;
  k.cell_lhs_dual = sys_uns_mf_cell_lhs_dual;
  k.cell_rhs_gravity = sys_uns_mcg_cell_rhs_sorc_gravity;
  k.cell_lhs_gravity = sys_uns_mcg_cell_lhs_sorc_gravity;
  k.cell_rhs_axi[MCG_AXI_INVISCID] = sys_uns_mcg_cell_rhs_axi_sorc_inviscid;
  k.cell_rhs_axi[MCG_AXI_LAMINAR] = sys_uns_mcg_cell_rhs_axi_sorc_laminar;
  k.cell_rhs_axi[MCG_AXI_KW] = sys_uns_mcg_cell_rhs_axi_sorc_trb_kw;
  k.cell_rhs_axi[MCG_AXI_DNU] = sys_uns_mcg_cell_rhs_axi_sorc_trb_dnu;
  k.cell_lhs_axi[MCG_AXI_INVISCID] = sys_uns_mcg_cell_lhs_axi_sorc_inviscid;
  k.cell_lhs_axi[MCG_AXI_LAMINAR] = sys_uns_mcg_cell_lhs_axi_sorc_laminar;
  // Both turbulence models share one Jacobian, although their sources above differ in the r k
  // term.
  k.cell_lhs_axi[MCG_AXI_KW] = sys_uns_mcg_cell_lhs_axi_sorc_trb;
  k.cell_lhs_axi[MCG_AXI_DNU] = sys_uns_mcg_cell_lhs_axi_sorc_trb;
  // Index 0 is the steady form and index 1 the unsteady one, here and for the domains.
  k.init_freestream[0] = sys_uns_mcg_cell_init_freestream;
  k.init_freestream[1] = sys_uns_mcg_cell_init_freestream_unsteady;
  k.init_domain[0] = sys_uns_mcg_cell_init_domain;
  k.init_domain[1] = sys_uns_mcg_cell_init_domain_unsteady;
  // The outlet back-pressure control of the mean flow: the conditions'
  // pressures and the pressure entries of their state records are the same.
  k.update_bc = sys_uns_mf_update_bc;
  return k;
}

}  // namespace

// The table is built on the first call; the language makes concurrent first callers wait for it,
// and the reference stays valid for the rest of the run. Building it reads no run setting, so the
// call does not depend on the options having been read.
const mcg_kernels_t& sys_mcg_kernels()
{
  static const mcg_kernels_t kernels = model_kernels();
  return kernels;
}
