#pragma once
// The one convective face loop of every gas: a batch kernel that, per face,
// forms the two face states, calls one flux (models/face_fluxes.h) and
// leaves the flux per unit area along the stored normal, positive from the
// face's first cell to its second, in the driver's zeroed blocks (and the
// mass flux in the face slot a turbulence system reads, where one is kept).
//
//   face_flux<Gas, Flux, Sides, Moving>(worker, first, count)
//
// Gas says what a gas's faces read; Gas::bind<Sides, Moving>(worker, body)
// takes the batch's views once, chooses the gas's form once and calls
// body(faces) with the bound faces (0 when a view is missing). The bound
// faces have
//   side_t                       the state of one side;
//   species                      whether a side carries mass fractions (the
//                                fluxes' components are then 4 + ns);
//   lanes, formed_sides          the perfect gas's forms: HLLC faces a block
//                                at a time in vector lanes
//                                (models/face_flux_lanes.h), and a
//                                reconstructed side already formed as the
//                                flux forms its c and H;
//   components()                 the fluxes per face;
//   cell(c, side)                the expanded state of cell c;
//   side(c, f, xf, side, formed) cell c's side reconstructed to the centroid
//                                xf of face f; false stops the batch (a side
//                                outside the gas's tables, reported);
//   grid_velocity(f, g, v_g)     the grid velocity at face f of geometry g;
//   mass, mass_of(F)             the face mass-flux slot (null where none is
//                                kept) and the mass flux of a face's fluxes;
//   faces, cell_0, cell_1        the face geometry and the faces' cells.
//
// Where the two states come from, per batch:
//   cells             the expanded states of the two cells;
//   reconstructed     both sides reconstructed to the face centroid;
//   symmetry_ghost0   the second cell's side reconstructed, the first cell
//                     its mirror, symmetry_ghost1 the reverse: the mirror
//                     differs only in the normal velocity, which the wall
//                     flux these faces take does not read, so both sides
//                     are the interior side.
//
// The grid's normal speed of a moving face is w_n = v_g . n (0 on fixed
// faces).
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "flux/flx_mf_state.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

enum class face_sides_e {
  cells,
  reconstructed,
  symmetry_ghost0,
  symmetry_ghost1,
};

constexpr bool face_sides_reconstruct(face_sides_e s) { return s != face_sides_e::cells; }
constexpr bool face_sides_mirror(face_sides_e s)
{
  return s == face_sides_e::symmetry_ghost0 || s == face_sides_e::symmetry_ghost1;
}

// Whether a flux can take states whose c and H a reconstruction formed.
template <class Flux>
constexpr bool face_flux_reads_formed()
{
  if constexpr (requires { Flux::reads_formed; }) return Flux::reads_formed;
  return false;
}

// Whether the sides are the perfect gas's row reconstructions and the flux
// reads their c and H: those the flux would form again from the same values
// by the same operations.
template <class Flux, face_sides_e Sides, class Faces>
constexpr bool face_flux_takes_formed_sides()
{
  return face_flux_reads_formed<Flux>() && Faces::formed_sides && Sides == face_sides_e::reconstructed;
}

// Whether the faces go a block at a time in lanes (the perfect gas's HLLC).
template <class Flux, face_sides_e Sides, class Faces>
constexpr bool face_flux_in_lanes()
{
  return face_flux_reads_formed<Flux>() && Faces::lanes &&
         (Sides == face_sides_e::cells || (Faces::formed_sides && Sides == face_sides_e::reconstructed));
}

// The grid's normal speed w_n = v_g . n of the face of geometry g (0 on
// fixed grids).
template <bool Moving, class Faces>
[[gnu::always_inline]] inline double face_grid_speed(const Faces& s, std::uint32_t f, const double* g, double v_g[3])
{
  if constexpr (!Moving) return 0.0;
  s.grid_velocity(f, g, v_g);
  return flx_dot(v_g, g + ZONE_FACE_NX);
}

// The states of face f into L and R (a mirror leaves R alone: the interior
// side L stands for both); `formed_L` and `formed_R` say whether each is a
// reconstruction. False when a side stops the batch.
template <face_sides_e Sides, class Faces>
[[gnu::always_inline]] inline bool face_states(const Faces& s, std::uint32_t f, const double* xf,
                                               typename Faces::side_t* L, typename Faces::side_t* R, bool* formed_L,
                                               bool* formed_R)
{
  const std::uint32_t c0 = s.cell_0[f], c1 = s.cell_1[f];
  if constexpr (Sides == face_sides_e::cells) {
    s.cell(c0, L);
    s.cell(c1, R);
    *formed_L = *formed_R = false;
    return true;
  } else if constexpr (Sides == face_sides_e::reconstructed) {
    return s.side(c0, f, xf, L, formed_L) && s.side(c1, f, xf, R, formed_R);
  } else {
    *formed_R = false;
    return s.side(Sides == face_sides_e::symmetry_ghost1 ? c0 : c1, f, xf, L, formed_L);
  }
}

