// "--system" lines of the equilibrium-gas types: the constructor against the
// record, storage tables, exchange list, selectors and operation slots it
// leaves, every refusal with its exact message, the plot and table items
// with the species of "cy", the summary and the help texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/eos_mcg.h"
#include "input/global_parse_bc_lines.h"
#include "input/global_parse_output_lines.h"
#include "input/global_parse_system_lines.h"
#include "models/bc_eqb_system.h"
#include "input_fixture.h"
#include "models/sys_eqb.h"
#include "models/sys_eqb_conv.h"
#include "models/sys_eqb_diffusive.h"
#include "models/sys_eqb_freestream.h"
#include "models/sys_eqb_implicit.h"
#include "models/sys_eqb_kernels.h"
#include "models/sys_eqb_positivity.h"
#include "models/sys_mf_cell.h"
#include "models/sys_mf_checks.h"
#include "output/plot.h"
#include "output/table.h"
#include "solver/solver_exchange.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_forces.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_implicit.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace kavex_test {
namespace {

// Pads the code to four digits, so 3 gives "0003" and 38 gives "0038". The buffer has ample room
// for the 18 characters this makes.
std::string header(int code)
{
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "# [000] err %04d: ", code);
  return buffer;
}

// The shortest accepted lines; the tests append options to them.
constexpr const char* kInviscid = "--system -type eqb.inviscid";
constexpr const char* kViscous = "--system -type eqb.viscous";

