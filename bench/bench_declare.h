#pragma once
// Declarations the whole-loop benchmarks share: systems by their input
// lines, and five-species air, frozen, with its equation of state.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/list.h"
#include "core/unique.h"
#include "gas/eos_mcg.h"
#include "input/global_parse_system_lines.h"
#include "models/bc_mcg.h"

namespace bench {

// The "--system" lines as the reader leaves them (the list frees each line
// it consumes), declared in order.
inline int declare_system_lines(const std::vector<std::string>& lines)
{
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) g_lines = list_push(g_lines, strdup(it->c_str()));
  return global_parse_system_lines(nullptr);
}

// Five-species air (N2 and O2 of air, no NO, N or O), frozen, the mixture's
// boundary kernels and its "eos.mcg" as the run's gas.
inline int declare_frozen_air5()
{
  if (!std::getenv("VONTAR_DATA")) setenv("VONTAR_DATA", KAVEX_DATA_DIR, 1);
  mcg_init();
  mcg_specie_init();
  mcg_set_switches(mcg_switches_t{2, 1, &g_cy_cutoff});
  mcg_setup_t o;
  o.id = unique_next_id();
  o.name = "air";
  o.composition = "N2=0.767, O2=0.233, NO=0, N=0, O=0, ";
  o.ns = 5;
  o.kinetics = MCG_KINETICS_NONE;
  if (!mcg_setup(o)) return 0;
  if (!eos_mcg_parse(unique_next_id(), "gas", -1, "--equation.of.state -name gas -type eos.mcg")) return 0;
  g_eos_index = 0;
  return 1;
}

}  // namespace bench
