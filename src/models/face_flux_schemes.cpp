/*
 * Joins the registered fluxes and three words that reach no gas into one compile-time table, which
 * the lookups by code then search.
 */
#include "models/face_flux_schemes.h"

#include <array>

#include "core/global_settings.h"
#include "models/face_fluxes.h"

namespace {

template <class... Fluxes>
constexpr auto rows_of(face_fluxes::list<Fluxes...>)
{
  // The 3 counts the rows written out below; a fourth without raising it fails to compile.
  return std::array<flx_scheme_t, sizeof...(Fluxes) + 3>{
      Fluxes::scheme...,
      flx_scheme_t{CONVECTION_FLUX_AUFS, "aufs", nullptr, FLX_GAS_NONE, FLX_GAS_NONE, FLX_MASS_JACOBIAN_NONE},
      flx_scheme_t{CONVECTION_FLUX_STEGER_MOD, "steger.mod", nullptr, FLX_GAS_NONE, FLX_GAS_NONE,
                   FLX_MASS_JACOBIAN_NONE},
      flx_scheme_t{CONVECTION_FLUX_SLAU, "slau", nullptr, FLX_GAS_NONE, FLX_GAS_NONE, FLX_MASS_JACOBIAN_NONE}};
}

constexpr auto kSchemes = rows_of(face_fluxes::registered{});

constexpr bool ids_and_words_unique()
{
  for (std::size_t i = 0; i < kSchemes.size(); ++i)
    for (std::size_t j = i + 1; j < kSchemes.size(); ++j) {
      if (kSchemes[i].id == kSchemes[j].id) return false;
      const char* a = kSchemes[i].keyword;
      const char* b = kSchemes[j].keyword;
      while (*a && *a == *b) ++a, ++b;
      // Equal here means both words ended together: "ausm" against "ausm.up" stops at the
      // terminator and '.', so a prefix is no duplicate.
      if (*a == *b) return false;
    }
  return true;
}
static_assert(ids_and_words_unique(), "two registered fluxes share a code or a word");

}  // namespace

std::span<const flx_scheme_t> face_flux_schemes() { return kSchemes; }

// A non-null row proves only that the code has a word: "slau" is found although its gases are
// FLX_GAS_NONE.
const flx_scheme_t* face_flux_scheme(std::int32_t id)
{
  for (const flx_scheme_t& s : kSchemes)
    if (s.id == id) return &s;
  return nullptr;
}

bool face_flux_run_reaches(flx_gas_e gas) { return flx_scheme_reaches(face_flux_scheme(g_convection_flux), gas); }
