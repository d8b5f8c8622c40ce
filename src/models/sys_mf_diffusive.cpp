/*
 * Computes the viscous and heat fluxes through the faces of the perfect-gas mean flow and prepares
 * the cell data they read. The expansion pass writes velocity, pressure, temperature and molecular
 * viscosity; the pack pass then turns the expanded values into gradients, so it must come second.
 * The face kernels join gradients from one of three methods with values averaged over the two
 * cells, laminar or with the Spalart-Allmaras eddy viscosity, while k-omega faces go to kernels
 * shared with other flows. Selectors choose a kernel from the face's flags, and the installer at
 * the end puts them into a viscous system.
 */
#include "models/sys_mf_diffusive.h"

#include "models/sys_flow_diffusive.h"
#include "models/sys_eqb_diffusive.h"
#include "models/sys_flow_turbulent.h"

#include <cmath>

#include "core/global_settings.h"
#include "flux/flx_mf_diff.h"
#include "flux/flx_trb_face.h"
#include "flux/flx_trb_sa.h"
#include "flux/flx_trb_wall.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mf.h"
#include "models/sys_mf_kernels.h"
#include "models/sys_mf_nodes.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone_fptr.h"
#include "numerics/geom_face_gradient.h"
#include "system/phys_table.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "zone/zone_stack.h"

