// "--system": the scan of the types, the declarations and the mean-flow
// constructor, against the records, storage tables, exchange list and
// operation slots they leave, or the exact message they fail with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "ablation/ablation_slots.h"
#include "bc/bc.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log_monitor.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "input/global_parse_bc_lines.h"
#include "input/global_parse_log_lines.h"
#include "input/global_parse_output_lines.h"
#include "input/global_parse_system_lines.h"
#include "input_fixture.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_mf.h"
#include "models/sys_mf_cell.h"
#include "models/sys_mf_checks.h"
#include "models/sys_mf_diffusive.h"
#include "models/sys_mf_petsc.h"
#include "models/sys_mf_positivity.h"
#include "numerics/axis.h"
#include "system/system_update.h"
#include "output/plot.h"
#include "output/table.h"
#include "solver/solver_exchange.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_forces.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_residual.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace kavex_test {
namespace {

// Builds the start of an error line as rank 0 prints it: header(5) gives "# [000] err 0005: ".
// That is 18 characters, well inside the buffer, and the return copies it into a string.
std::string header(int code)
{
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "# [000] err %04d: ", code);
  return buffer;
}

// declare() and pass() run the parser and keep its error stream; the other helpers look at what it
// left in the global solver state. That state builds up across calls within one test, so tests
// that declare a flow per row call TearDown() and SetUp() themselves.
class system_lines_test : public input_fixture {
 protected:
  // Hands one line straight to the system parser, past the list of input lines. The line is
  // therefore quoted in messages exactly as written here, with no blank added at its end.
  int declare(const std::string& line)
  {
    testing::internal::CaptureStderr();
    const int ok = global_parse_system(line.c_str());
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  // The whole pass over the lines read from the arguments.
  int pass(const std::vector<std::string>& args)
  {
    // An unreadable argument list gives -1, which is neither success nor refusal. err_ is not
    // touched in that case.
    if (!read(args)) return -1;
    testing::internal::CaptureStderr();
    const int ok = global_parse_system_lines(nullptr);
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  // The newest system of the flow solver, or nullptr when none is declared. The count is tested
  // first because count - 1 on an unsigned zero would wrap round to a huge index.
  static const system_t* last() { return system_count(PARALLEL_SOLVER_FV) ? system_get(PARALLEL_SOLVER_FV, system_count(PARALLEL_SOLVER_FV) - 1) : nullptr; }
  static const solver_t& fv() { return g_solver.solver[PARALLEL_SOLVER_FV]; }
  static std::vector<std::uint32_t> exchanged()
  {
    const solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
    // A copy of the slot numbers in the first exchange list, in the order in which they are sent.
    // The order is part of what the tests compare.
    return std::vector<std::uint32_t>(x.index[0], x.index[0] + x.count[0]);
  }
  // The plot "field" and the ray table "wall" that the system lines name.
  bool declare_field_plot_and_wall_table()
  {
    // The && chain keeps the order: the lines are read, then the table pass and the plot pass each
    // run on them. It stops at the first failure and returns false.
    return read({"--plot", "-name", "field", "-prefix", "out/f", "--table", "-name", "wall", "-prefix", "out/w", "-ray", "0",
                 "0", "0", "1", "0", "0"}) &&
           global_parse_table_lines(nullptr) && global_parse_plot_lines(nullptr);
  }
  // Output of the last declare() or pass(), replaced by each call.
  std::string err_;
};

// The shortest line that builds a flow, since an inviscid perfect gas needs no other system. Tests
// append options to it, so the appended text has to begin with a blank.
constexpr const char* kInviscid = "--system -type ideal.gas.mf.inviscid";

TEST_F(system_lines_test, DefaultInviscidSystem)
{
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  const system_t* s = last();
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "ideal.gas.mf.inviscid");
  // Without -name the system takes its type as its name and is registered under it, so that later
  // lines can refer to it.
  const unique_t* entry = unique_find_name("ideal.gas.mf.inviscid");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, UNIQUE_SYSTEM);
  EXPECT_EQ(s->viscous_model, MF_INVISCID);
  EXPECT_EQ(s->neq, 5u);
  // The five solution values start at slot 7 and take up slots 7 to 11. The storage test below
  // finds the same 7 as the first slot of Q.
  EXPECT_EQ(s->first_slot, 7);
  EXPECT_EQ(s->cell_gradient, 4);
  EXPECT_EQ(s->face_gradient, 1);
  EXPECT_EQ(s->limiter.kind, 8);
  EXPECT_EQ(s->limiter.k1, 5.0);
  EXPECT_EQ(s->limiter.k2, 5.0);
  EXPECT_EQ(s->limiter.venka_k, 5.0);
  EXPECT_EQ(s->model.flow.wall_convection_diagonal, 2);
  // One step from 1 to 1 is a ramp that does nothing: the time-step factor is constant until
  // -time.step is given.
  EXPECT_EQ(s->ramp.steps, 1);
  EXPECT_EQ(s->ramp.start, 1.0);
  EXPECT_EQ(s->ramp.end, 1.0);
  EXPECT_EQ(s->ramp.law, 0);
  EXPECT_EQ(s->relax.omega, 1.0);
  EXPECT_EQ(s->frozen, 0);
  EXPECT_EQ(fv().in_use, 1);
  // No viscous flux reads a face gradient: no diamond weights.
  EXPECT_EQ(fv().diamond, 0);
  // An inviscid flow has no use for the distance to a wall, so declaring it must not switch a
  // method on.
  EXPECT_EQ(g_wall_distance_method, WALL_DISTANCE_NONE);
  EXPECT_EQ(s->model.gas, SYSTEM_GAS_PERFECT);
  EXPECT_EQ(system_flow_gas(), SYSTEM_GAS_PERFECT);
  // The slots hold plain function pointers that the solver calls by number. Comparing addresses
  // shows which form the constructor chose; the pressure summation stands here because no viscous
  // force exists.
  EXPECT_EQ(s->ops[FPTR_SYSTEM_FACE_FORCE_SUMMATION], &sys_uns_force_summation_pressure);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_FACE_MASSFLOW_SUMMATION], &sys_uns_bc_surface_integrals);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_INIT_FUNCS], &sys_mf_cell_funcs);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_FACE_INIT_FUNCS], &sys_mf_face_funcs);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_INIT_FREESTREAM], &sys_uns_mf_cell_init_freestream);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_INIT_DOMAIN], &sys_uns_mf_cell_init_domain);
  EXPECT_EQ(s->update_iteration, &sys_uns_mf_update_bc);
  EXPECT_EQ(s->init_state, &bc_mf_state_record);
  // An empty selector means that the term is left out: no diffusive flux without viscosity, and no
  // axisymmetric source in a planar run.
  EXPECT_EQ(s->select.face[FPTR_FACE_RHS_DIFF], nullptr);
  EXPECT_EQ(s->select.cell[FPTR_CELL_RHS_AXI_SORC], nullptr);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_RHS], &sys_uns_cell_residual);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_FACE_RHS], &sys_uns_face_residual);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_GCL], SYSTEM_OP_NONE);
  // First order, inviscid: no gradient, nothing exchanged; node values for
  // the default node gradient.
  EXPECT_TRUE(exchanged().empty());
  // Slots 16 and 334 begin the gradients and the limiters, as the second-order test lists them.
  // Neither is claimed at first order without viscosity.
  EXPECT_EQ(fv().cell_slots[16], SLOT_UNSET);
  EXPECT_EQ(fv().cell_slots[334], SLOT_UNSET);
  // The table tells two states apart: -1 is a slot that was claimed, SLOT_UNSET one that nobody
  // asked for. Slots 0 to 5 are claimed for the node values and slot 6 stays free.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(fv().node_slots[k], -1);
  EXPECT_EQ(fv().node_slots[6], SLOT_UNSET);
}

