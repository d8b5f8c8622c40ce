// "--system" lines of the multi-component types: the records, storage and
// operation slots they leave or the exact message they fail with; the
// storage each setting declares against what its operations use; the
// selectors by flag word; the help, item and summary texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bc/bc.h"
#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/eos_mcg.h"
#include "gas/molecular.h"
#include "input/global_parse_log_lines.h"
#include "input/global_parse_output_lines.h"
#include "input/global_parse_system_lines.h"
#include "models/bc_mcg.h"
#include "models/bc_mcg_dispatch.h"
#include "input_fixture.h"
#include "mcg_test_kernels.h"
#include "models/sys_mcg.h"
#include "models/sys_mcg_conv.h"
#include "models/sys_mcg_jac.h"
#include "models/sys_mcg_diffusive.h"
#include "models/sys_mcg_cell.h"
#include "models/sys_mcg_freestream.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mcg_positivity.h"
#include "output/plot.h"
#include "output/table.h"
#include "solver/system.h"
#include "solver/solver_exchange.h"
#include "system/phys_table.h"
#include "system/mcg_kinetics_kernels.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_fptr.h"

namespace kavex_test {
namespace {

using mcg_env::test_kernel;

// The prefix of an error message from rank 0: code 4 gives "# [000] err 0004: ". Tests put the
// expected text behind it and compare the whole output, so a wrong code fails as well as a wrong
// text.
std::string header(int code)
{
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "# [000] err %04d: ", code);
  return buffer;
}

// A NASA database of n species of constant cp/R = 3.5, named S000 ...
std::string constant_species(int n)
{
  // Writes one entry per species in the fixed-column layout of the database, so the spacing
  // matters. The name is padded to 18 characters: "S000" is followed by 14 blanks. In the row of
  // exponents from -2 to 4, the only coefficient that is not zero belongs to exponent 0, which
  // leaves cp/R = 3.5 at any temperature of the interval.
  std::string text;
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "S%03d", i);
    text += std::string(name) + std::string(18 - std::strlen(name), ' ') + "constant cp/R = 3.5\n";
    text += " 1 test   N   2.00    0.00    0.00    0.00    0.00 0   28.9480259          0.000\n"
            "    200.000   1000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8678.000\n"
            " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
            " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n";
  }
  return text;
}

