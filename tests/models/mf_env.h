#pragma once
// What the mean-flow tests on real ranks set up around the zone registries:
// a fresh kernel selection, the transport models and air as equation of
// state 0; and its release.
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "core/global_settings.h"
#include "core/unique.h"
#include "system/sys_uns_funcs.h"

namespace mf_env {

// 1 when air is declared.
inline int start_air()
{
  sys_uns_selection_reset_reports();
  molecular_init();
  eos_init();
  if (eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state") != 1) return 0;
  g_eos_index = 0;
  return 1;
}

// After the zone registries are released.
inline void stop_air()
{
  eos_dealloc();
  molecular_dealloc();
}

}  // namespace mf_env