// The laminar system: the diffusive selector of each face gradient, the
// velocity and temperature gradients exchanged at first order, the cell
// viscosity stored; dual time and axisymmetric runs install their forms.
TEST_F(system_lines_test, LaminarSystemSelectsItsDiffusiveFlux)
{
  struct row_t {
    const char* options;
    select_face_f selector;
    bool node_values;
    int diamond_weights;
  };
  // Node values are needed by the node-based cell gradient, which is the default, and by the
  // diamond face gradient. The two rows without them therefore replace both; changing the face
  // gradient alone would still leave the node gradient asking for them.
  const row_t rows[] = {
      {"", sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_diamond_, true, 1},
      {" -face.gradient diamond", sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_diamond_, true, 1},
      {" -face.gradient thin.layer -cell.gradient green.gauss.cell",
       sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_thinlayer_, false, 0},
      {" -face.gradient hasselbacher -cell.gradient least.square.1",
       sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_hasselbacher_, false, 0},
      // A model word among the user's words changes nothing: the type's decides.
      {" -inviscid", sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_diamond_, true, 1},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.options);
    // A fresh state is needed per row, because a second flow system in the same state would be
    // refused with message 51.
    TearDown();
    SetUp();
    ASSERT_EQ(declare(std::string("--system -type ideal.gas.mf.viscous") + r.options), 1) << err_;
    const system_t* s = last();
    EXPECT_EQ(s->viscous_model, MF_LAMINAR);
    EXPECT_EQ(s->select.face[FPTR_FACE_RHS_DIFF], r.selector);
    // The node packing selector is the sign that node values are exchanged: it is set exactly when
    // a gradient reads them.
    EXPECT_EQ(s->select.node[FPTR_NODE_PACK] != nullptr, r.node_values);
    EXPECT_EQ(fv().diamond, r.diamond_weights);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_FACE_FORCE_SUMMATION], &sys_uns_force_summation_viscous);
    // Slot 12 holds the cell viscosity, which the laminar model has to store.
    EXPECT_NE(fv().cell_slots[12], SLOT_UNSET);
    std::vector<std::uint32_t> expected;
    // Nine velocity gradient components in slots 16 to 24, then the three of the temperature in 28
    // to 30. Slots 25 to 27 and the limiters are skipped; they join the exchange at second order.
    for (int k = 0; k < 9; ++k) expected.push_back(16 + k);
    for (int k = 0; k < 3; ++k) expected.push_back(28 + k);
    EXPECT_EQ(exchanged(), expected);
  }
  TearDown();
  SetUp();
  // Both flags are set after SetUp() and before the declaration, because the constructor reads
  // them while it chooses its operations. Setting them later would leave the steady, planar forms
  // in place.
  g_dual_time = 1;
  g_axisymmetric = 1;
  ASSERT_EQ(declare("--system -type ideal.gas.mf.viscous"), 1) << err_;
  const system_t* s = last();
  EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_INIT_FREESTREAM], &sys_uns_mf_cell_init_freestream_unsteady);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_INIT_DOMAIN], &sys_uns_mf_cell_init_domain_unsteady);
  EXPECT_EQ(s->select.cell[FPTR_CELL_LHS_DUAL], &sys_uns_compressible_fluid_mean_flow_cell_lhs_dual_);
  EXPECT_EQ(s->select.cell[FPTR_CELL_RHS_AXI_SORC], &sys_uns_compressible_fluid_mean_flow_cell_rhs_axi_sorc_);
  EXPECT_EQ(s->select.cell[FPTR_CELL_LHS_AXI_SORC], &sys_uns_compressible_fluid_mean_flow_cell_lhs_axi_sorc_);
  // Put back by hand, so that later tests do not start with an unsteady, axisymmetric run.
  g_dual_time = 0;
  g_axisymmetric = 0;
}

// The storage of each march and flag: the variable sets as the kernels read
// them (first slot, or none) and the cell-table entries behind them.
struct storage_case_t {
  // sets lists the first slot of each variable set as the kernels get it. The two flags say
  // whether memory stands behind the RKn and the time-level sets, since those can have a number
  // without being stored.
  const char* what;
  time_march_e march;
  int dual_time;
  const char* options;
  std::int32_t sets[8];  // as the kernels read them: Q, RHS, LINRES, DQ, JACOBI, RKN, DT0, DT1
  bool rkn_stored;
  bool dt_stored;
};

// One past the last valid cell slot, so it cannot be mistaken for a real one. The code uses this
// number for a set that a system does not have.
constexpr std::int32_t N = SOLVER_CELL_SLOTS;

TEST_F(system_lines_test, StoragePerMarchAndFlag)
{
  // The sets lie five slots apart, one slot per equation: 459, 464, 469 and so on up to 489. The
  // Jacobi set shares 469 with the increments unless -implicit.jacobi gives it 474 of its own, and
  // the linear residual at 464 exists for the solver test alone.
  const storage_case_t cases[] = {
      // Steady explicit stages start from the iteration's start state: RKn is kept.
      {"explicit", TIME_MARCH_EXPLICIT_EULER, 0, "", {7, 459, N, 469, 469, 479, 484, 489}, true, false},
      {"jacobi", TIME_MARCH_EXPLICIT_EULER, 0, " -implicit.jacobi", {7, 459, N, 469, 474, 479, 484, 489}, true, false},
      {"linear test", TIME_MARCH_EXPLICIT_EULER, 0, " -test.linear.solver", {7, 459, 464, 469, 469, 479, 484, 489}, true, false},
      {"time accurate", TIME_MARCH_TIME_ACCURATE_RK3, 0, "", {7, 459, N, 469, 469, 479, 484, 489}, true, false},
      {"dual time", TIME_MARCH_EXPLICIT_EULER, 1, "", {7, 459, N, 469, 469, 479, 484, 489}, true, true},
      {"frozen", TIME_MARCH_EXPLICIT_EULER, 0, " -freeze", {7, N, N, N, N, N, N, N}, false, false},
  };
  for (const storage_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // The march and the dual-time flag decide which sets are claimed, so they have to be in place
    // before the line is declared.
    g_time_march = c.march;
    g_dual_time = c.dual_time;
    ASSERT_EQ(declare(std::string(kInviscid) + c.options), 1) << err_;
    const system_t* s = last();
    // What a zone's kernels read: the record's numbers copied into their order.
    kernel_array_set_t kernels{};
    zone_copy_set_numbers(&kernels, s);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(kernels.t[k], c.sets[k]) << "set " << k;
    for (int k = 0; k < 8; ++k) {
      // RKn, DT0 and DT1 are left to the separate checks below: an explicit steady run still
      // reports 484 and 489 although nothing is stored there, so a number alone does not prove
      // storage.
      if (c.sets[k] == N || k == ZONE_SET_RKN || k == ZONE_SET_DT0 || k == ZONE_SET_DT1) continue;
      for (int e = 0; e < 5; ++e) EXPECT_NE(fv().cell_slots[c.sets[k] + e], SLOT_UNSET) << "set " << k;
    }
    EXPECT_EQ(fv().cell_slots[479] != SLOT_UNSET, c.rkn_stored);
    EXPECT_EQ(fv().cell_slots[484] != SLOT_UNSET, c.dt_stored);
    EXPECT_EQ(fv().cell_slots[489] != SLOT_UNSET, c.dt_stored);
    const bool frozen = s->frozen != 0;
    // Slot 6 belongs to the time stepping: it is claimed for a system that is advanced and left
    // alone for a frozen one.
    EXPECT_EQ(fv().cell_slots[6] != SLOT_UNSET, !frozen);
    // Nothing installed reads a set the system lacks.
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_RHS] == SYSTEM_OP_NONE, frozen);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_FACE_RHS] == SYSTEM_OP_NONE, frozen);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_DT] == SYSTEM_OP_NONE, frozen);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_CALC_RESIDUAL] == SYSTEM_OP_NONE, frozen);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ] == SYSTEM_OP_NONE, frozen);
    EXPECT_EQ(s->select.face[FPTR_FACE_RHS_CONV] == nullptr, frozen);
    // Without a Jacobi set of its own, slot 474 + e holds the number 469 + e in place of a claim,
    // so a lookup by the Jacobi number ends at the increments. A frozen system has neither set and
    // is left out.
    if (!s->implicit_jacobi && !frozen)
      for (int e = 0; e < 5; ++e) EXPECT_EQ(fv().cell_slots[474 + e], 469 + e);
  }
}