namespace {

using flow_diff::cell_gradient_view_t;
using flow_diff::diamond_view_t;
using flow_diff::diff_view_t;
using flow_diff::face_gradient_e;
using flow_diff::method_complete;
using flow_diff::method_of;
using flow_diff::DIFF_T;
using flow_diff::DIFF_U;
using flow_diff::DIFF_V;
using flow_diff::DIFF_W;
using flow_diff::DIFF_VARIABLES;
using flow_diff::kDiffGradients;
using flow_diff::kDiffNodes;
using flow_diff::kDiffValues;

// The perfect gas's face values besides the gradients: means of the two
// cells, the viscosity of the mean state and its conductivity, the hoop
// strain.
struct mf_face_values_t {
  // mu_e is the molecular model's mu at the mean density, p and T, as the
  // turbulence values of the face compute it.
  static constexpr bool kTurbulenceViscosity = true;
  // The values are plain means of cells a and b, so exchanging the two cells gives the same
  // result. f is needed only for the radius in the hoop strain.
  flx_mf_diff_face_t operator()(const diff_view_t& v, std::uint32_t f, std::uint32_t a, std::uint32_t b) const
  {
    const double r = 0.5 * (v.q.of(a)[0] + v.q.of(b)[0]);
    const double pf = 0.5 * (v.p[a] + v.p[b]);
    const double Tf = 0.5 * (v.T[a] + v.T[b]);
    const molecular_t* m = v.molecular;
    flx_mf_diff_face_t face;
    face.u = 0.5 * (v.value[DIFF_U][a] + v.value[DIFF_U][b]);
    face.v = 0.5 * (v.value[DIFF_V][a] + v.value[DIFF_V][b]);
    face.w = 0.5 * (v.value[DIFF_W][a] + v.value[DIFF_W][b]);
    // Viscosity is evaluated once at the mean state instead of averaging the cells' stored values;
    // the two differ because viscosity is not linear in temperature. It has to come before the
    // conductivity, which takes it as an argument.
    face.mu_e = m->mu(v.eos, m, r, pf, Tf);
    face.lambda_e = m->ka(v.eos, m, r, pf, Tf, face.mu_e);
    // A zero here keeps the turbulent normal stress out of the flux. The Spalart-Allmaras values
    // start from this result and so inherit the zero.
    face.rho_k = 0.0;
    // Uses the mean w set above and the z of the face centroid, which is the radius in an
    // axisymmetric run.
    face.hoop = v.hoop(face.w, v.faces.of(f)[ZONE_FACE_Z]);
    return face;
  }
};

// The Spalart-Allmaras flows' face values: the laminar ones with the eddy
// viscosity of the model's law at the means of the two cells' density and
// nu~ with the face's molecular viscosity, and the turbulent conductivity
// cp mu_t / 0.9 of the mean state, as the model's face kernel gives them.
struct sa_face_values_t {
  // The cells' nu~ field, borrowed from the pack. The functor does not test it, so whoever builds
  // one must rule out null first, as face_diff does.
  zone_field_t nu;
  flx_mf_diff_face_t operator()(const diff_view_t& v, std::uint32_t f, std::uint32_t a, std::uint32_t b) const
  {
    flx_mf_diff_face_t face = mf_face_values_t{}(v, f, a, b);
    const double r = 0.5 * (v.q.of(a)[0] + v.q.of(b)[0]);
    // face.mu_e is still the purely molecular viscosity here, which is what the model's law
    // expects. Adding mu_t to it before this call would feed the law a wrong viscosity.
    const double mu_t = trb_sa_eddy_viscosity(r, 0.5 * (nu[a] + nu[b]), face.mu_e);
    const double cp = v.eos->cp_fn(v.eos, r, 0.5 * (v.p[a] + v.p[b]), 0.5 * (v.T[a] + v.T[b]));
    face.mu_e += mu_t;
    // Adds to the molecular conductivity already there: cp = 1000 and mu_t = 0.0009 contribute
    // 1000 * 0.0009 / 0.9 = 1.
    face.lambda_e += trb_sa_conductivity(cp, mu_t);
    return face;
  }
};

// The viscous models whose kernels are instantiated here. The k-omega ones are missing because the
// shared turbulent selection supplies theirs.
enum class viscous_e { laminar, sa };

template <face_gradient_e Method, viscous_e Model = viscous_e::laminar>
success_t face_diff(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  if constexpr (Model == viscous_e::laminar) {
    return flow_diff::face_diff<Method>(w, first, count, mf_face_values_t{});
  } else {
    // Makes a newly added model fail to compile until it has its own branch, instead of quietly
    // running as Spalart-Allmaras.
    static_assert(Model == viscous_e::sa);
    const sa_face_values_t values{w->pack->cell[ZONE_SLOT_NU]};
    // Without the nu~ field the batch fails; carrying on would dereference null in the functor.
    if (!values.nu) return 0;
    return flow_diff::face_diff<Method>(w, first, count, values);
  }
}

// The mean flow's laminar kernels, by method.
const flow_diff::method_kernels_t kLaminar{sys_uns_flx_mf_diff_laminar_thinlayer,
                                          sys_uns_flx_mf_diff_laminar_hasselbacher,
                                          sys_uns_flx_mf_diff_laminar_diamond};

zone_kernel_f select_laminar(std::uint64_t flags, face_gradient_e method)
{
  return flow_diff::select_by_method(flags, method, kLaminar);
}

// The perfect gas's k-omega fluxes add nothing after the model's.
static_assert(flow_diff::lends_viscosity<mf_face_values_t>);

// What the shared k-omega code needs to know of this gas: the functor for the molecular face
// values, and a closing step that here has nothing to do and reports success.
struct mf_gas_t {
  using laminar_t = mf_face_values_t;
  static success_t finish(zone_worker_t*, std::uint32_t, std::uint32_t) { return 1; }
};

zone_kernel_f select_turbulent(const zone_worker_t* w, std::uint64_t flags, face_gradient_e method)
{
  return flow_diff::select_turbulent<mf_gas_t>(w, flags, method);
}

// The Spalart-Allmaras flows: the model has no wall function, so a
// wall-function face is an unsupported combination.
const flow_diff::method_kernels_t kEddyViscosity{sys_uns_flx_mf_diff_trb_dnu_thinlayer,
                                                sys_uns_flx_mf_diff_trb_dnu_hasselbacher,
                                                sys_uns_flx_mf_diff_trb_dnu_diamond};

zone_kernel_f select_eddy_viscosity(std::uint64_t flags, face_gradient_e method)
{
  // Tested before the wall functions, so a 2d or axis face that also carries a wall-function bit
  // gets no kernel and is not refused.
  if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;
  if (flags & (BCF_AUTOMATIC_WF | BCF_NICHOLS_WF)) return SYS_UNS_UNSUPPORTED;
  return flow_diff::select_by_method(flags, method, kEddyViscosity);
}

// The wall-function kernels of the Spalart-Allmaras flows: none computes a
// flux. The thin-layer ones report under their own names, the others
// through the flow's wall-function flux of the model.
template <face_gradient_e Method>
success_t face_diff_trb_dnu_wf(zone_worker_t* w, std::uint32_t first, std::uint32_t count, const char* name)
{
  if constexpr (Method == face_gradient_e::thin_layer) {
    return flx_trb_dnu_no_wall_function(name);
  } else {
    const double zero[3] = {0.0, 0.0, 0.0};
    // The count is tested first because an empty batch has no first face whose cell could be read.
    // Otherwise one call for the first face reports for the whole batch, with zero vectors and no
    // output block.
    return count == 0 || flx_mf_diff_trb_dnu_wf(w, w->pack->face_cell_0[first], first, zero, zero, nullptr);
  }
}

// One-entry lists matched by position: the gradient slot to fill, the cell value to read and its
// node counterpart. They serve second order, where temperature is the one gradient left to form
// after the inviscid pack.
const std::uint32_t kTemperatureGradient[1] = {ZONE_SLOT_GRAD_T};
const std::uint32_t kTemperatureValue[1] = {std::uint32_t{ZONE_SLOT_EXPANDED} + MF_X_T};
const std::uint32_t kTemperatureNode[1] = {2};

success_t gradients_of(zone_worker_t* w, std::uint32_t first, std::uint32_t count, const gradient_list_t& list)
{
  const system_t* s = w->system;
  const zone_range_t cells{first, count, 1};
  // The offset skips the first GRADIENT_METHODS entries of the table, and the remainder keeps a
  // non-negative method number inside the block that follows. If there were 4 methods, method 1
  // would take entry 4 + 1 = 5.
  return g_gradient_table[GRADIENT_METHODS + s->cell_gradient % GRADIENT_METHODS](w, cells, list);
}

}  // namespace

