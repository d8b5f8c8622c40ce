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

#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "gas/eos_mcg.h"
#include "models/bc_mcg.h"
#include "models/bc_mcg_dispatch.h"
#include "models/sys_mcg.h"
#include "models/sys_mcg_expand.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mcg_view.h"
#include "solver/solver.h"
#include "system/phys_table.h"
#include "whole_run.h"
#include "zone/zone_worker.h"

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
  }
  void TearDown() override
  {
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

  // Five-species air by mass (N2 0.767, O2 0.233), frozen.
  static mcg_setup_t air5()
  {
    mcg_setup_t o;
    o.name = "air";
    o.composition = "N2=0.767, O2=0.233, NO=0, N=0, O=0, ";
    o.ns = 5;
    o.kinetics = MCG_KINETICS_NONE;
    return o;
  }
  // The same air with its reaction file and Gibbs equilibrium constants.
  static mcg_setup_t air5_reactions(int kinetics, int coupling = MCG_COUPLING_FULL)
  {
    mcg_setup_t o = air5();
    o.kinetics = kinetics;
    o.eqconst = MCG_EQCONST_GIBBS;
    o.coupling = coupling;
    o.react_db = KAVEX_SOURCE_DIR "/data/hype/air5.dat";
    return o;
  }

  // Expands the own cells of every zone of `sys` and calls
  // visit(view, cell geometry, own cell count) for each.
  template <class Visit>
  static void for_each_expanded_zone(system_t* sys, Visit visit)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w;
      zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
      w.system = sys;
      w.kernels = zone_kernel_set_of(zone, sys);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      EXPECT_EQ(sys_mcg_expand_cells_inviscid(&w, 0, own), 1);
      visit(mcg_view_t::of(&w), zone_cell_geometry(zone), own);
    }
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
};

inline bc_value_t given(double v) { return {v, 1}; }

}  // namespace solver_test