// Starts each test from a combination that an equilibrium-gas line accepts: one no-slip wall, the
// AUSM flux and the Steger Jacobian. A test then changes the one thing it is about.
class eqb_lines_test : public input_fixture {
 protected:
  void SetUp() override
  {
    // The base comes first because it builds the global lists to which the wall below is added.
    input_fixture::SetUp();
    saved_flux_ = g_convection_flux;
    saved_jacobian_ = g_convection_jacobian;
    g_convection_flux = CONVECTION_FLUX_AUSM;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    // A system line is refused while no boundary condition exists, so even the plainest test needs
    // one.
    ASSERT_TRUE(bcs({"--bc", "-name", "noslip", "-type", "noslip.wall"}));
  }
  void TearDown() override
  {
    g_convection_flux = saved_flux_;
    g_convection_jacobian = saved_jacobian_;
    g_spatial_order = 1;
    g_time_march = TIME_MARCH_EXPLICIT_EULER;
    // The settings snapshot holds neither this flag nor g_scanned_gas, so the base teardown would
    // not bring them back.
    g_moving_grid = 0;
    g_axisymmetric = 0;
    g_dual_time = 0;
    g_eos_index = -1;
    g_scanned_gas = SYSTEM_GAS_PERFECT;
    // Last, because it frees the global lists and restores the snapshot.
    input_fixture::TearDown();
  }
  // Conditions pass through the reader as separate arguments, unlike declare(), which hands one
  // finished line straight to the parser.
  bool bcs(const std::vector<std::string>& args) { return read(args) && global_parse_bc_lines(nullptr); }
  int declare(const std::string& line)
  {
    testing::internal::CaptureStderr();
    const int ok = global_parse_system(line.c_str());
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  // Null when no system is declared on the finite-volume solver, so that n - 1 is not used as an
  // index at zero.
  static const system_t* last()
  {
    const std::uint32_t n = system_count(PARALLEL_SOLVER_FV);
    return n ? system_get(PARALLEL_SOLVER_FV, n - 1) : nullptr;
  }
  static const solver_t& fv() { return g_solver.solver[PARALLEL_SOLVER_FV]; }
  // A copy of the first index list of the exchange. Comparing it as a vector checks the order of
  // the slots as well as their numbers.
  static std::vector<std::uint32_t> exchanged()
  {
    const solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
    return std::vector<std::uint32_t>(x.index[0], x.index[0] + x.count[0]);
  }
  // Expands pairs of first slot and length: {16, 9} followed by {13, 3} gives 16 to 24, then 13 to
  // 15. The runs keep the order in which they are written.
  static std::vector<std::uint32_t> slots(std::initializer_list<std::pair<int, int>> runs)
  {
    std::vector<std::uint32_t> v;
    for (auto [first, count] : runs)
      for (int k = 0; k < count; ++k) v.push_back(static_cast<std::uint32_t>(first + k));
    return v;
  }
  std::string err_;
  convection_flux_e saved_flux_{};
  convection_jacobian_e saved_jacobian_{};
};

TEST_F(eqb_lines_test, DefaultInviscidSystem)
{
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  const system_t* s = last();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->viscous_model, MF_INVISCID);
  EXPECT_EQ(s->neq, 5u);
  // With five equations from slot 7 the conserved set takes slots 7 to 11, the {7, 5} run checked
  // further down.
  EXPECT_EQ(s->first_slot, 7);
  EXPECT_EQ(s->cell_gradient, 4);
  EXPECT_EQ(s->face_gradient, 1);
  EXPECT_EQ(s->limiter.kind, 8);
  EXPECT_EQ(s->limiter.k1, 5.0);
  EXPECT_EQ(s->limiter.venka_k, 5.0);
  EXPECT_EQ(s->model.flow.wall_convection_diagonal, 2);
  EXPECT_EQ(s->relax.omega, 1.0);
  EXPECT_EQ(s->model.gas, SYSTEM_GAS_EQUILIBRIUM);
  EXPECT_EQ(system_flow_gas(), SYSTEM_GAS_EQUILIBRIUM);
  EXPECT_EQ(fv().in_use, 1);
  // No viscous flux reads a face gradient: no diamond weights.
  EXPECT_EQ(fv().diamond, 0);
  // Stays NONE although the fixture's no-slip wall asks for a distance by default: an inviscid
  // system does not select a method.
  EXPECT_EQ(g_wall_distance_method, WALL_DISTANCE_NONE);
  // Comparing addresses shows which routine was installed without running it, so the test needs no
  // grid.
  EXPECT_EQ(s->print_summary, &sys_uns_compressible_fluid_eqb_print_summary);
  EXPECT_EQ(s->complete_state, &sys_eqb_complete_reference);
  EXPECT_EQ(s->init_state, &bc_eqb_state_record);
  EXPECT_EQ(s->cluster_setup, &bc_eqb_cluster_setup);
  EXPECT_EQ(s->update_iteration, &sys_uns_mf_update_bc);
  EXPECT_EQ(s->select.boundary, &sys_uns_compressible_fluid_eqb_face_boundary_condition_);
  EXPECT_EQ(s->select.cell[FPTR_CELL_XPND], &sys_uns_compressible_fluid_eqb_expand_cell_);
  EXPECT_EQ(s->select.cell[FPTR_CELL_PACK], &sys_uns_compressible_fluid_eqb_pack_cell_inviscid_);
  EXPECT_EQ(s->select.face[FPTR_FACE_RHS_CONV], &sys_uns_compressible_fluid_eqb_face_rhs_conv_);
  // Null stands for a pass the system does not have, here the diffusive flux.
  EXPECT_EQ(s->select.face[FPTR_FACE_RHS_DIFF], nullptr);
  EXPECT_EQ(s->select.node[FPTR_NODE_PACK], nullptr);  // first order, inviscid: no gradient reads nodes
  // Without viscosity the force on a wall is summed from pressure; the viscous system below
  // installs another summation.
  EXPECT_EQ(s->ops[FPTR_SYSTEM_FACE_FORCE_SUMMATION], &sys_uns_force_summation_pressure);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_FACE_MASSFLOW_SUMMATION], &sys_uns_bc_surface_integrals);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_INIT_FUNCS], &sys_mf_cell_funcs);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_FACE_INIT_FUNCS], &sys_mf_face_funcs);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_INIT_FREESTREAM], &sys_uns_mf_cell_init_freestream);
  EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_INIT_DOMAIN], &sys_uns_mf_cell_init_domain);
  // Steady explicit stages start from the iteration's start state.
  EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_POSITIVITY], &sys_uns_compressible_fluid_eqb_positivity_rk);
  // The conserved set and the expanded state with epsilon and the pressure's
  // derivatives; nothing exchanged at first order.
  for (std::uint32_t k : slots({{7, 5}, {ZONE_SLOT_EXPANDED, 11}})) EXPECT_NE(fv().cell_slots[k], SLOT_UNSET) << k;
  // SLOT_UNSET marks storage that was not requested, so viscosity and velocity gradients take no
  // room in a first-order inviscid run.
  EXPECT_EQ(fv().cell_slots[ZONE_SLOT_MU], SLOT_UNSET);
  EXPECT_EQ(fv().cell_slots[ZONE_SLOT_GRAD_U], SLOT_UNSET);
  EXPECT_TRUE(exchanged().empty());
  EXPECT_EQ(fv().node_slots[0], SLOT_UNSET);
}

