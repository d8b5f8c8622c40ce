// The Spalart-Allmaras system outside a grid: its types refused where they
// are declared (1 and 4 ranks, the real program), its help texts word for
// word, the free-stream state of a parameter block, the summary without
// zones, the kernel choice of every selector as tables of flag words and
// run settings, and the boundary rules of the setters on zone slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/bc_param.h"
#include "core/global_settings.h"
#include "flux/flux_fixture.h"
#include "flux/flx_trb_sa.h"
#include "gas/molecular.h"
#include "support/run_command.h"
#include "system/cluster_pass.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_time.h"
#include "turbulence/sys_trb_sa.h"
#include "turbulence/trb_sa.h"
#include "turbulence/trb_sa_kernels.h"

namespace {

using kavex_test::count_occurrences;

// Runs a help function on an in-memory stream and returns what it wrote, so the tests can compare
// whole texts. It also expects the function to return 1, so every caller checks the return value
// along with the text.
std::string printed(int (*print)(std::FILE*))
{
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  EXPECT_EQ(print(stream), 1);
  // The close has to come before the text is read: open_memstream sets the buffer pointer and the
  // size on a flush or a close. The buffer then belongs to the caller, so it is copied into a
  // string and given to free.
  std::fclose(stream);
  const std::string out(text, size);
  std::free(text);
  return out;
}

// ---- the declaration ------------------------------------------------------------------

class SaDeclaration : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("sa"); }
  std::string dir_;
};

// Runs the real program on a small input file whose system line names a refused type. The run must
// end with status 1 and one message that quotes the line, whatever the rank count, and must leave
// no output behind.
TEST_P(SaDeclaration, EveryTypeIsRefusedWhereItIsDeclared)
{
  // The gas and the initial state are declared first, so the system line under test is the first
  // thing in the input that the program has to refuse.
  const std::string head =
      "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n"
      "--solve -eos air -p 1e4 -T 300 -u 100 -v 0 -w 0\n";
  const std::string flow = "--system -name flow -type ideal.gas.mf.viscous\n";
  // The turbulent types are declared after a flow system, which goes into before; ideal.gas.mf.sa
  // is itself the flow system, so its before is empty. The case with -bogus carries an option that
  // must not be reported: the refusal of the type has to come ahead of any complaint about
  // options.
  const struct {
    std::string before, line;
  } cases[] = {
      {flow, "--system -name trb -type turbulent.sa"},
      {flow, "--system -name trb -type turbulent.sa -relax 0.5 -plot p trb.dnu mt -face.gradient diamond"},
      {flow, "--system -name trb -type turbulent.sa.comp"},
      {flow, "--system -name trb -type turbulent.sa.comp -cell.gradient least.square.1 -bogus"},
      {"", "--system -name flow -type ideal.gas.mf.sa"},
      {"", "--system -name flow -type ideal.gas.mf.sa -face.gradient thin.layer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case gets a fresh directory, so the listing at the end shows what this run alone has
    // written.
    const std::string case_dir = kavex_test::make_temp_dir("sa-case");
    {
      std::FILE* f = std::fopen((case_dir + "/case.inp").c_str(), "w");
      ASSERT_NE(f, nullptr);
      // The refused line stands before --uns, and no grid files are put into the directory. The
      // run must therefore stop at the declaration; going on to the grid could add a second error
      // and break the count below.
      std::fputs((head + c.before + c.line + "\n--uns -name box -prefix grid\n").c_str(), f);
      std::fclose(f);
    }
    const auto r = kavex_test::run_kavex(GetParam(), {"--f", "case.inp"}, case_dir);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string message = "err 0004: error in input: '" + c.line +
                                "'; 'Spalart-Allmaras turbulence model not implemented yet (planned for next release)'";
    // Exactly one copy is wanted also with 4 ranks, so the ranks must not each print the refusal.
    // The message quotes the input line unchanged, options included.
    EXPECT_EQ(count_occurrences(r.err, message), 1) << r.err;
    // Counts by the common start of the numbered messages: a second error with a number beginning
    // with 0, from whichever rank, raises the count to 2 and fails the case.
    EXPECT_EQ(count_occurrences(r.err, "err 0"), 1) << r.err;
    // Nothing is written but the run's own files.
    for (const std::string& name : kavex_test::list_dir(case_dir)) {
      // Echo, stderr and stdout files are recognised by a part of their name, so a prefix or a
      // rank suffix does not matter. Any other name besides case.inp fails the test.
      const bool run_file = name.find(".echo") != std::string::npos || name.find(".stderr") != std::string::npos ||
                            name.find(".stdout") != std::string::npos;
      EXPECT_TRUE(name == "case.inp" || run_file) << name;
    }
  }
}

// One rank covers the plain run; four ranks cover the case where several processes meet the same
// refused line.
INSTANTIATE_TEST_SUITE_P(ranks, SaDeclaration, ::testing::Values(1, 4));

// Calls the constructor without the program around it, then checks the type table that is meant to
// stop a declaration before a constructor is needed.
TEST(SaDeclarationDirect, TheConstructorMakesNothing)
{
  system_t record{};
  // A marker value: it must still be 7 after the call, which shows that the refusing constructor
  // has not set the equation count of the record.
  record.neq = 7;
  testing::internal::CaptureStderr();
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_ctor(&record, "--system -type turbulent.sa", {"-sa"}), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("error in input: '--system -type turbulent.sa'; 'Spalart-Allmaras turbulence model not "
                     "implemented yet (planned for next release)'"),
            std::string::npos)
      << err;
  EXPECT_EQ(record.neq, 7u);
  const std::span<const system_type_t> types = turbulence_sa_system_types();
  ASSERT_EQ(types.size(), 3u);
  // Keyword and model word in table order. The first two types share -sa and the third has
  // -sa.comp, so reordering the table means reordering these pairs as well.
  const char* const words[][2] = {{"ideal.gas.mf.sa", "-sa"}, {"turbulent.sa", "-sa"}, {"turbulent.sa.comp", "-sa.comp"}};
  for (std::size_t k = 0; k < types.size(); ++k) {
    EXPECT_STREQ(types[k].keyword, words[k][0]);
    EXPECT_STREQ(types[k].model_word, words[k][1]);
    EXPECT_EQ(types[k].ctor, nullptr);  // refused: no record is made
    EXPECT_NE(types[k].refusal, nullptr);
  }
}

// ---- help -------------------------------------------------------------------------------

TEST(SaHelp, OptionHelpIsTheModelsText)
{
  // The text is compared byte for byte, tabs and line ends included, so a change of wording in the
  // model's help has to be repeated here.
  const std::string expected =
      "#########################################\n"
      "The following options are explicitly for turbulent.sa:\n"
      "\tit requires a previous defined system repectively of ideal.gas.mf.sa\n"
      "-plot [plot-option]...\n"
      "\twhere the plot options are:\n"
      "mt\n\tAdds the turbulence velocity to the fvuns plot file\n"
      "trb.dnu\n\tAdds the spalart variable to the fvuns plot file\n"
      "wall.distance\n\tAdds the wall distance to the fvuns plot file (use for sst)\n"
      "trb.lim.dnu\n\tAdds the spatial 2nd limiters to the fvuns plot files\n"
      "yplus\n\tAdds the y_plus to the fvuns plot file\n"
      "-log $log [log-option]...\n"
      "where the log options are:\n"
      "max(mt)\n\tAdds maximal turbulent viscosity to the log\n"
      "cell(mt)\n\tAdds maximal turbulent viscosity cell number\n"
      "zone(mt)\n\tAdds maximal turbulent viscosity zone number\n"
      "orig(res)\n\tAdds maximal residual original cell number\n"
      "cell(res)\n\tAdds maximal residual zonal cell number\n"
      "zone(res)\n\tAdds maximal residual zone number\n";
  EXPECT_EQ(printed(sys_uns_compressible_fluid_trb_dnu_help), expected);
}

