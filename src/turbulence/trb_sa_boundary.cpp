// The boundary setters and kernels of the Spalart-Allmaras system and its
// face-boundary selector.
#include <algorithm>

#include "core/log.h"
#include "flux/flx_trb_sa.h"
#include "models/bc_mf.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "turbulence/trb_sa_kernels.h"
#include "zone/zone_stack.h"

namespace {

// The model's values of a cell, read and written through the slot map.
struct cells_t {
  // Handles onto the zone's arrays, so writing through a const cells_t still changes the cells.
  zone_field_t rho_nu, nu, mu_t, rho, mu;
  static cells_t of(const zone_worker_t* w)
  {
    const zone_field_t* c = w->pack->cell;
    return {c[ZONE_SLOT_RHO_NU], c[ZONE_SLOT_NU], c[ZONE_SLOT_MU_T], c[ZONE_SLOT_R], c[ZONE_SLOT_MU]};
  }
  // The viscosity mu is left out because only the imposed state needs it; bc_trb_dnu_inflow tests
  // it separately.
  bool complete() const { return rho_nu && nu && mu_t && rho; }
  // Writes the three values of ghost g together, so that rho nu~, nu~ and the eddy viscosity come
  // from the same ghost state. The caller must have checked complete() first.
  void store(std::uint32_t g, const trb_sa_ghost_t& x) const
  {
    rho_nu[g] = x.rho_nu;
    nu[g] = x.nu;
    mu_t[g] = x.mu_t;
  }
};

}  // namespace

// Takes rho nu~ and the eddy viscosity from the interior cell but the density from the ghost, so
// the flow's own boundary values must already be in the ghost. Returns 0 and writes nothing when a
// slot is missing.
int bc_trb_dnu_copy(zone_worker_t* w, const double*, std::uint32_t i, std::uint32_t g, const double*)
{
  const cells_t c = cells_t::of(w);
  if (!c.complete()) return 0;
  c.store(g, trb_sa_bc_copy(c.rho_nu[i], c.mu_t[i], c.rho[g]));
  return 1;
}

// Builds the ghost from the nu~ of the condition's record with the ghost's density and viscosity;
// the interior cell is not read. Both ghost values must be set by the flow beforehand. A missing
// record or viscosity field returns 0 with the ghost unchanged.
int bc_trb_dnu_inflow(zone_worker_t* w, const double*, std::uint32_t, std::uint32_t g, const double* record)
{
  const cells_t c = cells_t::of(w);
  if (!c.complete() || !c.mu || !record) return 0;
  c.store(g, trb_sa_bc_impose(record[ZONE_SLOT_NU], c.rho[g], c.mu[g]));
  return 1;
}

// Chooses between the imposed and the copied state face by face. The velocity tested is the
// record's, not that of a cell, and n must point out of the interior cell. As the record is shared
// by the whole condition, faces of one condition differ in their choice only through their
// normals. A null record fails here even though the copy alone would not need one.
int bc_trb_dnu_by_direction(zone_worker_t* w, const double n[3], std::uint32_t i, std::uint32_t g,
                            const double* record)
{
  if (!record) return 0;
  const double u_b[3] = {record[ZONE_SLOT_U], record[ZONE_SLOT_V], record[ZONE_SLOT_W]};
  return trb_sa_bc_inflow(n, u_b) ? bc_trb_dnu_inflow(w, n, i, g, record) : bc_trb_dnu_copy(w, n, i, g, record);
}

// Reports success and leaves the ghost as it is, so its values must come from elsewhere.
int bc_trb_dnu_nothing(zone_worker_t*, const double*, std::uint32_t, std::uint32_t, const double*) { return 1; }

// Reads the same three inputs as the copy, again with the ghost's density, but forms the ghost
// through the mirror rule of the wall.
int bc_trb_dnu_noslip(zone_worker_t* w, const double*, std::uint32_t i, std::uint32_t g, const double*)
{
  const cells_t c = cells_t::of(w);
  if (!c.complete()) return 0;
  c.store(g, trb_sa_bc_mirror(c.rho_nu[i], c.mu_t[i], c.rho[g]));
  return 1;
}

// The wall-function setters write no ghost values themselves; they pass their own name on and
// return the result of that call as their status.
int bc_trb_dnu_automatic_wf(zone_worker_t*, const double*, std::uint32_t, std::uint32_t, const double*)
{
  return flx_trb_dnu_no_wall_function("bc_trb_dnu_automatic_wf");
}
int bc_trb_dnu_nichols_wf_adiabatic(zone_worker_t*, const double*, std::uint32_t, std::uint32_t, const double*)
{
  return flx_trb_dnu_no_wall_function("bc_trb_dnu_nichols_wf_adiabatic");
}
int bc_trb_dnu_nichols_wf_isothermic(zone_worker_t*, const double*, std::uint32_t, std::uint32_t, const double*)
{
  return flx_trb_dnu_no_wall_function("bc_trb_dnu_nichols_wf_isothermic");
}

