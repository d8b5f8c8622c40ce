// "--solve": option lines against the settings they leave, or the exact message.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/global_settings.h"
#include "core/log_monitor.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "input/global_parse_solve_lines.h"
#include "output/plot.h"
#include "input_fixture.h"
#include "settings_snapshot.h"
#include "support/run_command.h"
#include "system/phys_table.h"
#include "zone/zone_tasks.h"

namespace kavex_test {
namespace {

using lines_t = std::vector<std::string>;

// Each solve() call rebuilds the registry and the settings before it parses, so a test can run a
// whole table of option lines without one case seeing what the one before it left. Tests read the
// outcome from the global settings and from err_.
class solve_test : public input_fixture {
 protected:
  // The base set-up goes first and the objects are registered on top of it. solve() registers them
  // again after its own global_free() and global_init(), so this call matters to a test that has
  // not called solve().
  void SetUp() override
  {
    input_fixture::SetUp();
    register_objects();
  }

  // An equation of state, a plot and a log to refer to.
  static void register_objects()
  {
    // ASSERT_* can be used here because the function returns void, and it leaves this function
    // alone: if a registration fails the test is marked as failed, but solve() carries on and
    // parses. Errors about unknown names further down are then a consequence of the first failure.
    ASSERT_NE(unique_add(900, 0, UNIQUE_EOS, "air"), nullptr);
    ASSERT_NE(plot_ctor(901, "p1", "./", 1, 0, 0, PLOT_FORMAT_FVUNS), nullptr);
    // The plot is p1 and the log l1 so that the refused cases can pass a name that exists but
    // belongs to another kind, as in "-eos l1" and "-plot l1 rank".
    ASSERT_NE(log_add(902, "l1", "./", LOG_PER_POS, 0, 0, 1), nullptr);
  }

  // Parses the arguments as the input; returns the pass's result and keeps
  // the error stream.
  int solve(const lines_t& args)
  {
    // The order counts: the registry is freed and set up before the objects go in, the start
    // settings are put back before parsing, and read() then turns the arguments into the lines the
    // pass works on. The result is the pass's own 1 or 0.
    global_free();
    global_init();
    register_objects();
    settings_at_start().restore();
    // -1 is neither the 1 of an accepted line nor the 0 of a refused one, so arguments that cannot
    // be read fail both kinds of test. err_ then still holds the text of the call before.
    if (!read(args)) return -1;
    // googletest allows one stderr capture at a time, so nothing may return between this call and
    // GetCapturedStderr(). The capture starts after read(), hence err_ holds the output of the
    // pass alone.
    testing::internal::CaptureStderr();
    const int ok = global_parse_solve_lines(nullptr);
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }

