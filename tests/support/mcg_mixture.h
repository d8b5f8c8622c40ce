#pragma once
// A frozen mixture of the shipped databases built by the set-up the input
// layer runs, and the mass fractions it was set up with. The caller owns the
// registries (mcg_init/mcg_specie_init before, their deallocs after) and the
// switches.
#include <cstdint>
#include <vector>

#include "chemistry/mcg.h"
#include "core/unique.h"

namespace kavex_test {

// The mixture of "name=value, " pairs (mass fractions, or mole fractions with
// `molar`), no kinetics; null where the set-up refuses it.
inline mcg_t* frozen_mixture(const char* composition, int molar = 0)
{
  mcg_setup_t o;
  o.id = unique_next_id();
  o.name = "air";
  o.composition = composition;
  o.ns = mcg_count_composition(composition);
  o.molar = molar;
  o.kinetics = MCG_KINETICS_NONE;
  return mcg_setup(o) ? mcg_get(0) : nullptr;
}

// Mass fractions of the set-up composition.
inline std::vector<double> setup_mass_fractions(const mcg_t* gas)
{
  std::vector<double> Y(gas->ns);
  for (std::uint32_t i = 0; i < gas->ns; ++i) Y[i] = gas->species[i].Y;
  return Y;
}

}  // namespace kavex_test