// Each condition name maps to one of the basic setters: copy, inflow, by direction or nothing.
// These constants are not constexpr and cannot serve as template arguments, so the kernels below
// name the basic setter directly. Changing the rule of a condition therefore means changing both
// its line here and its kernel.
const bc_trb_dnu_f bc_trb_dnu_impermeable = bc_trb_dnu_copy;
const bc_trb_dnu_f bc_trb_dnu_riemann = bc_trb_dnu_by_direction;
const bc_trb_dnu_f bc_trb_dnu_riemann_outlet = bc_trb_dnu_copy;
const bc_trb_dnu_f bc_trb_dnu_riemann_inlet = bc_trb_dnu_inflow;
const bc_trb_dnu_f bc_trb_dnu_turkel = bc_trb_dnu_by_direction;
const bc_trb_dnu_f bc_trb_dnu_turkel_outlet = bc_trb_dnu_copy;
const bc_trb_dnu_f bc_trb_dnu_turkel_inlet = bc_trb_dnu_inflow;
const bc_trb_dnu_f bc_trb_dnu_inout = bc_trb_dnu_by_direction;
const bc_trb_dnu_f bc_trb_dnu_outlet = bc_trb_dnu_copy;
const bc_trb_dnu_f bc_trb_dnu_inlet = bc_trb_dnu_inflow;
const bc_trb_dnu_f bc_trb_dnu_fixed = bc_trb_dnu_inflow;
const bc_trb_dnu_f bc_trb_dnu_stagnation_inlet = bc_trb_dnu_inflow;
const bc_trb_dnu_f bc_trb_dnu_symmetry = bc_trb_dnu_copy;
const bc_trb_dnu_f bc_trb_dnu_extrap = bc_trb_dnu_copy;
const bc_trb_dnu_f bc_trb_dnu_neig = bc_trb_dnu_nothing;
const bc_trb_dnu_f bc_trb_dnu_direction_a = bc_trb_dnu_by_direction;
const bc_trb_dnu_f bc_trb_dnu_direction_b = bc_trb_dnu_by_direction;
// Index 0 is the wall without a given temperature, index 1 the one with it;
// sys_uns_bc_trb_dnu_nichols_wf computes the index from the face flag.
const bc_trb_dnu_f g_bc_trb_dnu_nichols_wf_table[2] = {bc_trb_dnu_nichols_wf_adiabatic,
                                                       bc_trb_dnu_nichols_wf_isothermic};

// ---- kernels ---------------------------------------------------------------------------------

namespace {

// The faces of a batch, condition by condition (each with its state record):
// the setter with the interior cell i, the ghost g and the normal out of i.
template <class Setter>
success_t for_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count, Setter setter)
{
  const uns_face_classes_t& classes = w->zone->grid.uns.faces;
  const zone_face_geometry_t geometry = zone_face_geometry(w->zone);
  const auto* flags = static_cast<const std::uint64_t*>(w->zone->face_flags.data);
  const std::uint32_t end = first + count;
  int ok = 1;
  // Advances by whole runs of faces sharing a condition, not by single faces, which is why the
  // loop header has no step.
  for (std::uint32_t a = first; a < end;) {
    // Looked up for the first face of the run only; the faces up to b are taken to share it, which
    // relies on each condition's faces being contiguous. For a batch of faces 100 to 163 and a
    // condition covering 90 to 129, the first run ends at b = 130 and the next lookup starts
    // there. An index outside the condition list makes the rest of the batch one run.
    const std::uint32_t b_index = bc_mf_condition_of_face(w->zone, a);
    const std::uint32_t b =
        b_index < classes.nbc ? std::min(end, classes.bc[b_index].first + classes.bc[b_index].count) : end;
    // Fetched once per run; the setters that read the record test it for null themselves.
    const double* record = bc_mf_cluster_record(w->cluster, b_index);
    for (std::uint32_t f = a; f < b; ++f) {
      // Without face flags the ghost is taken to be the second cell.
      const bool ghost_second = !flags || (flags[f] & FACE_FLAG_GHOST_IS_CELL_1);
      const std::uint32_t i = ghost_second ? w->pack->face_cell_0[f] : w->pack->face_cell_1[f];
      const std::uint32_t g = ghost_second ? w->pack->face_cell_1[f] : w->pack->face_cell_0[f];
      const double* stored = geometry.of(f) + ZONE_FACE_NX;
      // The stored normal serves as it is when the interior cell is the first one and is reversed
      // when the ghost is, so a setter sees the same orientation in both cases.
      const double s = ghost_second ? 1.0 : -1.0;
      const double n[3] = {s * stored[0], s * stored[1], s * stored[2]};
      // Keeps the worker's current face in step with the loop for anything called from the setter.
      w->face = f;
      // The setter stands left of the && so that it still runs after an earlier face has failed;
      // swapping the operands would leave the remaining ghosts unset.
      ok = setter(f, n, i, g, record) && ok;
    }
    a = b;
  }
  return ok;
}

// Binds a setter at compile time to the batch loop and drops the face index, which these setters
// do not take.
template <bc_trb_dnu_f Setter>
success_t kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_faces(w, first, count, [&](std::uint32_t, const double* n, std::uint32_t i, std::uint32_t g,
                                        const double* record) { return Setter(w, n, i, g, record); });
}

}  // namespace