// Builds in steps what a "--system" line needs: SetUp chooses a flux, a Jacobian and a march that
// the mixture systems accept and adds three boundary conditions, mixture() adds the gas and its
// equation of state, and declare() parses the line. The order counts, since the parser checks all
// of these when it reads the line. The settings are globals, so tests change them between SetUp
// and declare().
class mcg_lines_test : public input_fixture {
 protected:
  void SetUp() override
  {
    input_fixture::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
    g_convection_flux = CONVECTION_FLUX_AUSM;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_time_march = TIME_MARCH_EXPLICIT_RK3;
    // A system is refused when there are no boundary conditions. These three get the indices 0 to
    // 2 in this order, so "wall" is the one that bc_get(2) changes later.
    for (const char* name : {"inflow", "outflow", "wall"}) ASSERT_EQ(bc_pending_add(name, BC_EXTRAP), 1);
  }
  void TearDown() override
  {
    // Puts the switches back to their defaults, which also drops the pointer to g_cy_cutoff that
    // mixture() stored in them.
    mcg_set_switches(mcg_switches_t{});
    input_fixture::TearDown();
  }
  // Five-species air (or n species of a constant heat capacity) and its
  // "eos.mcg" as the run's equation of state.
  int mixture(int constant = 0, bool viscous = true)
  {
    // The switches go in before mcg_setup() because they decide what it sets up: without viscosity
    // no transport properties are needed, which the species of constant heat capacity rely on.
    mcg_set_switches(mcg_switches_t{2, viscous ? 1 : 0, &g_cy_cutoff});
    mcg_setup_t o;
    // Both strings are declared outside the branch below because the set-up record takes only
    // their c_str() pointers. They have to live, unchanged, until mcg_setup() has returned.
    std::string composition = "N2=0.767, O2=0.233, NO=0, N=0, O=0, ", thermo;
    if (constant > 0) {
      thermo = write("constant.inp", constant_species(constant));
      composition.clear();
      for (int i = 0; i < constant; ++i) {
        char pair[32];
        // All of the mass goes to S000, so the fractions sum to 1 for any number of species. The
        // text has the "name=value, " form with its trailing separator, like the composition for
        // air above.
        std::snprintf(pair, sizeof pair, "S%03d=%d, ", i, i == 0 ? 1 : 0);
        composition += pair;
      }
      o.thrm_db = thermo.c_str();
    }
    o.id = unique_next_id();
    o.name = "air";
    o.composition = composition.c_str();
    o.ns = mcg_count_composition(composition.c_str());
    o.kinetics = MCG_KINETICS_NONE;
    testing::internal::CaptureStderr();
    const int ok = mcg_setup(o);
    err_ = testing::internal::GetCapturedStderr();
    // Stops before the equation of state is added, since that one needs the mixture. err_ then
    // holds the message of mcg_setup(), which the test with 101 species compares.
    if (!ok) return 0;
    if (!eos_mcg_parse(unique_next_id(), "gas", -1, "--equation.of.state -name gas -type eos.mcg")) return 0;
    // Selects the equation just added, the last one registered, for the run. A system line is
    // refused while this index names an equation of another type.
    g_eos_index = static_cast<std::int32_t>(eos_count() - 1);
    return 1;
  }
  // Returns the parser's result and leaves its output in err_, replacing the text of the call
  // before. Nothing is cleared on failure, so the tests look at system_count() to see that no
  // system was left behind.
  int declare(const std::string& line)
  {
    testing::internal::CaptureStderr();
    const int ok = global_parse_system(line.c_str());
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  static system_t* last()
  {
    // Returns null when there is no system; without that check the unsigned n - 1 would wrap
    // around.
    const std::uint32_t n = system_count(PARALLEL_SOLVER_FV);
    return n ? system_get(PARALLEL_SOLVER_FV, n - 1) : nullptr;
  }
  static const solver_t& fv() { return g_solver.solver[PARALLEL_SOLVER_FV]; }

  std::string err_;
};

constexpr const char* kInviscid = "--system -type mcg.inviscid";
constexpr const char* kViscous = "--system -type mcg.viscous";

TEST_F(mcg_lines_test, DefaultSystems)
{
  ASSERT_EQ(mixture(), 1) << err_;
  // Set to a real method on purpose: a laminar system needs no wall distance, and declaring it is
  // expected to set the method back to none.
  g_wall_distance_method = WALL_DISTANCE_EXACT;
  ASSERT_EQ(declare(std::string(kViscous) + " -inviscid"), 1) << err_;
  const system_t* s = last();
  ASSERT_NE(s, nullptr);
  // The type's word decides the model, whatever the options say.
  EXPECT_EQ(s->viscous_model, 1);
  // Three momentum components, the energy and five species: 4 + 5 = 9. The density is not an
  // unknown of its own, which is why it is stored outside the conserved set.
  EXPECT_EQ(s->neq, 9u);
  EXPECT_EQ(s->first_slot, static_cast<std::int32_t>(MCG_SLOT_Q));
  EXPECT_EQ(s->sets[SYSTEM_SET_Q], static_cast<std::int32_t>(MCG_SLOT_Q));
  EXPECT_EQ(s->limiter.k1, 5.0);
  EXPECT_EQ(s->limiter.venka_k, 5.0);
  EXPECT_EQ(s->model.flow.wall_convection_diagonal, 2);
  EXPECT_EQ(s->cell_gradient, 4);
  EXPECT_EQ(s->face_gradient, 1);
  EXPECT_EQ(fv().in_use, 1);
  EXPECT_EQ(fv().diamond, 1);
  EXPECT_EQ(s->model.gas, SYSTEM_GAS_MIXTURE);
  EXPECT_EQ(system_flow_gas(), SYSTEM_GAS_MIXTURE);
  EXPECT_EQ(g_wall_distance_method, WALL_DISTANCE_NONE);
  EXPECT_EQ(s->model.phys.cell_pressure, eos_mcg_cell_p_cons);
  EXPECT_EQ(s->model.phys.cell_cp, eos_mcg_cell_cp);
  EXPECT_EQ(s->model.phys.face_cp, eos_mcg_face_cp);
  EXPECT_EQ(s->model.phys.viscosity, molecular_mcg_mu);
  EXPECT_EQ(s->init_state, sys_uns_compressible_fluid_mcg_init_freestream);
  EXPECT_EQ(s->select.boundary, sys_uns_compressible_fluid_mcg_face_boundary_condition_);
  EXPECT_EQ(s->print_summary, sys_uns_compressible_fluid_mcg_print_summary);
  // The density has an array of its own; the generic momentum and energy
  // slots read the conserved set.
  EXPECT_EQ(fv().cell_slots[MCG_CELL_RHO], -1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(fv().cell_slots[MCG_CELL_RU + k], static_cast<std::int32_t>(MCG_SLOT_Q) + k);
  for (std::uint32_t k = 0; k < 9; ++k) EXPECT_EQ(fv().cell_slots[MCG_SLOT_Q + k], -1);
  for (std::uint32_t k = 0; k < 5; ++k) EXPECT_EQ(fv().cell_slots[MCG_CELL_Y + k], -1);
  EXPECT_EQ(fv().cell_slots[MCG_CELL_MU], -1);
  EXPECT_EQ(fv().node_slots[MCG_NODE_SPECIES + 4], -1);
  // The mixture does not use the time-split coupling, so no storage is declared for its reaction
  // rates.
  EXPECT_EQ(fv().cell_slots[MCG_CELL_TIME_SPLIT_RATE], SLOT_UNSET);
}

// With code 4 the message is the single text a. With code 5 it is the refused word a followed by
// the reason b. b is null for code 4 and must not be added to a string there.
struct bad_case_t {
  const char* options;
  int code;
  const char* a;
  const char* b;
};

TEST_F(mcg_lines_test, BadLinesFailWithTheirMessage)
{
  ASSERT_EQ(mixture(), 1) << err_;
  const bad_case_t cases[] = {
      {" -venka.k", 4, "missing venka k", nullptr},
      {" -mlp.k2", 4, "missing mlp k2", nullptr},
      {" -mlp.k", 4, "missing mlp k", nullptr},
      {" -relax.adaptive 0.5 1.0 0", 4, "adaptive relax e_t should be a positive integer (orders of magnitude)",
       nullptr},
      {" -relax.adaptive 0.5 1.0", 4, "missing adaptive relax parameters", nullptr},
      {" -limiter 5", 5, "-limiter", "unknown limiter"},
      {" -convection.noslip.diagonal wall", 5, "-convection.noslip.diagonal",
       "unknown wall convection diagonal estimation method"},
      {" -convection.noslip.diagonal", 4, "missing wall convection diagonal estimation method", nullptr},
      {" -time.step 1 2 bad 3", 4, "incorrect CFL slow start function", nullptr},
      {" -time.step 1 2", 4, "missing cfl arguments", nullptr},
      {" -rossow.delta", 4, "missing delta", nullptr},
      {" -relax 0.5x", 5, "-relax", "not a number"},
      {" -bogus", 5, "-bogus", "unknown token"},
  };
  for (const bad_case_t& c : cases) {
    const std::string line = std::string(kInviscid) + c.options;
    SCOPED_TRACE(line);
    EXPECT_EQ(declare(line), 0);
    // The whole output is rebuilt and compared for equality, so a second message or a changed
    // quote fails the case. The conditional picks the layout by code and touches c.b only for code
    // 5.
    const std::string want = c.code == 4 ? header(4) + "error in input: '" + line + "'; '" + c.a + "'\n"
                                         : header(5) + "error in input: '" + line + "'; '" + c.a + "'; " + c.b + "\n";
    EXPECT_EQ(err_, want);
    // The failure comes after part of the line has been read, and the system under construction
    // must not stay registered.
    EXPECT_EQ(system_count(PARALLEL_SOLVER_FV), 0u);
  }
  // The Spalart-Allmaras type is refused whatever its options.
  EXPECT_EQ(declare("--system -type mcg.sa -viscous"), 0);
  EXPECT_EQ(err_, header(4) + "error in input: '--system -type mcg.sa -viscous'; "
                              "'Spalart-Allmaras turbulence model not implemented yet (planned for next release)'\n");
}

struct limiter_case_t {
  const char* word;
  int code;
};

TEST_F(mcg_lines_test, OptionValues)
{
  ASSERT_EQ(mixture(), 1) << err_;
  // The words map to fixed codes that skip 5, so a code cannot be worked out from the position of
  // its word in this list.
  const limiter_case_t limiters[] = {{"none", 0}, {"1st", 1},      {"mlp.2d", 2},   {"mlp.3d", 3},
                                     {"mlp.norm", 4}, {"mlp.pw", 6}, {"venka.2d", 7}, {"venka.3d", 8}};
  for (const limiter_case_t& l : limiters) {
    // Every word gets a run of its own, since the mixture and the system of the round before are
    // still registered. Tearing down first keeps the calls paired: this closes the SetUp before
    // it, and the fixture's own TearDown closes the last one.
    TearDown();
    SetUp();
    ASSERT_EQ(mixture(), 1) << err_;
    ASSERT_EQ(declare(std::string(kInviscid) + " -limiter " + l.word), 1) << err_;
    EXPECT_EQ(last()->limiter.kind, l.code);
  }
  TearDown();
  SetUp();
  ASSERT_EQ(mixture(), 1) << err_;
  ASSERT_EQ(declare(std::string(kViscous) +
                    " -mlp.k 2 -venka.k 3 -damp 0.5 -damp.diffusion 0.25 -relax 0.8 -convection.noslip.diagonal normal"
                    " -cell.gradient least.square.1.5 -face.gradient thin.layer -time.step 2 10 cfl.exponential 50"
                    " -implicit.jacobi -test.linear.solver -rossow.delta 0.1 -iteration.convergence -6"),
            1)
      << err_;
  const system_t* s = last();
  EXPECT_EQ(s->limiter.k1, 2.0);
  // One option sets both constants: "-mlp.k 2" gives k1 and k2 the value 2.
  EXPECT_EQ(s->limiter.k2, 2.0);
  EXPECT_EQ(s->limiter.venka_k, 3.0);
  EXPECT_EQ(s->damp_convection, 0.5);
  EXPECT_EQ(s->damp_diffusion, 0.25);
  EXPECT_EQ(s->relax.omega, 0.8);
  // "normal" is code 0, where the default seen in DefaultSystems is 2. The Jacobian selectors
  // further down branch on the same number.
  EXPECT_EQ(s->model.flow.wall_convection_diagonal, 0);
  EXPECT_EQ(s->cell_gradient, 2);
  EXPECT_EQ(s->face_gradient, 2);
  // The least-squares gradient of a system also sets this global flag, so the choice reaches
  // beyond the system's own record.
  EXPECT_EQ(g_least_squares_gradient, 1);
  // The four words after "-time.step" in their order: start at 2, take 10 steps, follow the
  // exponential law, code 1, and end at 50.
  EXPECT_EQ(s->ramp.start, 2.0);
  EXPECT_EQ(s->ramp.steps, 10);
  EXPECT_EQ(s->ramp.law, 1);
  EXPECT_EQ(s->ramp.end, 50.0);
  EXPECT_EQ(s->implicit_jacobi, 1);
  EXPECT_EQ(s->test_linear_solver, 1);
  EXPECT_EQ(s->model.flow.rossow_delta, 0.1);
  EXPECT_EQ(s->convergence, -6.0);
  // The thin-layer face gradient does not need the diamond support that the default asks for, so
  // the solver's flag stays 0 here.
  EXPECT_EQ(fv().diamond, 0);
}

TEST_F(mcg_lines_test, SchemesBoundariesGasAndMixtureAreChecked)
{
  // No mixture.
  EXPECT_EQ(declare(kInviscid), 0);
  EXPECT_EQ(err_, header(4) + "error in input: '--multi.component.gas'; 'missing mcg composition'\n");
  ASSERT_EQ(mixture(), 1) << err_;
  // A refused flux gives code 10 and a refused Jacobian code 11. The last two rows pair a flux
  // that is accepted with a Jacobian that is not, so that the flux check passes and the second one
  // is reached.
  struct scheme_t {
    convection_flux_e flux;
    convection_jacobian_e jacobian;
    int code;
  };
  const scheme_t schemes[] = {{CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_STEGER, 10},
                              {CONVECTION_FLUX_SLAU, CONVECTION_JACOBIAN_STEGER, 10},
                              {CONVECTION_FLUX_AUSM, CONVECTION_JACOBIAN_HLLC_ROE, 11},
                              {CONVECTION_FLUX_STEGER, CONVECTION_JACOBIAN_MATRIXFREE, 11}};
  for (const scheme_t& c : schemes) {
    g_convection_flux = c.flux;
    g_convection_jacobian = c.jacobian;
    EXPECT_EQ(declare(kInviscid), 0);
    EXPECT_EQ(err_, header(c.code) + (c.code == 10 ? "unimplemented convection flux: '"
                                                   : "unimplemented convection jacobian: '") +
                        kInviscid + "'\n");
  }
  for (convection_flux_e f : {CONVECTION_FLUX_AUSM, CONVECTION_FLUX_AUSM_DV, CONVECTION_FLUX_STEGER}) {
    g_convection_flux = f;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    EXPECT_EQ(declare(std::string(kInviscid) + " -name f" + std::to_string(f)), 1) << err_;
    // Empties the registry so that each flux is tried as the first system. The count of 0 expected
    // at the end of the test depends on it too.
    system_free();
    system_init();
  }
  // A Riemann or Turkel condition anywhere refuses the system.
  for (std::int32_t kind : {BC_RIEMANN_INLET, BC_TURKEL}) {
    // Changes the third boundary condition only: one condition of a refused kind is enough,
    // wherever it stands in the list.
    bc_get(2)->type = kind;
    EXPECT_EQ(declare(kInviscid), 0);
    EXPECT_EQ(err_, "# [000] err 0038: boundary condition: " + std::string(kind == BC_TURKEL ? "'turkel'" : "'riemann'") +
                        " not implemented for system: 'mcg'\n");
  }
  // From here on each setting is put back before the next one is tried. With two refused settings
  // at once, the check that comes first would report its own message and hide the one under test.
  bc_get(2)->type = BC_EXTRAP;
  // Another equation of state behind "-eos".
  const std::int32_t mcg_eos = g_eos_index;
  // An ideal gas is registered beside the mixture's equation and then selected by index. Both
  // exist at this point, so it is the selection that is refused.
  ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "ideal", -1, "--equation.of.state"), 1);
  g_eos_index = static_cast<std::int32_t>(eos_count() - 1);
  EXPECT_EQ(declare(kInviscid), 0);
  EXPECT_EQ(err_, header(4) + "error in input: '" + kInviscid +
                      "'; 'the multi-component gas needs '-eos' to name an equation of state 'eos.mcg''\n");
  g_eos_index = mcg_eos;
  // Settings refused at set-up.
  g_time_march = TIME_MARCH_IMPLICIT_SP_PETSC;
  EXPECT_EQ(declare(std::string(kInviscid) + " -relax.adaptive 1 0.5 3"), 0);
  EXPECT_EQ(err_, header(12) + "unimplemented: -relax.adaptive with the implicit.sp.petsc time march\n");
  g_time_march = TIME_MARCH_EXPLICIT_RK3;
  mcg_get(0)->coupling = MCG_COUPLING_TIME_SPLIT;
  // A number of steps above 0 makes the run unsteady, which the time-split coupling refuses under
  // this march. Steps and coupling are both put back below.
  g_steps = 10;
  EXPECT_EQ(declare(kInviscid), 0);
  EXPECT_NE(err_.find("err 0012: unimplemented: -coupling time.split with -unsteady or -time.accurate.explicit"),
            std::string::npos)
      << err_;
  g_steps = 0;
  mcg_get(0)->coupling = MCG_COUPLING_FULL;
  EXPECT_EQ(system_count(PARALLEL_SOLVER_FV), 0u);
}

