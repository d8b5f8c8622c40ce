#pragma once
// What a test of whole finite-volume runs needs around it: every rank in the
// finite-volume group (zone_env::Env), the gas registries, the run settings
// saved at set-up and put back at tear-down, and a folder every rank sees
// that takes the run's files and is removed afterwards.
#include <gtest/gtest.h>
#include <mpi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/system_list.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"

#include "solver_support.h"

namespace solver_test {

// The conserved states of a system's own cells, zone after zone, cell
// after cell.
inline std::vector<double> own_states(const system_t* s)
{
  std::vector<double> out;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, s), s->neq, ZONE_SET_Q);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
      for (std::uint32_t e = 0; e < s->neq; ++e) out.push_back(q.of(c)[e]);
  }
  return out;
}

class WholeRun : public zone_env::Env {
 protected:
  explicit WholeRun(const char* tag) : tag_(tag) {}

  void SetUp() override
  {
    Env::SetUp();
    molecular_init();
    eos_init();
    sys_uns_selection_reset_reports();
    saved_.save();
    dir_ = zone_env::shared_dir(tag_);
    save_path_ = dir_ + "/";
    g_run.save_path = save_path_.data();
  }
  void TearDown() override
  {
    saved_.restore();
    g_eos_index = -1;
    g_run.save_path = nullptr;
    Env::TearDown();
    eos_dealloc();
    molecular_dealloc();
    MPI_Barrier(MPI_COMM_WORLD);
    std::error_code ignored;
    if (g_world_rank == 0) std::filesystem::remove_all(dir_, ignored);
  }

  std::string dir_, save_path_;
  run_settings_t saved_;

 private:
  const char* tag_;
};

}  // namespace solver_test