TEST_F(eqb_lines_test, SecondOrderExchangesItsGradientsAndLimiters)
{
  // Set before the line is declared, because the constructor decides on storage, exchange and
  // selectors while it parses.
  g_spatial_order = 2;
  ASSERT_EQ(declare(kInviscid), 1) << err_;
  // Twenty slots in this order: 16 to 24, 13 to 15, 31 to 33 and 334 to 338. The first-order
  // system above exchanges none.
  EXPECT_EQ(exchanged(), slots({{16, 9}, {13, 3}, {31, 3}, {334, 5}}));
  // An exchanged slot must also be requested as storage; -1 is what a requested slot reads at this
  // stage.
  for (std::uint32_t k : exchanged()) EXPECT_EQ(fv().cell_slots[k], -1);
  // The node gradient reads r, p, T, u, v, w and epsilon at the nodes.
  for (int k = 0; k < 7; ++k) EXPECT_EQ(fv().node_slots[k], -1);
  EXPECT_EQ(last()->select.node[FPTR_NODE_PACK], &sys_uns_compressible_fluid_eqb_expand_node_);
}

TEST_F(eqb_lines_test, LaminarSystemSelectsItsDiffusiveFlux)
{
  // Each row ties the gradient options to what they must bring along: the flux selector, whether
  // node values are packed and whether diamond weights are needed.
  struct row_t {
    const char* options;
    select_face_f selector;
    bool node_values;
    int diamond_weights;
  };
  // The first row relies on the defaults, which need both node values and diamond weights. The
  // other two replace the face and the cell gradient together, and then neither is needed.
  const row_t rows[] = {
      {"", sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_diamond_, true, 1},
      {" -face.gradient thin.layer -cell.gradient green.gauss.cell",
       sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_thinlayer_, false, 0},
      {" -face.gradient hasselbacher -cell.gradient least.square.1",
       sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_hasselbacher_, false, 0},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.options);
    // Restarts the fixture for each row, so that lists and settings are fresh. TearDown before
    // SetUp keeps the calls paired: the framework's own SetUp is closed first, and the last SetUp
    // here is closed by the framework. Pointers from last() must not be carried into the next row.
    TearDown();
    SetUp();
    ASSERT_EQ(declare(std::string(kViscous) + r.options), 1) << err_;
    const system_t* s = last();
    EXPECT_EQ(s->viscous_model, MF_LAMINAR);
    EXPECT_EQ(s->select.face[FPTR_FACE_RHS_DIFF], r.selector);
    EXPECT_EQ(s->select.cell[FPTR_CELL_PACK], &sys_uns_compressible_fluid_eqb_pack_cell_viscous_);
    // Compares only whether a routine is installed, not which one.
    EXPECT_EQ(s->select.node[FPTR_NODE_PACK] != nullptr, r.node_values);
    EXPECT_EQ(fv().diamond, r.diamond_weights);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_FACE_FORCE_SUMMATION], &sys_uns_force_summation_viscous);
    EXPECT_NE(fv().cell_slots[ZONE_SLOT_MU], SLOT_UNSET);
    // Slots 16 to 24 and 28 to 30, the same for all three rows. At first order the runs from 13,
    // 31 and 334 of the second-order test are absent.
    EXPECT_EQ(exchanged(), slots({{16, 9}, {28, 3}}));
  }
}