// Builds one line of a plot or log list: the keyword in angle brackets, padded to 40 columns, four
// tabs and the description. For "mt" the bracketed word has 4 characters and gets 36 spaces. The
// bracketed word must not exceed 40 characters, because the unsigned difference would wrap to a
// huge count and the string constructor would throw.
std::string item(const std::string& keyword, const std::string& description)
{
  const std::string k = "<" + keyword + ">";
  return k + std::string(40 - k.size(), ' ') + "\t\t\t\t" + description + "\n";
}

// Compares both lists as whole strings, so the order of the items counts as much as their wording,
// and an added quantity shows up as a failure.
TEST(SaHelp, PlotAndLogListsAreTheModelsItems)
{
  EXPECT_EQ(printed(sys_uns_compressible_fluid_trb_dnu_help_plot),
            item("mt", "turbulence viscosity (absolute)") + item("trb.dnu", "turbulence spalart variable (dnu)") +
                item("wall.distance", "wall distance") + item("trb.lim.k", "spatial 2nd order limiters (k)") +
                item("trb.lim.w", "spatial 2nd order limiters (w)") + item("yplus", "y_plus"));
  EXPECT_EQ(printed(sys_uns_compressible_fluid_trb_dnu_help_log),
            item("max(mt)", "maximal turbulent viscosity (absolute)") +
                item("orig(mt)", "maximal turbulent viscosity (original cell index)") +
                item("cell(mt)", "maximal turbulent viscosity (zonal cell index)") +
                item("zone(mt)", "maximal turbulent viscosity (zone number)"));
}

TEST(SaHelp, TheProgramsHelpShowsTheModel)
{
  const std::string dir = kavex_test::make_temp_dir("sa-help");
  const auto r = kavex_test::run_kavex(1, {"--h"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // The option help is taken from the function itself and searched for in the program's output, so
  // this checks that it is printed once, while its wording is left to the test of the text.
  EXPECT_EQ(count_occurrences(r.out, printed(sys_uns_compressible_fluid_trb_dnu_help)), 1);
  // The lists of plot and log quantities: those of the Spalart-Allmaras mean flow.
  const auto lists = kavex_test::run_kavex(1, {"--vessa.help"}, dir);
  EXPECT_EQ(lists.status, 0) << lists.err;
  // The searches for the two lists begin at this heading, so an equal list printed earlier for
  // another system cannot satisfy them.
  const std::size_t at = lists.out.find("[ideal.gas.mf.sa]\n");
  ASSERT_NE(at, std::string::npos);
  const std::size_t plot = lists.out.find(printed(sys_uns_compressible_fluid_trb_dnu_help_plot), at);
  const std::size_t log = lists.out.find(printed(sys_uns_compressible_fluid_trb_dnu_help_log), at);
  EXPECT_NE(plot, std::string::npos);
  EXPECT_NE(log, std::string::npos);
  // A failed find returns npos, the largest value of its type. Without this check a missing next
  // heading would let the comparison of the log list pass for the wrong reason.
  EXPECT_LT(lists.out.find("[eqb.inviscid]", at), std::string::npos);
  // The log list has to begin before the next heading, which places it in the section of
  // ideal.gas.mf.sa and not in a later one.
  EXPECT_LT(log, lists.out.find("[eqb.inviscid]", at));
}

// ---- free stream ------------------------------------------------------------------------

constexpr double kMu = 1.8e-5;
// Ignores its state arguments, so the expected values follow by hand from one constant viscosity
// and the density of the test.
double constant_mu(const eos_t*, const molecular_t*, double, double, double) { return kMu; }
// The norm functions return reciprocals of the reference values: 1/2 here stands for a reference
// length of 2, which is the value the test of the reference scales expects back.
double norm_length(const eos_t*) { return 1.0 / 2.0; }
double norm_p(const eos_t*) { return 1.0 / 1e5; }
double norm_T(const eos_t*) { return 1.0 / 300.0; }
double norm_r(const eos_t*) { return 1.0 / 1.2; }
double norm_c(const eos_t*) { return 1.0 / 340.0; }
// With the density 1.2 and the viscosity 1.8e-5 this is the reciprocal of a kinematic viscosity of
// 1.5e-5.
double norm_Re(const eos_t*) { return 1.2 / 1.8e-5; }

// Sets up a gas with constant viscosity, a state with density, pressure and temperature, and a
// default parameter block. The free-stream call also writes the global g_trb_sa, so the fixture
// saves it and puts it back; otherwise the floor of one test would leak into the next.
class SaFreestream : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved_ = g_trb_sa;
    // Starts from the bare floor factor and no free-stream value, so a later change in either can
    // be put down to the call under test.
    g_trb_sa = {TRB_SA_FLOOR_FACTOR, 0.0};
    gas_ = flux_test::ideal_gas(1.4, 287.0, 0.0);
    gas_.norm_length = norm_length;
    gas_.norm_p = norm_p;
    gas_.norm_T = norm_T;
    gas_.norm_r = norm_r;
    gas_.norm_c = norm_c;
    gas_.norm_Re = norm_Re;
    molecular_ = {};
    molecular_.mu = constant_mu;
    w_.eos = &gas_;
    w_.molecular = &molecular_;
    first_.assign(CLUSTER_STATE_DOUBLES, 0.0);
    second_.assign(CLUSTER_STATE_DOUBLES, 0.0);
    first_[ZONE_SLOT_R] = kRho;
    first_[ZONE_SLOT_P] = 1e5;
    first_[ZONE_SLOT_T] = 290.0;
    block_ = bc_param_freestream_defaults();
    // The pair holds the value and whether it was given. With 120 given and a sound speed of 340,
    // the fallback Mach number is 120/340.
    block_.velocity_magnitude = {120.0, 1};
    block_.c = 340.0;
  }
  void TearDown() override { g_trb_sa = saved_; }

  // Calls the free-stream function and keeps its stderr text in err_ for the checks. An own of 1
  // stands for the free stream itself and 0 for a boundary's parameter block, which must leave the
  // global floor alone.
  int init(int own)
  {
    testing::internal::CaptureStderr();
    const int ok = sys_uns_compressible_fluid_trb_dnu_init_freestream(&w_, &block_, first_.data(), second_.data(), own);
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }

  static constexpr double kRho = 1.2;
  trb_sa_run_t saved_;
  eos_t gas_;
  molecular_t molecular_;
  zone_worker_t w_{};
  bc_param_t block_;
  std::vector<double> first_, second_;
  std::string err_;
};

TEST_F(SaFreestream, DefaultRatioGivesThreeTimesTheKinematicViscosity)
{
  EXPECT_EQ(g_trb_sa.floor, 1e-20);  // before any free stream
  ASSERT_EQ(init(1), 1) << err_;
  // Without -trb.dnu the ratio is 3, so nu~ is 3 * 1.8e-5 / 1.2 = 4.5e-5. Both state arrays must
  // receive it.
  const double nu = 3.0 * kMu / kRho;
  EXPECT_DOUBLE_EQ(first_[ZONE_SLOT_NU], nu);
  EXPECT_DOUBLE_EQ(second_[ZONE_SLOT_NU], nu);
  // The floor becomes the factor 1e-20 times rho nu~ of the free stream. Here rho nu~ is 1.2 *
  // 4.5e-5 = 5.4e-5, or 3 mu, which gives 5.4e-25.
  EXPECT_DOUBLE_EQ(g_trb_sa.floor, 3e-20 * kMu);
  EXPECT_DOUBLE_EQ(g_trb_sa.freestream_nu, nu);
  // A given ratio replaces the default: 5 * 1.8e-5 / 1.2 = 7.5e-5.
  block_.trb_dnu = {5.0, 1};
  ASSERT_EQ(init(1), 1);
  EXPECT_DOUBLE_EQ(first_[ZONE_SLOT_NU], 5.0 * kMu / kRho);
}

