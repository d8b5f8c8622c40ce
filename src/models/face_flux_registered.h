#pragma once
// The face-loop kernels of the registered fluxes (models/face_fluxes.h) on
// one gas: for the run's flux, when it reaches the gas, the loop with the
// cells' states (first order and the boundary faces) and with both sides
// reconstructed, on fixed faces and, where the flux has a moving form on
// the gas, on moving faces (else SYS_UNS_UNSUPPORTED). The gas names itself
// by `Gas::gas` (flux/flx_schemes.h).
#include <cstddef>
#include <cstdint>

#include "models/face_flux.h"
#include "models/face_fluxes.h"
#include "system/sys_uns_funcs.h"

template <class Gas, class Flux>
constexpr face_flux_kernels_t face_flux_kernels_of()
{
  face_flux_kernels_t k{{SYS_UNS_UNSUPPORTED, SYS_UNS_UNSUPPORTED}, {SYS_UNS_UNSUPPORTED, SYS_UNS_UNSUPPORTED}};
  if constexpr ((Flux::scheme.gases & Gas::gas) != 0) {
    k.fixed[0] = face_flux<Gas, Flux, face_sides_e::cells, false>;
    k.fixed[1] = face_flux<Gas, Flux, face_sides_e::reconstructed, false>;
    if constexpr ((Flux::scheme.moving & Gas::gas) != 0) {
      k.moving[0] = face_flux<Gas, Flux, face_sides_e::cells, true>;
      k.moving[1] = face_flux<Gas, Flux, face_sides_e::reconstructed, true>;
    }
  }
  return k;
}

template <class Gas, class... Fluxes>
const face_flux_kernels_t* face_flux_registered_kernels(std::int32_t id, face_fluxes::list<Fluxes...>)
{
  static constexpr flx_scheme_t kRows[] = {Fluxes::scheme...};
  static constexpr face_flux_kernels_t kKernels[] = {face_flux_kernels_of<Gas, Fluxes>()...};
  for (std::size_t i = 0; i < sizeof...(Fluxes); ++i)
    if (kRows[i].id == id && (kRows[i].gases & Gas::gas) != 0) return &kKernels[i];
  return nullptr;
}

// The kernels of the run's flux on `Gas`; null where it does not reach it.
template <class Gas>
const face_flux_kernels_t* face_flux_registered_kernels(std::int32_t id)
{
  return face_flux_registered_kernels<Gas>(id, face_fluxes::registered{});
}

// One kernel of a layout of its own per registered flux (the structured
// system's): `Kernel<Flux>::run` for the flux `id` when it reaches `Gas`,
// else null.
template <flx_gas_e Gas, template <class> class Kernel, class... Fluxes>
zone_kernel_f face_flux_registered_kernel(std::int32_t id, face_fluxes::list<Fluxes...>)
{
  zone_kernel_f found = nullptr;
  const auto match = [&]<class Flux>() {
    if constexpr ((Flux::scheme.gases & Gas) != 0)
      if (Flux::scheme.id == id) found = &Kernel<Flux>::run;
  };
  (match.template operator()<Fluxes>(), ...);
  return found;
}

template <flx_gas_e Gas, template <class> class Kernel>
zone_kernel_f face_flux_registered_kernel(std::int32_t id)
{
  return face_flux_registered_kernel<Gas, Kernel>(id, face_fluxes::registered{});
}