// The exchange after each sweep sends the halo values the next sweep reads
// as the neighbours' increments: the kernels' Jacobi set. Under
// "-implicit.jacobi" that set is not the one the sweeps write, and the copy
// after each sweep moves the increments from the written set into it.
TEST_F(system_lines_test, SweepExchangeSendsTheSetTheSweepsRead)
{
  for (const bool jacobi : {false, true}) {
    SCOPED_TRACE(jacobi ? "jacobi" : "gauss-seidel");
    TearDown();
    SetUp();
    // A march that makes sweeps, since the exchange between sweeps is what is being tested.
    g_time_march = TIME_MARCH_IMPLICIT_PGS;
    ASSERT_EQ(declare(std::string(kInviscid) + (jacobi ? " -implicit.jacobi" : "")), 1) << err_;
    const system_t* s = last();
    kernel_array_set_t kernels{};
    zone_copy_set_numbers(&kernels, s);
    // The exchange must name the set that the kernels read. If it sent the written set under
    // -implicit.jacobi, the halo cells would keep old increments in the set that the next sweep
    // reads.
    EXPECT_EQ(solver_exchange_sweep_set(s), kernels.t[ZONE_SET_JACOBI]);
    EXPECT_EQ(kernels.t[ZONE_SET_JACOBI] != kernels.t[ZONE_SET_DQ], jacobi);
    // The copying operation is installed just where the two sets differ. With a shared set there
    // is nothing to copy and the slot stays empty.
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI] != SYSTEM_OP_NONE, jacobi);
  }
}

TEST_F(system_lines_test, SecondOrderExchangesGradientsAndLimitersInOrder)
{
  // Set before the declaration, because the constructor claims the gradients and limiters
  // according to it.
  g_spatial_order = 2;
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  std::vector<std::uint32_t> expected;
  // Slot 13 comes fourth and not first: the expected list follows the order of sending, not the
  // slot numbers. Five gradients of three components and five limiters make 20 entries.
  for (int first : {16, 19, 22, 13, 25})
    for (int k = 0; k < 3; ++k) expected.push_back(first + k);
  for (int k = 0; k < 5; ++k) expected.push_back(334 + k);
  EXPECT_EQ(exchanged(), expected);
  // What is exchanged must also be claimed as storage; otherwise the exchange would name a slot
  // with no memory behind it.
  for (std::uint32_t slot : expected) EXPECT_EQ(fv().cell_slots[slot], -1);
}

TEST_F(system_lines_test, OptionsSetTheirWords)
{
  // The options come in mixed order on one line, so the test also shows that each takes just its
  // own words: "-time.step 0.5 100 cfl.tangential 50" uses four and leaves "-damp" to be read as
  // an option.
  ASSERT_EQ(declare(std::string(kInviscid) +
                    " -name flow -limiter mlp.pw -mlp.k 3 -mlp.k2 7 -time.step 0.5 100 cfl.tangential 50"
                    " -damp 0.3 -damp.diffusion 0.7 -relax 0.5 -relax.adaptive 2 3 4 -rossow.delta 0.1"
                    " -iteration.convergence -8 -venka.k 2.5 -cell.gradient least.square.2"
                    " -face.gradient thin.layer -convection.noslip.diagonal normal"),
            1)
      << err_;
  const system_t* s = last();
  EXPECT_STREQ(s->name, "flow");
  EXPECT_EQ(s->limiter.kind, 6);
  // "-mlp.k 3" sets k1, while "-mlp.k2 7" has its own field. Both replace the default of 5.
  EXPECT_EQ(s->limiter.k1, 3.0);
  EXPECT_EQ(s->limiter.k2, 7.0);
  EXPECT_EQ(s->limiter.venka_k, 2.5);
  // The four words of the ramp are the start, the number of steps, the law and the end.
  // cfl.tangential is stored as law 2.
  EXPECT_EQ(s->ramp.start, 0.5);
  EXPECT_EQ(s->ramp.steps, 100);
  EXPECT_EQ(s->ramp.law, 2);
  EXPECT_EQ(s->ramp.end, 50.0);
  EXPECT_EQ(s->damp_convection, 0.3);
  EXPECT_EQ(s->damp_diffusion, 0.7);
  EXPECT_EQ(s->relax.omega, 0.5);
  // "-relax.adaptive 2 3 4" raises the flag and fills a, b and orders. It leaves omega at the 0.5
  // that -relax gave it.
  EXPECT_EQ(s->relax.adaptive, 1);
  EXPECT_EQ(s->relax.a, 2.0);
  EXPECT_EQ(s->relax.b, 3.0);
  EXPECT_EQ(s->relax.orders, 4);
  EXPECT_EQ(s->model.flow.rossow_delta, 0.1);
  EXPECT_EQ(s->convergence, -8.0);
  EXPECT_EQ(s->cell_gradient, 3);
  // Choosing a least-squares gradient for one system also raises this global flag, so the effect
  // goes beyond the system's own record.
  EXPECT_EQ(g_least_squares_gradient, 1);
  EXPECT_EQ(s->face_gradient, 2);
  // "normal" is stored as 0; without the option the value is 2, which the summary prints as the
  // analytic wall diagonal.
  EXPECT_EQ(s->model.flow.wall_convection_diagonal, 0);
  // Neither node gradient nor diamond: no node values.
  EXPECT_EQ(fv().node_slots[0], SLOT_UNSET);
  EXPECT_EQ(fv().diamond, 0);
}

// A ramp of zero steps: the start value at the first iteration, the end
// value from the second on.
TEST_F(system_lines_test, ARampOfZeroStepsIsAccepted)
{
  ASSERT_EQ(declare(std::string(kInviscid) + " -name flow -time.step 1 0 cfl.linear 4"), 1) << err_;
  // Zero is the lowest step count taken: a count of -1 is refused among the bad lines. The start
  // and end values are still stored, as both are used.
  EXPECT_EQ(last()->ramp.steps, 0);
  EXPECT_EQ(last()->ramp.start, 1.0);
  EXPECT_EQ(last()->ramp.end, 4.0);
}

TEST_F(system_lines_test, LogItemsAddColumns)
{
  ASSERT_TRUE(read({"--log", "-name", "screen", "-screen"}));
  ASSERT_TRUE(global_parse_log_lines(nullptr));
  // The count is taken first because the log may already have columns from its own line. What
  // matters is how many the system adds.
  const std::uint64_t before = log_get(unique_find_name("screen")->index)->columns.count;
  ASSERT_EQ(declare(std::string(kInviscid) + " -log screen residual zone(minimal.timestep) -relax 0.9"), 1) << err_;
  // Two items, two columns. "-relax" ends the list and is read as an option again, which the 0.9
  // below confirms.
  EXPECT_EQ(log_get(unique_find_name("screen")->index)->columns.count, before + 2);
  EXPECT_EQ(g_log_minimal_timestep, 1);
  EXPECT_EQ(last()->relax.omega, 0.9);
  // A log alone asks for the search, not for a global step.
  EXPECT_EQ(last()->ops[FPTR_SYSTEM_CELL_MINIMAL_TIMESTEP_FIND], &sys_uns_cell_minimal_timestep);
  EXPECT_EQ(last()->ops[FPTR_SYSTEM_CELL_MINIMAL_TIMESTEP_SET], SYSTEM_OP_NONE);
}