// One face: its two states, then the flux into F. Where the flux takes
// formed sides, a side that keeps its cell's state is given the flux's own
// c and H.
template <class Flux, face_sides_e Sides, bool Moving, class Faces>
[[gnu::always_inline]] inline bool face_flux_one(const Flux& flux, const Faces& s, std::uint32_t f, double* F)
{
  const double* g = s.faces.of(f);
  const double* n = g + ZONE_FACE_NX;
  typename Faces::side_t L, R;
  bool formed_L = true, formed_R = true;
  if (!face_states<Sides>(s, f, g + ZONE_FACE_X, &L, &R, &formed_L, &formed_R)) return false;
  const typename Faces::side_t& right = face_sides_mirror(Sides) ? L : R;
  double v_g[3] = {0.0, 0.0, 0.0};
  const double w_n = face_grid_speed<Moving>(s, f, g, v_g);
  if constexpr (face_flux_takes_formed_sides<Flux, Sides, Faces>()) {
    if (!formed_L) flux.form(&L);
    if (!formed_R) flux.form(&R);
    flux.apply_formed(L, R, n, w_n, F);
  } else {
    flux.template apply<Moving>(s, L, right, n, v_g, w_n, F);
  }
  return true;
}

// The perfect gas's HLLC faces a block at a time (models/face_flux_lanes.h).
template <class Flux, face_sides_e Sides, bool Moving, class Faces>
void face_flux_lanes(const Flux& flux, const Faces& s, std::uint32_t first, std::uint32_t count, double* out);

template <class Flux, face_sides_e Sides, bool Moving, class Faces>
success_t face_flux_loop(zone_worker_t* w, const Faces& s, std::uint32_t first, std::uint32_t count)
{
  const Flux flux = Flux::of(w);
  double* __restrict__ out = w->out_cell;
  if constexpr (face_flux_in_lanes<Flux, Sides, Faces>()) {
    face_flux_lanes<Flux, Sides, Moving>(flux, s, first, count, out);
  } else {
    const std::size_t n = s.components();
    for (std::uint32_t f = first; f < first + count; ++f) {
      double* F = out + n * static_cast<std::size_t>(f - first);
      if (!face_flux_one<Flux, Sides, Moving>(flux, s, f, F)) return 0;
      if (s.mass) s.mass[f] = s.mass_of(F);
    }
  }
  return 1;
}

template <class Gas, class Flux, face_sides_e Sides, bool Moving>
success_t face_flux(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return Gas::template bind<Sides, Moving>(
      w, [&](const auto& faces) { return face_flux_loop<Flux, Sides, Moving>(w, faces, first, count); });
}

// The four kernels of a flux, named as a gas names its kernels: fixed and
// moving faces, each with the cells' states (first order and the boundary
// faces) and the second-order sides.
// The fixed forms read the face's geometry and its two cells' expanded and
// packed values alone: chosen (`choose`), they may run in the pack's
// windows (zone_choose_windowed); the moving forms stay out of them.
struct face_flux_kernels_t {
  zone_kernel_f fixed[2];
  zone_kernel_f moving[2];
  zone_kernel_f pick(bool moving_face, bool second) const { return (moving_face ? moving : fixed)[second ? 1 : 0]; }
  zone_kernel_f choose(zone_worker_t* w, bool moving_face, bool second) const
  {
    const zone_kernel_f kernel = pick(moving_face, second);
    return moving_face ? kernel : zone_choose_windowed(w, kernel);
  }
};

// The four kernels <fixed_prefix><name>, <fixed_prefix><name>_2nd and their
// moving twins <dof_prefix>..., each the face loop of `Gas` and `flux`, the
// cells' states or `sides_2nd`; FACE_FLUX_KERNELS names them as a table row.
#define FACE_FLUX_DEFINE_KERNELS(fixed_prefix, dof_prefix, name, Gas, flux, sides_2nd)                       \
  success_t fixed_prefix##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)                   \
  {                                                                                                          \
    return face_flux<Gas, flux, face_sides_e::cells, false>(w, first, count);                                \
  }                                                                                                          \
  success_t fixed_prefix##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count)             \
  {                                                                                                          \
    return face_flux<Gas, flux, sides_2nd, false>(w, first, count);                                          \
  }                                                                                                          \
  success_t dof_prefix##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)                     \
  {                                                                                                          \
    return face_flux<Gas, flux, face_sides_e::cells, true>(w, first, count);                                 \
  }                                                                                                          \
  success_t dof_prefix##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count)               \
  {                                                                                                          \
    return face_flux<Gas, flux, sides_2nd, true>(w, first, count);                                           \
  }
#define FACE_FLUX_KERNELS(fixed_prefix, dof_prefix, name) \
  face_flux_kernels_t { {fixed_prefix##name, fixed_prefix##name##_2nd}, {dof_prefix##name, dof_prefix##name##_2nd} }

// The sides of a single fluid whose faces read nothing else.
struct face_single_fluid_t {
  using side_t = flx_mf_state_t;
  static constexpr bool species = false;
};

// The structured system's inner loop: the fluxes of faces whose two states
// were copied beforehand, one normal per face, on a fixed grid.
template <class Flux, class Normal>
void face_flux_pairs(const Flux& flux, const flx_mf_state_t* __restrict__ left,
                     const flx_mf_state_t* __restrict__ right, Normal normal, std::uint32_t first,
                     std::uint32_t count, double* __restrict__ out)
{
  const double v_g[3] = {0.0, 0.0, 0.0};
  for (std::uint32_t f = first; f < first + count; ++f)
    flux.template apply<false>(face_single_fluid_t{}, left[f], right[f], normal(f), v_g, 0.0,
                               out + 5 * static_cast<std::size_t>(f - first));
}
