#pragma once
// A multi-component system on a converted box: five-species air of the
// shipped databases (or a mixture a test gives), its equation of state
// "eos.mcg" as the run's, test kernels in every entry of the model's kernel
// table (each succeeds and does nothing, so the constructor accepts the
// system), the system built by its constructor from a "--system" line's
// options, the box read and its kernels chosen. Every global the fixture
// touches is restored afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "gas/eos.h"
#include "gas/eos_mcg.h"
#include "gas/molecular.h"
#include "models/bc_mcg_dispatch.h"
#include "models/sys_mcg.h"
#include "models/sys_mcg_expand.h"
#include "models/sys_mcg_kernels.h"
#include "mcg_test_kernels.h"
#include "solver/solver.h"
#include "solver/system.h"
#include "system/phys_table.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_uns_diamond.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"

namespace mcg_env {

inline const char* kAir5 = "N2=0.767, O2=0.233, NO=0, N=0, O=0, ";

// The run settings the fixture changes, kept and restored.
struct saved_settings_t {
  convection_flux_e flux = g_convection_flux;
  convection_jacobian_e jacobian = g_convection_jacobian;
  time_march_e march = g_time_march;
  std::int32_t order = g_spatial_order;
  std::int32_t eos = g_eos_index;
  std::int32_t dual = g_dual_time;
  std::int32_t steps = g_steps;
  double dt = g_dt;
  wall_distance_e wall_distance = g_wall_distance_method;
  bc_param_t freestream = g_freestream;
  void restore() const
  {
    g_convection_flux = flux;
    g_convection_jacobian = jacobian;
    g_time_march = march;
    g_spatial_order = order;
    g_eos_index = eos;
    g_dual_time = dual;
    g_steps = steps;
    g_dt = dt;
    g_wall_distance_method = wall_distance;
    g_freestream = freestream;
  }
};

class Fixture : public zone_env::Env {
 public:
  void SetUp() override
  {
    Env::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
    sys_uns_selection_reset_reports();
    mcg_init();
    mcg_specie_init();
    molecular_init();
    eos_init();
    g_convection_flux = CONVECTION_FLUX_AUSM;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_time_march = TIME_MARCH_EXPLICIT_EULER;
    g_spatial_order = 1;
    g_dual_time = 0;
    g_steps = 0;
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = BC_EXTRAP;
    dir_ = zone_env::shared_dir("mcg");
  }
  void TearDown() override
  {
    Env::TearDown();
    eos_dealloc();
    molecular_dealloc();
    mcg_dealloc();
    mcg_specie_dealloc();
    mcg_set_switches(mcg_switches_t{});
    saved_.restore();
  }

  // The mixture (the shipped databases, no kinetics) and its "eos.mcg" as
  // the run's equation of state; null after a failed set-up.
  const mcg_t* mixture(const std::string& composition = kAir5, bool viscous = true, const char* thermo = "")
  {
    mcg_set_switches(mcg_switches_t{2, viscous ? 1 : 0, &g_cy_cutoff});
    mcg_setup_t o;
    o.id = unique_next_id();
    o.name = "air";
    o.composition = composition.c_str();
    o.ns = mcg_count_composition(composition.c_str());
    o.kinetics = MCG_KINETICS_NONE;
    o.thrm_db = thermo;
    if (!mcg_setup(o)) return nullptr;
    if (!eos_mcg_parse(unique_next_id(), "gas", -1, "--equation.of.state -name gas -type eos.mcg")) return nullptr;
    g_eos_index = static_cast<std::int32_t>(eos_count() - 1);
    return mcg_get(0);
  }

  // The system of a "--system" line's options and a viscous-model word.
  int declare(std::vector<std::string> options, const char* model = "-viscous")
  {
    g_solver.solver[PARALLEL_SOLVER_FV].diamond = 0;
    options.push_back(model);
    sys_ = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mcg_ctor,
                       "--system -type mcg", options);
    if (!sys_) return 0;
    bc_mcg_install_dispatch(sys_);
    sys_mcg_install_march_operations(sys_);
    if (!model_kernels_) hold_test_kernels(sys_);
    return 1;
  }

  // A box of nx (per rank) x ny x nz cells, read, flagged and its kernels chosen.
  int build(grid_fixture::shape kind, int nx, int ny, int nz, grid_fixture::point_t length = {1, 1, 1},
            std::function<grid_fixture::point_t(const grid_fixture::point_t&)> map = nullptr)
  {
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(nx * g_world_size, ny, nz, kind, length, map),
                           g_world_size);
    if (!read(dir_ + "/box")) return 0;
    if (g_solver.solver[PARALLEL_SOLVER_FV].diamond && !ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_diamond, nullptr))
      return 0;
    return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr);
  }

  zone_worker_t worker_on(zone_t* zone)
  {
    zone_worker_t w{};
    w.zone = zone;
    w.pack = &zone->stack;
    w.system = sys_;
    w.kernels = zone_kernel_set_of(zone, sys_);
    w.eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
    w.cluster = cluster_of(parallel_designation(), zone->cluster);
    w.designation = PARALLEL_SOLVER_FV;
    return w;
  }

  zone_set_view_t view(zone_t* zone, zone_set_e s)
  {
    return zone_set_view_of(zone, zone_kernel_set_of(zone, sys_), sys_->neq, s);
  }

  system_t* sys_ = nullptr;
  // False: the test kernels in the roles of the model's kernels, its ghosts
  // among them (mcg_test_kernels.h), so that the cells keep what the test
  // writes into them; true: the mixture's own kernels.
  bool model_kernels_ = false;
  std::string dir_;
  saved_settings_t saved_;
};

// A primitive state: density, velocity, temperature and mass fractions.
struct primitive_t {
  double r;
  double u[3];
  double T;
  std::vector<double> Y;
};

// Its conserved set (r u, r v, r w, r E, r_s).
inline std::vector<double> conserved(const mcg_t* gas, const primitive_t& s)
{
  std::vector<double> q(4 + gas->ns);
  const double V2 = s.u[0] * s.u[0] + s.u[1] * s.u[1] + s.u[2] * s.u[2];
  for (int a = 0; a < 3; ++a) q[a] = s.r * s.u[a];
  q[3] = s.r * (mcg_e(gas, s.Y.data(), s.T) + 0.5 * V2);
  for (std::uint32_t k = 0; k < gas->ns; ++k) q[4 + k] = s.r * s.Y[k];
  return q;
}

}  // namespace mcg_env