TEST_F(SaFreestream, TurbulenceReferenceVelocityAndMach)
{
  struct case_t {
    const char* name;
    bc_value_t velocity, mach;
    double want_velocity, want_mach;
  };
  // A missing member of the pair follows from the other through the sound speed: 0.3 * 340 = 102,
  // and 68 / 340 = 0.2. With neither given, the velocity magnitude 120 is used. With both given
  // they are kept as they are, although 50 / 340 is not 0.9.
  const case_t cases[] = {
      {"Mach alone", {0.0, 0}, {0.3, 1}, 102.0, 0.3},
      {"velocity alone", {68.0, 1}, {0.0, 0}, 68.0, 0.2},
      {"neither", {0.0, 0}, {0.0, 0}, 120.0, 120.0 / 340.0},
      {"both", {50.0, 1}, {0.9, 1}, 50.0, 0.9},
  };
  for (const case_t& c : cases) {
    // Both fields are set anew for each case because the call writes the completed values back
    // into the block; a value left from the case before would otherwise count as input.
    block_.reference_velocity_trb = c.velocity;
    block_.reference_mach_trb = c.mach;
    ASSERT_EQ(init(1), 1) << c.name;
    EXPECT_DOUBLE_EQ(block_.reference_velocity_trb.value, c.want_velocity) << c.name;
    EXPECT_DOUBLE_EQ(block_.reference_mach_trb.value, c.want_mach) << c.name;
  }
}

// Options that belong to a k-omega model must be refused for the free stream and for a boundary
// alike, with the option named in the message.
TEST_F(SaFreestream, KOmegaOptionsAreRefused)
{
  for (const char* option : {"-trb.intensity", "-trb.mt"}) {
    // Fresh defaults for each option: otherwise the option of the first pass would still be marked
    // as given in the second, and the refusal could name the wrong one.
    SetUp();
    (std::string(option) == "-trb.mt" ? block_.trb_mt : block_.trb_intensity).given = 1;
    for (int own : {1, 0}) {
      // A marker: a refused call has to return 0 without having written nu~ into the state.
      first_[ZONE_SLOT_NU] = -1.0;
      EXPECT_EQ(init(own), 0) << option;
      EXPECT_NE(err_.find(std::string("incompatible inputs: turbulent.sa && ") + option + "'"), std::string::npos)
          << err_;
      EXPECT_EQ(first_[ZONE_SLOT_NU], -1.0);
    }
  }
}

// Separates what a boundary's block may change from what belongs to the free stream. A boundary
// gets its own nu~ from its own density, while the global floor, the global free-stream value and
// the reference scales stay as the free stream left them.
TEST_F(SaFreestream, ABoundaryLeavesTheFloorAndScales)
{
  system_t system{};
  // No real scale is negative, so a remaining -1 proves that the call with own 0 returned success
  // without setting the scale.
  for (double& s : system.reference_scale) s = -1.0;
  ASSERT_EQ(init(1), 1);
  const trb_sa_run_t after_freestream = g_trb_sa;
  ASSERT_EQ(sys_trb_sa_complete_reference(&system, &gas_, &block_, first_.data(), 0), 1);
  EXPECT_EQ(system.reference_scale[0], -1.0);
  // The boundary density differs from that of the free stream on purpose: nu~ becomes 3 * 1.8e-5 /
  // 0.5 = 1.08e-4, whereas a floor or a global value recomputed from it would no longer match the
  // saved copy.
  first_[ZONE_SLOT_R] = 0.5;
  ASSERT_EQ(init(0), 1);
  EXPECT_DOUBLE_EQ(first_[ZONE_SLOT_NU], 3.0 * kMu / 0.5);
  EXPECT_EQ(g_trb_sa.floor, after_freestream.floor);
  EXPECT_EQ(g_trb_sa.freestream_nu, after_freestream.freestream_nu);
  ASSERT_EQ(sys_trb_sa_complete_reference(&system, &gas_, &block_, first_.data(), 1), 1);
  // The state still has the density 0.5 here, which would give 3.6e-5. The expected 1.5e-5 shows
  // that the scale comes from the reference values and not from the state passed in.
  EXPECT_DOUBLE_EQ(system.reference_scale[0], 1.8e-5 / 1.2);  // the kinematic viscosity scales nu~
  EXPECT_DOUBLE_EQ(system.reference_scale[1], 1.2);
  EXPECT_DOUBLE_EQ(system.reference_scale[2], 1e5);
  EXPECT_DOUBLE_EQ(system.reference_scale[3], 300.0);
  EXPECT_DOUBLE_EQ(system.reference_scale[4], 340.0);
  EXPECT_DOUBLE_EQ(system.reference_length, 2.0);
}

// A system without zones has nothing to report. The call must still return 1, since an empty rank
// is a normal case in a parallel run and not an error.
TEST(SaSummary, ARankWithoutZonesPrintsNothing)
{
  system_t system{};
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_print_summary(&system, stream), 1);
  std::fclose(stream);
  EXPECT_EQ(size, 0u);
  std::free(text);
}

// The cells a and b lie 0.6 apart along the normal, and only that distance counts. Their
// tangential offsets are large on purpose: the full distance from a to b would be about 9.87 and
// give a very different inverse.
TEST(SaFaceDistance, TheUnreferencedInverseDistance)
{
  const double n[3] = {1.0, 0.0, 0.0}, p[3] = {1.0, 5.0, -2.0};
  const double a[3] = {0.7, 0.0, 0.0}, b[3] = {1.3, 9.0, 4.0};
  EXPECT_DOUBLE_EQ(sys_uns_trb_dnu_face_inverse_distance(p, n, a, b), 1.0 / 0.6);
}

// The arguments make the viscosity ratio 2 * 7.1 / 2 = 7.1, the constant of the law. The damping
// factor chi^3 / (chi^3 + 7.1^3) is then exactly one half, and mu_t is half of 14.2, that is 7.1.
// The conductivity follows as 1004.5 * 7.1 / 0.9.
TEST(SaEddyViscosity, PointLaw)
{
  double mu_t = 0.0, k_t = 0.0;
  sys_uns_compressible_fluid_trb_dnu_eddy_viscosity(2.0, 7.1, 2.0, 1004.5, &mu_t, &k_t);
  EXPECT_EQ(mu_t, 7.1);
  EXPECT_DOUBLE_EQ(k_t, 1004.5 * 7.1 / 0.9);
}

// ---- selectors ----------------------------------------------------------------------------

class SaSelectors : public ::testing::Test {
 protected:
  // The selectors read the order, flux, Jacobian and preconditioning settings from globals, which
  // the tests overwrite row by row. They are saved here and restored in TearDown so that later
  // tests see the original settings.
  void SetUp() override
  {
    saved_order_ = g_spatial_order;
    saved_flux_ = g_convection_flux;
    saved_jacobian_ = g_convection_jacobian;
    saved_precondition_ = g_precondition;
    system_.viscous_model = TRB_SA_VISCOUS_MODEL;
    system_.turbulence_variant = TRB_SA_PLAIN;
    w_.system = &system_;
  }
  void TearDown() override
  {
    g_spatial_order = saved_order_;
    g_convection_flux = saved_flux_;
    g_convection_jacobian = saved_jacobian_;
    g_precondition = saved_precondition_;
  }
  std::int32_t saved_order_;
  convection_flux_e saved_flux_;
  convection_jacobian_e saved_jacobian_;
  std::int32_t saved_precondition_;
  system_t system_{};
  zone_worker_t w_{};
};