TEST_F(mcg_lines_test, NoBoundaryConditions)
{
  ASSERT_EQ(mixture(), 1) << err_;
  // Freeing and initialising again leaves an empty, usable list, without the three conditions that
  // SetUp added.
  bc_free();
  bc_init();
  EXPECT_EQ(declare(kInviscid), 0);
  EXPECT_EQ(err_, header(3) + "error in input: 'no boundary conditions detected in input file'\n");
}

TEST_F(mcg_lines_test, HundredSpeciesPassAndHundredAndOneFail)
{
  ASSERT_EQ(mixture(100, false), 1) << err_;
  ASSERT_EQ(declare(std::string(kInviscid) + " -face.gradient thin.layer -cell.gradient green.gauss.cell"), 1)
      << err_;
  // 4 flow unknowns and 100 species make 104, so the last slot of the conserved set is the first
  // one plus 103. Checking that one shows that the slot table holds the largest mixture allowed.
  EXPECT_EQ(last()->neq, 104u);
  EXPECT_EQ(fv().cell_slots[MCG_SLOT_Q + 103], -1);
  TearDown();
  SetUp();
  // The limit is enforced while the mixture is built, so no system line is parsed in this half.
  // The same constant-heat-capacity database is used with one species more.
  EXPECT_EQ(mixture(101, false), 0);
  EXPECT_EQ(err_, "# [000] err 0067: Number of species (101) exceeded the maximum number of species that the solver "
                  "supports (100)\n");
}

