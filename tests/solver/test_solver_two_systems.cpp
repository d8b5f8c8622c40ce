// Two systems in one run: the mean flow and a test-only system type
// registered beside it ("test.decay", dq/dt = lambda q in every cell), both
// declared through the "--system" parser, on Sod's tube in the time-accurate
// explicit.rk3 march. The decay system is built by its entry's constructor
// (reading its own option and the shared ones through the toolkit), gets
// its march operations from its entry's installer at set-up and is iterated
// by the loop: after N steps every cell holds q0 P(z)^N, P the march's
// polynomial 1 + z + z^2/2 + z^3/6 and z = lambda dt. The mean flow beside
// it ends bit for bit where it ends alone, and matches the exact Riemann
// solution. A failure deep in the second system's kernel stops the run with
// the trace from the loop's task down to the operation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/domain.h"
#include "core/init_registry.h"
#include "core/status.h"
#include "core/system_type.h"
#include "input/global_parse_system_lines.h"
#include "solver/solver.h"
#include "system/sys_ctor.h"
#include "system/sys_uns_explicit.h"
#include "system/system_update.h"
#include "zone/zone_stack.h"
#include "sod_case.h"
#include "whole_run.h"

namespace {

// ---- the test-only system type ------------------------------------------------------------

// Its sets (one slot each): far from every slot the mean flow requests; the
// local time step is the one every system shares.
const sys_set_slots_t kSets = {1000, ZONE_CELL_DT_FACTOR, 1001, 1002, 1003, 1004, 1005, 1006, 1007};

struct decay_t {
  double lambda = 0.0;
  int fail_step = -1;  // physical step (from 0) whose right-hand side fails on the last rank
  int ctor_calls = 0, march_installs = 0;
} g_decay;


template <typename Each>
void for_cells(zone_range_t range, Each each)
{
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) each(c);
}

// q0 = 1 + x, so that every cell starts from a value of its own.
success_t decay_initial_state(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_cell_geometry_t g = zone_cell_geometry(w->zone);
  for_cells(range, [&](std::uint32_t c) { q.of(c)[0] = 1.0 + g.of(c)[ZONE_CELL_X]; });
  return 1;
}

// R = lambda V w q: the time-accurate increment dt R / (V w) is z q.
success_t decay_rhs(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q), rhs = zone_set_view(w, ZONE_SET_RHS);
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME], weight = w->pack->cell[ZONE_CELL_VOLUME_WEIGHT];
  for_cells(range, [&](std::uint32_t c) { rhs.of(c)[0] = g_decay.lambda * volume[c] * weight[c] * q.of(c)[0]; });
  const bool fail = g_world_rank == g_world_size - 1 && static_cast<int>(g_solver.report.step) == g_decay.fail_step;
  return !(range.count > 0 && fail);
}

int decay_ctor(system_t* system, const char* line, const std::vector<std::string>& args)
{
  ++g_decay.ctor_calls;
  if (!sys_ctor_ramp_pre_pass(system, line, args)) return 0;
  sys_words_t words(line, args);
  if (std::strcmp(words.model_word(), "-decay") != 0) return 0;
  while (!words.at_end()) {
    const char* w = words.next();
    if (std::strcmp(w, "-lambda") == 0) {
      if (!words.real(w, &g_decay.lambda, "missing lambda")) return 0;
      continue;
    }
    bool taken = false;
    if (!sys_ctor_common_option(words, w, system, {}, &taken)) return 0;
    if (!taken) return 0;
  }
  sys_ctor_request_sets(&g_solver.solver[PARALLEL_SOLVER_FV], system, 1, kSets);
  system_op_f* ops = system->ops;
  ops[FPTR_SYSTEM_CELL_INIT_FREESTREAM] = decay_initial_state;
  ops[FPTR_SYSTEM_CELL_INIT_RHS] = system_zero_rhs;
  ops[FPTR_SYSTEM_CELL_RHS] = decay_rhs;
  ops[FPTR_SYSTEM_CELL_CALC_RESIDUAL] = sys_uns_cell_residual_norm;
  return 1;
}

// The operations that follow the march: the generic updates alone.
void decay_install_march(system_t* system)
{
  ++g_decay.march_installs;
  system_install_update_operations(system);
}

const system_type_t kTestTypes[] = {
    {"test.decay", PARALLEL_SOLVER_FV, SYSTEM_PRE_NONE, "-decay", decay_ctor, nullptr, decay_install_march, nullptr,
     nullptr, nullptr},
};

// ---- the runs -----------------------------------------------------------------------------

struct run_result_t {
  int status = 0;
  std::vector<double> flow;          // every own cell's mean-flow state, cell order
  std::vector<double> x, rho;        // mean density per column
  double decay_error = 0.0;          // largest |q - q0 P^N| / |q0 P^N| over own cells
  std::uint64_t decay_cells = 0;
};

class TwoSystems : public solver_test::WholeRun {
 protected:
  TwoSystems() : WholeRun("two-systems") {}
  void SetUp() override
  {
    WholeRun::SetUp();
    init_registry_init();
    domain_init();
    system_types_register(kTestTypes);
    g_decay = decay_t{};
    status_clear();
  }
  void TearDown() override
  {
    WholeRun::TearDown();
    domain_free();
    init_registry_free();
    status_clear();
  }

