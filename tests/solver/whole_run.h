#pragma once
// What a test of whole finite-volume runs needs around it: every rank in the
// finite-volume group (zone_env::Env), the gas registries, the run settings
// saved at set-up and put back at tear-down, and a folder every rank sees
// that takes the run's files and is removed afterwards.
#include <gtest/gtest.h>
#include <mpi.h>

#include <filesystem>
#include <string>

#include "core/global.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_env.h"

#include "solver_support.h"

namespace solver_test {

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