// "-plot" and "-table" add the items of their keywords in order, owned by
// the system: "velocity" three items, the first naming the system in its
// text; an unknown keyword fails with the object's kind.
TEST_F(system_lines_test, PlotAndTableItemsAddColumns)
{
  ASSERT_TRUE(declare_field_plot_and_wall_table());
  ASSERT_EQ(declare(std::string(kInviscid) + " -name flow -plot field p velocity Cp mach -table wall r p T Twx lim.r -relax 0.9"),
            1)
      << err_;
  const plot_t* plot = plot_get(unique_find_name("field")->index);
  const output_table_t* table = table_get(unique_find_name("wall")->index);
  // Columns refer to their system by its global index, which is how the output finds the values
  // when several systems write to one file.
  const int owner = static_cast<int>(last()->global_index);
  // text is what the file shows, variable and system_name are its two parts. For a plain item the
  // text is the two parts joined with '@'.
  struct expected_t {
    std::int32_t code;
    const char* text;
    const char* variable;
    const char* system_name;
  };
  // "velocity" unfolds into codes 3, 4 and 5. Its first item carries the whole text "u@flow;
  // velocity" as the variable and an empty system name, so it is not of the joined form that the
  // others have.
  const expected_t plot_items[] = {{1, "p-pressure@flow", "p-pressure", "flow"}, {3, "u@flow; velocity", "u@flow; velocity", ""},
                                   {4, "v@flow", "v", "flow"},                  {5, "w@flow", "w", "flow"},
                                   {16, "Cp@flow", "Cp", "flow"},               {23, "mach@flow", "mach", "flow"}};
  // Table columns take the plot texts, but "r", "p" and "T" for the state.
  const expected_t table_items[] = {{0, "r@flow", "r", "flow"},
                                    {1, "p@flow", "p", "flow"},
                                    {2, "T@flow", "T", "flow"},
                                    {19, "Twx@flow", "Twx", "flow"},
                                    {28, "lim-r@flow", "lim-r", "flow"}};
  const auto check = [owner](const std::vector<plot_variable_t>& got, std::span<const expected_t> expected) {
    // ASSERT_EQ inside the lambda leaves the lambda, which is enough to keep the loop from reading
    // past the end of a list that is too short.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(got[k].code, expected[k].code);
      EXPECT_EQ(got[k].system, owner);
      EXPECT_STREQ(got[k].text, expected[k].text);
      EXPECT_STREQ(got[k].variable, expected[k].variable);
      EXPECT_STREQ(got[k].system_name, expected[k].system_name);
    }
  };
  check(plot->variables, plot_items);
  check(table->columns, table_items);
  EXPECT_EQ(last()->relax.omega, 0.9);  // the items end at the next option
}

TEST_F(system_lines_test, UnknownPlotAndTableItemsFail)
{
  ASSERT_TRUE(declare_field_plot_and_wall_table());
  EXPECT_EQ(declare(std::string(kInviscid) + " -name other -plot field pressure"), 0);
  // The message has the word that failed, and "unknown plot" as its text. Tables use the same
  // wording, as the loop below shows.
  EXPECT_EQ(err_, header(5) + "error in input: '" + kInviscid + " -name other -plot field pressure'; 'pressure'; unknown plot\n");
  // Tables have no vectors: "velocity" and "Tw.vec" are no table items.
  for (const char* item : {"rho", "velocity", "Tw.vec"}) {
    // "velocity" is accepted for a plot but refused for a table, since one table column holds a
    // single number and the word stands for three.
    const std::string line = std::string(kInviscid) + " -name third -table wall " + item;
    EXPECT_EQ(declare(line), 0) << item;
    EXPECT_EQ(err_, header(5) + "error in input: '" + line + "'; '" + item + "'; unknown plot\n");
  }
}

TEST_F(system_lines_test, GlobalTimeStepSearchesAndSets)
{
  // Read by the constructor, so it goes before the declaration. It is the flag that
  // -global.minimal.timestep sets on a solve line.
  g_global_minimal_timestep = 1;
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  // A global step needs the pair: one operation finds the smallest step, the other writes it to
  // the cells. With logging alone just the first is installed.
  EXPECT_EQ(last()->ops[FPTR_SYSTEM_CELL_MINIMAL_TIMESTEP_FIND], &sys_uns_cell_minimal_timestep);
  EXPECT_EQ(last()->ops[FPTR_SYSTEM_CELL_MINIMAL_TIMESTEP_SET], &sys_uns_cell_set_global_timestep);
  EXPECT_EQ(last()->ops[FPTR_SYSTEM_CELL_DT], &sys_uns_cell_local_dt_mode0);
  EXPECT_EQ(last()->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ], &sys_uns_cell_scale_rhs_to_dq);
  EXPECT_EQ(last()->ops[FPTR_SYSTEM_CELL_CALC_RESIDUAL], &sys_uns_cell_residual_norm);
}

// Slot 0 by ramp law and preconditioning; the linear-residual norm only
// where the linear residual is kept.
TEST_F(system_lines_test, LocalTimeStepFormPerLawAndPreconditioning)
{
  struct dt_case_t {
    const char* options;
    int precondition;
    system_op_f dt;
    system_op_f linres;
  };
  // The cfl laws choose between the plain and the preconditioned form. The dt laws give the step
  // itself, so they use the unit form whatever the preconditioning. -freeze removes both
  // operations, even when the linear test is asked for.
  const dt_case_t cases[] = {
      {"", 0, sys_uns_cell_local_dt_mode0, SYSTEM_OP_NONE},
      {" -time.step 1 10 cfl.exponential 5", 1, sys_uns_cell_local_dt_mode0_preconditioned, SYSTEM_OP_NONE},
      {" -time.step 1e-4 10 dt.linear 1e-3", 0, sys_uns_cell_local_dt_unit, SYSTEM_OP_NONE},
      {" -time.step 1e-4 10 dt.tangential 1e-3", 1, sys_uns_cell_local_dt_unit, SYSTEM_OP_NONE},
      {" -test.linear.solver", 0, sys_uns_cell_local_dt_mode0, sys_uns_cell_linear_residual_norm},
      {" -test.linear.solver -freeze", 0, SYSTEM_OP_NONE, SYSTEM_OP_NONE},
  };
  const int saved = g_precondition;
  for (const dt_case_t& c : cases) {
    SCOPED_TRACE(c.options);
    TearDown();
    SetUp();
    // Set after SetUp() in every row, so the value of the row before cannot carry over.
    g_precondition = c.precondition;
    ASSERT_EQ(declare(std::string(kInviscid) + c.options), 1) << err_;
    EXPECT_EQ(last()->ops[FPTR_SYSTEM_CELL_DT], c.dt);
    EXPECT_EQ(last()->ops[FPTR_SYSTEM_CELL_SUM_LINRES], c.linres);
  }
  g_precondition = saved;
}

// The viscous models choose their own forms (the constructor of a viscous
// flow reaches them once its face kernels exist).
TEST(local_time_step_choice, ByLawModelAndPreconditioning)
{
  struct choice_t {
    int law, model, precondition;
    system_op_f want;
  };
  // Laws 0 to 2 look at the model: 0 and 1 have their own forms, while 2, 3 and 5 share mode 2.
  // Models -1 and 4 have no form and give an empty operation. From law 3 on neither the model nor
  // the preconditioning matters.
  const choice_t cases[] = {
      {0, 0, 0, sys_uns_cell_local_dt_mode0},
      {1, 1, 0, sys_uns_cell_local_dt_mode1},
      {2, 2, 0, sys_uns_cell_local_dt_mode2},
      {0, 3, 0, sys_uns_cell_local_dt_mode2},
      {0, 5, 0, sys_uns_cell_local_dt_mode2},
      {0, 0, 1, sys_uns_cell_local_dt_mode0_preconditioned},
      {2, 1, 1, sys_uns_cell_local_dt_mode1_preconditioned},
      {1, 3, 1, sys_uns_cell_local_dt_mode2_preconditioned},
      {0, -1, 0, SYSTEM_OP_NONE},
      {0, 4, 1, SYSTEM_OP_NONE},
      {3, 1, 1, sys_uns_cell_local_dt_unit},
      {4, -1, 0, sys_uns_cell_local_dt_unit},
      {5, 0, 0, sys_uns_cell_local_dt_unit},
  };
  for (const choice_t& c : cases)
    EXPECT_EQ(sys_uns_select_local_dt(c.law, c.model, c.precondition), c.want)
        << "law " << c.law << " model " << c.model << " precondition " << c.precondition;
}