// These named functions give each template instance a plain address for the method tables above,
// which the selectors read.
success_t sys_uns_flx_mf_diff_laminar_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff<face_gradient_e::thin_layer>(w, first, count);
}

success_t sys_uns_flx_mf_diff_laminar_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff<face_gradient_e::hasselbacher>(w, first, count);
}

success_t sys_uns_flx_mf_diff_laminar_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff<face_gradient_e::diamond>(w, first, count);
}

// The laminar selectors ignore the worker: the face's flags and the method, fixed by which
// selector was installed, decide everything. The method is therefore settled once per system and
// not looked up for each face.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_thinlayer_(zone_worker_t*, std::uint64_t flags)
{
  return select_laminar(flags, face_gradient_e::thin_layer);
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_hasselbacher_(zone_worker_t*,
                                                                                        std::uint64_t flags)
{
  return select_laminar(flags, face_gradient_e::hasselbacher);
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_diamond_(zone_worker_t*, std::uint64_t flags)
{
  return select_laminar(flags, face_gradient_e::diamond);
}

// Unlike the laminar and Spalart-Allmaras selectors, the k-omega ones pass the worker on, because
// the shared selection takes it besides the flags.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_kw_thinlayer_(zone_worker_t* w, std::uint64_t flags)
{
  return select_turbulent(w, flags, face_gradient_e::thin_layer);
}
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_kw_hasselbacher_(zone_worker_t* w,
                                                                                       std::uint64_t flags)
{
  return select_turbulent(w, flags, face_gradient_e::hasselbacher);
}
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_kw_diamond_(zone_worker_t* w, std::uint64_t flags)
{
  return select_turbulent(w, flags, face_gradient_e::diamond);
}
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_dnu_thinlayer_(zone_worker_t*, std::uint64_t flags)
{
  return select_eddy_viscosity(flags, face_gradient_e::thin_layer);
}
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_dnu_hasselbacher_(zone_worker_t*,
                                                                                        std::uint64_t flags)
{
  return select_eddy_viscosity(flags, face_gradient_e::hasselbacher);
}
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_dnu_diamond_(zone_worker_t*, std::uint64_t flags)
{
  return select_eddy_viscosity(flags, face_gradient_e::diamond);
}

success_t sys_uns_flx_mf_diff_trb_dnu_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff<face_gradient_e::thin_layer, viscous_e::sa>(w, first, count);
}
success_t sys_uns_flx_mf_diff_trb_dnu_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff<face_gradient_e::hasselbacher, viscous_e::sa>(w, first, count);
}
success_t sys_uns_flx_mf_diff_trb_dnu_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff<face_gradient_e::diamond, viscous_e::sa>(w, first, count);
}