constexpr std::uint64_t kGhost = CELL_FLAG_BOUNDARY;          // a boundary ghost (bit 32, bit 33 clear)
constexpr std::uint64_t kInterior = CELL_FLAG_ACTIVE;          // an own cell
// A halo cell carries the boundary bit and the active bit together with BCF_NEIG. A selector that
// looks at the boundary bit alone would take it for a ghost.
constexpr std::uint64_t kHalo = CELL_FLAG_BOUNDARY | CELL_FLAG_ACTIVE | BCF_NEIG;
constexpr std::uint64_t kBoundaryFace = FACE_FLAG_BOUNDARY;

// Checks the order in which the cell flags decide. Halos and connectors get no kernel, then a
// wall-function cell takes its own kernels, and only then do the model word, the order and the
// ghost bit matter. At first order a ghost and an own cell share one kernel.
TEST_F(SaSelectors, PackedCells)
{
  struct row_t {
    std::uint64_t flags;
    int order;
    int model;
    zone_kernel_f want;
  };
  const row_t rows[] = {
      {kHalo, 2, 5, ZONE_KERNEL_NONE},
      {kGhost | BCF_CONNECTOR, 2, 5, ZONE_KERNEL_NONE},
      {kGhost | BCF_NOSLIP | BCF_NICHOLS_WF | CELL_FLAG_WALL_FUNCTION, 1, 5,
       sys_uns_compressible_fluid_trb_dnu_pack_wf_ghost_first_order},
      {kGhost | BCF_NOSLIP | BCF_AUTOMATIC_WF | CELL_FLAG_WALL_FUNCTION, 2, 5,
       sys_uns_compressible_fluid_trb_dnu_pack_wf_ghost},
      {kInterior | CELL_FLAG_WALL_FUNCTION, 2, 5, sys_uns_compressible_fluid_trb_dnu_pack_wf},
      {kInterior, 1, 5, sys_uns_compressible_fluid_trb_dnu_pack_first_order},
      {kGhost | BCF_NOSLIP, 1, 5, sys_uns_compressible_fluid_trb_dnu_pack_first_order},
      {kGhost | BCF_NOSLIP, 2, 5, sys_uns_compressible_fluid_trb_dnu_pack_ghost},
      {kGhost | BCF_INLET, 2, 5, sys_uns_compressible_fluid_trb_dnu_pack_ghost},
      {kInterior, 2, 5, sys_uns_compressible_fluid_trb_dnu_pack},
      {kInterior, 2, 3, SYS_UNS_UNSUPPORTED},
      // A wall-function cell takes its kernel whatever the model word.
      {kGhost | CELL_FLAG_WALL_FUNCTION, 2, 3, sys_uns_compressible_fluid_trb_dnu_pack_wf_ghost},
  };
  for (const row_t& r : rows) {
    g_spatial_order = r.order;
    system_.viscous_model = r.model;
    SCOPED_TRACE(testing::Message() << std::hex << r.flags << std::dec << " order " << r.order);
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_packed_cell_(&w_, r.flags, 0), r.want);
    // The single pass packs halos and connectors as well.
    const zone_kernel_f single = sys_uns_compressible_fluid_trb_dnu_packed_cell_petsc_single_pass_(&w_, r.flags, 0);
    if (r.flags & (BCF_NEIG | BCF_CONNECTOR))
      EXPECT_NE(single, ZONE_KERNEL_NONE);
    else
      EXPECT_EQ(single, r.want);
  }
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_expand_cell_(&w_, kGhost, CELL_TYPE_GHOST),
            sys_uns_compressible_fluid_trb_dnu_expand_cell);
  // With both bits set the no-slip kind wins, so a node shared by a wall and an inlet is treated
  // as a wall node.
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_packed_node_(&w_, BCF_NOSLIP | BCF_INLET),
            sys_uns_compressible_fluid_trb_dnu_pack_node_noslip);
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_packed_node_(&w_, BCF_INLET), sys_uns_compressible_fluid_trb_dnu_pack_node);
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_no_kernel_(&w_, BCF_NOSLIP), ZONE_KERNEL_NONE);
}

// The source kernels on both sides follow the variant. An unknown variant gives
// SYS_UNS_UNSUPPORTED, while a ghost or halo gives ZONE_KERNEL_NONE because there is nothing to
// do; the two results must not be mixed up.
TEST_F(SaSelectors, SourcesByVariant)
{
  struct row_t {
    int variant;
    zone_kernel_f rhs, lhs;
  };
  const row_t rows[] = {
      {TRB_SA_PLAIN, sys_uns_trb_dnu_cell_rhs_sorc_sa_2012, sys_uns_jac_trb_dnu_sorc_sa_2012},
      {TRB_SA_COMP, sys_uns_trb_dnu_cell_rhs_sorc_sa_2012_comp, sys_uns_jac_trb_dnu_sorc_sa_2012_comp},
      {3, SYS_UNS_UNSUPPORTED, SYS_UNS_UNSUPPORTED},
  };
  for (const row_t& r : rows) {
    system_.turbulence_variant = r.variant;
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_cell_rhs_sorc_sa_2012_(&w_, kInterior, 0), r.rhs) << r.variant;
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_lhs_sorc_sa_2012_(&w_, kInterior, 0), r.lhs) << r.variant;
  }
  system_.turbulence_variant = TRB_SA_PLAIN;
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_cell_rhs_sorc_sa_2012_(&w_, kGhost, CELL_TYPE_GHOST), ZONE_KERNEL_NONE);
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_cell_lhs_dt_(&w_, kInterior, 0), sys_uns_trb_dnu_cell_lhs_dt);
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_cell_lhs_dual_(&w_, kInterior, 0), sys_uns_trb_dnu_cell_lhs_dualtime_bdf2);
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_cell_rhs_dual_(&w_, kInterior, 0), sys_uns_cell_rhs_dualtime_bdf2);
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_cell_lhs_dt_(&w_, kHalo, 0), ZONE_KERNEL_NONE);
}

TEST_F(SaSelectors, BoundaryKernelsByKind)
{
  struct row_t {
    std::uint64_t kinds;
    zone_kernel_f want;
  };
  // Several rows set two kinds at once to fix which one wins: extrapolation before symmetry,
  // symmetry before an impermeable wall, inlet before fixed. A connector and the wall functions
  // are unsupported even beside another kind. Bits that merely add data, such as BCF_T_GIVEN with
  // BCF_SPECIES_GIVEN, select nothing on their own.
  const row_t rows[] = {
      {0, ZONE_KERNEL_NONE},
      {BCF_CONNECTOR | BCF_EXTRAP, SYS_UNS_UNSUPPORTED},
      {BCF_EXTRAP | BCF_SYMMETRY, sys_uns_bc_trb_dnu_extrap},
      {BCF_SYMMETRY | BCF_IMPERMEABLE, sys_uns_bc_trb_dnu_symmetry},
      {BCF_NEIG, sys_uns_bc_trb_dnu_neig},
      {BCF_2D_AXIS, sys_uns_bc_trb_dnu_extrap},
      {BCF_AUTOMATIC_WF | BCF_NOSLIP, SYS_UNS_UNSUPPORTED},
      {BCF_NICHOLS_WF | BCF_NOSLIP | BCF_T_GIVEN, SYS_UNS_UNSUPPORTED},
      {BCF_NOSLIP | BCF_T_GIVEN, sys_uns_bc_trb_dnu_noslip},
      {BCF_IMPERMEABLE, sys_uns_bc_trb_dnu_impermeable},
      {BCF_RIEMANN, sys_uns_bc_trb_dnu_riemann},
      {BCF_RIEMANN_OUTLET, sys_uns_bc_trb_dnu_riemann_outlet},
      {BCF_RIEMANN_INLET, sys_uns_bc_trb_dnu_riemann_inlet},
      {BCF_TURKEL, sys_uns_bc_trb_dnu_turkel},
      {BCF_TURKEL_OUTLET, sys_uns_bc_trb_dnu_turkel_outlet},
      {BCF_TURKEL_INLET, sys_uns_bc_trb_dnu_turkel_inlet},
      {BCF_INOUT, sys_uns_bc_trb_dnu_inout},
      {BCF_OUTLET, sys_uns_bc_trb_dnu_outlet},
      {BCF_INLET | BCF_FIXED, sys_uns_bc_trb_dnu_inlet},
      {BCF_FIXED, sys_uns_bc_trb_dnu_fixed},
      {BCF_STAGNATION_INLET, sys_uns_bc_trb_dnu_stagnation_inlet},
      {BCF_T_GIVEN | BCF_SPECIES_GIVEN, ZONE_KERNEL_NONE},
  };
  for (const row_t& r : rows)
    for (int bc : {0, 31, 32, 500}) {  // no limit on the condition's position
      // The positions 31 and 32 lie on either side of the width of a 32-bit mask, and 500 is far
      // beyond it, so a choice that depended on such a mask would show. The row without a kind
      // uses an own cell, which lacks the boundary bit.
      const std::uint64_t flags = r.kinds ? (r.kinds | CELL_FLAG_BOUNDARY) : kInterior;
      EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_boundary_condition_(&w_, flags, CELL_TYPE_GHOST, bc, bc % 2), r.want)
          << std::hex << r.kinds << std::dec << " bc " << bc;
    }
}

