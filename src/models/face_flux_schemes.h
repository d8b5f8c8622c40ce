#pragma once
// The registered convective fluxes (their registrations sit with their
// policies in models/face_fluxes.h), then the words the input takes that no
// system serves yet: every system refuses those with message 10.
#include <cstdint>
#include <span>

#include "flux/flx_schemes.h"

std::span<const flx_scheme_t> face_flux_schemes();

// The registration of flux code `id`; null for a code no word names.
const flx_scheme_t* face_flux_scheme(std::int32_t id);

// Whether the run's flux (g_convection_flux) reaches `gas`.
bool face_flux_run_reaches(flx_gas_e gas);