  // Replaced, not extended, by a solve() that gets past read(). Comparing it with an empty string
  // therefore checks the last pass for silence, whatever earlier passes printed.
  std::string err_;
};

// check takes no arguments and reads the global settings, so it has to run right after its own
// solve(), before another one resets them.
struct accepted_case_t {
  const char* what;
  lines_t args;
  std::function<void()> check;
};

TEST_F(solve_test, AcceptedLinesSetTheSettings)
{
  // Several rows put a further option behind the one they are about. If an option took a word too
  // many or too few, the next word would be refused as garbage or the following setting would come
  // out wrong.
  const accepted_case_t cases[] = {
      {"a Rossow jacobian switches preconditioning on",
       {"--solve", "-eos", "air", "-time.march", "implicit.petsc", "-convection.jacobian", "rossow.low.mach"},
       [] {
         EXPECT_EQ(g_time_march, TIME_MARCH_IMPLICIT_PETSC);
         EXPECT_EQ(g_convection_jacobian, CONVECTION_JACOBIAN_ROSSOW_LOWMACH);
         EXPECT_EQ(g_precondition, 1);
         // "air" is the one equation of state that register_objects() adds, so the option resolves
         // to index 0.
         EXPECT_EQ(g_eos_index, 0);
       }},
      {"the global minimal time step before the single-pass march",
       {"--solve", "-eos", "air", "-global.minimal.timestep", "-time.march", "implicit.sp.petsc"},
       [] {
         // The order on the line decides: with the march first, -global.minimal.timestep is
         // refused as garbage, as a row of RefusedLinesNameTheProblem shows.
         EXPECT_EQ(g_global_minimal_timestep, 1);
         EXPECT_EQ(g_time_march, TIME_MARCH_IMPLICIT_SP_PETSC);
       }},
      {"four sweeps, a hundred reductions, line search",
       {"--solve", "-eos", "air", "-sweeps", "4", "-time.step.reduction", "100", "-line.search", "iters", "9",
        "-line.search", "beta", "0.5", "-line.search", "min.dq", "0.2", "-line.search", "poly.order", "2"},
       [] {
         // 4 sweeps are accepted where 0 and 3 are refused, and 100 reductions sit on the upper
         // limit, since 101 is refused.
         EXPECT_EQ(g_sweeps, 4u);
         EXPECT_EQ(g_time_step_reduction, 100u);
         EXPECT_EQ(g_line_search.enabled, 1);
         // The line asks for 9 tests and 4 are kept. The pass still returns 1, because the excess
         // gives a warning and not an error.
         EXPECT_EQ(g_line_search.iterations, 4);
         // "-line.search beta 0.5" lands in alpha: both words set the same field, and both give
         // the same text when their value is missing.
         EXPECT_EQ(g_line_search.alpha, 0.5);
         EXPECT_EQ(g_line_search.min_dq, 0.2);
         EXPECT_EQ(g_line_search.poly_order, 2);
       }},
      {"exact wall distance with its bins",
       {"--solve", "-eos", "air", "-wall.distance", "exact", "5", "5", "5", "8", "8", "8", "-iterations", "10"},
       [] {
         EXPECT_EQ(g_wall_distance_method, WALL_DISTANCE_EXACT);
         // The six numbers are stored in the order given: select x, y, z, then select-cell x, y,
         // z. The -iterations behind them shows that the option stops after the sixth number.
         EXPECT_EQ(std::vector<int>(g_wall_distance_bins, g_wall_distance_bins + 6),
                   (std::vector<int>{5, 5, 5, 8, 8, 8}));
         EXPECT_EQ(g_iterations, 10);
       }},
      {"quick wall distance keeps the bins",
       {"--solve", "-eos", "air", "-wall.distance", "quick", "-iterations", "10"},
       [] {
         EXPECT_EQ(g_wall_distance_method, WALL_DISTANCE_QUICK);
         // No number follows "quick", so the bins keep their start values. Numbers that do follow
         // must be complete: "quick 4 4" is refused because the third is not there.
         EXPECT_EQ(std::vector<int>(g_wall_distance_bins, g_wall_distance_bins + 6),
                   (std::vector<int>{7, 7, 7, 10, 10, 10}));
       }},
      {"free stream and reference values are given",
       {"--solve", "-eos", "air", "-p", "90000", "-T", "250.5", "-Mach", "0.8", "-alpha", "2", "-reference.len", "1",
        "2", "3", "-reference.point", "0.25", "0", "-1e-2", "-Ts", "300", "-porosity", "0.3", "-reference.mach",
        "0.7"},
       [] {
         EXPECT_EQ(g_freestream.p.value, 90000.0);
         EXPECT_EQ(g_freestream.T.value, 250.5);
         EXPECT_EQ(g_freestream.mach.value, 0.8);
         EXPECT_EQ(g_freestream.alpha.value, 2.0);
         EXPECT_EQ(g_freestream.reference_length[2].value, 3.0);
         // -1e-2 begins with a minus sign like an option word, yet it is read as the z value
         // because a number is expected at that place.
         EXPECT_EQ(g_freestream.reference_point[2].value, -1e-2);
         EXPECT_EQ(g_freestream.reference_mach.value, 0.7);
         EXPECT_EQ(g_freestream.reference_mach.given, 1);
         EXPECT_EQ(g_freestream.Ts.value, 300.0);
         EXPECT_EQ(g_freestream.Ts.given, 1);
         // -Ts has two effects: it stores the temperature with its given flag, and it switches the
         // thermal mode to the one that uses a set temperature.
         EXPECT_EQ(g_freestream.thermal_mode, BC_THERMAL_TS);
         EXPECT_EQ(g_porosity.value, 0.3);
         EXPECT_EQ(g_porosity.given, 1);
         EXPECT_EQ(g_freestream.reference_velocity.given, 0);
         // -reference.mach fills its free-stream field but gives no reference velocity, so the
         // mean-flow velocity stays at its start setting of 23.0.
         EXPECT_EQ(g_reference_velocity, 23.0);
       }},
      {"the mean-flow reference velocity is kept apart from the free stream",
       {"--solve", "-eos", "air", "-reference.velocity", "40.5"},
       [] {
         // One option writes two places: the global that the mean flow uses and the free-stream
         // field with its given flag. A change to one of them must keep the other in step.
         EXPECT_EQ(g_reference_velocity, 40.5);
         EXPECT_EQ(g_freestream.reference_velocity.value, 40.5);
         EXPECT_EQ(g_freestream.reference_velocity.given, 1);
       }},
      {"two lines apply in order",
       {"--solve", "-eos", "air", "-iterations", "10", "-spatial.order", "2", "--solve", "-iterations", "20"},
       [] {
         // The second line overrides the 10 of the first, while the spatial order, which it does
         // not repeat, stays at 2. It carries no -eos either: one declaration in the whole pass is
         // enough.
         EXPECT_EQ(g_iterations, 20);
         EXPECT_EQ(g_spatial_order, 2);
       }},
      {"time steps, saves and paths",
       {"--solve", "-eos", "air", "-dual.time", "10", "0.001", "-save", "50", "-save.path", "out?dir/",
        "-load.path", "old/", "-load.sequence", "400", "-save.sequential", "-no.recession", "-axisymmetric"},
       [] {
         EXPECT_EQ(g_steps, 10);
         EXPECT_EQ(g_dt, 0.001);
         EXPECT_EQ(g_dual_time, 1);
         EXPECT_EQ(g_save_interval, 50);
         // A '?' in the path is stored as a blank, so "out?dir/" becomes "out dir/". This lets a
         // path with a blank travel as a single word of the option line.
         EXPECT_STREQ(g_run.save_path, "out dir/");
         EXPECT_STREQ(g_run.load_path, "old/");
         EXPECT_EQ(g_run.load_sequence, 400u);
         EXPECT_EQ(g_run.save_sequential, 1);
         EXPECT_EQ(g_recession, 0);
         EXPECT_EQ(g_axisymmetric, 1);
         // -axisymmetric sets the flow's flag and the ablation's flag together, so that both
         // solvers treat the geometry alike.
         EXPECT_EQ(g_ablation_axisymmetric, 1);
       }},
      {"the finite-element steps",
       {"--solve", "-eos", "air", "-unsteady", "5", "2.5"},
       [] {
         // -unsteady stores its count 5 in both step counters, but its step size goes to g_fe_dt
         // alone and dual time stays off.
         EXPECT_EQ(g_steps, 5);
         EXPECT_EQ(g_fe_steps, 5);
         EXPECT_EQ(g_fe_dt, 2.5);
         EXPECT_EQ(g_dual_time, 0);
       }},
      {"fluxes, switches and constants",
       {"--solve", "-eos", "air", "-convection.flux", "aufsr+", "-cuda", "on", "-steger.eps.rhs", "0.1",
        "-do.not.send.recv.inside.sweep", "-2d.tolerance", "0", "-precondition"},
       [] {
         EXPECT_EQ(g_convection_flux, CONVECTION_FLUX_AUFSR_PLUS);
         EXPECT_EQ(g_cuda, 1);
         EXPECT_EQ(g_steger_eps_rhs, 0.1);
         EXPECT_EQ(g_send_recv_inside_sweep, 0);
         // Zero is a valid tolerance, the lowest one: -1 is refused with "incorrect 2d tolerance".
         EXPECT_EQ(g_tolerance_2d, 0.0);
         EXPECT_EQ(g_precondition, 1);
       }},
  };
  for (const auto& c : cases) {
    // ASSERT_EQ ends the whole table at the first line that is refused, because check() would
    // otherwise compare settings of a pass that stopped half-way.
    ASSERT_EQ(solve(c.args), 1) << c.what << "\n" << err_;
    // A successful pass takes its lines out of the global list. An entry left here would mean that
    // a solve line had not been consumed.
    EXPECT_EQ(g_lines, nullptr) << c.what;
    c.check();
  }
}

// The search makes at most four tests: more are taken as four, and a
// warning says so; four and fewer say nothing.
TEST_F(solve_test, LineSearchTestsAboveFourAreTakenAsFourWithAWarning)
{
  ASSERT_EQ(solve({"--solve", "-eos", "air", "-line.search", "iters", "5"}), 1) << err_;
  EXPECT_EQ(g_line_search.iterations, 4);
  // The whole stream is compared, so the warning has to be the sole output, including the blank
  // before its line end.
  EXPECT_EQ(err_, "# [***] wrn 0173: -line.search iters 5 is taken as 4, the most it makes \n");
  ASSERT_EQ(solve({"--solve", "-eos", "air", "-line.search", "iters", "70000"}), 1) << err_;
  EXPECT_EQ(g_line_search.iterations, 4) << "not cut to 16 bits first";
  ASSERT_EQ(solve({"--solve", "-eos", "air", "-line.search", "iters", "4", "-line.search", "alpha", "0.5"}), 1);
  EXPECT_EQ(g_line_search.iterations, 4);
  EXPECT_EQ(g_line_search.alpha, 0.5);
  // The third run asks for exactly 4, which is the limit itself and therefore gives no warning.
  EXPECT_EQ(err_, "");
  settings_at_start().restore();
}

TEST_F(solve_test, AxisymmetricRunsTakeTheHoopTermAndTheWedgeScale)
{
  // The systems declared after the solve options start from these hooks.
  const system_model_t planar = sys_uns_model_defaults();
  // The hooks are picked when sys_uns_model_defaults() is called. This model was taken before
  // -axisymmetric was parsed, so it has the planar forms: a hoop term of 0 and an area factor of
  // 1, whatever the arguments.
  EXPECT_EQ(planar.phys.hoop(2.0, 4.0), 0.0) << "no hoop term in a planar run";
  EXPECT_EQ(planar.phys.area_scale(3.0), 1.0);
  ASSERT_EQ(solve({"--solve", "-eos", "air", "-axisymmetric"}), 1) << err_;
  EXPECT_EQ(g_axisymmetric, 1);
  // The hoop strain w / r, and wall forces of the one-cell wedge scaled to
  // the whole revolution.
  const system_model_t axisymmetric = sys_uns_model_defaults();
  // With w = 2 and r = 4 the hoop strain is 2 / 4 = 0.5.
  EXPECT_DOUBLE_EQ(axisymmetric.phys.hoop(2.0, 4.0), 0.5);
  const double saved_width = g_zone_2d_width;
  g_zone_2d_width = 0.25;
  // A wedge of width 0.25 stands for the full turn of 2 pi, so the force factor for radius 3 is 3
  // * 6.2832 / 0.25, about 75.4. The width is set by hand here because no grid has been read, and
  // it is put back afterwards.
  EXPECT_DOUBLE_EQ(axisymmetric.phys.area_scale(3.0), 3.0 * 6.283185307179586 / 0.25);
  g_zone_2d_width = saved_width;
  settings_at_start().restore();
}

// message is a fragment that has to occur somewhere in the output. Most rows leave out the header
// and the quoted line; a few spell them out to pin the full form.
struct refused_case_t {
  const char* what;
  lines_t args;
  std::string message;
};

TEST_F(solve_test, RefusedLinesNameTheProblem)
{
  // Message 4 quotes the line and one text, message 5 the line, the offending word and a text.
  // Limits are tested at the edge where there is one: 101 reductions, a smallest step of exactly
  // 1, an iteration count of 0.
  const refused_case_t cases[] = {
      {"no equation of state", {"--solve", "-iterations", "5"}, "err 0004: error in input: '--solve'; 'eos must be declared in the solver'"},
      {"no solve line at all", {"--bc"}, "'eos must be declared in the solver'"},
      {"an unknown equation of state", {"--solve", "-eos", "steam"}, "err 0005: error in input: '--solve -eos steam '; 'steam'; unknown eos"},
      {"a name of another kind", {"--solve", "-eos", "l1"}, "'l1'; unknown eos"},
      {"the global minimal time step after the single-pass march",
       {"--solve", "-eos", "air", "-time.march", "implicit.sp.petsc", "-global.minimal.timestep"},
       "'-global.minimal.timestep'; garbage after the end of the input ?"},
      {"three sweeps", {"--solve", "-eos", "air", "-sweeps", "3"}, "'incorrect number of sweeps'"},
      {"no sweep", {"--solve", "-eos", "air", "-sweeps", "0"}, "'incorrect number of sweeps'"},
      {"101 reductions", {"--solve", "-eos", "air", "-time.step.reduction", "101"}, "'incorrect number of reduction attempts'"},
      {"negative reductions", {"--solve", "-eos", "air", "-time.step.reduction", "-1"}, "'incorrect number of reduction attempts'"},
      {"dual time then explicit", {"--solve", "-eos", "air", "-dual.time", "10", "0.1", "-time.accurate.explicit", "5", "1"},
       "'Simulation can be either dual-time or time-accurate explicit, but not both'"},
      {"unsteady then dual time", {"--solve", "-eos", "air", "-unsteady", "5", "1", "-dual.time", "5", "1"},
       "'Simulation can be either dual-time or time-accurate explicit, but not both'"},
      {"an unknown wall distance method", {"--solve", "-eos", "air", "-wall.distance", "fast"}, "'fast'; unknown wall distance type"},
      {"too few bins", {"--solve", "-eos", "air", "-wall.distance", "quick", "4", "4"}, "'missing select-z'"},
      {"a plot name that is a log", {"--solve", "-eos", "air", "-plot", "l1", "rank"}, "'unable to find plot'; l1"},
      {"an unknown plot item", {"--solve", "-eos", "air", "-plot", "p1", "colour"}, "'colour'; unknown plot"},
      {"an unknown log item", {"--solve", "-eos", "air", "-log", "l1", "iter", "speed"}, "'speed'; unknown log item"},
      {"a missing log name", {"--solve", "-eos", "air", "-log"}, "'missing log name'"},
      {"-molecular is no solve option", {"--solve", "-eos", "air", "-molecular", "m"}, "'-molecular'; garbage after the end of the input ?"},
      {"-mass.flow is no solve option", {"--solve", "-eos", "air", "-mass.flow", "1"}, "'-mass.flow'; garbage"},
      {"-trb.dnu is no solve option", {"--solve", "-eos", "air", "-trb.dnu", "1"}, "'-trb.dnu'; garbage"},
      {"a number with a typo", {"--solve", "-eos", "air", "-p", "1O1325"}, "'1O1325'; not a number"},
      {"an integer given as a real", {"--solve", "-eos", "air", "-iterations", "1e3"}, "'1e3'; not a number"},
      {"a missing value", {"--solve", "-eos", "air", "-p"}, "err 0004: error in input: '--solve -eos air -p '; 'missing free-stream pressure'"},
      {"a missing third length", {"--solve", "-eos", "air", "-reference.len", "1", "2"}, "'missing freference length in z direction'"},
      {"a missing save path", {"--solve", "-eos", "air", "-save.path"}, "'missing save path'"},
      {"an unknown time march", {"--solve", "-eos", "air", "-time.march", "implicit.fast"}, "'implicit.fast'; unknown time march"},
      {"an unknown flux", {"--solve", "-eos", "air", "-convection.flux", "roe"}, "'roe'; unknown convection flux"},
      {"a line search without option", {"--solve", "-eos", "air", "-line.search"}, "'unknown line.search option'"},
      {"a line search followed by another option", {"--solve", "-eos", "air", "-line.search", "-iterations", "5"},
       "'-iterations'; unknown line.search option"},
      {"a line search of no test", {"--solve", "-eos", "air", "-line.search", "iters", "0"},
       "'0'; not a number of tests from 1 to 4"},
      {"a negative line-search alpha", {"--solve", "-eos", "air", "-line.search", "alpha", "-1"},
       "'-1'; value must lie in (0, 1)"},
      {"a line-search alpha of 0", {"--solve", "-eos", "air", "-line.search", "beta", "0"}, "'0'; value must lie in (0, 1)"},
      {"a line-search alpha of 2", {"--solve", "-eos", "air", "-line.search", "alpha", "2"}, "'2'; value must lie in (0, 1)"},
      {"a negative smallest step", {"--solve", "-eos", "air", "-line.search", "min.dq", "-0.1"},
       "'-0.1'; value must lie in (0, 1)"},
      {"a smallest step of 2", {"--solve", "-eos", "air", "-line.search", "min.dq", "2"}, "'2'; value must lie in (0, 1)"},
      {"a smallest step of 1", {"--solve", "-eos", "air", "-line.search", "min.dq", "1"}, "'1'; value must lie in (0, 1)"},
      {"a line search poly order of 4", {"--solve", "-eos", "air", "-line.search", "poly.order", "4"}, "'line.search poly.order can be 2 or 3'"},
      {"a spatial order of 3", {"--solve", "-eos", "air", "-spatial.order", "3"}, "'spatial order can be 1 or 2'"},
      {"a zero save interval", {"--solve", "-eos", "air", "-save", "0"}, "'save # must be greater than zero'"},
      {"a negative 2d tolerance", {"--solve", "-eos", "air", "-2d.tolerance", "-1"}, "'incorrect 2d tolerance'"},
      // Values the options give no meaning to.
      {"explicit steps of no time", {"--solve", "-eos", "air", "-time.accurate.explicit", "20", "0"},
       "err 0005: error in input: '--solve -eos air -time.accurate.explicit 20 0 '; '0'; not a time step above 0"},
      {"explicit steps back in time", {"--solve", "-eos", "air", "-time.accurate.explicit", "20", "-1e-3"},
       "'-1e-3'; not a time step above 0"},
      {"dual-time steps of no time", {"--solve", "-eos", "air", "-dual.time", "5", "0"}, "'0'; not a time step above 0"},
      {"unsteady steps of no time", {"--solve", "-eos", "air", "-unsteady", "5", "0"}, "'0'; not a time step above 0"},
      {"no iterations", {"--solve", "-eos", "air", "-iterations", "0"},
       "err 0005: error in input: '--solve -eos air -iterations 0 '; '0'; not a number of iterations above 0"},
      {"negative iterations", {"--solve", "-eos", "air", "-iterations", "-5"}, "'-5'; not a number of iterations above 0"},
      // The free stream's direction is -alpha and -beta; its speed, pressure
      // and temperature have a sign.
      {"a negative Mach number", {"--solve", "-eos", "air", "-Mach", "-10"},
       "err 0005: error in input: '--solve -eos air -Mach -10 '; '-Mach'; value must not be negative"},
      {"a negative speed", {"--solve", "-eos", "air", "-velocity.magnitude", "-5"}, "'-velocity.magnitude'; value must not be negative"},
      {"no pressure", {"--solve", "-eos", "air", "-p", "0"}, "'-p'; value must be positive"},
      {"a negative temperature", {"--solve", "-eos", "air", "-T", "-5"}, "'-T'; value must be positive"},
      {"a negative turbulence intensity", {"--solve", "-eos", "air", "-trb.intensity", "-0.01"},
       "'-trb.intensity'; value must not be negative"},
      {"a negative eddy-viscosity ratio", {"--solve", "-eos", "air", "-trb.mt", "-1"}, "'-trb.mt'; value must not be negative"},
      // Numbers are decimal: "0x10" would read as 16.
      {"a hexadecimal number", {"--solve", "-eos", "air", "-trb.mt", "0x10"}, "'0x10'; not a number"},
      {"a hexadecimal integer", {"--solve", "-eos", "air", "-iterations", "0x10"}, "'0x10'; not a number"},
  };
  for (const auto& c : cases) {
    // 0 is the pass's own refusal. The -1 that solve() gives for unreadable arguments would not
    // match and so cannot pass for a refused line.
    EXPECT_EQ(solve(c.args), 0) << c.what;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.what << "\n" << err_;
    // An error must be reported once. A second " err " would mean that a caller further up printed
    // its own message on top of the first, or that parsing went on after the failure.
    EXPECT_EQ(count_occurrences(err_, " err "), 1) << c.what << ": one message\n" << err_;
  }
}

// Each keyword's own text when its value is missing, typos included: users
// search their logs for them.
TEST_F(solve_test, EveryMissingValueHasItsOwnText)
{
  // The words go behind "--solve -eos air". Options with several values appear once per position,
  // so "-reference.point 1 2" tests the text for z. The nullptr row is the exception: its value is
  // there but the sub-option is unknown.
  const std::pair<lines_t, const char*> cases[] = {
      {{"-p"}, "missing free-stream pressure"},
      {{"-T"}, "missing free-stream temperature"},
      {{"-Mach"}, "missing free-stream mach"},
      {{"-velocity.magnitude"}, "missing free-stream velocity magnitude"},
      {{"-u"}, "missing free-stream u-velocity"},
      {{"-v"}, "missing free-stream v-velocity"},
      {{"-w"}, "missing free-stream w-velocity"},
      {{"-alpha"}, "missing free-stream alpha"},
      {{"-beta"}, "missing free-stream beta"},
      {{"-trb.intensity"}, "missing turbulence intensity"},
      {{"-trb.mt"}, "missing turbulence viscosity"},
      {{"-reference.velocity"}, "missing mean-flow reference velocity"},
      {{"-reference.mach"}, "missing reference mach"},
      {{"-reference.pressure"}, "missing mean-flow reference pressure"},
      {{"-reference.velocity.trb"}, "missing turbulent reference velocity"},
      {{"-reference.mach.trb"}, "missing turbulent reference mach"},
      {{"-reference.area"}, "missing reference area"},
      {{"-reference.longitudinal"}, "missing longitudinal reference "},
      {{"-reference.len"}, "missing reference length in x direction"},
      {{"-reference.len", "1"}, "missing reference length in y direction"},
      {{"-reference.point"}, "missing reference point in x direction"},
      {{"-reference.point", "1"}, "missing reference point in y direction"},
      {{"-reference.point", "1", "2"}, "missing freference point in z direction"},
      {{"-Ts"}, "missing temperature"},
      {{"-porosity"}, "missing porosity"},
      {{"-Pg"}, "missing pressure value"},
      {{"-time.march"}, "missing time march"},
      {{"-spatial.order"}, "missing spatial order"},
      {{"-sweeps"}, "missing sweeps"},
      {{"-cuda"}, "missing cuda"},
      {{"-steger.eps.rhs"}, "missing steger_eps"},
      {{"-steger.eps.lhs"}, "missing steger_eps"},
      {{"-time.step.reduction"}, "missing reduction#"},
      {{"-2d.tolerance"}, "missing 2d tolerance"},
      {{"-line.search", "iters"}, "missing line.search number of iterations"},
      {{"-line.search", "min.dq"}, "missing line.search min.dq"},
      {{"-line.search", "alpha"}, "missing line.search alpha"},
      {{"-line.search", "beta"}, "missing line.search alpha"},
      {{"-line.search", "poly.order"}, "missing line.search poly.order"},
      {{"-line.search", "depth", "2"}, nullptr},
      {{"-iterations"}, "missing iterations"},
      {{"-convection.flux"}, "missing convection flux"},
      {{"-dual.time"}, "missing dualtime steps"},
      {{"-dual.time", "5"}, "missing dualtime time step"},
      {{"-time.accurate.explicit"}, "missing number of time steps"},
      {{"-time.accurate.explicit", "5"}, "missing time step size"},
      {{"-unsteady"}, "missing number of time steps"},
      {{"-unsteady", "5"}, "missing size of time step"},
      {{"-save"}, "missing save #"},
      {{"-load.path"}, "missing load path"},
      {{"-load.sequence"}, "missing load pos #"},
      {{"-wall.distance"}, "missing wall distance type"},
      {{"-wall.distance", "exact", "1"}, "missing select-y"},
      {{"-wall.distance", "exact", "1", "2", "3"}, "missing select-cell-x"},
      {{"-wall.distance", "exact", "1", "2", "3", "4"}, "missing select-cell-y"},
      {{"-wall.distance", "exact", "1", "2", "3", "4", "5"}, "missing select-cell-z"},
      {{"-plot"}, "missing plot name"},
  };
  for (const auto& [words, text] : cases) {
    // The equation of state is given first, so the failure comes from the option under test and
    // not from the check for a declared eos.
    lines_t args = {"--solve", "-eos", "air"};
    args.insert(args.end(), words.begin(), words.end());
    std::string line;
    // The message quotes the line with a blank after every word, the last one included. For "-p"
    // this builds "--solve -eos air -p ", blank at the end.
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(solve(args), 0) << line;
    if (text) {
      // The closing quote and the line end are part of the search text, so a longer text that
      // merely starts with the expected words does not match.
      EXPECT_NE(err_.find("err 0004: error in input: '" + line + "'; '" + text + "'\n"), std::string::npos)
          << line << "\n" << err_;
    } else {
      EXPECT_NE(err_.find("'depth'; unknown line.search option"), std::string::npos) << err_;
    }
  }
}

TEST_F(solve_test, ValuesBeforeAnErrorStayStored)
{
  // There is no rollback: values are stored as they are read. Here 4 and 5 are kept although the
  // third length is not there, so after a failed pass the settings are a mix of old and new.
  EXPECT_EQ(solve({"--solve", "-eos", "air", "-reference.len", "4", "5"}), 0);
  EXPECT_EQ(g_freestream.reference_length[0].value, 4.0);
  EXPECT_EQ(g_freestream.reference_length[1].value, 5.0);
  EXPECT_EQ(solve({"--solve", "-eos", "air", "-dual.time", "7"}), 0);
  EXPECT_EQ(g_steps, 7) << "the steps are stored before the step size is read";
  EXPECT_EQ(solve({"--solve", "-eos", "air", "-sweeps", "3"}), 0);
  // The count is stored before it is checked: 3 is refused, yet it remains in g_sweeps.
  EXPECT_EQ(g_sweeps, 3u);
}

TEST_F(solve_test, ExtraColumnsOfLogs)
{
  // A list of items has no count; it ends at the next option word. "-log" closes the plot items
  // and "-iterations" closes the log items.
  ASSERT_EQ(solve({"--solve", "-eos", "air", "-plot", "p1", "rank", "part", "-log", "l1", "iter", "time",
                   "minimal.timestep", "-iterations", "3"}),
            1)
      << err_;
  ASSERT_EQ(plot_get(0)->variables.size(), 2u);
  EXPECT_EQ(plot_get(0)->variables[0].code, 45);
  EXPECT_STREQ(plot_get(0)->variables[1].text, "part");
  const log_t* log = log_get(0);
  ASSERT_EQ(log->columns.count, 3u);
  // The columns sit in an untyped global array, so the element type has to be named here. The
  // lambda returns a copy, but log itself must not be used after the next solve(), which calls
  // global_free().
  auto columns = [log](std::uint64_t i) { return *static_cast<const log_variable_t*>(global_array_at(&log->columns, i)); };
  EXPECT_EQ(columns(0).quantity, 2);
  EXPECT_STREQ(columns(0).title, "iter");
  EXPECT_EQ(columns(1).quantity, 3);
  EXPECT_EQ(columns(1).width, 3);
  EXPECT_EQ(columns(2).quantity, 49);
  // A column asked for on a solve line belongs to the run, not to one of the systems.
  EXPECT_EQ(columns(2).subject, LOG_RUN);
  // Logging the minimal time step also raises this flag, which is how the solver learns that the
  // value has to be found.
  EXPECT_EQ(g_log_minimal_timestep, 1);
  EXPECT_EQ(g_iterations, 3);
  // Under the single-pass march the minimal time step is not computed.
  EXPECT_EQ(solve({"--solve", "-eos", "air", "-time.march", "implicit.sp.petsc", "-log", "l1",
                   "cell(minimal.timestep)"}),
            0);
  EXPECT_NE(err_.find("'cell(minimal.timestep)'; unknown log item"), std::string::npos) << err_;
}

// steps and dual are put into the globals directly, without parsing. ok is the expected return
// value and result the march expected afterwards, which on a refusal is the march put in.
struct march_case_t {
  time_march_e march;
  int steps;
  int dual;
  int ok;
  time_march_e result;
};

TEST_F(solve_test, TimeAccurateMarchOnTheFlowRanks)
{
  // With steps above 0 and no dual time, Euler and RK3 change to their time-accurate forms, while
  // PGS has none and is refused. Dual time or a step count of 0 leaves the march as it is.
  const march_case_t cases[] = {
      {TIME_MARCH_EXPLICIT_EULER, 10, 0, 1, TIME_MARCH_TIME_ACCURATE_EULER},
      {TIME_MARCH_EXPLICIT_RK3, 10, 0, 1, TIME_MARCH_TIME_ACCURATE_RK3},
      {TIME_MARCH_IMPLICIT_PGS, 10, 0, 0, TIME_MARCH_IMPLICIT_PGS},
      {TIME_MARCH_IMPLICIT_PGS, 10, 1, 1, TIME_MARCH_IMPLICIT_PGS},
      {TIME_MARCH_EXPLICIT_RK4, 0, 0, 1, TIME_MARCH_EXPLICIT_RK4},
  };
  const int saved = g_designation;
  for (const auto& c : cases) {
    g_time_march = c.march;
    g_steps = c.steps;
    g_dual_time = c.dual;
    g_designation = PARALLEL_SOLVER_FV;
    testing::internal::CaptureStderr();
    EXPECT_EQ(global_solve_time_accurate_march(nullptr), c.ok);
    const std::string err = testing::internal::GetCapturedStderr();
    // Checked for refused rows too: a failure must not leave a changed march behind.
    EXPECT_EQ(g_time_march, c.result);
    if (!c.ok) {
      EXPECT_NE(err.find("err 0003: error in input: 'selected time march method does not support explicit time "
                         "accurate simulation'"),
                std::string::npos)
          << err;
    }
    // The finite-element ranks keep their march.
    g_time_march = c.march;
    // On these ranks the call succeeds for each row, even for PGS with 10 steps and no dual time,
    // which the flow ranks refuse. The march is put back first, since the call above may have
    // changed it.
    g_designation = PARALLEL_SOLVER_FE;
    EXPECT_EQ(global_solve_time_accurate_march(nullptr), 1);
    EXPECT_EQ(g_time_march, c.march);
  }
  // The designation is a process-wide value, so it goes back to what it was for the tests that run
  // later.
  g_designation = saved;
}

}  // namespace
}  // namespace kavex_test