TEST_F(SaSelectors, ConvectiveFluxes)
{
  struct row_t {
    std::uint64_t face;
    convection_flux_e flux;
    int precondition;
    zone_kernel_f want;
  };
  const std::uint64_t moving = FACE_FLAG_MOVING;
  // Wall and symmetry faces take the wall kernel whatever the flux, even one that is unsupported
  // elsewhere, and an axis face takes none. On the other faces the flux decides. The HLLC forms
  // have separate kernels for preconditioning and for moving faces but none for both together; the
  // AUSM family ignores preconditioning.
  const row_t rows[] = {
      {kBoundaryFace | BCF_NOSLIP, CONVECTION_FLUX_STEGER, 0, sys_uns_flx_trb_dnu_conv_wall},
      {kBoundaryFace | BCF_IMPERMEABLE, CONVECTION_FLUX_HLLC_ROE, 0, sys_uns_flx_trb_dnu_conv_wall},
      {kBoundaryFace | BCF_SYMMETRY, CONVECTION_FLUX_AUSM, 0, sys_uns_flx_trb_dnu_conv_wall},
      {kBoundaryFace | BCF_2D_AXIS, CONVECTION_FLUX_HLLC_ROE, 0, ZONE_KERNEL_NONE},
      {0, CONVECTION_FLUX_HLLC_ROE, 0, sys_uns_flx_trb_dnu_conv_hllc_roe},
      {0, CONVECTION_FLUX_HLLC_ROE, 1, sys_uns_flx_trb_dnu_conv_hllc_roe_preconditioned},
      {moving, CONVECTION_FLUX_HLLC_ROE, 0, sys_uns_dof_flx_trb_dnu_conv_hllc_roe},
      {moving, CONVECTION_FLUX_HLLC_ROE, 1, SYS_UNS_UNSUPPORTED},
      {0, CONVECTION_FLUX_HLLC_DAVIS, 0, sys_uns_flx_trb_dnu_conv_hllc_davis},
      {0, CONVECTION_FLUX_HLLC_DAVIS, 1, sys_uns_flx_trb_dnu_conv_hllc_davis_preconditioned},
      {moving, CONVECTION_FLUX_HLLC_DAVIS, 0, sys_uns_dof_flx_trb_dnu_conv_hllc_davis},
      {moving, CONVECTION_FLUX_HLLC_DAVIS, 1, SYS_UNS_UNSUPPORTED},
      {0, CONVECTION_FLUX_AUSM, 1, sys_uns_flx_trb_dnu_conv_ausm},
      {0, CONVECTION_FLUX_AUFSR, 0, sys_uns_flx_trb_dnu_conv_ausm},
      {moving, CONVECTION_FLUX_AUFSR_PLUS, 0, sys_uns_dof_flx_trb_dnu_conv_ausm},
      // Fluxes without a form for rho nu~ would leave it unconvected.
      {0, CONVECTION_FLUX_AUSM_DV, 0, SYS_UNS_UNSUPPORTED},
      {0, CONVECTION_FLUX_STEGER, 0, SYS_UNS_UNSUPPORTED},
      {kBoundaryFace | BCF_INLET, CONVECTION_FLUX_AUSM_UP, 0, SYS_UNS_UNSUPPORTED},
      {0, CONVECTION_FLUX_SLAU, 0, SYS_UNS_UNSUPPORTED},
  };
  for (const row_t& r : rows) {
    g_convection_flux = r.flux;
    g_precondition = r.precondition;
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_rhs_conv_(&w_, r.face), r.want)
        << std::hex << r.face << std::dec << " flux " << r.flux << " precondition " << r.precondition;
  }
}

// Covers the remaining face selectors: which states are reconstructed, which diffusion form a face
// falls back to, and which wall faces have their right side or update set to zero.
TEST_F(SaSelectors, FaceValuesDiffusionAndWallFunctionCells)
{
  const std::uint64_t skewed = FACE_FLAG_SKEWED;
  for (int order : {1, 2}) {
    g_spatial_order = order;
    // On the right side, interior and connector faces follow the spatial order. Other boundary
    // faces such as an inlet stay at first order, and so does the left side for both orders.
    const zone_kernel_f reconstructed =
        order == 1 ? sys_uns_compressible_fluid_trb_dnu_face_states_first_order : sys_uns_compressible_fluid_trb_dnu_face_states;
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_expand_facec_rhs_(&w_, 0), reconstructed);
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_expand_facec_rhs_(&w_, kBoundaryFace | BCF_CONNECTOR), reconstructed);
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_expand_facec_rhs_(&w_, kBoundaryFace | BCF_INLET),
              sys_uns_compressible_fluid_trb_dnu_face_states_first_order);
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_expand_facec_lhs_(&w_, 0),
              sys_uns_compressible_fluid_trb_dnu_face_states_first_order);
  }
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_expand_facef_(&w_, kBoundaryFace | BCF_NOSLIP | BCF_AUTOMATIC_WF),
            sys_uns_compressible_fluid_trb_dnu_expand_face_noslip);
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_expand_facef_(&w_, kBoundaryFace | BCF_2D_AXIS),
            sys_uns_compressible_fluid_trb_dnu_expand_face);

  struct diff_row_t {
    std::uint64_t face;
    zone_kernel_f thin, hasselbacher, diamond;
  };
  const zone_kernel_f T = sys_uns_flx_trb_dnu_diff_thinlayer, H = sys_uns_flx_trb_dnu_diff_hasselbacher,
                      D = sys_uns_flx_trb_dnu_diff_diamond;
  // A skewed face falls back to the thin layer for each method. A boundary face does so for
  // Hasselbacher but keeps the diamond form, and an axis face has no diffusion kernel.
  const diff_row_t rows[] = {
      {0, T, H, D},
      {skewed, T, T, T},
      {kBoundaryFace | BCF_INLET, T, T, D},
      {kBoundaryFace | BCF_2D_AXIS, ZONE_KERNEL_NONE, ZONE_KERNEL_NONE, ZONE_KERNEL_NONE},
  };
  for (const diff_row_t& r : rows) {
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_thinlayer_(&w_, r.face), r.thin) << std::hex << r.face;
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_hasselbacher_(&w_, r.face), r.hasselbacher)
        << std::hex << r.face;
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_diamond_(&w_, r.face), r.diamond) << std::hex << r.face;
  }
  // Both wall functions must give the same four kernels, and the single pass has its own version
  // of each. A plain no-slip face gets none, as the checks after the loop show.
  for (std::uint64_t wf : {std::uint64_t{BCF_AUTOMATIC_WF}, std::uint64_t{BCF_NICHOLS_WF}}) {
    const std::uint64_t face = kBoundaryFace | BCF_NOSLIP | wf;
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_rhs_zero_(&w_, face), sys_uns_trb_dnu_face_wf_zero_rhs);
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_rhs_zero_single_pass_(&w_, face), sys_uns_trb_dnu_face_wf_zero_rhs_petsc);
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_delta_zero_(&w_, face), sys_uns_trb_dnu_face_wf_zero_dq);
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_delta_zero_single_pass_(&w_, face), sys_uns_trb_dnu_face_wf_zero_dq_petsc);
  }
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_rhs_zero_(&w_, kBoundaryFace | BCF_NOSLIP), ZONE_KERNEL_NONE);
  EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_delta_zero_single_pass_(&w_, 0), ZONE_KERNEL_NONE);
}