// a and b are filled as far as the message needs them, and nullptr stands for the rest. For
// message 5, a is the word that failed and b the explanation; for message 9 they are the two
// inputs that clash.
struct bad_case_t {
  const char* line;
  int code;
  const char* a;  // message items after the line (message 4: one, 5: two)
  const char* b;
};

// Builds the complete text, line end included, so the tests compare whole messages and notice a
// second one. The texts stand as the program prints them, odd quote in message 9 included.
std::string expected_message(const bad_case_t& c)
{
  const std::string line = c.line;
  switch (c.code) {
    case 3:
      return header(3) + "error in input: '" + c.a + "'\n";
    // Messages 3, 9, 12 and 51 do not quote the line. For those codes the line in the case serves
    // the trace alone.
    case 4:
      return header(4) + "error in input: '" + line + "'; '" + c.a + "'\n";
    case 5:
      return header(5) + "error in input: '" + line + "'; '" + c.a + "'; " + c.b + "\n";
    case 9:
      return header(9) + "incompatible inputs: " + c.a + " && " + c.b + "'\n";
    case 10:
      return header(10) + "unimplemented convection flux: '" + line + "'\n";
    case 11:
      return header(11) + "unimplemented convection jacobian: '" + line + "'\n";
    case 12:
      return header(12) + "unimplemented: " + c.a + "\n";
    case 51:
      return header(51) + "the mean-flow system must be declared first, and there must be a single mf system\n";
    default:
      // No real message equals "?", so a row with a code that this switch does not know fails and
      // does not pass by chance.
      return "?";
  }
}

TEST_F(system_lines_test, BadLinesFailWithTheirMessage)
{
  // The type is looked at on its own in many rows: a turbulent flow is refused because its
  // turbulence system does not follow, and a grid movement because no flow came before it. In the
  // ramp rows 0 is too small for a start value and -5 for an end value.
  const bad_case_t cases[] = {
      {"--system -name a", 4, "missing system type", nullptr},
      {"--system -type", 4, "missing type", nullptr},
      {"--system -type ideal.gas.mf.inviscid -name", 4, "missing name", nullptr},
      {"--system -type ideal.gas", 3, "unsupported system", nullptr},
      // The model word never serves as a value.
      {"--system -type ideal.gas.mf.inviscid -relax", 4, "missing relax parameter", nullptr},
      {"--system -type ideal.gas.mf.viscous -limiter", 4, "missing limiter", nullptr},
      {"--system -type ideal.gas.mf.inviscid -cell.gradient", 4, "missing cell gradient", nullptr},
      {"--system -type ideal.gas.mf.inviscid -face.gradient", 4, "missing face gradient", nullptr},
      {"--system -type ideal.gas.mf.inviscid -venka.k", 4, "missing venka k", nullptr},
      {"--system -type ideal.gas.mf.inviscid -limiter mlp", 5, "-limiter", "unknown limiter"},
      {"--system -type ideal.gas.mf.inviscid -cell.gradient lsq", 5, "-cell.gradient", "unknown cell gradient"},
      {"--system -type ideal.gas.mf.inviscid -face.gradient x", 5, "-face.gradient", "unknown face gradient"},
      {"--system -type ideal.gas.mf.inviscid -convection.noslip.diagonal x", 5, "-convection.noslip.diagonal",
       "unknown wall convection diagonal estimation method"},
      {"--system -type ideal.gas.mf.inviscid -time.step 0.5 100 cfl.fast 50", 4, "incorrect CFL slow start function",
       nullptr},
      {"--system -type ideal.gas.mf.inviscid -time.step 0.5 100", 4, "missing cfl arguments", nullptr},
      {"--system -type ideal.gas.mf.inviscid -time.step 0 100 cfl.linear 5", 5, "-time.step",
       "ramp start and end must be positive, its steps not negative"},
      {"--system -type ideal.gas.mf.inviscid -time.step 1 10 cfl.linear -5", 5, "-time.step",
       "ramp start and end must be positive, its steps not negative"},
      {"--system -type ideal.gas.mf.inviscid -time.step 1 -1 cfl.linear 5", 5, "-time.step",
       "ramp start and end must be positive, its steps not negative"},
      {"--system -type ideal.gas.mf.inviscid -relax 0", 5, "-relax", "must be above 0"},
      {"--system -type ideal.gas.mf.inviscid -relax -0.5", 5, "-relax", "must be above 0"},
      {"--system -type ideal.gas.mf.inviscid -iteration.convergence 2", 5, "-iteration.convergence",
       "must not be above 0"},
      {"--system -type ideal.gas.mf.inviscid -relax.adaptive 1 1 0", 4,
       "adaptive relax e_t should be a positive integer (orders of magnitude)", nullptr},
      {"--system -type ideal.gas.mf.inviscid -relax.adaptive 1 1", 4, "missing adaptive relax parameters", nullptr},
      {"--system -type ideal.gas.mf.inviscid -relax 0.5x", 5, "-relax", "not a number"},
      {"--system -type ideal.gas.mf.inviscid -venka.k -1", 5, "-venka.k", "must not be negative"},
      {"--system -type ideal.gas.mf.inviscid -mlp.k1 -2", 5, "-mlp.k1", "must not be negative"},
      {"--system -type ideal.gas.mf.inviscid -bogus", 5, "-bogus", "unknown token"},
      {"--system -type ideal.gas.mf.inviscid -plot nowhere u", 5, "unable to find plot", "nowhere"},
      {"--system -type ideal.gas.mf.inviscid -table nowhere u", 5, "unable to find table", "nowhere"},
      {"--system -type ideal.gas.mf.inviscid -log nowhere residual", 5, "unable to find log", "nowhere"},
      {"--system -type ideal.gas.mf.inviscid -log", 4, "missing log name", nullptr},
      {"--system -type eqb.sst", 4, "requires subsequent mean-flow sst model system", nullptr},
      {"--system -type eqb.sa", 4, "Spalart-Allmaras turbulence model not implemented yet (planned for next release)",
       nullptr},
      {"--system -type mcg.sa", 4,
       "Spalart-Allmaras turbulence model not implemented yet (planned for next release)", nullptr},
      {"--system -type turbulent.kw.sst", 4,
       "requires a previous defined system of ideal.gas.mf.tnt or ideal.gas.mf.sst", nullptr},
      {"--system -type ablation.decomposition", 4, "decomposition model can only be used with unsteady simulation",
       nullptr},
      {"--system -type ablation.energy.eq", 3, "energy.eq system requires petsc", nullptr},
      {"--system -type turbulent.sa", 4,
       "Spalart-Allmaras turbulence model not implemented yet (planned for next release)", nullptr},
      {"--system -type turbulent.sa.comp", 4,
       "Spalart-Allmaras turbulence model not implemented yet (planned for next release)", nullptr},
      {"--system -type ideal.gas.mf.sa", 4,
       "Spalart-Allmaras turbulence model not implemented yet (planned for next release)", nullptr},
      {"--system -type ideal.gas.mf.tnt", 4, "requires subsequent mean-flow tnt model system", nullptr},
      {"--system -type ideal.gas.mf.sst", 4, "requires subsequent mean-flow sst model system", nullptr},
      {"--system -type ablation.grid.movement", 51, nullptr, nullptr},
  };
  for (const bad_case_t& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(declare(c.line), 0);
    // Equality and not a search: any further output, such as a second error from a caller, makes
    // the row fail.
    EXPECT_EQ(err_, expected_message(c));
    // A refused line must leave no half-built system behind. The loop depends on this too, since
    // it goes from row to row without a fresh SetUp().
    EXPECT_EQ(system_count(PARALLEL_SOLVER_FV), 0u);
  }
}