// ---- storage against use ----------------------------------------------------------------------

// The set an operation slot reads, when it reads one.
struct use_t {
  int slot;
  system_set_e set;
};

// Pairs each operation with the set of cell arrays that it works on. The test below walks this
// table and asks for the storage of those operations that are installed. An operation that starts
// to use another set needs a row here, or a setting that forgets to declare the set goes
// unnoticed.
const use_t kUses[] = {
    {FPTR_SYSTEM_CELL_RHS, SYSTEM_SET_RHS},          {FPTR_SYSTEM_FACE_RHS, SYSTEM_SET_RHS},
    {FPTR_SYSTEM_CELL_INIT_RHS, SYSTEM_SET_RHS},     {FPTR_SYSTEM_CELL_CALC_RESIDUAL, SYSTEM_SET_RHS},
    {FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ, SYSTEM_SET_DQ}, {FPTR_SYSTEM_CELL_GCL, SYSTEM_SET_RHS},
    {FPTR_SYSTEM_CELL_INIT_DQ, SYSTEM_SET_DQ},       {FPTR_SYSTEM_CELL_FORWARD_DQ, SYSTEM_SET_DQ},
    {FPTR_SYSTEM_CELL_POSITIVITY, SYSTEM_SET_DQ},    {FPTR_SYSTEM_CELL_COPY_Q_TO_RKN, SYSTEM_SET_RKN},
    {FPTR_SYSTEM_CELL_COPY_RKN_TO_Q, SYSTEM_SET_RKN}, {FPTR_SYSTEM_CELL_COPY_Q_TO_DT0, SYSTEM_SET_DT0},
    {FPTR_SYSTEM_CELL_COPY_DT0_TO_DT1, SYSTEM_SET_DT1}, {FPTR_SYSTEM_CELL_SUM_LINRES, SYSTEM_SET_LINRES},
    {FPTR_SYSTEM_CELL_INIT_LINRES, SYSTEM_SET_LINRES}, {FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI, SYSTEM_SET_JACOBI},
};

// One run set-up: the type and options of the system line, and the globals that the parser reads
// beside it. An order of 2 brings in gradients and limiters, and steps above 0 make the run
// unsteady.
struct setting_case_t {
  const char* what;
  const char* type;
  const char* options;
  time_march_e march;
  int dual;
  int steps;
  int order;
  mcg_coupling_e coupling;
};

TEST_F(mcg_lines_test, EveryOperationHasTheStorageItReads)
{
  const setting_case_t cases[] = {
      {"explicit inviscid", kInviscid, "", TIME_MARCH_EXPLICIT_RK3, 0, 0, 1, MCG_COUPLING_FULL},
      {"frozen", kViscous, " -freeze", TIME_MARCH_EXPLICIT_EULER, 0, 0, 2, MCG_COUPLING_FULL},
      {"time accurate", kViscous, "", TIME_MARCH_TIME_ACCURATE_RK3, 0, 20, 2, MCG_COUPLING_FULL},
      {"second order jacobi", kViscous, " -implicit.jacobi -test.linear.solver", TIME_MARCH_EXPLICIT_EULER, 0, 0, 2,
       MCG_COUPLING_TIME_SPLIT},
      {"single pass", kInviscid, " -freeze", TIME_MARCH_IMPLICIT_SP_PETSC, 0, 0, 2, MCG_COUPLING_FULL},
  };
  for (const setting_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_EQ(mixture(), 1) << err_;
    // These have to be set before the line is parsed, because the parser decides from them which
    // arrays to declare. The coupling is written straight into the mixture, which mixture() has
    // just built anew.
    g_time_march = c.march;
    g_dual_time = c.dual;
    g_steps = c.steps;
    g_spatial_order = c.order;
    mcg_get(0)->coupling = c.coupling;
    ASSERT_EQ(declare(std::string(c.type) + c.options), 1) << err_;
    system_t* s = last();
    // Fills in the operations that depend on the march. Without this call the slots below would
    // not yet show the full set of operations that a run uses.
    sys_mcg_install_march_operations(s);
    // A first slot equal to SOLVER_CELL_SLOTS marks a set that the system does not have. That
    // value is one past the end of cell_slots, so it has to be ruled out before the array is
    // indexed.
    const auto declared = [&](std::int32_t first) {
      return first != SOLVER_CELL_SLOTS && fv().cell_slots[first] != SLOT_UNSET;
    };
    for (const use_t& u : kUses) {
      // The check goes one way: an installed operation must have its storage, while storage
      // without an operation is not reported. Slots with no operation are skipped, since their set
      // may rightly be absent.
      if (s->ops[u.slot] != SYSTEM_OP_NONE) {
        EXPECT_TRUE(declared(s->sets[u.set])) << zone_fptr_system_name(u.slot);
      }
    }
    if (s->ops[FPTR_SYSTEM_CELL_DT] != SYSTEM_OP_NONE) {
      EXPECT_NE(fv().cell_slots[ZONE_CELL_DT_FACTOR], SLOT_UNSET);
    }
    if (s->ops[FPTR_SYSTEM_CELL_TIME_SPLIT] != SYSTEM_OP_NONE) {
      // The rates take one slot per species. The mixture has five, so plus 4 is the last of them.
      EXPECT_NE(fv().cell_slots[MCG_CELL_TIME_SPLIT_RATE + 4], SLOT_UNSET);
    }
    // A frozen flow is not advanced, so the residual, time step and update operations have to be
    // empty. The forces are still summed over the faces, because they can be evaluated from a flow
    // that stands still.
    if (s->frozen) {
      for (int slot : {FPTR_SYSTEM_CELL_RHS, FPTR_SYSTEM_FACE_RHS, FPTR_SYSTEM_CELL_DT, FPTR_SYSTEM_CELL_GCL,
                       FPTR_SYSTEM_CELL_MINIMAL_TIMESTEP_FIND, FPTR_SYSTEM_CELL_FORWARD_DQ, FPTR_SYSTEM_CELL_POSITIVITY})
        EXPECT_EQ(s->ops[slot], SYSTEM_OP_NONE) << zone_fptr_system_name(slot);
      EXPECT_NE(s->ops[FPTR_SYSTEM_FACE_FORCE_SUMMATION], SYSTEM_OP_NONE);
      EXPECT_EQ(s->select.face[FPTR_FACE_RHS_CONV], nullptr);
    }
    if (c.steps > 0) {
      // Time-accurate runs get the cutoff and the explicit positivity operation; the other runs
      // that are not frozen get the floor.
      EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_REALIZABILITY], sys_uns_compressible_fluid_mcg_cell_realizability_cutoff);
      EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_POSITIVITY], sys_uns_compressible_fluid_mcg_cell_positivity_explicit);
    } else if (!s->frozen) {
      EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_REALIZABILITY], sys_uns_compressible_fluid_mcg_cell_realizability_floor);
    }
    // The gradient and limiter groups of the reconstruction are exchanged
    // unless the single pass computes the halos' own.
    const solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
    bool species_gradient_exchanged = false;
    for (std::uint64_t k = 0; k < x.count[0]; ++k)
      species_gradient_exchanged = species_gradient_exchanged || x.index[0][k] == MCG_GRAD_SPECIES;
    // Worked through the table: "explicit inviscid" has order 1 and no viscosity, so nothing is
    // exchanged. "frozen", "time accurate" and "second order jacobi" are viscous and do exchange.
    // "single pass" has order 2, but its march computes the gradients of the halo cells itself, so
    // the exchange is left out.
    EXPECT_EQ(species_gradient_exchanged,
              (c.order >= 2 || std::string(c.type) == kViscous) && c.march != TIME_MARCH_IMPLICIT_SP_PETSC);
    if (c.coupling == MCG_COUPLING_TIME_SPLIT) {
      EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_TIME_SPLIT], mcg_kinetics_time_split_steady);
    }
  }
}

