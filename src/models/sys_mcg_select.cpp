// The kernel choice of the multi-component system: which kernel each entity
// gets, by its flag words and the system's settings.
#include <cmath>

#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "models/sys_mcg_conv.h"
#include "models/sys_mcg_expand.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mcg_nodes.h"
#include "models/sys_mcg_recon.h"
#include "system/mcg_kinetics_kernels.h"
#include "system/phys_table.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_time.h"
#include "zone/zone_fptr.h"

namespace {

// An entry, or the marker of an unsupported combination while it is empty.
zone_kernel_f entry(zone_kernel_f k) { return k ? k : SYS_UNS_UNSUPPORTED; }

// Decided per face from its own flag word, so one run can mix both grid kinds: a face without the
// moving flag takes the fixed-grid kernel even when g_moving_grid is set.
int grid_of(std::uint64_t face_flags) { return (face_flags & FACE_FLAG_MOVING) ? MCG_MOVING : MCG_FIXED; }

// Folds the system's viscous model into the row of the diffusion tables. Models 2 and 3 share a
// row, 5 has its own, and every other value falls to the laminar row. That includes 0, the
// inviscid system, so a caller that must tell inviscid from laminar has to test viscous_model
// itself, as axi_model and the installation do.
mcg_diff_model_e diff_model(int viscous_model)
{
  if (viscous_model == 2 || viscous_model == 3) return MCG_DIFF_KW;
  if (viscous_model == 5) return MCG_DIFF_DNU;
  return MCG_DIFF_LAMINAR;
}

// The pair selectors below use this to give no kernel to a pair whose own cell carries the
// boundary flag.
bool own_interior(std::uint64_t cell_flags) { return !(cell_flags & CELL_FLAG_BOUNDARY); }

// The chemistry of the mixture's coupling and kinetics, for the source or
// its Jacobian; null without one.
zone_kernel_f chemistry(bool jacobian)
{
  // Null from here means that there is no chemistry to run, which the two source selectors turn
  // into ZONE_KERNEL_NONE. A missing mixture counts as that, not as an error.
  const mcg_t* gas = mcg_get(0);
  if (!gas) return nullptr;
  // The coupling is tested before the kinetics: with time splitting the kinetics setting is not
  // looked at, so the tests below only see the other couplings.
  if (gas->coupling == MCG_COUPLING_TIME_SPLIT)
    return jacobian ? mcg_kinetics_time_split_cell_lhs_sorc : mcg_kinetics_time_split_cell_rhs_sorc;
  if (gas->kinetics == MCG_KINETICS_LAMINAR) return jacobian ? mcg_kinetics_cell_lhs_sorc : mcg_kinetics_cell_rhs_sorc;
  // The marker is not null, so it passes through the selectors' null test and stays distinct from
  // "no kernel"; returning nullptr here would silently run the mixture without its reactions.
  if (gas->kinetics == MCG_KINETICS_CANTERA) return SYS_UNS_UNSUPPORTED;
  return nullptr;
}

// Picks from a four-way table indexed by diffusion model, form, kind and wall, in that order. The
// caller chooses the form from the face gradient; the other indices come from the system and the
// face flags. An empty cell of the table becomes the unsupported marker.
zone_kernel_f wall_function(const system_t* s, std::uint64_t flags, mcg_wf_form_e form)
{
  // Automatic wins where a face carries both wall-function flags; the Nichols kind is what
  // remains, since the caller comes here only with one of the two set.
  const int kind = (flags & BCF_AUTOMATIC_WF) ? MCG_WF_AUTOMATIC : MCG_WF_NICHOLS;
  const int wall = (flags & FACE_FLAG_T_GIVEN) ? MCG_WALL_ISOTHERMIC : MCG_WALL_ADIABATIC;
  return entry(sys_mcg_kernels().diff_wall_function[diff_model(s->viscous_model)][form][kind][wall]);
}

}  // namespace

// ---- faces -------------------------------------------------------------------------------

