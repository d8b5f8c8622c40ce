#pragma once
// Whole finite-volume runs of the multi-component system in the test
// process: the mixture registries, the model's kernels in its kernel table,
// the init and domain registries, the mixture set up from the options a
// test gives (the run's equation of state "eos.mcg"), the system built from
// a "--system" line's options, and every global put back afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "bc/bc_mcg.h"
#include "bc/bc_mcg_dispatch.h"
#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "gas/eos_mcg.h"
#include "models/sys_mcg.h"
#include "models/sys_mcg_kernels.h"
#include "solver/solver.h"
#include "system/phys_table.h"
#include "whole_run.h"

namespace solver_test {

class McgWholeRun : public WholeRun {
 protected:
  explicit McgWholeRun(const char* tag) : WholeRun(tag) {}
  void SetUp() override
  {
    WholeRun::SetUp();
    init_registry_init();
    domain_init();
    mcg_init();
    mcg_specie_init();
    kernels_ = g_mcg_kernels;
    phys_ = g_phys_table;
    bc_mcg_install_kernels();
  }
  void TearDown() override
  {
    g_mcg_kernels = kernels_;
    g_phys_table = phys_;
    g_system_gas_kind = 0;
    mcg_dealloc();
    mcg_specie_dealloc();
    mcg_set_switches(mcg_switches_t{});
    WholeRun::TearDown();
    domain_free();
    init_registry_free();
  }
  // Fresh registries between two runs of one test.
  void restart()
  {
    TearDown();
    SetUp();
  }

  // A file of the run's folder, written by the first rank.
  std::string write_file(const std::string& name, const std::string& text)
  {
    const std::string path = dir_ + "/" + name;
    if (g_world_rank == 0) std::ofstream(path) << text;
    MPI_Barrier(MPI_COMM_WORLD);
    return path;
  }

  // The mixture of `o` (viscous: with transport) and its "eos.mcg" as the
  // run's equation of state; null after a failure.
  const mcg_t* mixture(mcg_setup_t o, bool viscous)
  {
    mcg_set_switches(mcg_switches_t{2, viscous ? 1 : 0, &g_cy_cutoff});
    o.id = unique_next_id();
    if (!mcg_setup(o)) return nullptr;
    if (!eos_mcg_parse(unique_next_id(), "gas", -1, "--equation.of.state -name gas -type eos.mcg")) return nullptr;
    g_eos_index = static_cast<std::int32_t>(eos_count() - 1);
    return mcg_get(0);
  }

  // The system of a "--system" line's options (the model word last), with
  // its boundary dispatch and march operations.
  system_t* declare(const char* type, const std::vector<std::string>& options)
  {
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mcg_ctor,
                                type, options);
    if (!sys) return nullptr;
    bc_mcg_install_dispatch(sys);
    sys_mcg_install_march_operations(sys);
    return sys;
  }

  // Reads the grid written under `prefix`, sets the run up and marches it.
  // The loop's result (1 success).
  int run_grid(const std::string& prefix)
  {
    if (!read(prefix)) return 0;
    const int setup = solver_finite_volume_setup(nullptr);
    if (setup != 1) return 0;
    return solver_finite_volume_loop(setup);
  }

  // The amount of the named element per mass of mixture: sum_s a_es Y_s / M_s
  // [kmol/kg] (its mass fraction over its atomic mass).
  static double element_amount(const mcg_t* gas, const double* Y, const char* element)
  {
    const std::uint32_t e = mcg_find_element(element, gas);
    EXPECT_LT(e, gas->ne) << element;
    if (e >= gas->ne) return NAN;
    double b = 0.0;
    for (std::uint32_t s = 0; s < gas->ns; ++s) b += gas->species[s].atoms[e] * Y[s] / gas->species[s].M;
    return b;
  }

  mcg_kernels_t kernels_{};
  phys_table_t phys_{};
};

inline bc_value_t given(double v) { return {v, 1}; }

}  // namespace solver_test