// ---- selectors ---------------------------------------------------------------------------------

TEST_F(mcg_lines_test, BoundarySelectionByKindIndexAndGrid)
{
  ASSERT_EQ(mixture(), 1) << err_;
  // 41 conditions: indices 31, 32 and 40 are as good as 0.
  for (int b = 3; b < 41; ++b) {
    char name[8];
    std::snprintf(name, sizeof name, "b%d", b);
    ASSERT_EQ(bc_pending_add(name, BC_EXTRAP), 1);
  }
  bc_get(0)->type = BC_NOSLIP_WALL;
  bc_get(31)->type = BC_INLET;
  bc_get(32)->type = BC_SYMMETRY;
  bc_get(40)->type = BC_AUTOMATIC_WALL_FUNCTION;
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  // The worker is passed as null: the selector works from the cell type, the index of the
  // condition and the moving flag.
  const auto select = [](std::uint64_t flags, std::uint32_t type, int bc, int moving) {
    return sys_uns_compressible_fluid_mcg_face_boundary_condition_(nullptr, flags, type, bc, moving);
  };
  struct case_t {
    int bc;
    int moving;
    std::uint32_t type;
    zone_kernel_f want;
  };
  // The ghost kernels themselves, chosen by kind and grid as the
  // boundary layer's table gives them.
  const case_t cases[] = {
      {0, 1, CELL_TYPE_GHOST, bc_mcg_noslip_dof_faces},
      {0, 0, CELL_TYPE_GHOST, bc_mcg_noslip_faces},
      {31, 0, CELL_TYPE_GHOST, bc_mcg_inlet_faces},
      {31, 1, CELL_TYPE_GHOST, bc_mcg_inlet_dof_faces},
      {32, 0, CELL_TYPE_GHOST, bc_mcg_symmetry_faces},
      {40, 1, CELL_TYPE_GHOST, bc_mcg_noslip_dof_faces},
      {40, 0, CELL_TYPE_GHOST, bc_mcg_noslip_faces},
      {3, 1, CELL_TYPE_GHOST, bc_mcg_extrap_dof_faces},
      {65535, 0, CELL_TYPE_GHOST, SYS_UNS_UNSUPPORTED},
      {-1, 0, CELL_TYPE_GHOST, SYS_UNS_UNSUPPORTED},
      {0, 0, CELL_TYPE_HEXA, ZONE_KERNEL_NONE},  // an interior or halo face
  };
  for (const case_t& c : cases) EXPECT_EQ(select(0, c.type, c.bc, c.moving), c.want) << c.bc << " " << c.moving;
}

// One face with the kernels expected for it, convective and diffusive. Both selectors get the same
// flag word, so a row shows how one flag acts on each of them: the moving flag changes the
// convective kernel and leaves the diffusive one alone.
struct face_case_t {
  const char* what;
  int face_gradient;
  int viscous_model;
  std::uint64_t flags;
  zone_kernel_f conv;
  zone_kernel_f diff;
};

