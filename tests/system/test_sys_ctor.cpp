// The constructor toolkit with a model of its own (a scalar system with one
// plot item and one vector group): the options every flow system shares are
// taken and read, the model's own options are left to it, the model word
// never serves as a value, the ramp is read before anything else, the plot
// and table items come from the model's table, and the gradient groups are
// requested and exchanged once; the sets a system gets follow the run's
// march and its own words.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/global_settings.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "system/sys_ctor.h"

namespace {

const sys_plot_item_t kScalarItems[] = {{"phi", 7, "phi"}};
const sys_plot_group_t kScalarGroups[] = {{"flux", "fx@%s; flux", {8, 9, 10}, {"fx", "fy", "fz"}}};
const sys_plot_items_t kScalarPlot = {kScalarItems, kScalarGroups};

struct column_t {
  int kind;
  std::uint32_t index;
  int code, system;
  std::string variable, system_name;
};
std::vector<column_t> g_columns;

int add_plot_column(std::uint32_t index, int code, int system, const char* variable, const char* name)
{
  g_columns.push_back({OUTPUT_COLUMN_PLOT, index, code, system, variable, name});
  return 1;
}
int add_table_column(std::uint32_t index, int code, int system, const char* variable, const char* name)
{
  g_columns.push_back({OUTPUT_COLUMN_TABLE, index, code, system, variable, name});
  return 1;
}

class Toolkit : public testing::Test {
 protected:
  void SetUp() override
  {
    unique_init();
    g_columns.clear();
    output_columns_install(OUTPUT_COLUMN_PLOT, add_plot_column);
    output_columns_install(OUTPUT_COLUMN_TABLE, add_table_column);
    ASSERT_NE(unique_add(unique_next_id(), 3, UNIQUE_PLOT, "field"), nullptr);
    ASSERT_NE(unique_add(unique_next_id(), 4, UNIQUE_TABLE, "wall"), nullptr);
    system_pending_defaults(&sys_);
    sys_.name = "scalar";
    sys_.global_index = 2;
  }
  void TearDown() override { unique_free(); }

  // A model's loop over its words: "-own" is the model's, everything else
  // shared or unknown. The model word "-scalar" comes last.
  int parse(std::vector<std::string> args, std::string* err = nullptr)
  {
    args.emplace_back("-scalar");
    const char* line = "--system -type scalar";
    testing::internal::CaptureStderr();
    int ok = sys_ctor_ramp_pre_pass(&sys_, line, args);
    sys_words_t words(line, args);
    while (ok && !words.at_end()) {
      const char* w = words.next();
      if (std::string(w) == "-own") {
        own_ = true;
        continue;
      }
      bool taken = false;
      ok = sys_ctor_common_option(words, w, &sys_, kScalarPlot, &taken);
      if (ok && !taken) ok = 0, unknown_ = w;
    }
    const std::string captured = testing::internal::GetCapturedStderr();
    if (err) *err = captured;
    return ok;
  }