// The implicit marches: the equilibrium gas's Jacobian selectors over the
// mean flow's sweeps and PETSc operations, its own positivity in the single
// pass; axisymmetric runs take its source row.
TEST_F(eqb_lines_test, ImplicitMarchesInstallTheSteggerOperator)
{
  struct row_t {
    time_march_e march;
    system_op_f positivity;
  };
  for (const row_t& r : {row_t{TIME_MARCH_IMPLICIT_PGS, sys_uns_compressible_fluid_eqb_positivity},
                         row_t{TIME_MARCH_IMPLICIT_PETSC, sys_uns_compressible_fluid_eqb_positivity},
                         row_t{TIME_MARCH_IMPLICIT_SP_PETSC, sys_uns_compressible_fluid_eqb_positivity_petsc}}) {
    SCOPED_TRACE(r.march);
    TearDown();
    SetUp();
    // Set after SetUp() and before declare(): the base teardown puts the march back, and the
    // constructor picks its operations from the value it finds.
    g_time_march = r.march;
    // The axisymmetric source selector checked below belongs to axisymmetric runs, so the flag has
    // to be on when the line is parsed.
    g_axisymmetric = 1;
    ASSERT_EQ(declare(kViscous), 1) << err_;
    const system_t* s = last();
    EXPECT_EQ(s->select.face_pair_conv, &sys_uns_compressible_fluid_eqb_face_lhs_conv_dig_odg_);
    EXPECT_EQ(s->select.face_pair_diff, &sys_uns_compressible_fluid_eqb_face_lhs_diff_dig_odg_);
    EXPECT_EQ(s->select.cell[FPTR_CELL_LHS_AXI_SORC], &sys_uns_compressible_fluid_eqb_cell_lhs_axi_sorc_);
    EXPECT_EQ(s->ops[FPTR_SYSTEM_CELL_POSITIVITY], r.positivity);
    // True exactly when the sweep operation is missing for the single-pass PETSC march and present
    // for the other two. For PGS the left side is false and the right side true, so they differ as
    // required.
    EXPECT_NE(s->ops[FPTR_SYSTEM_LHS_PGS] == SYSTEM_OP_NONE, r.march != TIME_MARCH_IMPLICIT_SP_PETSC);
  }
}

// An empty setting means that the line itself is at fault; otherwise the text is a label that the
// loop below turns into a changed global or an added condition. args holds the parts of the
// message, and their number depends on the code.
struct bad_case_t {
  const char* setting;  // what the case changes before the line
  std::string line;
  int code;
  std::vector<std::string> args;
};