TEST_F(SaSelectors, ConvectiveJacobians)
{
  const std::uint64_t moving = FACE_FLAG_MOVING;
  // A row holds the flags of the face and its two cells, a being the row cell and b its neighbour,
  // then the settings, and last the kernel wanted from each of the three selectors. The three are
  // listed separately because they do not agree in many rows.
  struct row_t {
    const char* name;
    std::uint64_t face, a, b;
    convection_flux_e flux;
    convection_jacobian_e jacobian;
    int precondition;
    zone_kernel_f pair, dig, odg;
  };
  // The rows give the Jacobian by its code, and the cast keeps them short. For the HLLC fluxes
  // code 1 leads to the Davis kernels, the codes 0, 2 and 4 to the Roe kernels, and 7 to none.
  const auto J = [](int code) { return static_cast<convection_jacobian_e>(code); };
  // The Jacobian setting, not the flux, chooses between Davis and Roe: an HLLC Roe flux with code
  // 1 takes the Davis kernels. Of the three selectors only the pair has kernels for moving faces;
  // dig and odg return those of a still face. When a is a ghost or a halo, pair and dig give none,
  // but odg still returns a kernel.
  const row_t rows[] = {
      {"row cell a ghost", 0, kGhost, kInterior, CONVECTION_FLUX_HLLC_ROE, J(0), 0, ZONE_KERNEL_NONE, ZONE_KERNEL_NONE,
       sys_uns_jac_trb_dnu_conv_odg_hllc_roe},
      {"row cell a halo", 0, kHalo, kInterior, CONVECTION_FLUX_HLLC_ROE, J(0), 0, ZONE_KERNEL_NONE, ZONE_KERNEL_NONE,
       sys_uns_jac_trb_dnu_conv_odg_hllc_roe},
      {"axis ghost", kBoundaryFace, kInterior, kGhost | BCF_2D_AXIS, CONVECTION_FLUX_HLLC_ROE, J(0), 0, ZONE_KERNEL_NONE,
       ZONE_KERNEL_NONE, ZONE_KERNEL_NONE},
      {"wall, roe", kBoundaryFace, kInterior, kGhost | BCF_NOSLIP, CONVECTION_FLUX_AUSM, J(3), 0,
       sys_uns_jac_trb_dnu_conv_dig_odg_wall, sys_uns_jac_trb_dnu_conv_dig_wall, ZONE_KERNEL_NONE},
      {"symmetry, davis", kBoundaryFace, kInterior, kGhost | BCF_SYMMETRY, CONVECTION_FLUX_HLLC_DAVIS, J(1), 0,
       sys_uns_jac_trb_dnu_conv_dig_odg_wall, sys_uns_jac_trb_dnu_conv_dig_wall, ZONE_KERNEL_NONE},
      {"wall, steger jacobian", kBoundaryFace, kInterior, kGhost | BCF_IMPERMEABLE, CONVECTION_FLUX_HLLC_ROE, J(7), 0,
       ZONE_KERNEL_NONE, ZONE_KERNEL_NONE, ZONE_KERNEL_NONE},
      {"hllc, davis", 0, kInterior, kInterior, CONVECTION_FLUX_HLLC_ROE, J(1), 0,
       sys_uns_jac_trb_dnu_conv_dig_odg_hllc_davis, sys_uns_jac_trb_dnu_conv_dig_hllc_davis,
       sys_uns_jac_trb_dnu_conv_odg_hllc_davis},
      {"hllc, davis, preconditioned", 0, kInterior, kInterior, CONVECTION_FLUX_HLLC_DAVIS, J(1), 1,
       sys_uns_jac_trb_dnu_conv_dig_odg_hllc_davis_preconditioned, sys_uns_jac_trb_dnu_conv_dig_hllc_davis_preconditioned,
       sys_uns_jac_trb_dnu_conv_odg_hllc_davis_preconditioned},
      {"hllc, davis, moving", moving, kInterior, kInterior, CONVECTION_FLUX_HLLC_DAVIS, J(1), 0,
       sys_uns_dof_jac_trb_dnu_conv_dig_odg_hllc_davis, sys_uns_jac_trb_dnu_conv_dig_hllc_davis,
       sys_uns_jac_trb_dnu_conv_odg_hllc_davis},
      {"hllc, roe type", 0, kInterior, kInterior, CONVECTION_FLUX_HLLC_DAVIS, J(4), 0,
       sys_uns_jac_trb_dnu_conv_dig_odg_hllc_roe, sys_uns_jac_trb_dnu_conv_dig_hllc_roe, sys_uns_jac_trb_dnu_conv_odg_hllc_roe},
      {"hllc, roe, preconditioned", 0, kInterior, kInterior, CONVECTION_FLUX_HLLC_ROE, J(0), 1,
       sys_uns_jac_trb_dnu_conv_dig_odg_hllc_roe_preconditioned, sys_uns_jac_trb_dnu_conv_dig_hllc_roe_preconditioned,
       sys_uns_jac_trb_dnu_conv_odg_hllc_roe_preconditioned},
      {"hllc, roe, moving", moving, kInterior, kInterior, CONVECTION_FLUX_HLLC_ROE, J(2), 0,
       sys_uns_dof_jac_trb_dnu_conv_dig_odg_hllc_roe, sys_uns_jac_trb_dnu_conv_dig_hllc_roe, sys_uns_jac_trb_dnu_conv_odg_hllc_roe},
      {"hllc, roe, preconditioned, moving", moving, kInterior, kInterior, CONVECTION_FLUX_HLLC_ROE, J(0), 1,
       SYS_UNS_UNSUPPORTED, sys_uns_jac_trb_dnu_conv_dig_hllc_roe_preconditioned,
       sys_uns_jac_trb_dnu_conv_odg_hllc_roe_preconditioned},
      {"hllc, steger jacobian", 0, kInterior, kInterior, CONVECTION_FLUX_HLLC_ROE, J(7), 0, ZONE_KERNEL_NONE,
       ZONE_KERNEL_NONE, ZONE_KERNEL_NONE},
      {"hllc, steger jacobian, moving", moving, kInterior, kInterior, CONVECTION_FLUX_HLLC_ROE, J(7), 0,
       ZONE_KERNEL_NONE, SYS_UNS_UNSUPPORTED, SYS_UNS_UNSUPPORTED},
      {"ausm, any jacobian", 0, kInterior, kInterior, CONVECTION_FLUX_AUFSR, J(8), 1,
       sys_uns_jac_trb_dnu_conv_dig_odg_ausm, ZONE_KERNEL_NONE, ZONE_KERNEL_NONE},
      {"ausm, moving", moving, kInterior, kInterior, CONVECTION_FLUX_AUSM, J(0), 0,
       sys_uns_dof_jac_trb_dnu_conv_dig_odg_ausm, sys_uns_jac_trb_dnu_conv_dig_hllc_roe,
       sys_uns_jac_trb_dnu_conv_odg_hllc_roe},
      {"ausm.dv", 0, kInterior, kInterior, CONVECTION_FLUX_AUSM_DV, J(0), 0, ZONE_KERNEL_NONE,
       sys_uns_jac_trb_dnu_conv_dig_hllc_roe, sys_uns_jac_trb_dnu_conv_odg_hllc_roe},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    g_convection_flux = r.flux;
    g_convection_jacobian = r.jacobian;
    g_precondition = r.precondition;
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_lhs_conv_dig_odg_(&w_, r.face, r.a, 0, r.b, 0), r.pair);
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_lhs_conv_dig_(&w_, r.face, r.a, 0, r.b, 0), r.dig);
    EXPECT_EQ(sys_uns_compressible_fluid_trb_dnu_face_lhs_conv_odg_(&w_, r.face, r.a, 0, r.b, 0), r.odg);
  }
}