zone_kernel_f sys_uns_compressible_fluid_mcg_face_rhs_diff_(zone_worker_t* w, std::uint64_t flags)
{
  // Tested before everything else, so an axis face gets no diffusive flux whatever wall-function
  // or skewness flags it also carries.
  if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;
  const system_t* s = w->system;
  const mcg_diff_model_e model = diff_model(s->viscous_model);
  const bool skewed = flags & FACE_FLAG_SKEWED;
  const auto& k = sys_mcg_kernels().diff[model];
  // The laminar row ignores the wall-function flags: such a wall falls through to the plain
  // gradient kernels below.
  if (model != MCG_DIFF_LAMINAR && (flags & (BCF_AUTOMATIC_WF | BCF_NICHOLS_WF))) {
    // The diamond form needs a face that is not skewed. Every other case, Hasselbacher gradients
    // included, takes the thin-layer form.
    if (s->face_gradient == MCG_DIAMOND && !skewed) return wall_function(s, flags, MCG_WF_DIAMOND);
    return wall_function(s, flags, MCG_WF_THIN_LAYER);
  }
  // A boundary face falls back to the thin layer under Hasselbacher but keeps the diamond kernel
  // under MCG_DIAMOND; a skewed face falls back under both. The Jacobian selector
  // sys_uns_compressible_fluid_mcg_face_lhs_diff_dig_odg_ makes the same choice and has to change
  // together with this one.
  switch (s->face_gradient) {
    case MCG_HASSELBACHER:
      return entry((flags & FACE_FLAG_BOUNDARY) || skewed ? k[MCG_THIN_LAYER] : k[MCG_HASSELBACHER]);
    case MCG_DIAMOND: return entry(skewed ? k[MCG_THIN_LAYER] : k[MCG_DIAMOND]);
    default: return entry(k[MCG_THIN_LAYER]);
  }
}

zone_kernel_f sys_uns_compressible_fluid_mcg_face_lhs_conv_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                    std::uint64_t own, std::uint32_t,
                                                                    std::uint64_t other, std::uint32_t other_type)
{
  if (!own_interior(own) || (other & BCF_2D_AXIS)) return ZONE_KERNEL_NONE;
  const int grid = grid_of(face);
  // Walls and symmetry planes are settled before the ghost test below, which would otherwise give
  // them the general diagonal block.
  if (other & (BCF_IMPERMEABLE | BCF_SYMMETRY)) return entry(sys_mcg_kernels().jac_conv_wall[grid]);
  // Only the value 2 sends a no-slip face to the wall Jacobian; with any other value it goes
  // through the tests below like the remaining boundary faces.
  if ((other & BCF_NOSLIP) && w->system->model.flow.wall_convection_diagonal == 2)
    return entry(sys_mcg_kernels().jac_conv_wall[grid]);
  // The ghosts of outlets, inlets and in-out faces on fixed faces move with
  // their cells: the operator takes them along through their blocks (the
  // boundary dispatch's ghost response); other ghosts stay fixed.
  const bool moves = (other & (BCF_OUTLET | BCF_INLET | BCF_INOUT)) && !(face & FACE_FLAG_MOVING);
  // An interior or halo neighbour gets both blocks. An outlet ghost gets both on a fixed face, but
  // only the diagonal block on a moving face.
  if (other_type != CELL_TYPE_GHOST || moves) return entry(sys_mcg_kernels().jac_conv_dig_odg[grid]);
  return entry(sys_mcg_kernels().jac_conv_dig[grid]);
}

zone_kernel_f sys_uns_compressible_fluid_mcg_face_lhs_diff_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                    std::uint64_t own, std::uint32_t,
                                                                    std::uint64_t other, std::uint32_t)
{
  if (!own_interior(own) || (other & BCF_2D_AXIS)) return ZONE_KERNEL_NONE;
  const system_t* s = w->system;
  const auto& k = sys_mcg_kernels().jac_diff[diff_model(s->viscous_model)];
  const bool skewed = face & FACE_FLAG_SKEWED;
  switch (s->face_gradient) {
    // The flux's own choice: thin layer on boundary and skewed faces, a
    // halo neighbour keeps the two-sided gradient.
    case MCG_HASSELBACHER:
      return entry((face & FACE_FLAG_BOUNDARY) || skewed ? k[MCG_THIN_LAYER] : k[MCG_HASSELBACHER]);
    case MCG_DIAMOND: return entry(skewed ? k[MCG_THIN_LAYER] : k[MCG_DIAMOND]);
    default: return entry(k[MCG_THIN_LAYER]);
  }
}

// ---- cells -----------------------------------------------------------------------------

