#pragma once
// The kernels of the multi-component model that the system's selectors hand
// out, and the selectors.
//
// The diffusive face fluxes, the Jacobian blocks and a few cell kernels of
// the model (time terms, body force, axisymmetric sources, the cell
// initialisations) are the model's constant table (sys_mcg_kernels), one
// entry per kernel, each with its fixed-grid and its moving-grid form where
// it has two; the convective fluxes are the face loop's
// (models/sys_mcg_conv.h), the ghost states the boundary kernels'
// (models/bc_mcg.h). A selector returns the entry its table names; an empty
// entry (a combination the model has no kernel for) is SYS_UNS_UNSUPPORTED,
// which the kernel choice refuses at set-up with message 12. The
// constructor refuses a system whose settings need a kernel the model does
// not have before that (sys_mcg_missing_kernel), so no run starts with a
// missing flux.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

enum mcg_grid_e : int { MCG_FIXED = 0, MCG_MOVING = 1, MCG_GRIDS = 2 };

// Viscous models of the diffusive kernels and the face gradients, in the
// order of the systems' codes ("-face.gradient": 0 hasselbacher, 1 diamond,
// 2 thin.layer).
enum mcg_diff_model_e : int { MCG_DIFF_LAMINAR = 0, MCG_DIFF_KW, MCG_DIFF_DNU, MCG_DIFF_MODELS };
enum mcg_diff_gradient_e : int { MCG_HASSELBACHER = 0, MCG_DIAMOND = 1, MCG_THIN_LAYER = 2, MCG_FACE_GRADIENTS = 3 };
// Wall-function kernels: turbulent models, thin-layer or diamond form, the
// automatic or Nichols wall function, adiabatic or isothermic wall.
enum mcg_wf_form_e : int { MCG_WF_THIN_LAYER = 0, MCG_WF_DIAMOND = 1 };
enum mcg_wf_kind_e : int { MCG_WF_AUTOMATIC = 0, MCG_WF_NICHOLS = 1 };
enum mcg_wall_e : int { MCG_WALL_ADIABATIC = 0, MCG_WALL_ISOTHERMIC = 1 };
// Axisymmetric sources: by viscous model (the Jacobian has no separate
// k-omega and Spalart-Allmaras forms).
enum mcg_axi_e : int { MCG_AXI_INVISCID = 0, MCG_AXI_LAMINAR, MCG_AXI_KW, MCG_AXI_DNU, MCG_AXI_MODELS };

struct mcg_kernels_t {
  zone_kernel_f diff[MCG_DIFF_MODELS][MCG_FACE_GRADIENTS];
  zone_kernel_f diff_wall_function[MCG_DIFF_MODELS][2][2][2];  // [model][form][kind][wall]; laminar unused
  zone_kernel_f jac_conv_wall[MCG_GRIDS];     // slip-wall rows (owner block)
  zone_kernel_f jac_conv_dig_odg[MCG_GRIDS];  // Steger-Warming, both blocks
  zone_kernel_f jac_conv_dig[MCG_GRIDS];      // Steger-Warming, owner block
  zone_kernel_f jac_diff[MCG_DIFF_MODELS][MCG_FACE_GRADIENTS];
  zone_kernel_f cell_lhs_dt;
  zone_kernel_f cell_lhs_dual;
  zone_kernel_f cell_rhs_gravity;
  zone_kernel_f cell_lhs_gravity;
  zone_kernel_f cell_rhs_axi[MCG_AXI_MODELS];
  zone_kernel_f cell_lhs_axi[MCG_AXI_MODELS];
  system_op_f init_freestream[2];  // steady, unsteady (the time levels too)
  system_op_f init_domain[2];
  system_iteration_hook_f update_bc;
};

// The model's kernels, built once (models/sys_mcg_cell.cpp).
const mcg_kernels_t& sys_mcg_kernels();

// The name of the first kernel the system's settings need that is not
// built, or null when every one is there. Called by the constructor once
// the options are read.
const char* sys_mcg_missing_kernel(const system_t* system);

// Fills the selectors of a multi-component system (the boundary dispatch
// is the boundary layer's, bc/bc_mcg_dispatch.h).
void sys_mcg_install_selectors(system_t* system);

// The selectors, as the system installs them. The convective one, once per
// face at set-up (bits of the face's flag word; the scheme and order of the
// run):
//   wall, wall function, symmetry -> the wall flux (on symmetry faces at
//   second order of the reconstructed interior side, symmetry_ghost0/1 by
//   the side of the ghost);
//   2d, axis -> nothing (no flux through a side of a flat grid);
//   any other face -> the run's scheme ("ausm", "ausm.dv", "steger"), `_2nd`
//   at second order on interior, halo and connector faces;
//   moving faces take the `dof` twins (models/sys_mcg_conv.h).
// A scheme the mixture has no kernel for is SYS_UNS_UNSUPPORTED.
zone_kernel_f sys_uns_compressible_fluid_mcg_face_rhs_conv_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_mcg_face_rhs_diff_(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_compressible_fluid_mcg_face_lhs_conv_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                    std::uint64_t own, std::uint32_t own_type,
                                                                    std::uint64_t other, std::uint32_t other_type);
zone_kernel_f sys_uns_compressible_fluid_mcg_face_lhs_diff_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                    std::uint64_t own, std::uint32_t own_type,
                                                                    std::uint64_t other, std::uint32_t other_type);
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_rhs_sorc_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_lhs_sorc_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_rhs_dual_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_lhs_dual_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_lhs_dt_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_rhs_user_sorc_(zone_worker_t* w, std::uint64_t flags,
                                                                 std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_lhs_user_sorc_(zone_worker_t* w, std::uint64_t flags,
                                                                 std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_rhs_axi_sorc_(zone_worker_t* w, std::uint64_t flags,
                                                                std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mcg_cell_lhs_axi_sorc_(zone_worker_t* w, std::uint64_t flags,
                                                                std::uint32_t type);