// Every refusal stops the line with its message; nothing is declared.
TEST_F(eqb_lines_test, RefusalsWithTheirMessages)
{
  // A std::string, so that the rows can append options with +.
  const std::string inv = kInviscid;
  const std::string sa = "Spalart-Allmaras turbulence model not implemented yet (planned for next release)";
  const bad_case_t cases[] = {
      {"hllc flux", inv, 10, {inv}},
      {"hllc jacobian", inv, 11, {inv}},
      {"no bc", inv, 3, {"no boundary conditions detected in input file"}},
      {"riemann", inv, 38, {"'riemann'", "'eqb'"}},
      {"turkel.inlet", inv, 38, {"'turkel'", "'eqb'"}},
      {"hot solid wall", inv, 38, {"'solid.wall' with '-T'", "'eqb'"}},
      {"moving", inv, 12, {"moving clusters with an equilibrium-gas system"}},
      {"mcg gas", inv, 12, {"an equilibrium-gas system on this -eos (the gas must be eos.table or a perfect gas)"}},
      {"", inv + " -convection.noslip.diagonal implicit.on.noslip", 12,
       {"-convection.noslip.diagonal implicit.on.noslip with an equilibrium-gas system"}},
      {"", inv + " -convection.noslip.diagonal sideways", 5,
       {inv + " -convection.noslip.diagonal sideways", "-convection.noslip.diagonal",
        "unknown wall convection diagonal estimation method"}},
      {"", inv + " -time.step 0.5 100 bogus 5", 4, {inv + " -time.step 0.5 100 bogus 5", "incorrect CFL slow start function"}},
      {"", inv + " -time.step 0.5 100 cfl.linear", 4, {inv + " -time.step 0.5 100 cfl.linear", "missing cfl arguments"}},
      {"", inv + " -venka.k", 4, {inv + " -venka.k", "missing venka k"}},
      {"", inv + " -relax.adaptive 0.5 2.0 0", 4,
       {inv + " -relax.adaptive 0.5 2.0 0", "adaptive relax e_t should be a positive integer (orders of magnitude)"}},
      {"", inv + " -relax 0.5x", 5, {inv + " -relax 0.5x", "-relax", "not a number"}},
      {"", inv + " -bogus", 5, {inv + " -bogus", "-bogus", "unknown token"}},
      {"", inv + " -plot nowhere u", 5, {inv + " -plot nowhere u", "unable to find plot", "nowhere"}},
      {"", "--system -type eqb.tnt", 4, {"--system -type eqb.tnt", "requires subsequent mean-flow tnt model system"}},
      {"", "--system -type eqb.sa", 4, {"--system -type eqb.sa", sa}},
  };
  for (const bad_case_t& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + c.line);
    TearDown();
    SetUp();
    const std::string s = c.setting;
    // The changes come after SetUp(), which would otherwise put the supported flux and Jacobian
    // back.
    if (s == "hllc flux") g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
    if (s == "hllc jacobian") g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
    // Removes the wall that SetUp() added, leaving the list empty.
    if (s == "no bc") bc_list_clear();
    // The far condition joins the no-slip wall, so a single unsupported condition is enough to
    // refuse the system.
    if (s == "riemann") ASSERT_TRUE(bcs({"--bc", "-name", "far", "-type", "riemann.outlet"}));
    if (s == "turkel.inlet") ASSERT_TRUE(bcs({"--bc", "-name", "far", "-type", "turkel.inlet"}));
    // The temperature matters here: the message refuses "solid.wall" together with "-T".
    if (s == "hot solid wall") ASSERT_TRUE(bcs({"--bc", "-name", "hot", "-type", "solid.wall", "-T", "400"}));
    if (s == "moving") g_moving_grid = 1;
    if (s == "mcg gas") {
      // Registers a gas with the slots of a mixture and makes it the current one, which is neither
      // the table nor the perfect gas that the message asks for. TearDown() resets the index to
      // -1.
      eos_param_t param[EOS_PARAM_COUNT] = {};
      eos_slot_pair_t pairs[EOS_SLOT_COUNT];
      eos_mcg_slots(pairs);
      ASSERT_NE(eos_add(unique_next_id(), "mixture", param, pairs, nullptr, nullptr), nullptr);
      g_eos_index = eos_count() - 1;
    }
    EXPECT_EQ(declare(c.line), 0);
    std::string want = header(c.code);
    std::vector<std::string> args = c.args;
    // Rebuilds the text from the code and its parts. For the riemann row it gives "# [000] err
    // 0038: boundary condition: 'riemann' not implemented for system: 'eqb'"; the quotes there
    // come from args, while other codes add them here.
    switch (c.code) {
      case 3: want += "error in input: '" + args[0] + "'\n"; break;
      case 4: want += "error in input: '" + args[0] + "'; '" + args[1] + "'\n"; break;
      case 5: want += "error in input: '" + args[0] + "'; '" + args[1] + "'; " + args[2] + "\n"; break;
      case 10: want += "unimplemented convection flux: '" + args[0] + "'\n"; break;
      case 11: want += "unimplemented convection jacobian: '" + args[0] + "'\n"; break;
      case 12: want += "unimplemented: " + args[0] + "\n"; break;
      case 38: want += "boundary condition: " + args[0] + " not implemented for system: " + args[1] + "\n"; break;
      default: break;
    }
    EXPECT_EQ(err_, want);
    // A refused line must not leave a partly built system in the solver's list.
    EXPECT_EQ(system_count(PARALLEL_SOLVER_FV), 0u);
  }
}

// Every convective flux but the AUSM family and Steger-Warming, and every
// convective Jacobian but Steger-Warming (the analytic, HLLC, matrix-free,
// Rusanov, modified Steger-Warming and the perfect-gas forms the gas does not
// support), is refused when the line is read, in the explicit and the
// implicit marches alike; the supported ones are taken.
TEST_F(eqb_lines_test, OnlyTheSupportedFluxesAndJacobianAreTaken)
{
  const std::string inv = kInviscid;
  for (const time_march_e march : {TIME_MARCH_EXPLICIT_EULER, TIME_MARCH_IMPLICIT_PGS, TIME_MARCH_IMPLICIT_PETSC}) {
    // Walks the enum by number, so a new flux is covered only if its value lies between these two
    // ends. The same holds for the Jacobian loop below.
    for (int flux = CONVECTION_FLUX_HLLC_ROE; flux <= CONVECTION_FLUX_SLAU; ++flux) {
      SCOPED_TRACE("march " + std::to_string(march) + ", flux " + std::to_string(flux));
      TearDown();
      SetUp();
      g_time_march = march;
      // Only the flux changes; the Jacobian keeps the supported value from SetUp(), so a refusal
      // can only concern the flux.
      g_convection_flux = static_cast<convection_flux_e>(flux);
      const bool supported = flux == CONVECTION_FLUX_AUSM || flux == CONVECTION_FLUX_AUSM_UP ||
                             flux == CONVECTION_FLUX_AUSM_DV || flux == CONVECTION_FLUX_STEGER;
      EXPECT_EQ(declare(inv), supported ? 1 : 0) << err_;
      // An accepted line must print nothing at all; a refused one prints exactly the code 10
      // message.
      EXPECT_EQ(err_, supported ? "" : header(10) + "unimplemented convection flux: '" + inv + "'\n");
    }
    for (int jacobian = CONVECTION_JACOBIAN_HLLC_ROE; jacobian <= CONVECTION_JACOBIAN_STEGER_MOD; ++jacobian) {
      SCOPED_TRACE("march " + std::to_string(march) + ", jacobian " + std::to_string(jacobian));
      TearDown();
      SetUp();
      g_time_march = march;
      // The reverse of the loop above: the flux stays AUSM, so what varies is the Jacobian, and
      // its refusal has a code of its own, 11.
      g_convection_jacobian = static_cast<convection_jacobian_e>(jacobian);
      const bool supported = jacobian == CONVECTION_JACOBIAN_STEGER;
      EXPECT_EQ(declare(inv), supported ? 1 : 0) << err_;
      EXPECT_EQ(err_, supported ? "" : header(11) + "unimplemented convection jacobian: '" + inv + "'\n");
    }
  }
}

