#pragma once
// Reconstruction of the multi-component system: the cell gradients and
// limiter values (the cell pack role), and the two states of a face that the
// face fluxes read.
//
// Cell pack, by the system's viscous model:
//   inviscid, second order   gradients of p, u, v, w and every partial
//                            density r_s; limiter values of the density (its
//                            gradient the sum of the r_s'), p, u, v, w, and
//                            one for all mass fractions (below)
//   viscous, second order    gradients of r_s, p, u, v, w and T; limiter
//                            values as the inviscid (T has none)
//   viscous, first order     gradients of u, v, w, T and r_s, no limiter
//   boundary ghost cell      inviscid: zero gradients and limiter values 1;
//                            viscous: the velocity gradient g of the wall
//                            estimate, 2 e_q - grad q(interior) with
//                            e_q = n (q(c1) - q(c0)) / |n . (x_c1 - x_c0)| of the
//                            ghost's face, so that the mean of the two cells'
//                            gradients on the face is e_q; zero gradients of
//                            p, T and r_s and limiter values 1
//   halo cell                none (the halo exchange brings them), except
//                            under the single pass, where a halo cell that
//                            shares a face with an own cell computes its own
//                            from the halo layers around it, as its owner does
// The gradient method and the limiter are the system's; the limiter scales
// are the reference density (r), pressure (p) and speed of sound (u, v, w).
// The density, pressure and velocity take limiter values of their own. The
// mass fractions share one, so that their face values are mixtures of the
// cell's and the neighbours' compositions: a uniform composition (or
// uniform elements) stays uniform on every face, the face mass fractions
// sum to one and none is negative. It is the largest (by Venkatakrishnan's
// function) with which every species stays non-negative on every face, the
// extrapolated density keeps half the cell's, and every species whose
// change is more than a hundredth of the largest species' stays within the
// range of the cell's and its face neighbours' mass fractions ("1st": 0;
// "none": no range): strictly in runs with physical time steps, smoothed as
// venka.3d and venka.2d smooth (the mass fractions' scale 1) in steady runs,
// where the strict bound switches on small changes of composition and
// holds the march.
//
// Face states (nothing is stored per face): side 0 belongs to the face's
// first cell, side 1 to its second.
//   first order   the two cells' expanded states
//   second order  per side q_f = q_c + phi (grad q . (x_f - x_c)) for u, v, w,
//                 p and the density r (dr = sum of the r_s increments); the
//                 partial densities r_s,f = r_f (r_s + phi_Y dr_s) / (r + phi_Y dr),
//                 floored at 1e-20, r_f their sum, Y_f = r_s,f / r_f,
//                 T_f = p_f / (r_f R(Y_f)), E_f = e(Y_f, T_f) + |u_f|^2 / 2 + k_c,
//                 H_f = E_f + p_f / r_f, c_f = sqrt(gamma(Y_f, T_f) p_f / r_f). A
//                 side whose reconstructed p or density is not positive, or
//                 with a value that is not a number, keeps its cell's state.
//                 Without limiting (all limiter values 1) a field linear in
//                 the partial densities is reconstructed exactly.
//   symmetry      the interior side reconstructed, the ghost side its mirror
//                 image: u_g = u - 2 (u . n) n, every other value copied
#include <cstdint>

#include "models/sys_mcg_view.h"

// ---- cell pack -----------------------------------------------------------------

success_t sys_mcg_pack_cells_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mcg_pack_cells_zero(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mcg_pack_cells_gradient(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mcg_pack_cells_viscous_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mcg_pack_cells_wall_gradient(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// The pack selectors of the inviscid and the viscous systems.
zone_kernel_f sys_uns_compressible_fluid_mcg_packed_cell_inviscid_(zone_worker_t* w, std::uint64_t flags,
                                                                   std::uint32_t type);
zone_kernel_f sys_uns_compressible_fluid_mcg_packed_cell_viscous_(zone_worker_t* w, std::uint64_t flags,
                                                                  std::uint32_t type);

// ---- face states -----------------------------------------------------------------

struct mcg_face_state_t {
  double r, p, T, u, v, w, E, H, c;
  double Y[MCG_SPECIES_LIMIT];
};

enum mcg_face_kind_e : int {
  MCG_FACE_FIRST_ORDER = 0,
  MCG_FACE_SECOND_ORDER = 1,
  MCG_FACE_SYMMETRY = 2,
};

// The kind of a face of the residual by its flag word and the spatial order:
// first order everywhere at order 1; at order 2 a connector face
// reconstructs both sides, a symmetry face its interior side, any other
// boundary face none, every interior face (halo faces too) both. The
// implicit operator's faces are always of the first kind.
mcg_face_kind_e sys_mcg_face_kind(std::uint64_t face_flags, int spatial_order);

// What the face states read, taken once per batch.
struct mcg_face_view_t {
  const zone_worker_t* w;
  mcg_view_t v;
  mcg_recon_view_t rv;
  zone_cell_geometry_t cells;
  zone_face_geometry_t faces;
  zone_field_t k;  // turbulent kinetic energy per unit mass (may be missing)
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;
  const std::uint64_t* flags;

  static mcg_face_view_t of(const zone_worker_t* w);
  // The arrays of the kind are there.
  bool serves(mcg_face_kind_e kind) const;
};

// The expanded state of cell c.
void sys_mcg_cell_state(const mcg_view_t& v, std::uint32_t c, mcg_face_state_t* out);
// Cell c's side of face f reconstructed to the face centre (its cell's state
// where the reconstruction is not a state).
void sys_mcg_reconstruct_side(const mcg_face_view_t& fv, std::uint32_t f, std::uint32_t c, mcg_face_state_t* out);
// The two states of face f of the given kind.
void sys_mcg_face_states(const mcg_face_view_t& fv, mcg_face_kind_e kind, std::uint32_t f, mcg_face_state_t* side0,
                         mcg_face_state_t* side1);