// The six settings of a row replace the globals, and code and text give the message expected for
// that combination. Codes 10 and 11 quote the line, so their text can stay empty.
struct scheme_case_t {
  const char* what;
  convection_flux_e flux;
  convection_jacobian_e jacobian;
  time_march_e march;
  int axisymmetric;
  int moving;
  int precondition;
  int code;
  const char* text;
};

TEST_F(system_lines_test, SchemeCombinationsRefusedAtSetUp)
{
  // Each row changes as little as needed from a combination that works. Codes 10 and 11 reject a
  // flux or a Jacobian by itself, code 12 a pair that does not go together, such as Rossow with an
  // axisymmetric run.
  const scheme_case_t cases[] = {
      {"steger", CONVECTION_FLUX_STEGER, CONVECTION_JACOBIAN_HLLC_ROE, TIME_MARCH_EXPLICIT_EULER, 0, 0, 0, 10, ""},
      {"slau", CONVECTION_FLUX_SLAU, CONVECTION_JACOBIAN_HLLC_ROE, TIME_MARCH_EXPLICIT_EULER, 0, 0, 0, 10, ""},
      // the fluxes the mean flow has no face kernel for: never a silent no-flux
      {"ausm.up", CONVECTION_FLUX_AUSM_UP, CONVECTION_JACOBIAN_HLLC_ROE, TIME_MARCH_EXPLICIT_EULER, 0, 0, 0, 10, ""},
      {"ausm.dv", CONVECTION_FLUX_AUSM_DV, CONVECTION_JACOBIAN_HLLC_ROE, TIME_MARCH_EXPLICIT_EULER, 0, 0, 0, 10, ""},
      {"aufs", CONVECTION_FLUX_AUFS, CONVECTION_JACOBIAN_HLLC_ROE, TIME_MARCH_EXPLICIT_EULER, 0, 0, 0, 10, ""},
      {"steger.mod", CONVECTION_FLUX_STEGER_MOD, CONVECTION_JACOBIAN_HLLC_ROE, TIME_MARCH_EXPLICIT_EULER, 0, 0, 0, 10,
       ""},
      {"rusanov", CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_RUSANOV, TIME_MARCH_EXPLICIT_EULER, 0, 0, 0, 11, ""},
      {"axisymmetric rossow", CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_ROSSOW_LOWMACH, TIME_MARCH_EXPLICIT_EULER,
       1, 0, 0, 12, "axisymmetric simulation doesn't support rossow jacobian (fow now)"},
      {"line sweeps", CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, TIME_MARCH_IMPLICIT_LGS, 0, 0, 0, 12,
       "implicit.lgs and implicit.ddadi time marches (they make no sweep)"},
      {"ddadi", CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_VANLEER, TIME_MARCH_IMPLICIT_DDADI, 0, 0, 0, 12,
       "implicit.lgs and implicit.ddadi time marches (they make no sweep)"},
      {"moving preconditioned hllc", CONVECTION_FLUX_HLLC_DAVIS, CONVECTION_JACOBIAN_HLLC_ROE,
       TIME_MARCH_EXPLICIT_EULER, 0, 1, 1, 12, "preconditioned HLLC flux on a moving grid"},
      {"moving preconditioned hllc.roe", CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE,
       TIME_MARCH_EXPLICIT_EULER, 0, 1, 1, 12, "preconditioned HLLC flux on a moving grid"},
      {"moving van leer", CONVECTION_FLUX_AUSM, CONVECTION_JACOBIAN_VANLEER, TIME_MARCH_EXPLICIT_EULER, 0, 1, 0, 12,
       "van.leer, rossow.low.mach and matrix.free jacobians on a moving grid"},
  };
  for (const scheme_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    // All six settings are written in every row, so nothing of the row before remains. declare()
    // builds no system here, which is why the state needs no reset.
    g_convection_flux = c.flux;
    g_convection_jacobian = c.jacobian;
    g_time_march = c.march;
    g_axisymmetric = c.axisymmetric;
    g_moving_grid = c.moving;
    g_precondition = c.precondition;
    EXPECT_EQ(declare(kInviscid), 0);
    EXPECT_EQ(err_, expected_message({kInviscid, c.code, c.text, nullptr}));
  }
  // matrix.free with a PETSc march is refused as incompatible, and
  // preconditioning needs a positive reference velocity.
  g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
  g_convection_jacobian = CONVECTION_JACOBIAN_MATRIXFREE;
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  // These three are cleared so that the clash between the Jacobian and the march is the one thing
  // left to refuse.
  g_axisymmetric = g_moving_grid = g_precondition = 0;
  EXPECT_EQ(declare(kInviscid), 0);
  EXPECT_EQ(err_, expected_message({kInviscid, 9, "matrix.free", "PETSc time marches"}));
  const double saved_velocity = g_reference_velocity;
  g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  g_precondition = 1;
  // Zero is already refused: the reference velocity has to be above 0 once preconditioning is on.
  g_reference_velocity = 0.0;
  EXPECT_EQ(declare(kInviscid), 0);
  // The message names "--solve" and not the system line, because that is where the user sets the
  // reference velocity.
  EXPECT_EQ(err_, expected_message({"--solve", 4, "reference velocity must be positive with preconditioning", nullptr}));
  g_reference_velocity = saved_velocity;
  g_precondition = 0;
  // Ramp errors come before scheme errors.
  g_convection_flux = CONVECTION_FLUX_STEGER;
  // This line has two faults, an unknown ramp law and the Steger flux set above. Message 4 and not
  // 10 is expected, which shows that the options are parsed before the scheme is checked.
  const std::string ramp = std::string(kInviscid) + " -time.step 1 2 bad 3";
  EXPECT_EQ(declare(ramp), 0);
  EXPECT_EQ(err_, expected_message({ramp.c_str(), 4, "incorrect CFL slow start function", nullptr}));
  // Rossow in three dimensions and AUSM on a moving grid are accepted.
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_convection_jacobian = CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF;
  g_time_march = TIME_MARCH_EXPLICIT_RK3;
  g_axisymmetric = 0;
  g_moving_grid = 0;
  // The first line of this test that builds a system. It shows that the refusals above left
  // nothing that would stop a valid flow.
  EXPECT_EQ(declare(kInviscid), 1) << err_;
}

// A PETSc march with an analytic Jacobian is accepted and gets its PETSc operations.
TEST_F(system_lines_test, PetscMarchInstallsItsLinearSystem)
{
  g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
  g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
  // A staged PETSc march, which still fills the sweep slot FPTR_SYSTEM_LHS_PGS. The single-pass
  // march tested next leaves that slot empty.
  g_time_march = TIME_MARCH_IMPLICIT_RK3_R_PETSC;
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  const system_t* s = last();
  ASSERT_NE(s, nullptr);
  // Checks that the slots are filled, not with which function. An empty one would mean that a step
  // of the linear solve, from allocation to release, is not done.
  for (int slot : {FPTR_SYSTEM_LHS_PGS, FPTR_SYSTEM_PETSC_ALLOC, FPTR_SYSTEM_PETSC_DEALLOC, FPTR_SYSTEM_PETSC_STORE,
                   FPTR_SYSTEM_PETSC_STORE_RHS, FPTR_SYSTEM_PETSC_RESTORE})
    EXPECT_NE(s->ops[slot], SYSTEM_OP_NONE) << slot;
}