success_t sys_uns_bc_trb_dnu_noslip(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_noslip>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_automatic_wf(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_automatic_wf>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_nichols_wf(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  // The variant can change from face to face within a batch, so this kernel uses the face index
  // that the common wrapper drops. Without flags every face takes the adiabatic entry.
  const auto* flags = static_cast<const std::uint64_t*>(w->zone->face_flags.data);
  return for_faces(w, first, count,
                   [&](std::uint32_t f, const double* n, std::uint32_t i, std::uint32_t g, const double* record) {
                     const int given = flags && (flags[f] & FACE_FLAG_T_GIVEN) ? 1 : 0;
                     return g_bc_trb_dnu_nichols_wf_table[given](w, n, i, g, record);
                   });
}
success_t sys_uns_bc_trb_dnu_impermeable(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_copy>(w, first, count);
}
// The direction is tested anew for each face, so one batch may hold both imposed and copied
// ghosts.
success_t sys_uns_bc_trb_dnu_riemann(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_by_direction>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_riemann_outlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_copy>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_riemann_inlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_inflow>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_turkel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_by_direction>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_turkel_outlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_copy>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_turkel_inlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_inflow>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_inout(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_by_direction>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_outlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_copy>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_inlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_inflow>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_fixed(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_inflow>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_stagnation_inlet(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_inflow>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_symmetry(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_copy>(w, first, count);
}
success_t sys_uns_bc_trb_dnu_extrap(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_copy>(w, first, count);
}
// The loop still runs over the faces and reports success, but no ghost value changes.
success_t sys_uns_bc_trb_dnu_neig(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return kernel<bc_trb_dnu_nothing>(w, first, count);
}

// ---- selector -------------------------------------------------------------------------------

// The kind bits in the order they are tested; the two wall-function kinds
// before "noslip.wall", whose bit they carry as well. The model has no wall
// function: such a face is an unsupported combination.
zone_kernel_f sys_uns_compressible_fluid_trb_dnu_face_boundary_condition_(zone_worker_t*, std::uint64_t flags,
                                                                          std::uint32_t, int, int)
{
  // Faces not on a boundary need no ghost setter, which is a different answer from an unsupported
  // combination.
  if (!(flags & CELL_FLAG_BOUNDARY)) return ZONE_KERNEL_NONE;
  // Tested ahead of the other kinds, so a connector face is refused whatever other kind bits it
  // carries.
  if (flags & BCF_CONNECTOR) return SYS_UNS_UNSUPPORTED;
  if (flags & BCF_EXTRAP) return sys_uns_bc_trb_dnu_extrap;
  if (flags & BCF_SYMMETRY) return sys_uns_bc_trb_dnu_symmetry;
  if (flags & BCF_NEIG) return sys_uns_bc_trb_dnu_neig;
  // Axis and "2d" faces share the extrapolation kernel, so their ghosts copy the interior cell.
  if (flags & BCF_2D_AXIS) return sys_uns_bc_trb_dnu_extrap;
  struct kind_t {
    std::uint64_t bit;
    zone_kernel_f kernel;
  };
  // The first matching row wins, so the row order is a priority. A face with both BCF_NICHOLS_WF
  // and BCF_NOSLIP stops at the second row and is refused; with the no-slip row first it would
  // silently get the plain wall treatment.
  static constexpr kind_t kKinds[] = {
      {BCF_AUTOMATIC_WF, SYS_UNS_UNSUPPORTED},
      {BCF_NICHOLS_WF, SYS_UNS_UNSUPPORTED},
      {BCF_NOSLIP, sys_uns_bc_trb_dnu_noslip},
      {BCF_IMPERMEABLE, sys_uns_bc_trb_dnu_impermeable},
      {BCF_RIEMANN, sys_uns_bc_trb_dnu_riemann},
      {BCF_RIEMANN_OUTLET, sys_uns_bc_trb_dnu_riemann_outlet},
      {BCF_RIEMANN_INLET, sys_uns_bc_trb_dnu_riemann_inlet},
      {BCF_TURKEL, sys_uns_bc_trb_dnu_turkel},
      {BCF_TURKEL_OUTLET, sys_uns_bc_trb_dnu_turkel_outlet},
      {BCF_TURKEL_INLET, sys_uns_bc_trb_dnu_turkel_inlet},
      {BCF_INOUT, sys_uns_bc_trb_dnu_inout},
      {BCF_OUTLET, sys_uns_bc_trb_dnu_outlet},
      {BCF_INLET, sys_uns_bc_trb_dnu_inlet},
      {BCF_FIXED, sys_uns_bc_trb_dnu_fixed},
      {BCF_STAGNATION_INLET, sys_uns_bc_trb_dnu_stagnation_inlet},
  };
  for (const kind_t& k : kKinds)
    if (flags & k.bit) return k.kernel;
  // A boundary face with none of the known kind bits gets no kernel rather than a refusal.
  return ZONE_KERNEL_NONE;
}