TEST_F(mcg_lines_test, FaceSelectorsByFlagWord)
{
  ASSERT_EQ(mixture(), 1) << err_;
  ASSERT_EQ(declare(kViscous), 1) << err_;
  system_t* s = last();
  const std::uint64_t boundary = FACE_FLAG_BOUNDARY, moving = FACE_FLAG_MOVING, skewed = FACE_FLAG_SKEWED;
  // The face gradient in the settings is a wish that the face can overrule. A skewed face falls
  // back to the thin-layer kernel even when the diamond is chosen. A boundary face falls back from
  // Hasselbacher but keeps the diamond. The wall-function rows add the wall's thermal condition to
  // the choice: isothermic with a given temperature, adiabatic without. The side faces of a 2D
  // grid get no kernel at all.
  const face_case_t cases[] = {
      {"interior", MCG_HASSELBACHER, 1, 0, sys_uns_flx_mcg_conv_ausm, sys_uns_flx_mcg_diff_laminar_hasselbacher},
      {"interior moving", MCG_DIAMOND, 1, moving, sys_uns_dof_flx_mcg_conv_ausm, sys_uns_flx_mcg_diff_laminar_diamond},
      {"boundary hasselbacher", MCG_HASSELBACHER, 1, boundary | BCF_EXTRAP, sys_uns_flx_mcg_conv_ausm, sys_uns_flx_mcg_diff_laminar_thinlayer},
      {"skewed diamond", MCG_DIAMOND, 1, skewed, sys_uns_flx_mcg_conv_ausm, sys_uns_flx_mcg_diff_laminar_thinlayer},
      {"boundary diamond", MCG_DIAMOND, 1, boundary | BCF_INLET, sys_uns_flx_mcg_conv_ausm, sys_uns_flx_mcg_diff_laminar_diamond},
      {"slip wall", MCG_THIN_LAYER, 1, boundary | BCF_IMPERMEABLE, sys_uns_flx_mcg_conv_wall, sys_uns_flx_mcg_diff_laminar_thinlayer},
      {"symmetry moving", MCG_THIN_LAYER, 1, boundary | BCF_SYMMETRY | moving, sys_uns_dof_flx_mcg_conv_wall, sys_uns_flx_mcg_diff_laminar_thinlayer},
      {"2d side", MCG_DIAMOND, 1, boundary | BCF_2D_AXIS, ZONE_KERNEL_NONE, ZONE_KERNEL_NONE},
      {"k-omega diamond", MCG_DIAMOND, 2, 0, sys_uns_flx_mcg_conv_ausm, sys_uns_flx_mcg_diff_trb_kw_diamond},
      {"automatic isothermic wall", MCG_DIAMOND, 3,
       boundary | BCF_NOSLIP | BCF_AUTOMATIC_WF | FACE_FLAG_T_GIVEN, sys_uns_flx_mcg_conv_wall, sys_uns_flx_mcg_diff_trb_kw_diamond_automatic_wf_isothermic},
      {"nichols skewed wall", MCG_DIAMOND, 2, boundary | BCF_NOSLIP | BCF_NICHOLS_WF | skewed, sys_uns_flx_mcg_conv_wall, sys_uns_flx_mcg_diff_trb_kw_thinlayer_nichols_wf_adiabatic},
  };
  // Starts with everything zero and gets only the system, which is what these selectors need from
  // a worker.
  zone_worker_t w{};
  w.system = s;
  const std::int32_t order = g_spatial_order;
  // First order for this table, so that the plain convective kernels are expected; the second
  // table repeats the question at order 2. The value found is kept and put back at the end, since
  // this is a global.
  g_spatial_order = 1;
  for (const face_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    // Written straight into the declared system instead of parsing a new line for each row. The
    // selectors read the fields at the time of the call, so one system serves all the rows.
    s->face_gradient = c.face_gradient;
    s->viscous_model = c.viscous_model;
    EXPECT_EQ(sys_uns_compressible_fluid_mcg_face_rhs_conv_(&w, c.flags), c.conv);
    EXPECT_EQ(sys_uns_compressible_fluid_mcg_face_rhs_diff_(&w, c.flags), c.diff);
  }
  // At second order the interior, halo and connector faces reconstruct both
  // sides, a symmetry face its interior side; other boundary faces none.
  struct order_case_t {
    const char* what;
    std::uint64_t flags;
    zone_kernel_f conv;
  };
  // The ghost flag matters for symmetry faces: it tells which of the two sides is the ghost, and
  // so which side may be reconstructed. A connector carries the boundary flag but has real cells
  // on both sides, so it is treated like an interior face.
  const order_case_t second[] = {
      {"interior", 0, sys_uns_flx_mcg_conv_ausm_2nd},
      {"interior moving", moving, sys_uns_dof_flx_mcg_conv_ausm_2nd},
      {"halo", BCF_NEIG, sys_uns_flx_mcg_conv_ausm_2nd},
      {"connector", boundary | BCF_CONNECTOR, sys_uns_flx_mcg_conv_ausm_2nd},
      {"inlet", boundary | BCF_INLET, sys_uns_flx_mcg_conv_ausm},
      {"slip wall", boundary | BCF_IMPERMEABLE, sys_uns_flx_mcg_conv_wall},
      {"no-slip wall moving", boundary | BCF_NOSLIP | moving, sys_uns_dof_flx_mcg_conv_wall},
      {"symmetry, ghost first", boundary | BCF_SYMMETRY, sys_uns_flx_mcg_conv_symmetry_ghost0_2nd},
      {"symmetry, ghost second", boundary | BCF_SYMMETRY | FACE_FLAG_GHOST_IS_CELL_1,
       sys_uns_flx_mcg_conv_symmetry_ghost1_2nd},
      {"symmetry moving", boundary | BCF_SYMMETRY | moving, sys_uns_dof_flx_mcg_conv_symmetry_ghost0_2nd},
      {"2d side", boundary | BCF_2D_AXIS, ZONE_KERNEL_NONE},
  };
  g_spatial_order = 2;
  for (const order_case_t& c : second) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sys_uns_compressible_fluid_mcg_face_rhs_conv_(&w, c.flags), c.conv);
  }
  // The flux is also read at the time of the call, so changing the global after the system was
  // declared changes the kernel.
  g_convection_flux = CONVECTION_FLUX_STEGER;
  EXPECT_EQ(sys_uns_compressible_fluid_mcg_face_rhs_conv_(&w, 0), sys_uns_flx_mcg_conv_steger_2nd);
  g_convection_flux = CONVECTION_FLUX_AUSM_DV;
  EXPECT_EQ(sys_uns_compressible_fluid_mcg_face_rhs_conv_(&w, moving), sys_uns_dof_flx_mcg_conv_ausm_dv_2nd);
  g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
  // A flux that the parser would have refused gives the unsupported marker, not the empty kernel.
  // The two must stay apart, because an empty kernel means that the face rightly has nothing to
  // add.
  EXPECT_EQ(sys_uns_compressible_fluid_mcg_face_rhs_conv_(&w, 0), SYS_UNS_UNSUPPORTED);
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_spatial_order = order;
}

// One pair of cells: the wall diagonal setting, the flags of the cell that owns the row, those of
// its neighbour and the type of the neighbour, with the kernel expected for the pair.
struct pair_case_t {
  const char* what;
  int diagonal;
  std::uint64_t own;
  std::uint64_t other;
  std::uint32_t other_type;
  zone_kernel_f want;
};