// Runs the three diffusion methods through the same faces. What differs is the method each one
// falls back to, so the table holds method numbers instead of kernel names.
TEST_F(SaSelectors, DiffusiveJacobians)
{
  const std::uint64_t skewed = FACE_FLAG_SKEWED;
  using pair_f = zone_kernel_f (*)(zone_worker_t*, std::uint64_t, std::uint64_t, std::uint32_t, std::uint64_t,
                                   std::uint32_t);
  struct method_t {
    const char* name;
    pair_f both, dig, odg;
  };
  const method_t methods[] = {
      {"thin layer", sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_thinlayer_,
       sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_thinlayer_,
       sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_odg_thinlayer_},
      {"hasselbacher", sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_hasselbacher_,
       sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_hasselbacher_,
       sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_odg_hasselbacher_},
      {"diamond", sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_diamond_,
       sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_diamond_,
       sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_odg_diamond_},
  };
  // Kernels per method (thin layer, Hasselbacher, diamond) and block.
  const zone_kernel_f both[3] = {sys_uns_jac_trb_dnu_diff_dig_odg_thinlayer, sys_uns_jac_trb_dnu_diff_dig_odg_hasselbacher,
                                 sys_uns_jac_trb_dnu_diff_dig_odg_diamond};
  // The index is the method number used in the table rows, so the three entries must keep the
  // order thin layer, Hasselbacher, diamond, the same as in methods.
  const zone_kernel_f dig[3] = {sys_uns_jac_trb_dnu_diff_dig_thinlayer, sys_uns_jac_trb_dnu_diff_dig_hasselbacher,
                                sys_uns_jac_trb_dnu_diff_dig_diamond};
  const zone_kernel_f odg[3] = {sys_uns_jac_trb_dnu_diff_odg_thinlayer, sys_uns_jac_trb_dnu_diff_odg_hasselbacher,
                                sys_uns_jac_trb_dnu_diff_odg_diamond};
  struct row_t {
    const char* name;
    std::uint64_t face, a, b;
    int method[3];  // the method each selector falls to, -1 none, 3 the wall kernel
    int neighbour[3];
  };
  // In each row the first triple serves the both and dig selectors and the second serves odg. For
  // an inlet, {0, 0, 2} means that the thin layer stays, Hasselbacher falls back to the thin layer
  // and diamond stays. At a no-slip wall the first triple is all 3, the wall kernel, while odg
  // still takes 0, 0 and 2.
  const row_t rows[] = {
      {"interior", 0, kInterior, kInterior, {0, 1, 2}, {0, 1, 2}},
      {"skewed", skewed, kInterior, kInterior, {0, 0, 0}, {0, 0, 0}},
      {"row ghost", kBoundaryFace, kGhost, kInterior, {-1, -1, -1}, {0, 1, 2}},
      {"axis", kBoundaryFace, kInterior, kGhost | BCF_2D_AXIS, {-1, -1, -1}, {0, 0, 2}},
      {"noslip", kBoundaryFace, kInterior, kGhost | BCF_NOSLIP, {3, 3, 3}, {0, 0, 2}},
      {"inlet", kBoundaryFace, kInterior, kGhost | BCF_INLET, {0, 0, 2}, {0, 0, 2}},
      {"halo", 0, kInterior, kHalo, {0, 0, 2}, {0, 0, 2}},
  };
  for (const row_t& r : rows)
    for (int m = 0; m < 3; ++m) {
      SCOPED_TRACE(std::string(r.name) + ", " + methods[m].name);
      // The values -1 and 3 are tested before the arrays are indexed, since each array has only
      // the entries 0 to 2.
      const int k = r.method[m];
      EXPECT_EQ(methods[m].both(&w_, r.face, r.a, 0, r.b, 0),
                k < 0 ? ZONE_KERNEL_NONE : k == 3 ? sys_uns_jac_trb_dnu_diff_dig_odg_wall : both[k]);
      EXPECT_EQ(methods[m].dig(&w_, r.face, r.a, 0, r.b, 0),
                k < 0 ? ZONE_KERNEL_NONE : k == 3 ? sys_uns_jac_trb_dnu_diff_dig_wall : dig[k]);
      // Uses the second triple, because odg can have a kernel where the other two have none, as in
      // the rows with a ghost as row cell or an axis ghost.
      EXPECT_EQ(methods[m].odg(&w_, r.face, r.a, 0, r.b, 0), odg[r.neighbour[m]]);
    }
}

// ---- boundary setters -------------------------------------------------------------------------

class SaSetters : public ::testing::Test {
 protected:
  // Fills two cells: an interior cell with a full state, and a ghost with just the density and
  // viscosity that a setter may need. The boundary record holds nu~ and, later, the velocity.
  void SetUp() override
  {
    w_.pack = slots_.pack.get();
    slots_.cell(ZONE_SLOT_RHO_NU)[kI] = kRhoI * kNuI;
    slots_.cell(ZONE_SLOT_NU)[kI] = kNuI;
    slots_.cell(ZONE_SLOT_MU_T)[kI] = kMuTI;
    slots_.cell(ZONE_SLOT_R)[kI] = kRhoI;
    slots_.cell(ZONE_SLOT_R)[kG] = kRhoG;
    slots_.cell(ZONE_SLOT_MU)[kG] = kMuG;
    // Marks the three values a setter is responsible for. None of the rules can produce -99 from
    // this data, so a value that is still -99 was not written.
    for (std::uint32_t s : {ZONE_SLOT_RHO_NU, ZONE_SLOT_NU, ZONE_SLOT_MU_T}) slots_.cell(s)[kG] = -99.0;
    record_.assign(CLUSTER_STATE_DOUBLES, 0.0);
    record_[ZONE_SLOT_NU] = kNuB;
  }
  struct ghost_t {
    double rho_nu, nu, mu_t;
  };
  ghost_t ghost() const
  {
    const zone_field_t* c = w_.pack->cell;
    return {c[ZONE_SLOT_RHO_NU][kG], c[ZONE_SLOT_NU][kG], c[ZONE_SLOT_MU_T][kG]};
  }
  void set_velocity(double u, double v, double w)
  {
    record_[ZONE_SLOT_U] = u, record_[ZONE_SLOT_V] = v, record_[ZONE_SLOT_W] = w;
  }