// The single-pass march puts the PETSc forms of its grid's dimension into
// the slots: the residual into b, the rows without right-hand side, the
// positivity check and the update from the solution, the Rossow transforms
// of b and x; it keeps no right-hand-side or increment set.
TEST_F(system_lines_test, SinglePassInstallsThePetscFormsOfItsDimension)
{
  // One row per grid dimension. inactive_axis is the direction without cells, so 0 goes with the
  // yz forms, 1 with xz and 2 with xy.
  struct form_t {
    int inactive_axis;  // -1: three dimensions
    system_op_f face, cell, forward, positivity, rhs_transform, dq_transform;
  };
  const form_t forms[] = {
      {-1, sys_uns_petsc_face_residual, sys_uns_petsc_cell_residual, system_forward_petsc_block,
       sys_uns_compressible_fluid_mf_cell_positivity_petsc, system_rhs_conservative_to_primitive_petsc,
       system_dq_primitive_to_conservative_petsc},
      {0, sys_uns_petsc_face_residual_2d_yz, sys_uns_petsc_cell_residual_2d_yz, system_forward_petsc_block_2d_yz,
       sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_yz, system_rhs_conservative_to_primitive_petsc_2d_yz,
       system_dq_primitive_to_conservative_petsc_2d_yz},
      {1, sys_uns_petsc_face_residual_2d_xz, sys_uns_petsc_cell_residual_2d_xz, system_forward_petsc_block_2d_xz,
       sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xz, system_rhs_conservative_to_primitive_petsc_2d_xz,
       system_dq_primitive_to_conservative_petsc_2d_xz},
      {2, sys_uns_petsc_face_residual_2d_xy, sys_uns_petsc_cell_residual_2d_xy, system_forward_petsc_block_2d_xy,
       sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xy, system_rhs_conservative_to_primitive_petsc_2d_xy,
       system_dq_primitive_to_conservative_petsc_2d_xy},
  };
  g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
  // A Rossow Jacobian is chosen because the test expects the two transforms between conservative
  // and primitive values to be installed.
  g_convection_jacobian = CONVECTION_JACOBIAN_ROSSOW_LOWMACH;
  g_time_march = TIME_MARCH_IMPLICIT_SP_PETSC;
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  // last() returns a pointer to const, but the operations are to be installed again for each
  // dimension. The record itself is not const, so casting it away is allowed here.
  system_t* s = const_cast<system_t*>(last());
  ASSERT_NE(s, nullptr);
  // Residuals go straight into the PETSc vectors, so neither set is claimed; both hold the number
  // that stands for none.
  EXPECT_EQ(s->sets[SYSTEM_SET_RHS], SOLVER_CELL_SLOTS);
  EXPECT_EQ(s->sets[SYSTEM_SET_DQ], SOLVER_CELL_SLOTS);
  for (const form_t& f : forms) {
    SCOPED_TRACE(f.inactive_axis);
    // One axis is switched off, or none when the row has -1, before the operations are installed.
    // The installer reads these flags to choose the forms.
    for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = a == f.inactive_axis ? 0 : 1;
    // Called again on the same record: each call has to overwrite the forms of the row before, or
    // the comparisons below would see the old dimension.
    sys_mf_install_march_operations(s);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_FACE_RHS], f.face);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_RHS], f.cell);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_FORWARD_DQ], f.forward);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_POSITIVITY], f.positivity);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_RHS_TRANSFORM], f.rhs_transform);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_LHS_TRANSFORM], f.dq_transform);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_PETSC_STORE], &sys_uns_petsc_fill_row_jac_mf);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_LHS_PGS], SYSTEM_OP_NONE);
    // Adaptive relaxation works on the increment set, which this march does not have, so its slot
    // has to stay empty.
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_ADAPTIVE_DQ], SYSTEM_OP_NONE);
  }
  // All three axes are made active again, since the flags are global and later tests expect three
  // dimensions.
  for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = 1;
}

// Adaptive relaxation scales an increment set the single pass does not
// keep: refused when the system is declared, with message 12.
TEST_F(system_lines_test, SinglePassRefusesAdaptiveRelaxation)
{
  g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
  g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
  g_time_march = TIME_MARCH_IMPLICIT_SP_PETSC;
  const std::string line = std::string(kInviscid) + " -relax.adaptive 1.0 0.5 3";
  EXPECT_EQ(declare(line), 0);
  // The line is passed just to fill the case: message 12 prints its text and does not quote the
  // line.
  EXPECT_EQ(err_, expected_message({line.c_str(), 12, "-relax.adaptive with the implicit.sp.petsc time march", nullptr}));
  EXPECT_EQ(system_count(PARALLEL_SOLVER_FV), 0u);
}

TEST_F(system_lines_test, OrderOfDeclarations)
{
  // A second flow system, and a type given twice (the second counts).
  EXPECT_EQ(pass({"--system", "-type", "eqb.sst", "-type", "ideal.gas.mf.inviscid", "-name", "one", "--system",
                  "-type", "ideal.gas.mf.inviscid", "-name", "two"}),
            0);
  // The first line succeeds although it begins with eqb.sst, which would be refused alone, because
  // the later -type replaces it. The error comes from the second line, as one flow system is the
  // limit.
  EXPECT_EQ(err_, expected_message({"", 51, nullptr, nullptr}));
  ASSERT_EQ(system_count(PARALLEL_SOLVER_FV), 1u);
  // A failure does not undo what the pass has already built: the first system is still there.
  EXPECT_STREQ(last()->name, "one");
  // The built line is removed, the failing one stays.
  ASSERT_EQ(lines().size(), 1u);
  // The line that failed stays in the list, where it can still be looked at.
  EXPECT_NE(lines()[0].find("-name two"), std::string::npos);
}

TEST_F(system_lines_test, TurbulentMeanFlowNeedsItsTurbulenceSystemLater)
{
  // With the turbulence system declared later the requirement is met: both
  // systems are built, the turbulence one after its flow.
  EXPECT_EQ(pass({"--system", "-type", "ideal.gas.mf.sst", "--system", "-type", "turbulent.kw.sst.sas"}), 1);
  // The flow line is refused when it stands alone. Here the pass can see the turbulence line that
  // follows, so it accepts the flow without a word.
  EXPECT_EQ(err_, "");
  ASSERT_EQ(system_count(PARALLEL_SOLVER_FV), 2u);
  // Index 0 is the flow: systems keep the order in which they were declared, and the turbulence
  // system relies on a flow that is already built.
  EXPECT_EQ(system_get(PARALLEL_SOLVER_FV, 0)->viscous_model, MF_KW_SST);
}

TEST_F(system_lines_test, WallFunctionConditionsRefuseSpalartAllmarasFlows)
{
  // The condition has to be known before the system is declared, because the check goes through
  // the existing boundary conditions.
  ASSERT_TRUE(read({"--bc", "-name", "w", "-type", "nichols.wall.function"}));
  ASSERT_TRUE(global_parse_bc_lines(nullptr));
  EXPECT_EQ(declare("--system -type mcg.sa -name flow"), 0);
  // Without such a condition mcg.sa is refused with message 4. Message 53 here shows that the
  // wall-function check comes first.
  EXPECT_EQ(err_, header(53) + "the system: flow, does not implement wall-functions currently, boundary condition: w\n");
}

TEST_F(system_lines_test, AblationGridMovementWithoutRecessionBuildsNothing)
{
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  g_recession = 0;
  // Success without a system: with recession off there is nothing to move, so the line is accepted
  // and changes no more than the flag below.
  EXPECT_EQ(declare("--system -type ablation.grid.movement"), 1) << err_;
  // The flag is set even though no system is built. Code that reads it must not take it as proof
  // that a grid-movement system exists.
  EXPECT_EQ(g_ablation_on_flow_ranks, 1);
  EXPECT_EQ(system_count(PARALLEL_SOLVER_FE), 0u);
}