TEST_F(mcg_lines_test, ConvectiveJacobianByTheNeighbour)
{
  ASSERT_EQ(mixture(), 1) << err_;
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  system_t* s = last();
  const std::uint64_t ghost = CELL_FLAG_BOUNDARY;
  // The wall diagonal setting changes the result for the no-slip wall: 2 takes the wall kernel, 0
  // and 1 the diagonal Steger kernel. Slip wall and symmetry take the wall kernel even with 0. A
  // halo neighbour carries the boundary flag but is not a ghost, so it counts as an ordinary pair,
  // while a first cell with that flag gets no kernel.
  const pair_case_t cases[] = {
      {"two own cells", 2, 0, 0, CELL_TYPE_HEXA, sys_uns_jac_mcg_conv_steger},
      {"halo neighbour", 2, 0, BCF_NEIG | ghost, CELL_TYPE_HEXA, sys_uns_jac_mcg_conv_steger},
      {"owner not own", 2, ghost, 0, CELL_TYPE_HEXA, ZONE_KERNEL_NONE},
      {"2d side", 2, 0, BCF_2D_AXIS | ghost, CELL_TYPE_GHOST, ZONE_KERNEL_NONE},
      {"slip wall", 0, 0, BCF_IMPERMEABLE | ghost, CELL_TYPE_GHOST, sys_uns_jac_mcg_conv_wall},
      {"symmetry", 0, 0, BCF_SYMMETRY | ghost, CELL_TYPE_GHOST, sys_uns_jac_mcg_conv_wall},
      {"no-slip analytic", 2, 0, BCF_NOSLIP | ghost, CELL_TYPE_GHOST, sys_uns_jac_mcg_conv_wall},
      {"no-slip normal", 0, 0, BCF_NOSLIP | ghost, CELL_TYPE_GHOST, sys_uns_jac_mcg_conv_steger_dig},
      {"no-slip implicit", 1, 0, BCF_NOSLIP | ghost, CELL_TYPE_GHOST, sys_uns_jac_mcg_conv_steger_dig},
      // The ghosts of these kinds move with their cells: their blocks too.
      {"inflow", 2, 0, BCF_INLET | ghost, CELL_TYPE_GHOST, sys_uns_jac_mcg_conv_steger},
      {"outflow", 0, 0, BCF_OUTLET | ghost, CELL_TYPE_GHOST, sys_uns_jac_mcg_conv_steger},
      {"in-out", 1, 0, BCF_INOUT | ghost, CELL_TYPE_GHOST, sys_uns_jac_mcg_conv_steger},
      {"fixed state", 2, 0, BCF_FIXED | ghost, CELL_TYPE_GHOST, sys_uns_jac_mcg_conv_steger_dig},
  };
  zone_worker_t w{};
  w.system = s;
  for (const pair_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    s->model.flow.wall_convection_diagonal = c.diagonal;
    EXPECT_EQ(sys_uns_compressible_fluid_mcg_face_lhs_conv_dig_odg_(&w, 0, c.own, CELL_TYPE_HEXA, c.other, c.other_type),
              c.want);
  }
}

// The moving-grid twins on faces that move, under every wall diagonal; the
// diffusive Jacobian by face gradient and neighbour; the axisymmetric
// source Jacobian by viscous model.
TEST_F(mcg_lines_test, MovingFacesViscousAndAxisymmetricJacobians)
{
  ASSERT_EQ(mixture(), 1) << err_;
  ASSERT_EQ(declare(kViscous), 1) << err_;
  system_t* s = last();
  const std::uint64_t ghost = CELL_FLAG_BOUNDARY, moving = FACE_FLAG_MOVING;
  struct moving_case_t {
    const char* what;
    int diagonal;
    std::uint64_t face, other;
    std::uint32_t other_type;
    zone_kernel_f want;
  };
  // The moving flag of the face picks the twin, as the fixed-face row shows: same wall, same
  // diagonal, but the plain kernel. The outflow differs by more than the twin. On a moving face it
  // takes the diagonal Steger kernel, while the fixed outflow of the test before takes the full
  // one.
  const moving_case_t cases[] = {
      {"interior", 0, moving, 0, CELL_TYPE_HEXA, sys_uns_dof_jac_mcg_conv_steger},
      {"symmetry", 1, moving, BCF_SYMMETRY | ghost, CELL_TYPE_GHOST, sys_uns_dof_jac_mcg_conv_wall},
      {"no-slip analytic", 2, moving, BCF_NOSLIP | ghost, CELL_TYPE_GHOST, sys_uns_dof_jac_mcg_conv_wall},
      {"no-slip analytic, fixed face", 2, 0, BCF_NOSLIP | ghost, CELL_TYPE_GHOST, sys_uns_jac_mcg_conv_wall},
      {"no-slip normal", 0, moving, BCF_NOSLIP | ghost, CELL_TYPE_GHOST, sys_uns_dof_jac_mcg_conv_steger_dig},
      {"no-slip implicit", 1, moving, BCF_NOSLIP | ghost, CELL_TYPE_GHOST, sys_uns_dof_jac_mcg_conv_steger_dig},
      {"outflow", 1, moving, BCF_OUTLET | ghost, CELL_TYPE_GHOST, sys_uns_dof_jac_mcg_conv_steger_dig},
  };
  zone_worker_t w{};
  w.system = s;
  for (const moving_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    s->model.flow.wall_convection_diagonal = c.diagonal;
    EXPECT_EQ(sys_uns_compressible_fluid_mcg_face_lhs_conv_dig_odg_(&w, c.face, 0, CELL_TYPE_HEXA, c.other, c.other_type),
              c.want);
  }

  struct diff_case_t {
    const char* what;
    int face_gradient;
    std::uint64_t face, other;
    zone_kernel_f want;
  };
  // The same fallbacks as for the diffusive flux: Hasselbacher gives way to the thin layer at
  // walls and on skewed faces, the diamond on skewed faces only. Flux and Jacobian of a face then
  // use the same gradient. Every row passes a ghost as the neighbour type, so the flags and the
  // face gradient make the difference.
  const diff_case_t diffusive[] = {
      {"hasselbacher interior", MCG_HASSELBACHER, 0, 0, sys_uns_jac_mcg_diff_laminar_hasselbacher},
      {"hasselbacher wall", MCG_HASSELBACHER, FACE_FLAG_BOUNDARY, BCF_NOSLIP | ghost, sys_uns_jac_mcg_diff_laminar_thinlayer},
      {"hasselbacher skewed", MCG_HASSELBACHER, FACE_FLAG_SKEWED, 0, sys_uns_jac_mcg_diff_laminar_thinlayer},
      {"diamond wall", MCG_DIAMOND, FACE_FLAG_BOUNDARY, BCF_NOSLIP | ghost, sys_uns_jac_mcg_diff_laminar_diamond},
      {"diamond skewed", MCG_DIAMOND, FACE_FLAG_SKEWED, 0, sys_uns_jac_mcg_diff_laminar_thinlayer},
      {"thin layer", MCG_THIN_LAYER, 0, 0, sys_uns_jac_mcg_diff_laminar_thinlayer},
      {"2d side", MCG_DIAMOND, FACE_FLAG_BOUNDARY, BCF_2D_AXIS | ghost, ZONE_KERNEL_NONE},
  };
  for (const diff_case_t& c : diffusive) {
    SCOPED_TRACE(c.what);
    s->face_gradient = c.face_gradient;
    EXPECT_EQ(sys_uns_compressible_fluid_mcg_face_lhs_diff_dig_odg_(&w, c.face, 0, CELL_TYPE_HEXA, c.other,
                                                                    CELL_TYPE_GHOST),
              c.want);
  }
  // Model 0 is inviscid and 1 laminar; the models 2, 3 and 5 share the turbulent kernel.
  const std::pair<int, zone_kernel_f> axi[] = {{0, sys_uns_mcg_cell_lhs_axi_sorc_inviscid}, {1, sys_uns_mcg_cell_lhs_axi_sorc_laminar}, {2, sys_uns_mcg_cell_lhs_axi_sorc_trb}, {3, sys_uns_mcg_cell_lhs_axi_sorc_trb}, {5, sys_uns_mcg_cell_lhs_axi_sorc_trb}};
  for (const auto& [model, want] : axi) {
    s->viscous_model = model;
    EXPECT_EQ(sys_uns_compressible_fluid_mcg_cell_lhs_axi_sorc_(&w, 0, CELL_TYPE_HEXA), want) << "model " << model;
  }
}

