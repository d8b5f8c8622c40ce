#pragma once
// Boundary conditions of structured faces: the ghost state of a boundary
// face through the mean flow's boundary kernels (bc/bc_mf.h).
//
// The selector maps a boundary face's flag word (its ghost's kind bits and
// the boundary bit 32) and whether its grid moves to the entry of its kind,
// in this order: no bit 32: none; connector (bit 21): message 12 and null;
// extrap, symmetry, partition neighbour; then the first of automatic and
// Nichols wall functions, noslip, impermeable, riemann, riemann.outlet,
// riemann.inlet, turkel, turkel.outlet, turkel.inlet, inout, outlet, inlet,
// fixed and stagnation.inlet; otherwise (2d and axis, or no kind) none. On a
// moving grid the riemann kinds share one entry, the turkel kinds one, and
// inout, outlet and inlet one.
//
// An entry runs over boundary faces [first, first + count) of the context's
// face direction. For each face: o = its orientation bit 33, the ghost is
// its cell o and the interior cell the other, the normal handed to the
// kernel is (2 o - 1) n, out of the domain; the condition is the ghost
// cell's own (any registry index), whose state record of the context's
// cluster the kernel reads; wall kinds take the isothermal form when the
// condition gives the wall temperature.
#include <cstdint>

#include "zone/zone.h"

zone_kernel_f sys_str_compressible_fluid_mean_flow_face_boundary_condition_(zone_worker_t* ctx, std::uint64_t flags,
                                                                            std::uint32_t type, int bc, int moving);

#define SYS_STR_DECLARE_BC(kind)                                                                                \
  success_t sys_str_bc_mf_##kind(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);                \
  success_t sys_str_dof_bc_mf_##kind(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
SYS_STR_DECLARE_BC(extrap)
SYS_STR_DECLARE_BC(symmetry)
SYS_STR_DECLARE_BC(neig)
SYS_STR_DECLARE_BC(automatic_wf)
SYS_STR_DECLARE_BC(nichols_wf)
SYS_STR_DECLARE_BC(noslip)
SYS_STR_DECLARE_BC(impermeable)
SYS_STR_DECLARE_BC(riemann)
SYS_STR_DECLARE_BC(turkel)
SYS_STR_DECLARE_BC(inout)
SYS_STR_DECLARE_BC(fixed)
SYS_STR_DECLARE_BC(stagnation_inlet)
#undef SYS_STR_DECLARE_BC
// The fixed-grid forms of the kinds that share one moving-grid form.
success_t sys_str_bc_mf_riemann_outlet(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
success_t sys_str_bc_mf_riemann_inlet(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
success_t sys_str_bc_mf_turkel_outlet(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
success_t sys_str_bc_mf_turkel_inlet(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
success_t sys_str_bc_mf_outlet(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
success_t sys_str_bc_mf_inlet(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count);