// Beside a flow, the solid's energy equation and pyrolysis gas keep their
// node values in the finite-element tables only, and the grid movement
// claims the flow ranks' node slots from the displacement on: no node slot
// that a flow system may hold (the partial densities of 100 species reach
// slot 109, where the solid keeps its surface heat flux and flux weight)
// changes in the flow ranks' table.
TEST_F(system_lines_test, SolidSystemsLeaveTheFlowRanksNodeSlotsToTheFlow)
{
  const time_march_e saved_march = g_time_march;
  const std::int32_t saved_recession = g_recession;
  // The energy equation is refused without PETSc, and the grid movement is built just when
  // recession is on. Both settings are needed for this test to have something to check.
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  g_recession = 1;
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  // The snapshot is taken after the flow is declared, so it holds the flow's own claims; any later
  // difference comes from the solid's systems.
  const std::vector<std::int32_t> before(fv().node_slots, fv().node_slots + SOLVER_NODE_SLOTS);
  EXPECT_EQ(declare("--system -type ablation.energy.eq"), 1) << err_;
  EXPECT_EQ(declare("--system -type ablation.gas"), 1) << err_;
  EXPECT_EQ(declare("--system -type ablation.grid.movement"), 1) << err_;
  const solver_t& fe = g_solver.solver[PARALLEL_SOLVER_FE];
  // The solid's values are claimed, but in the table of the finite-element solver.
  EXPECT_EQ(fe.node_slots[ABLATION_NODE_HEAT_FLUX], -1);
  EXPECT_EQ(fe.node_slots[ABLATION_NODE_FLUX_WEIGHT], -1);
  EXPECT_EQ(fe.node_slots[ABLATION_NODE_GAS_PRESSURE], -1);
  // Every slot below the displacement must be as the flow left it. If a solid system claimed one
  // there, it would share it with a flow that has many species.
  for (std::uint32_t k = 0; k < ABLATION_NODE_DISPLACEMENT; ++k) EXPECT_EQ(fv().node_slots[k], before[k]) << "node slot " << k;
  // The displacement is the first slot that the grid movement may claim on the flow ranks, and it
  // has to be claimed there because the flow's grid moves with it.
  EXPECT_EQ(fv().node_slots[ABLATION_NODE_DISPLACEMENT], -1);
  g_time_march = saved_march;
  g_recession = saved_recession;
}

TEST_F(system_lines_test, ScanSetsGasKindAndViscosityFromTheTypes)
{
  // The scan looks at the types of all lines before any system is built. The mixture comes from
  // the flow's type, and the ablation line behind it does not change the gas again.
  ASSERT_TRUE(read({"--system", "-type", "mcg.viscous", "--system", "-type", "ablation.energy.eq"}));
  ASSERT_EQ(global_scan_system_types(nullptr), 1);
  EXPECT_EQ(g_scanned_gas, SYSTEM_GAS_MIXTURE);
  EXPECT_EQ(g_system_viscous, 1);
  // The scan leaves the lines in the list, since the declaring pass still has to work through
  // them.
  EXPECT_EQ(lines().size(), 2u);
  TearDown();
  SetUp();
  g_scanned_gas = SYSTEM_GAS_PERFECT;
  // Two types on one line: the last one counts, as in the declaring pass. The viscous flag
  // therefore stays 0 although eqb.viscous comes first.
  ASSERT_TRUE(read({"--system", "-type", "eqb.viscous", "-type", "ideal.gas.mf.inviscid"}));
  ASSERT_EQ(global_scan_system_types(nullptr), 1);
  EXPECT_EQ(g_system_viscous, 0);
  EXPECT_EQ(g_scanned_gas, SYSTEM_GAS_PERFECT);
  TearDown();
  SetUp();
  ASSERT_TRUE(read({"--system", "-name", "x"}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(global_scan_system_types(nullptr), 0);
  // The expected text is built from the stored line, which is still there after the failed scan.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            header(4) + "error in input: '" + lines()[0] + "'; 'missing system type'\n");
}

// Runs a print function on a stream in memory and returns the text. The function has to return 1,
// but a different value is recorded without leaving, so the stream is still closed and the buffer
// freed.
std::string printed(int (*print)(std::FILE*))
{
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  EXPECT_EQ(print(stream), 1);
  // open_memstream() sets text and size reliably only after a flush or a close, so the stream is
  // closed before they are read. The buffer then belongs to the caller and has to be freed.
  std::fclose(stream);
  std::string out(text, size);
  std::free(text);
  return out;
}

TEST_F(system_lines_test, SummaryOfTheDefaults)
{
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  const system_t* s = last();
  // The pointer is called below, so the test stops here if the system has none.
  ASSERT_NE(s->print_summary, nullptr);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  // The summary needs the system as well as a stream, so printed() cannot be used and the stream
  // is handled here in the same way.
  s->print_summary(s, stream);
  std::fclose(stream);
  const std::string out(text, size);
  std::free(text);
  // The pressure is searched for in two parts, its label and its unit, so the test does not depend
  // on the number between them.
  for (const char* line : {"unstructured; Mean-Flow\n", "                p = ", " [pa]\n",
                           "           jacobi = no\n", "      conv noslip = analytic wall diagonal\n",
                           "        cell grad = green.gauss.node\n", "        face grad = diamond\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST(mean_flow_texts, HelpBlock)
{
  const std::string help = printed(sys_uns_compressible_fluid_mean_flow_help);
  // The pieces are searched for one by one and have to match to the letter, spelling and double
  // blanks included. Their order in the help text is not checked.
  const char* expected_lines[] = {
      "#########################################\nThe following options are explicitly for:\n"
      "\tideal.gas.mf.inviscid\n\tideal.gas.mf.viscous\n",
      "\tideal.gas.mf.sa (requires subsequent mean-flow sa  model system)\n",
      "\t-convection.noslip.diagonal {normal|analytic|implicit.on.noslip}\n"
      "\tselects the way the diagonal convective jacobian is estimated on different boundaries\n"
      "-plot [plot-option]...\n\twhere the plot options are:\nvelocity\n",
      "u, v, w\n\tAdds the velocity [m/s] components to the fvuns plot file\n",
      "mach\n\tAdds the the mach number to the fvuns plot file\n",
      "lim.r, lim.p, lim.u, lim.v, lim.w\n\tAdds the spatial 2nd limiters to the fvuns plot files\n",
      "dwdx, dwdy, dwdz\n\tAdds cell senter w-velocity derivatives\n",
  };
  for (const char* e : expected_lines) EXPECT_NE(help.find(e), std::string::npos) << e;
  // 11 lines of introduction and 18 entries of two lines, the names and their description, make 47
  // line ends. A new plot option changes this number.
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 11 + 2 * 18);
}

TEST(mean_flow_texts, PlotNames)
{
  const std::string names = printed(sys_uns_compressible_fluid_mean_flow_plot_names);
  // One line per name. This list is longer than the help's 18 entries, because the help puts
  // several names into one entry.
  EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 30);
  char line[160];
  // The name is padded with blanks to 40 characters and four tabs follow, so the descriptions line
  // up. "<dwdz>" has 6 characters and gets 34 blanks.
  std::snprintf(line, sizeof line, "%-40s\t\t\t\t%s\n", "<dwdz>", "z-component w-velocity derivative  (dwdz)");
  EXPECT_NE(names.find(line), std::string::npos);
  std::snprintf(line, sizeof line, "%-40s\t\t\t\t%s\n", "<Tw.vec>", "vector Tao_wall");
  EXPECT_NE(names.find(line), std::string::npos);
}

}  // namespace
}  // namespace kavex_test