// `#NAME` turns the kernel's suffix into text, so the message carries the full name of the kernel
// that was called. Only the thin-layer branch uses that text.
#define KAVEX_MF_DNU_WF(METHOD, NAME)                                                                    \
  success_t sys_uns_flx_mf_diff_trb_dnu_##NAME(zone_worker_t* w, std::uint32_t first, std::uint32_t count) \
  {                                                                                                      \
    return face_diff_trb_dnu_wf<face_gradient_e::METHOD>(w, first, count, "sys_uns_flx_mf_diff_trb_dnu_" #NAME); \
  }
// One family is four kernels: automatic or Nichols wall function, each adiabatic or isothermic.
// The prefix is pasted into the name, so `thinlayer` gives
// sys_uns_flx_mf_diff_trb_dnu_thinlayer_automatic_wf_adiabatic and its three siblings.
#define KAVEX_MF_DNU_WF_FAMILY(METHOD, PREFIX)          \
  KAVEX_MF_DNU_WF(METHOD, PREFIX##_automatic_wf_adiabatic)  \
  KAVEX_MF_DNU_WF(METHOD, PREFIX##_automatic_wf_isothermic) \
  KAVEX_MF_DNU_WF(METHOD, PREFIX##_nichols_wf_adiabatic)    \
  KAVEX_MF_DNU_WF(METHOD, PREFIX##_nichols_wf_isothermic)
KAVEX_MF_DNU_WF_FAMILY(thin_layer, thinlayer)
KAVEX_MF_DNU_WF_FAMILY(hasselbacher, hasselbacher)
KAVEX_MF_DNU_WF_FAMILY(diamond, diamond)
#undef KAVEX_MF_DNU_WF_FAMILY
#undef KAVEX_MF_DNU_WF

select_face_f sys_mf_diffusive_selector(int viscous_model, int face_gradient)
{
  // Rows are model families and columns the `face_gradient` number: 0 hasselbacher, 1 diamond, 2
  // thin layer. The method_kernels_t lists above start with thin layer instead, so copying the
  // order from one to the other would select the wrong method without any error.
  static const select_face_f kTable[3][3] = {
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_hasselbacher_,
       sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_diamond_,
       sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_thinlayer_},
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_kw_hasselbacher_,
       sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_kw_diamond_,
       sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_kw_thinlayer_},
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_dnu_hasselbacher_,
       sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_dnu_diamond_,
       sys_uns_compressible_fluid_mean_flow_face_rhs_diff_trb_dnu_thinlayer_},
  };
  // Keeps the column index inside the table. Null is also the answer for a model without a row,
  // the inviscid one among them, so callers must be ready for it.
  if (face_gradient < 0 || face_gradient > 2) return nullptr;
  switch (viscous_model) {
    case MF_LAMINAR:
      return kTable[0][face_gradient];
    case MF_KW_TNT:
    // Both k-omega variants share one row, which is why the query below can probe this table with
    // MF_KW_SST alone and still recognise a TNT flow.
    case MF_KW_SST:
      return kTable[1][face_gradient];
    case MF_SA:
      return kTable[2][face_gradient];
    default:
      return nullptr;
  }
}

// Tells a k-omega flow by comparing its installed face selector with the known k-omega selectors,
// so the answer follows what will really run. A new k-omega selector must be added to the
// comparison or its flows are reported as not keeping the values.
bool sys_mf_diffusive_keeps_trb_kw_face_values(const system_t* flow)
{
  if (!flow || flow->frozen) return false;
  const select_face_f s = flow->select.face[FPTR_FACE_RHS_DIFF];
  // Tries each `face_gradient` number in both tables. The selector is tested for null first, since
  // a table may answer null and an empty slot would then count as a match.
  for (int method = 0; method < 3; ++method)
    if (s && (s == sys_mf_diffusive_selector(MF_KW_SST, method) || s == sys_eqb_diffusive_selector(MF_KW_SST, method)))
      return true;
  // The mixture's one selector serves every model; its k-omega fluxes keep them.
  return s == sys_uns_compressible_fluid_mcg_face_rhs_diff_ &&
         (flow->viscous_model == MF_KW_TNT || flow->viscous_model == MF_KW_SST);
}

success_t sys_mf_expand_cells_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  // Must come first: the viscosity loop below reads the pressure and temperature this call writes
  // for the same cells.
  if (!sys_mf_expand_cells(w, first, count)) return 0;
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  // The expanded values occupy consecutive slots, so the MF_X_ numbers are offsets from this base.
  const zone_field_t* x = w->pack->cell + ZONE_SLOT_EXPANDED;
  const zone_field_t p = x[MF_X_P], T = x[MF_X_T], mu = w->pack->cell[ZONE_SLOT_MU];
  const eos_t* eos = w->eos;
  const molecular_t* m = w->molecular;
  // When the viscosity slot or the molecular model is absent the call fails, though the expanded
  // values of the batch have been written by then.
  if (!mu || !m) return 0;
  for (std::uint32_t c = first; c < first + count; ++c) mu[c] = m->mu(eos, m, q.of(c)[0], p[c], T[c]);
  return 1;
}

success_t sys_mf_pack_cells_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  // At second order the inviscid pack runs first and temperature alone is added. At first order
  // that pack is not called, so velocity and temperature gradients are all formed here; dropping
  // this branch would leave the diffusive fluxes without them.
  if (g_spatial_order >= 2) {
    if (!sys_mf_pack_cells_inviscid(w, first, count)) return 0;
    return gradients_of(w, first, count, {1, kTemperatureValue, kTemperatureNode, kTemperatureGradient});
  }
  return gradients_of(w, first, count, {DIFF_VARIABLES, kDiffValues, kDiffNodes, kDiffGradients});
}