  system_t sys_{};
  bool own_ = false;
  std::string unknown_;
};

TEST_F(Toolkit, SharedOptionsAreTakenAndTheModelsOwnAreLeft)
{
  ASSERT_EQ(parse({"-own", "-relax", "0.5", "-limiter", "mlp.3d", "-cell.gradient", "least.square.2", "-damp", "0.25",
                   "-damp.diffusion", "0.75", "-mlp.k", "2", "-mlp.k2", "3", "-venka.k", "4", "-freeze",
                   "-implicit.jacobi", "-iteration.convergence", "-9", "-relax.adaptive", "1.5", "0.2", "3"}),
            1);
  EXPECT_TRUE(own_);
  EXPECT_EQ(sys_.relax.omega, 0.5);
  EXPECT_EQ(sys_.limiter.kind, 3);
  EXPECT_EQ(sys_.cell_gradient, 3);
  EXPECT_EQ(g_least_squares_gradient, 1);
  EXPECT_EQ(std::tie(sys_.damp_convection, sys_.damp_diffusion), std::make_tuple(0.25, 0.75));
  EXPECT_EQ(std::tie(sys_.limiter.k1, sys_.limiter.k2, sys_.limiter.venka_k), std::make_tuple(2.0, 3.0, 4.0));
  EXPECT_EQ(std::tie(sys_.frozen, sys_.implicit_jacobi), std::make_tuple(1, 1));
  EXPECT_EQ(sys_.convergence, -9.0);
  EXPECT_EQ(std::tie(sys_.relax.adaptive, sys_.relax.a, sys_.relax.b, sys_.relax.orders),
            std::make_tuple(1, 1.5, 0.2, 3));
  g_least_squares_gradient = 0;
  // Not a shared option: nothing read, the model decides.
  EXPECT_EQ(parse({"-rossow.delta", "0.1"}), 0);
  EXPECT_EQ(unknown_, "-rossow.delta");
}

TEST_F(Toolkit, TheModelWordIsNoValueAndTheRampComesFirst)
{
  std::string err;
  EXPECT_EQ(parse({"-relax"}, &err), 0);
  EXPECT_NE(err.find("missing relax parameter"), std::string::npos) << err;
  // A bad ramp is reported before an earlier bad option.
  EXPECT_EQ(parse({"-limiter", "x", "-time.step", "1", "10", "cfl.fast", "5"}, &err), 0);
  EXPECT_NE(err.find("incorrect CFL slow start function"), std::string::npos) << err;
  EXPECT_EQ(err.find("unknown limiter"), std::string::npos) << err;
  ASSERT_EQ(parse({"-time.step", "0.5", "20", "dt.tangential", "8"}), 1);
  EXPECT_EQ(std::tie(sys_.ramp.steps, sys_.ramp.start, sys_.ramp.end, sys_.ramp.law), std::make_tuple(20, 0.5, 8.0, 5));
}

TEST_F(Toolkit, PlotAndTableItemsComeFromTheModelsTable)
{
  ASSERT_EQ(parse({"-plot", "field", "phi", "flux", "-table", "wall", "phi"}), 1);
  const std::vector<std::tuple<int, std::uint32_t, int, std::string, std::string>> want = {
      {OUTPUT_COLUMN_PLOT, 3, 7, "phi", "scalar"},       {OUTPUT_COLUMN_PLOT, 3, 8, "fx@scalar; flux", ""},
      {OUTPUT_COLUMN_PLOT, 3, 9, "fy", "scalar"},        {OUTPUT_COLUMN_PLOT, 3, 10, "fz", "scalar"},
      {OUTPUT_COLUMN_TABLE, 4, 7, "phi", "scalar"},
  };
  ASSERT_EQ(g_columns.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    const column_t& c = g_columns[k];
    EXPECT_EQ(std::make_tuple(c.kind, c.index, c.code, c.variable, c.system_name), want[k]) << k;
    EXPECT_EQ(c.system, 2);
  }
  // The mean flow's items are not the scalar's.
  std::string err;
  EXPECT_EQ(parse({"-plot", "field", "mach"}, &err), 0);
  EXPECT_NE(err.find("'mach'; unknown plot"), std::string::npos) << err;
}

TEST_F(Toolkit, GradientGroupsAreRequestedAndExchangedOnce)
{
  solver_t solver{};
  for (auto& k : solver.cell_slots) k = SLOT_UNSET;
  solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
  const std::uint64_t before = x.count[0];
  const time_march_e saved = g_time_march;
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  ASSERT_EQ(sys_ctor_request_gradient_group(&solver, 100, 3), 1);
  ASSERT_EQ(sys_ctor_request_gradient_group(&solver, 100, 3), 1);
  ASSERT_EQ(x.count[0], before + 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(solver.cell_slots[100 + k], -1);
    EXPECT_EQ(x.index[0][before + k], static_cast<std::uint32_t>(100 + k));
  }
  // The single pass recomputes the halos' groups: storage, no exchange.
  g_time_march = TIME_MARCH_IMPLICIT_SP_PETSC;
  ASSERT_EQ(sys_ctor_request_gradient_group(&solver, 200, 2), 1);
  EXPECT_EQ(x.count[0], before + 3);
  EXPECT_EQ(solver.cell_slots[201], -1);
  g_time_march = saved;
}

struct sets_case_t {
  const char* what;
  time_march_e march;
  int dual, frozen, linres, jacobi;
  // Expected: the sets entered (1) and the sets whose slots are requested.
  int has_rhs, has_linres, has_dq, own_jacobi, requested_rkn, requested_levels;
};

TEST(ToolkitSets, TheRunsMarchAndTheSystemsWordsDecideTheSets)
{
  const sys_set_slots_t slots = {100, 6, 110, 120, 130, 140, 150, 160, 170};
  const sets_case_t cases[] = {
      {"steady explicit rk3", TIME_MARCH_EXPLICIT_RK3, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0},
      {"point implicit", TIME_MARCH_IMPLICIT_PGS, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0},
      {"jacobi sweeps and the linear residual", TIME_MARCH_IMPLICIT_PGS, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0},
      {"dual time", TIME_MARCH_IMPLICIT_PGS, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1},
      {"single pass in dual time", TIME_MARCH_IMPLICIT_SP_PETSC, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1},
      // A frozen system keeps only its state, and in dual time its time levels.
      {"frozen", TIME_MARCH_EXPLICIT_RK3, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0},
      {"frozen in dual time", TIME_MARCH_EXPLICIT_RK3, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1},
  };
  const auto saved = std::make_tuple(g_time_march, g_dual_time);
  for (const sets_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    g_time_march = c.march, g_dual_time = c.dual;
    solver_t solver{};
    for (auto& k : solver.cell_slots) k = SLOT_UNSET;
    system_t sys{};
    system_pending_defaults(&sys);
    sys.frozen = c.frozen, sys.test_linear_solver = c.linres, sys.implicit_jacobi = c.jacobi;
    sys_ctor_request_sets(&solver, &sys, 2, slots);
    const auto requested = [&](std::int32_t first) { return solver.cell_slots[first] == -1 && solver.cell_slots[first + 1] == -1; };
    const auto entered = [&](system_set_e set) { return sys.sets[set] != SOLVER_CELL_SLOTS; };
    EXPECT_EQ(sys.neq, 2u);
    EXPECT_EQ(sys.first_slot, 100);
    EXPECT_EQ(sys.sets[SYSTEM_SET_Q], 100);
    EXPECT_TRUE(requested(100));
    EXPECT_EQ(solver.cell_slots[6] == -1, !c.frozen) << "the local time step";
    EXPECT_EQ(entered(SYSTEM_SET_RHS) && requested(110), c.has_rhs != 0);
    EXPECT_EQ(entered(SYSTEM_SET_LINRES) && requested(120), c.has_linres != 0);
    EXPECT_EQ(entered(SYSTEM_SET_DQ) && requested(130), c.has_dq != 0);
    if (c.has_dq && c.own_jacobi) {
      EXPECT_EQ(sys.sets[SYSTEM_SET_JACOBI], 140);
      EXPECT_TRUE(requested(140));
    } else if (c.has_dq) {
      // The Jacobi set is the increment: its slots share the increment's.
      EXPECT_EQ(sys.sets[SYSTEM_SET_JACOBI], 130);
      EXPECT_EQ(std::make_tuple(solver.cell_slots[140], solver.cell_slots[141]), std::make_tuple(130, 131));
    }
    EXPECT_EQ(requested(150), c.requested_rkn != 0);
    EXPECT_EQ(requested(160) && requested(170), c.requested_levels != 0);
    if (c.requested_levels) EXPECT_EQ(std::make_tuple(sys.sets[SYSTEM_SET_DT0], sys.sets[SYSTEM_SET_DT1]), std::make_tuple(160, 170));
  }
  std::tie(g_time_march, g_dual_time) = saved;
}

}  // namespace