// The chemistry enters the residual and the stored operator of every march,
// through the source and its Jacobian; boundary ghost and halo cells get none.
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_rhs_sorc_(zone_worker_t*, std::uint64_t flags, std::uint32_t)
{
  if (flags & CELL_FLAG_BOUNDARY) return ZONE_KERNEL_NONE;
  const zone_kernel_f k = chemistry(false);
  // Null becomes "nothing to do", while the unsupported marker is handed on unchanged.
  return k ? k : ZONE_KERNEL_NONE;
}
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_lhs_sorc_(zone_worker_t*, std::uint64_t flags, std::uint32_t)
{
  if (flags & CELL_FLAG_BOUNDARY) return ZONE_KERNEL_NONE;
  const zone_kernel_f k = chemistry(true);
  return k ? k : ZONE_KERNEL_NONE;
}
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_rhs_dual_(zone_worker_t*, std::uint64_t, std::uint32_t)
{
  return sys_uns_cell_rhs_dualtime_bdf2;
}
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_lhs_dual_(zone_worker_t*, std::uint64_t, std::uint32_t)
{
  return entry(sys_mcg_kernels().cell_lhs_dual);
}
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_lhs_dt_(zone_worker_t*, std::uint64_t, std::uint32_t)
{
  return entry(sys_mcg_kernels().cell_lhs_dt);
}
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_rhs_user_sorc_(zone_worker_t*, std::uint64_t, std::uint32_t)
{
  return entry(sys_mcg_kernels().cell_rhs_gravity);
}
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_lhs_user_sorc_(zone_worker_t*, std::uint64_t, std::uint32_t)
{
  return entry(sys_mcg_kernels().cell_lhs_gravity);
}

namespace {

// diff_model puts the inviscid system into the laminar row, so the default branch looks at
// viscous_model again to separate the two: 0 gives MCG_AXI_INVISCID, 1 gives MCG_AXI_LAMINAR.
mcg_axi_e axi_model(int viscous_model)
{
  switch (diff_model(viscous_model)) {
    case MCG_DIFF_KW: return MCG_AXI_KW;
    case MCG_DIFF_DNU: return MCG_AXI_DNU;
    default: return viscous_model == 0 ? MCG_AXI_INVISCID : MCG_AXI_LAMINAR;
  }
}

}  // namespace

zone_kernel_f sys_uns_compressible_fluid_mcg_cell_rhs_axi_sorc_(zone_worker_t* w, std::uint64_t, std::uint32_t)
{
  return entry(sys_mcg_kernels().cell_rhs_axi[axi_model(w->system->viscous_model)]);
}
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_lhs_axi_sorc_(zone_worker_t* w, std::uint64_t, std::uint32_t)
{
  // The turbulent models share one Jacobian row.
  const mcg_axi_e m = axi_model(w->system->viscous_model);
  // MCG_AXI_DNU is redirected to the MCG_AXI_KW entry, whereas the residual selector above reads a
  // separate entry for each.
  return entry(sys_mcg_kernels().cell_lhs_axi[m == MCG_AXI_DNU ? MCG_AXI_KW : m]);
}

// ---- installation -----------------------------------------------------------------------

namespace {

// One nonzero component is enough, and the comparison is exact: a tiny value still installs the
// body-force kernels.
bool gravity_on() { return g_gravity[0] != 0.0 || g_gravity[1] != 0.0 || g_gravity[2] != 0.0; }
bool node_values_needed(const system_t* s) { return s->cell_gradient == GRADIENT_GREEN_GAUSS_NODE || s->face_gradient == MCG_DIAMOND; }

}  // namespace

