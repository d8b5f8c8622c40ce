#pragma once
// The registration of a convective flux: what the input, the help and the
// systems' set-up read of it. A flux registers next to its face-loop policy
// (models/face_fluxes.h); models/face_flux_schemes.h lists the registered.
//
//   id          the run's setting g_convection_flux when its keyword is read
//               (the CONVECTION_FLUX_ codes of core/global_settings.h for
//               the fluxes those name; any code no other flux takes else);
//   keyword     the word after "-convection.flux";
//   help        the flux's line in the help of "-convection.flux";
//   gases       the gases whose systems take it (a face loop for each);
//   moving      those of them that also take it on moving faces;
//   turbulence  the kind of the flux's mass flux, on which a k-omega pair
//               carries its variables (its blocks follow that mass flux
//               itself, turbulence/trb_kw_face.cpp), or none: the pair
//               refuses the flux.
#include <cstdint>

enum flx_gas_e : std::uint32_t {
  FLX_GAS_NONE = 0,
  FLX_GAS_PERFECT = 1u << 0,      // the perfect gas (the mean flow)
  FLX_GAS_EQUILIBRIUM = 1u << 1,  // the equilibrium gas on its tables
  FLX_GAS_MIXTURE = 1u << 2,      // the multi-component gas
};

enum flx_mass_jacobian_e : std::int32_t {
  FLX_MASS_JACOBIAN_NONE = 0,
  FLX_MASS_JACOBIAN_HLLC,     // the HLLC region's side, by the run's Jacobian
  FLX_MASS_JACOBIAN_AUSM,     // the AUSM+-up interface mass flux, upwind
  FLX_MASS_JACOBIAN_AUSM_DV,  // the AUSM-DV mass flux, upwind
  FLX_MASS_JACOBIAN_STEGER,   // the split mass fluxes of both sides
};

struct flx_scheme_t {
  std::int32_t id;
  const char* keyword;
  const char* help;
  std::uint32_t gases;
  std::uint32_t moving;
  flx_mass_jacobian_e turbulence;
};

constexpr bool flx_scheme_reaches(const flx_scheme_t* s, flx_gas_e gas) { return s && (s->gases & gas) != 0; }