  run_result_t run(int nx, const char* decay_line)
  {
    run_result_t result;
    sod_case::prepare(nx);
    EXPECT_EQ(global_parse_system("--system -name flow -type ideal.gas.mf.inviscid -limiter venka.3d"), 1);
    if (decay_line) EXPECT_EQ(global_parse_system(decay_line), 1);
    sod_case::write_tube(dir_ + "/tube", nx);
    EXPECT_EQ(read(dir_ + "/tube"), 1);
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    result.status = solver_finite_volume_loop(setup);
    collect(nx, &result);
    return result;
  }

  void collect(int nx, run_result_t* r)
  {
    std::vector<double> rho(nx, 0.0), count(nx, 0.0);
    const system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
    const system_t* decay = system_count(PARALLEL_SOLVER_FV) > 1 ? system_get(PARALLEL_SOLVER_FV, 1) : nullptr;
    const double z = g_decay.lambda * g_dt;
    const double factor = std::pow(1.0 + z + z * z / 2.0 + z * z * z / 6.0, g_steps);
    for (std::uint32_t k = 0; k < zone_count(); ++k) {
      zone_t* zone = zone_zone(k);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, flow), 5, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        rho[static_cast<int>(std::floor(g.of(c)[ZONE_CELL_X] * nx))] += q.of(c)[0];
        count[static_cast<int>(std::floor(g.of(c)[ZONE_CELL_X] * nx))] += 1.0;
        for (int e = 0; e < 5; ++e) r->flow.push_back(q.of(c)[e]);
        if (!decay) continue;
        const zone_set_view_t d = zone_set_view_of(zone, zone_kernel_set_of(zone, decay), 1, ZONE_SET_Q);
        const double want = (1.0 + g.of(c)[ZONE_CELL_X]) * factor;
        r->decay_error = std::fmax(r->decay_error, std::fabs(d.of(c)[0] - want) / want);
        ++r->decay_cells;
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, rho.data(), nx, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, count.data(), nx, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &r->decay_error, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &r->decay_cells, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
    for (int i = 0; i < nx; ++i) {
      r->x.push_back((i + 0.5) / nx);
      r->rho.push_back(rho[i] / count[i]);
    }
  }
};

TEST_F(TwoSystems, SecondTypeIsBuiltInstalledAndIterated)
{
  constexpr int kCells = 100;
  const run_result_t alone = run(kCells, nullptr);
  ASSERT_EQ(alone.status, 1);
  TearDown();
  SetUp();
  const run_result_t both = run(kCells, "--system -name decay -type test.decay -lambda -2000 -relax 1");
  ASSERT_EQ(both.status, 1);
  ASSERT_EQ(system_count(PARALLEL_SOLVER_FV), 2u);
  const system_t* decay = system_get(PARALLEL_SOLVER_FV, 1);
  EXPECT_STREQ(decay->name, "decay");
  EXPECT_EQ(decay->type, &kTestTypes[0]);
  EXPECT_EQ(g_decay.ctor_calls, 1);
  EXPECT_EQ(g_decay.march_installs, 1) << "the set-up installs every system's march operations once";
  EXPECT_EQ(g_decay.lambda, -2000.0);
  // The loop iterated it: q0 P(z)^N in every own cell of every rank.
  EXPECT_EQ(both.decay_cells, static_cast<std::uint64_t>(kCells * 2 * 2));
  EXPECT_LE(both.decay_error, 1e-13);
  // The mean flow beside it: bit for bit its run alone, and Sod's solution.
  ASSERT_EQ(both.flow.size(), alone.flow.size());
  EXPECT_EQ(std::memcmp(both.flow.data(), alone.flow.data(), both.flow.size() * sizeof(double)), 0);
  EXPECT_LE(sod_case::l1_error(both.x, both.rho), 6e-3);
}

TEST_F(TwoSystems, FailureInTheSecondSystemsKernelCarriesItsPlace)
{
  g_decay.fail_step = 2;
  const run_result_t r = run(40, "--system -name decay -type test.decay -lambda -100");
  EXPECT_EQ(r.status, 0);
  if (g_world_rank != g_world_size - 1) return;
  // Innermost first: the sweep of the task's file with the operation, then
  // the task with the loop's file.
  int sweep = -1, task = -1;
  for (std::uint32_t k = 0; k < status_depth(); ++k) {
    const status_frame_t* f = status_frame(k);
    const std::string file = f->file;
    if (sweep < 0 && !f->is_task && std::string(f->what) == "FPTR_SYSTEM_CELL_RHS" &&
        file.find("zone_tasks.cpp") != std::string::npos)
      sweep = static_cast<int>(k);
    if (task < 0 && f->is_task && std::string(f->what) == "zone_RHS" && file.find("solver_fv.cpp") != std::string::npos)
      task = static_cast<int>(k);
  }
  EXPECT_GE(sweep, 0) << "no frame of the sweep that called the failing operation";
  EXPECT_GT(task, sweep) << "no frame of the loop's task after the sweep's";
}

}  // namespace