// Fills the selector table from the system's settings and the global ones, so both must be final
// before the call. A slot left empty here means that the run has no such term.
void sys_mcg_install_selectors(system_t* system)
{
  system_selectors_t& s = system->select;
  // Clears the whole table first, so that no selector of an earlier installation survives a
  // setting that is now off.
  s = {};
  const bool viscous = system->viscous_model != 0;
  s.cell[FPTR_CELL_XPND] = sys_uns_compressible_fluid_mcg_expand_cell_;
  s.cell[FPTR_CELL_PACK] =
      viscous ? sys_uns_compressible_fluid_mcg_packed_cell_viscous_ : sys_uns_compressible_fluid_mcg_packed_cell_inviscid_;
  if (node_values_needed(system)) {
    s.node[FPTR_NODE_PACK] = sys_uns_compressible_fluid_mcg_packed_node_;
    s.node_weights = true;
  }
  (system->frozen ? s.face_conv_frozen : s.face[FPTR_FACE_RHS_CONV]) = sys_uns_compressible_fluid_mcg_face_rhs_conv_;
  // A frozen system keeps only the expansion, the packs and its convective flux, which went into
  // face_conv_frozen instead of the residual's slot.
  if (system->frozen) return;
  s.cell[FPTR_CELL_RHS_SORC] = sys_uns_compressible_fluid_mcg_cell_rhs_sorc_;
  s.cell[FPTR_CELL_LHS_SORC] = sys_uns_compressible_fluid_mcg_cell_lhs_sorc_;
  s.cell[FPTR_CELL_LHS_DT] = sys_uns_compressible_fluid_mcg_cell_lhs_dt_;
  if (g_dual_time) {
    s.cell[FPTR_CELL_RHS_DUAL] = sys_uns_compressible_fluid_mcg_cell_rhs_dual_;
    s.cell[FPTR_CELL_LHS_DUAL] = sys_uns_compressible_fluid_mcg_cell_lhs_dual_;
  }
  if (g_axisymmetric) {
    s.cell[FPTR_CELL_RHS_AXI_SORC] = sys_uns_compressible_fluid_mcg_cell_rhs_axi_sorc_;
    s.cell[FPTR_CELL_LHS_AXI_SORC] = sys_uns_compressible_fluid_mcg_cell_lhs_axi_sorc_;
  }
  if (gravity_on()) {
    s.cell[FPTR_CELL_RHS_USER_SORC] = sys_uns_compressible_fluid_mcg_cell_rhs_user_sorc_;
    s.cell[FPTR_CELL_LHS_USER_SORC] = sys_uns_compressible_fluid_mcg_cell_lhs_user_sorc_;
  }
  s.face_pair_conv = sys_uns_compressible_fluid_mcg_face_lhs_conv_dig_odg_;
  // This test is what keeps diffusion out of an inviscid run, because diff_model(0) would select
  // the laminar kernels.
  if (viscous) {
    s.face[FPTR_FACE_RHS_DIFF] = sys_uns_compressible_fluid_mcg_face_rhs_diff_;
    s.face_pair_diff = sys_uns_compressible_fluid_mcg_face_lhs_diff_dig_odg_;
  }
}

// ---- what the settings need -----------------------------------------------------------------

const char* sys_mcg_missing_kernel(const system_t* s)
{
  // Returns the name of the first group of kernels that the settings need and the table lacks, or
  // null when none is found lacking. The tests follow the conditions of the installation, so a
  // term that is switched off is not asked for.
  const mcg_kernels_t& k = sys_mcg_kernels();
  const int grid = g_moving_grid ? MCG_MOVING : MCG_FIXED;
  if (!k.init_freestream[0] || !k.init_freestream[1] || !k.init_domain[0] || !k.init_domain[1])
    return "multi-component cell initialisations";
  if (s->frozen) return nullptr;
  if (!sys_mcg_conv_scheme_built()) return "multi-component convective fluxes";
  if (s->viscous_model != 0) {
    const auto& d = k.diff[diff_model(s->viscous_model)];
    // The thin layer is required beside the chosen gradient because skewed faces fall back to it.
    // The gradient setting indexes the table directly, so it must be one of the table's indices.
    if (!d[MCG_THIN_LAYER] || !d[s->face_gradient]) return "multi-component diffusive fluxes";
  }
  if (!k.cell_lhs_dt) return "multi-component time terms";
  // All three convective blocks are needed at once, since one mesh can hold wall, interior and
  // fixed-ghost pairs; an explicit march needs none of them.
  if (system_time_march_is_implicit(g_time_march) &&
      (!k.jac_conv_wall[grid] || !k.jac_conv_dig_odg[grid] || !k.jac_conv_dig[grid]))
    return "multi-component convective jacobians";
  if (g_dual_time && !k.cell_lhs_dual) return "multi-component dual-time terms";
  if (g_axisymmetric && (!k.cell_rhs_axi[axi_model(s->viscous_model)] || !k.cell_lhs_axi[MCG_AXI_INVISCID]))
    return "multi-component axisymmetric sources";
  if (gravity_on() && (!k.cell_rhs_gravity || !k.cell_lhs_gravity)) return "multi-component body forces";
  return nullptr;
}