// ---- texts -------------------------------------------------------------------------------------

TEST_F(mcg_lines_test, PlotAndTableItems)
{
  ASSERT_EQ(mixture(), 1) << err_;
  // The plot and the table have to exist before the system line, which refers to them by their
  // names "field" and "wall".
  ASSERT_TRUE(read({"--plot", "-name", "field", "-prefix", "out/f", "--table", "-name", "wall", "-prefix", "out/w",
                    "-ray", "0", "0", "0", "1", "0", "0"}) &&
              global_parse_table_lines(nullptr) && global_parse_plot_lines(nullptr));
  ASSERT_EQ(declare(std::string(kInviscid) + " -name s -plot field cy velocity qflux.species -table wall cy p"), 1)
      << err_;
  const plot_t* plot = plot_get(0);
  ASSERT_NE(plot, nullptr);
  std::vector<std::string> names;
  // Code 27 marks the species mass fractions. The one word "cy" expands to a variable for each
  // species, in the order of the mixture.
  for (const plot_variable_t& v : plot->variables) {
    if (v.code == 27) names.push_back(v.variable);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"N2", "O2", "NO", "N", "O"}));
  // Five species from "cy", three components from "velocity" and one entry for "qflux.species".
  // The variables keep the order of the words, so the velocity starts at index 5 and the last
  // entry is at 8.
  ASSERT_EQ(plot->variables.size(), 5u + 3u + 1u);
  EXPECT_STREQ(plot->variables[5].variable, "u@s; velocity");
  EXPECT_EQ(plot->variables[8].code, 26);
  // The table heads its pressure column "p" and has a column per species.
  const output_table_t* table = table_get(0);
  ASSERT_NE(table, nullptr);
  // Five columns from "cy" and one from "p". The same item is headed by the plain name here, while
  // the plot adds the name of the system to its velocity.
  ASSERT_EQ(table->columns.size(), 6u);
  EXPECT_STREQ(table->columns[0].variable, "N2");
  EXPECT_STREQ(table->columns[5].variable, "p");
  system_free();
  system_init();
  // "velocity" was accepted for the plot above but is not a table item: plots and tables have
  // separate lists of words.
  EXPECT_EQ(declare(std::string(kInviscid) + " -name t -table wall velocity"), 0);
  EXPECT_EQ(err_,
            header(5) + "error in input: '" + kInviscid + " -name t -table wall velocity'; 'velocity'; unknown table\n");
  g_time_march = TIME_MARCH_IMPLICIT_SP_PETSC;
  ASSERT_TRUE(read({"--log", "-name", "run", "-prefix", "out/r"}) && global_parse_log_lines(nullptr));
  // The same word after "-log run" is refused here and accepted below, where the march is explicit
  // and the flow not frozen. Which items exist therefore depends on the settings of the run, not
  // on the word alone.
  EXPECT_EQ(declare(std::string(kInviscid) + " -name u -freeze -log run minimal.timestep"), 0);
  EXPECT_EQ(err_, header(5) + "error in input: '" + kInviscid +
                      " -name u -freeze -log run minimal.timestep'; 'minimal.timestep'; unknown log\n");
  g_time_march = TIME_MARCH_EXPLICIT_RK3;
  EXPECT_EQ(declare(std::string(kInviscid) + " -name v -log run minimal.timestep residual"), 1) << err_;
}

// Runs a print function on a temporary file and returns what it wrote. The file has no name to
// clean up and is gone once it is closed.
std::string captured(int (*print)(std::FILE*))
{
  std::FILE* f = std::tmpfile();
  print(f);
  std::fflush(f);
  // Between writing and reading the same stream C requires a flush or a repositioning; the rewind
  // also moves back to the start, without which nothing would be read.
  std::rewind(f);
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
  std::fclose(f);
  return text;
}

TEST_F(mcg_lines_test, HelpTexts)
{
  const std::string help = captured(sys_uns_compressible_fluid_mcg_help);
  const char* want =
      "#########################################\n"
      "The following options are explicitly for:\n"
      "\tmcg.inviscid\n"
      "\tmcg.viscous\n"
      "\tmcg.tnt (requires subsequent mean-flow tnt model system)\n"
      "\tmcg.sst (requires subsequent mean-flow sst model system)\n"
      "\tmcg.sa (requires subsequent mean-flow sa  model system)\n"
      "\t-convection.noslip.diagonal {normal|analytic|implicit.on.noslip}\n"
      "\tselects the way the diagonal convective jacobian is estimated on different boundaries\n"
      "-plot [plot-option]...\n"
      "\twhere the plot options are:\n"
      "velocity\n\tAdds the velocity [m/s] vector to the fvuns plot file\n"
      "u, v, w\n\tAdds the velocity [m/s] components to the fvuns plot file\n"
      "p\n\tAdds the pressure [pa] to the fvuns plot file\n"
      "Cp\n\tAdds the pressure coefficient to the fvuns plot file\n"
      "Cf\n\tAdds the skin friction coefficient to the fvuns plot file\n"
      "r\n\tAdds the density [kg/m^3] to the fvuns plot file\n"
      "T\n\tAdds the temperature [K] to the fvuns plot file\n"
      "Tw\n\tAdds the Tao_wall magnitude to the fvuns plot file\n"
      "Tw.vec\n\tAdds the vector Tao_wall to the fvuns plot file\n"
      "Twx\n\tAdds the vector Tao_wall 'X' component to the fvuns plot file\n"
      "Twy\n\tAdds the vector Tao_wall 'Y' component to the fvuns plot file\n"
      "Twz\n\tAdds the vector Tao_wall 'Z' component to the fvuns plot file\n"
      "qflux\n\tAdds the normal heat flux to the fvuns plot file\n"
      "mach\n\tAdds the the mach number to the fvuns plot file\n"
      "cy\n\tAdds the species mass fraction to the fvuns plot file\n"
      "lim.r, lim.p, lim.u, lim.v, lim.w\n\tAdds the spatial 2nd limiters to the fvuns plot files\n";
  // The whole text is compared, spelling and spacing included, so a change to the help has to be
  // repeated in the expected string.
  EXPECT_EQ(help, want);
  const std::string items = captured(sys_uns_compressible_fluid_mcg_plot_names);
  EXPECT_NE(items.find("<Tw.vec>"), std::string::npos) << items;
  EXPECT_NE(items.find("vector Tao_wall 'X' component"), std::string::npos);
  EXPECT_NE(items.find("species mass fraction"), std::string::npos);
  // "qflux.species" is accepted by "-plot", as the test above shows, but the printed list of items
  // leaves it out. The residual items are not listed either.
  EXPECT_EQ(items.find("qflux.species"), std::string::npos);
  EXPECT_EQ(items.find("residual"), std::string::npos);
}

}  // namespace
}  // namespace kavex_test