  // Cell 0 is the interior cell and cell 1 the ghost. Their densities differ, 1.2 against 0.9, so
  // the tests can tell whether a setter used the right one.
  static constexpr std::uint32_t kI = 0, kG = 1;
  static constexpr double kRhoI = 1.2, kRhoG = 0.9, kNuI = 4e-4, kMuTI = 2e-3, kMuG = 1.7e-5, kNuB = 5e-5;
  flux_test::slot_record_t slots_{2};
  std::vector<double> record_;
  zone_worker_t w_{};
};

TEST_F(SaSetters, EveryKindByItsRule)
{
  // The rules a setter can follow: take the interior values, impose the boundary's nu~, choose
  // between these two by the flow direction, change the sign, or write nothing.
  enum rule_e { copy, impose, direction, mirror, nothing };
  struct row_t {
    const char* name;
    bc_trb_dnu_f setter;
    rule_e rule;
  };
  const row_t rows[] = {
      {"noslip", bc_trb_dnu_noslip, mirror},
      {"impermeable", bc_trb_dnu_impermeable, copy},
      {"riemann", bc_trb_dnu_riemann, direction},
      {"riemann.outlet", bc_trb_dnu_riemann_outlet, copy},
      {"riemann.inlet", bc_trb_dnu_riemann_inlet, impose},
      {"turkel", bc_trb_dnu_turkel, direction},
      {"turkel.outlet", bc_trb_dnu_turkel_outlet, copy},
      {"turkel.inlet", bc_trb_dnu_turkel_inlet, impose},
      {"inout", bc_trb_dnu_inout, direction},
      {"outlet", bc_trb_dnu_outlet, copy},
      {"inlet", bc_trb_dnu_inlet, impose},
      {"fixed", bc_trb_dnu_fixed, impose},
      {"stagnation.inlet", bc_trb_dnu_stagnation_inlet, impose},
      {"symmetry", bc_trb_dnu_symmetry, copy},
      {"extrap", bc_trb_dnu_extrap, copy},
      {"neig", bc_trb_dnu_neig, nothing},
      {"direction a", bc_trb_dnu_direction_a, direction},
      {"direction b", bc_trb_dnu_direction_b, direction},
  };
  const double n[3] = {0.0, 0.0, 1.0};  // out of the domain
  // The ratio of nu~ to the ghost's kinematic viscosity: 5e-5 * 0.9 / 1.7e-5, about 2.65. The law
  // then gives a factor of about 0.049, so the imposed mu_t is about 2.2e-6.
  const double chi = kNuB / (kMuG / kRhoG);
  const ghost_t imposed{kRhoG * kNuB, kNuB, kRhoG * kNuB * chi * chi * chi / (chi * chi * chi + 357.911)};
  // The product rho nu~ is what gets copied, so the ghost's nu~ must be divided by the ghost's
  // density: 4.8e-4 / 0.9 is about 5.33e-4, not the 4e-4 of the interior.
  const ghost_t copied{kRhoI * kNuI, kRhoI * kNuI / kRhoG, kMuTI};
  struct velocity_t {
    double w;
    bool inflow;
  };
  for (const row_t& r : rows)
    for (const velocity_t v : {velocity_t{-30.0, true}, velocity_t{0.0, false}, velocity_t{30.0, false},
                               velocity_t{NAN, false}}) {
      // The normal points out of the domain along z, so a negative w is inflow. Zero and NaN count
      // as outflow: only a strict test for a negative normal velocity gives this, since a
      // comparison with NaN is false.
      SCOPED_TRACE(std::string(r.name) + " w_b " + std::to_string(v.w));
      // Restores the markers and the interior values for each pass; otherwise a setter that writes
      // nothing would be judged by what the one before it had left.
      SetUp();
      set_velocity(5.0, -3.0, v.w);  // tangential parts do not count
      ASSERT_EQ(r.setter(&w_, n, kI, kG, record_.data()), 1);
      const ghost_t g = ghost();
      // Turns the direction rule into a plain one: inflow imposes the boundary value and anything
      // else copies. The kinds with a fixed rule must give the same result for every velocity.
      const rule_e rule = r.rule == direction ? (v.inflow ? impose : copy) : r.rule;
      switch (rule) {
        case copy:
          EXPECT_EQ(g.rho_nu, copied.rho_nu);  // unchanged, not rebuilt with the ghost's density
          EXPECT_DOUBLE_EQ(g.nu, copied.nu);
          EXPECT_EQ(g.mu_t, copied.mu_t);
          break;
        case impose:
          EXPECT_DOUBLE_EQ(g.rho_nu, imposed.rho_nu);
          EXPECT_EQ(g.nu, imposed.nu);
          EXPECT_NEAR(g.mu_t, imposed.mu_t, 1e-9 * imposed.mu_t);
          EXPECT_LT(g.mu_t, 1e-3);  // a viscosity of the law, not the ratio "-trb.mt"
          break;
        case mirror:
          // The sign change makes the mean of interior and ghost vanish, so the wall value of rho
          // nu~ is zero without being stored anywhere.
          EXPECT_EQ(g.rho_nu, -kRhoI * kNuI);
          EXPECT_EQ(g.mu_t, -kMuTI);
          break;
        default:
          EXPECT_EQ(g.rho_nu, -99.0);
          EXPECT_EQ(g.nu, -99.0);
          EXPECT_EQ(g.mu_t, -99.0);
      }
      // The interior cell is never written.
      EXPECT_EQ(slots_.cell(ZONE_SLOT_NU)[kI], kNuI);
      EXPECT_EQ(slots_.cell(ZONE_SLOT_RHO_NU)[kI], kRhoI * kNuI);
    }
}

// Zero and minus zero compare equal, so the sign bit has to be tested on its own. It tells a true
// negation from a subtraction, since 0.0 - 0.0 gives plus zero.
TEST_F(SaSetters, MirrorOfAZeroEddyViscosityIsMinusZero)
{
  slots_.cell(ZONE_SLOT_MU_T)[kI] = 0.0;
  const double n[3] = {1.0, 0.0, 0.0};
  // The boundary record is null here: the no-slip mirror must work from the interior cell alone.
  ASSERT_EQ(bc_trb_dnu_noslip(&w_, n, kI, kG, nullptr), 1);
  EXPECT_EQ(ghost().mu_t, 0.0);
  EXPECT_TRUE(std::signbit(ghost().mu_t));
  // The mean of the two cells vanishes at the wall.
  EXPECT_EQ(slots_.cell(ZONE_SLOT_RHO_NU)[kI] + ghost().rho_nu, 0.0);
}

// The wall-function setters exist and stand in the table, adiabatic first and isothermic second,
// but this model refuses them. Each must return 0, name itself in the message and leave the ghost
// as it was.
TEST_F(SaSetters, WallFunctionsAreNotThisModels)
{
  const double n[3] = {1.0, 0.0, 0.0};
  EXPECT_EQ(g_bc_trb_dnu_nichols_wf_table[0], bc_trb_dnu_nichols_wf_adiabatic);
  EXPECT_EQ(g_bc_trb_dnu_nichols_wf_table[1], bc_trb_dnu_nichols_wf_isothermic);
  const struct {
    bc_trb_dnu_f setter;
    const char* name;
  } entries[] = {{bc_trb_dnu_automatic_wf, "bc_trb_dnu_automatic_wf"},
                 {bc_trb_dnu_nichols_wf_adiabatic, "bc_trb_dnu_nichols_wf_adiabatic"},
                 {bc_trb_dnu_nichols_wf_isothermic, "bc_trb_dnu_nichols_wf_isothermic"}};
  for (const auto& e : entries) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(e.setter(&w_, n, kI, kG, record_.data()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("unimplemented: wall functions of the Spalart-Allmaras model (") + e.name + ")"),
              std::string::npos)
        << err;
    // The marker is still there, so the refusal comes before a write to the ghost and no half-set
    // state remains.
    EXPECT_EQ(ghost().rho_nu, -99.0);
  }
}

}  // namespace
