#pragma once
// A box read on every rank with test systems of closed-form kernels: the
// zone environment plus one finite-volume system of n equations whose state,
// right-hand side and time levels are stack blocks, set up by the set-up
// pass that chooses the kernels.
#include <string>

#include "../zone/zone_env.h"
#include "system/phys_table.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"

namespace system_env {

// Stack slots of the test system's sets: Q, RHS, then DT0 and DT1 far apart.
constexpr std::int32_t kQ = 454;
constexpr std::int32_t kRhs = 464;
constexpr std::int32_t kDt0 = 474;
constexpr std::int32_t kDt1 = 484;

class SystemEnv : public zone_env::Env {
 protected:
  system_t sys{};
  std::string dir;

  void SetUp() override
  {
    Env::SetUp();
    sys_uns_selection_reset_reports();
    dir = zone_env::shared_dir("system");
  }

  // Declares the system with n equations (at most 10) and its four sets.
  void add_system(std::uint32_t n = 5, const char* name = "test")
  {
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    for (std::int32_t base : {kQ, kRhs, kDt0, kDt1})
      for (std::uint32_t k = 0; k < n; ++k) fv.cell_slots[base + static_cast<std::int32_t>(k)] = -2;
    system_pending_defaults(&sys);
    sys.model = sys_uns_model_defaults();
    sys.designation = PARALLEL_SOLVER_FV;
    sys.neq = n;
    sys.name = name;
    sys_uns_install_selection(&sys);
    system_pending_add(&sys);
    sys.sets[0] = kQ;
    sys.sets[1] = kRhs;
    sys.sets[6] = kDt0;
    sys.sets[7] = kDt1;
  }

  // Reads the box and runs the set-up pass on every rank; its agreed flag.
  int read_and_choose(const std::string& prefix)
  {
    if (!read(prefix)) return 0;
    return ZONE_WORKER_RUN(PARALLEL_ALL, zone_initialize_flags_and_funcs, nullptr);
  }

  kernel_array_set_t* set_of(zone_t* zone) { return zone_kernel_set_of(zone, &sys); }
  zone_set_view_t view(zone_t* zone, zone_set_e s) { return zone_set_view_of(zone, set_of(zone), sys.neq, s); }

  static const flag_word_t* cell_words(const zone_t* zone)
  {
    return static_cast<const flag_word_t*>(zone->cell_flags.data);
  }
  static std::uint64_t face_word(const zone_t* zone, std::uint32_t f)
  {
    return static_cast<const std::uint64_t*>(zone->face_flags.data)[f];
  }
};

}  // namespace system_env