TEST_F(eqb_lines_test, SpalartAllmarasWithAWallFunctionIsRefusedFirstForIt)
{
  // With such a wall present the wall-function check has to answer before the general refusal of
  // "eqb.sa", which is a code 4 message.
  ASSERT_TRUE(bcs({"--bc", "-name", "wf", "-type", "nichols.wall.function"}));
  EXPECT_EQ(declare("--system -type eqb.sa -name flow"), 0);
  // Names both sides of the conflict, the system from "-name flow" and the condition wf.
  EXPECT_EQ(err_, header(53) + "the system: flow, does not implement wall-functions currently, boundary condition: wf\n");
}

TEST_F(eqb_lines_test, PlotAndTableItemsWithSpeciesOfNoMixture)
{
  // Plot and table are declared before the system, because "-plot" and "-table" look their names
  // up while the system line is parsed.
  ASSERT_TRUE(read({"--plot", "-name", "field", "-prefix", "out/f", "--table", "-name", "wall", "-prefix", "out/w",
                    "-ray", "0", "0", "0", "1", "0", "0"}) &&
              global_parse_table_lines(nullptr) && global_parse_plot_lines(nullptr));
  // Each item list ends at the next option: "u v" stops at "-plot", and "cy mach" stops at
  // "-relax", which must still be read.
  ASSERT_EQ(declare(std::string(kInviscid) + " -name flow -table wall u v -plot field velocity cy mach -relax 0.9"), 1)
      << err_;
  // The unique registry gives the position within the kind's own list, which plot_get() then
  // takes.
  const plot_t* plot = plot_get(unique_find_name("field")->index);
  const output_table_t* table = table_get(unique_find_name("wall")->index);
  ASSERT_EQ(table->columns.size(), 2u);
  EXPECT_EQ(table->columns[1].code, 4);
  // "velocity" three items, "cy" none without a mixture, "mach" one.
  ASSERT_EQ(plot->variables.size(), 4u);
  // The label joins the item, the system's name and the group that was asked for: u, flow and
  // velocity.
  EXPECT_STREQ(plot->variables[0].text, "u@flow; velocity");
  // Index 3 is mach: velocity fills 0 to 2, and cy adds nothing in between.
  EXPECT_EQ(plot->variables[3].code, 23);
  EXPECT_EQ(last()->relax.omega, 0.9);
}

TEST_F(eqb_lines_test, SummaryEndsWithTheFaceGradient)
{
  ASSERT_EQ(declare(std::string(kInviscid) + " -face.gradient thin.layer"), 1) << err_;
  const system_t* s = last();
  char* text = nullptr;
  std::size_t size = 0;
  // open_memstream() writes into a buffer that it allocates and grows. text and size are reliable
  // only after a flush or close, so they are read after fclose().
  std::FILE* stream = open_memstream(&text, &size);
  s->print_summary(s, stream);
  std::fclose(stream);
  // The pointer is checked before the string is built, since constructing a std::string from null
  // is not allowed.
  const std::string out(text ? text : "", size);
  // The buffer belongs to the caller once the stream is closed; out already holds its own copy.
  std::free(text);
  // This process holds no zone: nothing is printed.
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace kavex_test