success_t sys_mf_pack_cells_ghost_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  // At first order the && skips the inviscid ghost pack, and the loop below clears the velocity
  // gradients itself.
  if (g_spatial_order >= 2 && !sys_mf_pack_cells_ghost(w, first, count)) return 0;
  const cell_gradient_view_t cg = cell_gradient_view_t::of(w->pack);
  // All gradient fields must be present, since the loop writes through them without further tests.
  if (!cg.complete()) return 0;
  // At second order the inviscid ghost pack has zeroed u, v and w already.
  const int from = g_spatial_order >= 2 ? DIFF_T : DIFF_U;
  // Starting at DIFF_T is enough only while temperature comes after the three velocities in the
  // numbering; a velocity-like variable numbered before it would need clearing by the inviscid
  // ghost pack.
  for (std::uint32_t c = first; c < first + count; ++c)
    for (int k = from; k < DIFF_VARIABLES; ++k)
      for (int d = 0; d < 3; ++d) cg.g[k][d][c] = 0.0;
  return 1;
}

namespace {

// The expansion and the viscosity read the cell's state alone.
zone_kernel_f select_viscous_expand(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  // Only ghosts are left out. Halo cells are not told apart from own cells here, unlike in the
  // pack selection below.
  return type == CELL_TYPE_GHOST ? ZONE_KERNEL_NONE : zone_choose_windowed(w, sys_mf_expand_cells_viscous);
}

// The viscous pack is the inviscid one (at second order) and the gradients
// of the expanded values, which read what the inviscid pack's gradients read.
zone_kernel_f choose_viscous_pack(zone_worker_t* w)
{
  // The chooser has to match what the kernel reads: at second order the pack includes the
  // reconstruction, so it goes through the same choice as the inviscid one.
  return g_spatial_order >= 2 ? sys_mf_choose_reconstruction(w, sys_mf_pack_cells_viscous)
                              : zone_choose_windowed(w, sys_mf_pack_cells_viscous);
}

}  // namespace

// The cells the inviscid pack serves (and, at first order, the own cells,
// whose velocity and temperature gradients the diffusive fluxes read) take
// the viscous pack; halo cells follow the inviscid rule (exchanged, or under
// the single pass computed where they touch an own cell).
zone_kernel_f sys_mf_select_viscous_pack(zone_worker_t* w, std::uint64_t flags, std::uint32_t type)
{
  // The ghost test precedes the halo flags, so a ghost cell that also carries a connector bit
  // still has its gradients zeroed.
  if (type == CELL_TYPE_GHOST) return zone_choose_windowed(w, sys_mf_pack_cells_ghost_viscous);
  if (!(flags & (BCF_NEIG | BCF_CONNECTOR))) return choose_viscous_pack(w);
  return sys_mf_halo_packs_locally(w, flags) ? choose_viscous_pack(w) : ZONE_KERNEL_NONE;
}

// Overwrites the expansion and pack selectors, so it has to run after the step that installs the
// inviscid ones; in the other order the viscosity and the temperature gradient would never be
// computed.
void sys_mf_install_viscous_selectors(system_t* system)
{
  if (system->viscous_model == MF_INVISCID) return;
  system_selectors_t& s = system->select;
  s.cell[FPTR_CELL_XPND] = select_viscous_expand;
  s.cell[FPTR_CELL_PACK] = sys_mf_select_viscous_pack;
  // Face gradient 1 is the diamond column of the table above. Diamond faces and the node-based
  // Green-Gauss gradients both read node values, so either one requires the node pack and its
  // weights.
  if (system->cell_gradient == GRADIENT_GREEN_GAUSS_NODE || system->face_gradient == 1) {
    s.node[FPTR_NODE_PACK] = sys_uns_compressible_fluid_mean_flow_node_pack_;
    s.node_weights = true;
  }
  // A frozen system keeps whatever face selector it had, in line with the query above, which
  // answers false for a frozen flow.
  if (!system->frozen) s.face[FPTR_FACE_RHS_DIFF] = sys_mf_diffusive_selector(system->viscous_model, system->face_gradient);
}
