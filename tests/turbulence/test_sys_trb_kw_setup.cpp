// The k-omega systems at set-up: what their lines build (the pairing with
// the flow, the model, the options) and every refusal, each with its
// message, through the whole "--system" pass as the program runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/global_settings.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "input/global_parse_bc_lines.h"
#include "input/global_parse_output_lines.h"
#include "input/global_parse_system_lines.h"
#include "input_fixture.h"
#include "models/sys_eqb_diffusive.h"
#include "models/sys_eqb_implicit.h"
#include "models/sys_mf.h"
#include "models/sys_mf_cell.h"
#include "system/phys_table.h"
#include "system/sys_uns_flags.h"
#include "zone/zone.h"
#include "zone/zone_fptr.h"
#include "turbulence/trb_kw.h"

namespace kavex_test {
namespace {

// Builds the opening of an error message as rank 0 prints it, the code padded to four digits: 5
// gives "# [000] err 0005: ". That is 18 characters and the terminator, so the buffer of 32 leaves
// room for longer codes.
std::string header(int code)
{
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "# [000] err %04d: ", code);
  return buffer;
}

// Splits at white space, as a shell would for plain words. Runs of blanks count as one and blanks
// at the ends vanish, so strings can be joined freely; there is no quoting, so no single word can
// hold a blank.
std::vector<std::string> words(const std::string& text)
{
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The tests run many cases in one body by calling TearDown and SetUp at the head of each loop
// pass. The first TearDown undoes the framework's own SetUp, and the last case is left standing
// for the framework's TearDown, so the calls stay paired.
class KOmegaSetup : public input_fixture {
 protected:
  void SetUp() override
  {
    // The base goes first, so that the free stream set below stands whatever the base does to the
    // globals.
    input_fixture::SetUp();
    // A moving free stream unless a case says otherwise.
    g_freestream.u = {100.0, 1};
    // Intensity and viscosity ratio must both be acceptable here: a zero intensity or a negative
    // ratio is itself a refusal, and would hide the one a case is after.
    g_freestream.trb_intensity = {0.01, 1};
    g_freestream.trb_mt = {10.0, 1};
  }
  // The "--system" pass over the lines of `text`; 1 when all were built.
  int pass(const std::string& text, void (*settings)() = nullptr)
  {
    // -1 keeps unreadable input apart from a refusal (0), so a case that expects 0 fails if its
    // lines did not reach the parser. err_ then still holds the text of the previous pass.
    if (!read(words(text))) return -1;
    // Runs after SetUp and the reading, just before the pass, so the parser sees the globals as
    // the case wants them.
    if (settings) settings();
    // Only the pass is captured: err_ holds what the parser said, not what the reading printed.
    // Each capture must be fetched before the next one starts, since GoogleTest allows one at a
    // time.
    testing::internal::CaptureStderr();
    const int ok = global_parse_system_lines(nullptr);
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  std::string err_;
};

// The flow line goes in front because a turbulence system looks for a flow declared before it. The
// closing blank lets a case append its next "--system" directly.
constexpr const char* kSst = "--system -type ideal.gas.mf.sst -name flow ";
constexpr const char* kTnt = "--system -type ideal.gas.mf.tnt -name flow ";

TEST_F(KOmegaSetup, EachModelPairsWithItsFlow)
{
  const struct {
    const char* lines;
    int flow_model;
    int model;
  } cases[] = {
      {"--system -type ideal.gas.mf.tnt --system -type turbulent.kw.tnt", MF_KW_TNT, TRB_KW_TNT},
      {"--system -type ideal.gas.mf.sst --system -type turbulent.kw.sst", MF_KW_SST, TRB_KW_SST},
      // SST-SAS is the SST system with the scale-adaptive source.
      {"--system -type ideal.gas.mf.sst --system -type turbulent.kw.sst.sas -source.mpk 20 -relax 0.8", MF_KW_SST,
       TRB_KW_SST},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // Systems of the previous case must be gone, or the count of 2 below would not hold.
    TearDown();
    SetUp();
    // ASSERT rather than EXPECT: the lines below dereference both systems, which exist only if the
    // pass built them.
    ASSERT_EQ(pass(c.lines), 1) << err_;
    ASSERT_EQ(system_count(PARALLEL_SOLVER_FV), 2u);
    EXPECT_EQ(system_get(PARALLEL_SOLVER_FV, 0)->viscous_model, c.flow_model);
    const system_t* t = system_get(PARALLEL_SOLVER_FV, 1);
    EXPECT_EQ(t->neq, 2u);
    EXPECT_EQ(t->viscous_model, c.model);
  }
  // Reads what the last case left behind: its "-source.mpk 20" and "-relax 0.8". The loop tears
  // down only at its head, so the systems are still there; the SST-SAS row must stay last for
  // these two checks.
  EXPECT_EQ(g_trb_kw.production_limit, 20.0);
  EXPECT_EQ(system_get(PARALLEL_SOLVER_FV, 1)->relax.omega, 0.8);
}

// Every refusal at set-up: the code and the words of its message.
TEST_F(KOmegaSetup, BadLinesAreRefusedWithTheirMessage)
{
  // The settings are plain function pointers, so the lambdas given for them capture nothing and
  // can act on globals only.
  struct case_t {
    std::string lines;
    int code;
    const char* text;
    void (*settings)();
  };
  // With no stream speed the turbulence has no velocity scale: k0 = 1.5 (I U)^2 would be 0, and
  // omega0 with it. The refusal therefore names the option that supplies a speed.
  const auto rest = [] {
    g_freestream.u = {0.0, 1};
  };
  const auto no_intensity = [] { g_freestream.trb_intensity = {0.0, 1}; };
  const auto no_ratio = [] { g_freestream.trb_mt = {-1.0, 1}; };
  // A time-accurate march whose step is fixed by g_dt. The "-time.step" words of its case are well
  // formed; it is the march that leaves them no place, hence g_dual_time = 0, as dual time does
  // accept such words for its pseudo step.
  const auto explicit_rk = [] {
    g_dual_time = 0;
    g_dt = 1e-3;
    g_steps = 10;
    g_time_march = static_cast<time_march_e>(system_time_march_to_time_accurate(TIME_MARCH_EXPLICIT_RK3));
  };
  // Held in a named string because the table keeps only the pointer from c_str(); it must outlive
  // the loop over the cases.
  const std::string pairing = "requires a previous defined system of ideal.gas.mf.tnt or ideal.gas.mf.sst";
  // In this table code 4 stands for something absent (a partner system, the value of an option)
  // and code 5 for a value that is there but not acceptable.
  const case_t cases[] = {
      // Pairing: no flow, a flow without the model, a second turbulence system.
      {"--system -type turbulent.kw.tnt", 4, pairing.c_str(), nullptr},
      {"--system -type ideal.gas.mf.viscous --system -type turbulent.kw.sst", 4, pairing.c_str(), nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -name a --system -type turbulent.kw.sst -name b", 4,
       pairing.c_str(), nullptr},
      // Numbers: strict, positive where a zero divides or stalls.
      {std::string(kSst) + "--system -type turbulent.kw.sst -source.mpk 0", 5, "-source.mpk", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -source.mpk 1x", 5, "-source.mpk", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -relax -0.5", 5, "-relax", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -mlp.k1 -1", 5, "-mlp.k1", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -venka.k -2", 5, "-venka.k", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -relax 0", 5, "-relax", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -mlp.k2 -1", 5, "-mlp.k2", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -venka.k 2,5", 5, "-venka.k", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -time.step 0 10 cfl.linear 5", 5, "-time.step", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -time.step 1 10 cfl.linear -5", 5, "-time.step", nullptr},
      // The system's texts of a missing value.
      {std::string(kSst) + "--system -type turbulent.kw.sst -cell.gradient", 4, "'missing mlp k1'", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -face.gradient", 4, "'missing mlp k1'", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -damp.diffusion", 4, "'missing damp#'", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -time.step 1 10", 4, "'missing cfl arguments'", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -time.step 1 10 cfl.linear 0", 5, "-time.step", nullptr},
      // A missing value never takes the model word that ends the line.
      {std::string(kSst) + "--system -type turbulent.kw.sst -relax", 4, "missing damp#", nullptr},
      // The free stream's turbulence.
      {std::string(kTnt) + "--system -type turbulent.kw.tnt", 5, "-trb.intensity", no_intensity},
      {std::string(kTnt) + "--system -type turbulent.kw.tnt", 5, "-trb.mt", no_ratio},
      {std::string(kTnt) + "--system -type turbulent.kw.tnt", 5, "-reference.velocity.trb", rest},
      // One time step for both systems.
      {"--system -type ideal.gas.mf.sst -time.step 1 10 cfl.linear 100 --system -type turbulent.kw.sst -time.step 1 "
       "10 dt.linear 1",
       5, "-time.step", nullptr},
      {std::string(kSst) + "--system -type turbulent.kw.sst -time.step 1 10 cfl.linear 5", 5, "-time.step",
       explicit_rk},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.lines);
    TearDown();
    SetUp();
    EXPECT_EQ(pass(c.lines, c.settings), 0);
    // rfind with position 0 can match only at the start, so this asks that the refusal be the
    // first thing printed; a warning or another error ahead of it fails the case.
    EXPECT_EQ(err_.rfind(header(c.code), 0), 0u) << err_;
    EXPECT_NE(err_.find(c.text), std::string::npos) << err_;
  }
}

// The schemes without a turbulence form: convective fluxes (message 10) and
// Jacobians (message 11).
TEST_F(KOmegaSetup, SchemesWithoutTurbulenceFormsAreRefused)
{
  // Each row changes one scheme and keeps the other at HLLC-Roe, so the code shows which of the
  // two was refused: 10 for the flux, 11 for the Jacobian.
  const struct {
    convection_flux_e flux;
    convection_jacobian_e jacobian;
    int code;
  } cases[] = {
      {CONVECTION_FLUX_AUSM_UP, CONVECTION_JACOBIAN_HLLC_ROE, 10},
      {CONVECTION_FLUX_AUFS, CONVECTION_JACOBIAN_HLLC_ROE, 10},
      {CONVECTION_FLUX_STEGER_MOD, CONVECTION_JACOBIAN_HLLC_ROE, 10},
      {CONVECTION_FLUX_SLAU, CONVECTION_JACOBIAN_HLLC_ROE, 10},
      {CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_RUSANOV, 11},
      {CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_STEGER_MOD, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code * 100 + c.flux * 10 + c.jacobian);
    TearDown();
    SetUp();
    // Set after SetUp and before the pass, which checks the schemes as it builds the turbulence
    // system.
    g_convection_flux = c.flux;
    g_convection_jacobian = c.jacobian;
    EXPECT_EQ(pass(std::string(kSst) + "--system -type turbulent.kw.sst"), 0);
    // Unlike the bad-line cases, the header may stand anywhere in the output here.
    EXPECT_NE(err_.find(header(c.code)), std::string::npos) << err_;
  }
}

// The equilibrium gas's k-omega flows: the schemes the gas has, a wall.
class EqbKOmegaSetup : public KOmegaSetup {
 protected:
  // Saves the schemes in force, then picks a pair that the equilibrium gas has. The loops call
  // this once per case, so it relies on TearDown having put the old pair back; otherwise it could
  // save AUSM and Steger as the originals.
  void SetUp() override
  {
    KOmegaSetup::SetUp();
    saved_flux_ = g_convection_flux;
    saved_jacobian_ = g_convection_jacobian;
    g_convection_flux = CONVECTION_FLUX_AUSM;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
  }
  void TearDown() override
  {
    g_convection_flux = saved_flux_;
    g_convection_jacobian = saved_jacobian_;
    // The axisymmetric cases switch this on through their settings; cleared here so that it does
    // not reach the next case.
    g_axisymmetric = 0;
    KOmegaSetup::TearDown();
  }
  // The "--system" pass after a no-slip wall's "--bc" line.
  int pass_with_wall(const std::string& text, void (*settings)() = nullptr)
  {
    // The "--bc" pass must come before the "--system" pass, because systems read the boundary
    // kinds while they are built. A failure in reading or in the boundary line gives -1, distinct
    // from a refused system.
    if (!read(words("--bc -name wall -type noslip.wall " + text)) || !global_parse_bc_lines(nullptr)) return -1;
    if (settings) settings();
    testing::internal::CaptureStderr();
    const int ok = global_parse_system_lines(nullptr);
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  convection_flux_e saved_flux_{};
  convection_jacobian_e saved_jacobian_{};
};

// Each k-omega flow pairs with its turbulence system, its total energy
// carries k (the hook of entry 4), its diffusive fluxes and Jacobians are the
// turbulent ones, and a perfect-gas or laminar flow set up after it carries
// no k again.
TEST_F(EqbKOmegaSetup, EachModelPairsWithItsFlowAndCarriesK)
{
  // Each row asks for another face gradient, and each gradient has its own turbulent diffusive
  // selector, so a mix-up between them shows as a wrong pointer.
  const struct {
    const char* lines;
    int flow_model;
    int model;
    select_face_f diffusive;
  } cases[] = {
      {"--system -type eqb.tnt -face.gradient hasselbacher --system -type turbulent.kw.tnt", MF_KW_TNT, TRB_KW_TNT,
       sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_hasselbacher_},
      {"--system -type eqb.sst -face.gradient diamond --system -type turbulent.kw.sst", MF_KW_SST, TRB_KW_SST,
       sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_diamond_},
      {"--system -type eqb.sst -face.gradient thin.layer --system -type turbulent.kw.sst.sas", MF_KW_SST, TRB_KW_SST,
       sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_thinlayer_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    TearDown();
    SetUp();
    // An implicit march, to go with the check of the diffusive Jacobian's selector below.
    g_time_march = TIME_MARCH_IMPLICIT_PGS;
    ASSERT_EQ(pass_with_wall(c.lines), 1) << err_;
    ASSERT_EQ(system_count(PARALLEL_SOLVER_FV), 2u);
    const system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
    EXPECT_EQ(flow->viscous_model, c.flow_model);
    EXPECT_EQ(system_get(PARALLEL_SOLVER_FV, 1)->viscous_model, c.model);
    EXPECT_EQ(flow->model.phys.tke, sys_uns_tke_kw);
    EXPECT_EQ(flow->select.face[FPTR_FACE_RHS_DIFF], c.diffusive);
    EXPECT_EQ(flow->select.face_pair_diff, sys_uns_compressible_fluid_eqb_face_lhs_diff_dig_odg_);
    // TearDown of this class restores the schemes and g_axisymmetric but not the march, so the
    // case puts it back itself.
    g_time_march = TIME_MARCH_EXPLICIT_EULER;
  }
  for (const char* other : {"--system -type eqb.viscous", "--system -type ideal.gas.mf.viscous"}) {
    SCOPED_TRACE(other);
    TearDown();
    SetUp();
    // Sets up a flow that carries k first, so that the second set-up has something to undo;
    // without it a hook left over from an earlier flow would go unnoticed.
    ASSERT_EQ(pass_with_wall("--system -type eqb.sst --system -type turbulent.kw.sst"), 1) << err_;
    TearDown();
    SetUp();
    // The perfect gas goes back to the Jacobian saved before Steger was chosen; the AUSM flux
    // stays, as that gas has it too.
    if (std::string(other).find("ideal.gas") != std::string::npos) g_convection_jacobian = saved_jacobian_;
    ASSERT_EQ(pass_with_wall(other), 1) << err_;
    ASSERT_EQ(system_count(PARALLEL_SOLVER_FV), 1u);
    EXPECT_EQ(system_get(PARALLEL_SOLVER_FV, 0)->model.phys.tke, sys_uns_phys_zero);
  }
}

// An axisymmetric k-omega flow takes the k-omega radial source (with rho k)
// and the turbulent row of the radial source's Jacobian, explicit and implicit.
TEST_F(EqbKOmegaSetup, AxisymmetricFlowsTakeTheTurbulentRadialSourceAndRow)
{
  for (const char* lines : {"--system -type eqb.tnt --system -type turbulent.kw.tnt",
                            "--system -type eqb.sst --system -type turbulent.kw.sst"})
    for (const time_march_e march : {TIME_MARCH_EXPLICIT_RK3, TIME_MARCH_IMPLICIT_PGS, TIME_MARCH_IMPLICIT_PETSC}) {
      SCOPED_TRACE(std::string(lines) + " " + std::to_string(march));
      TearDown();
      SetUp();
      g_time_march = march;
      // The switch is thrown between the "--bc" and "--system" passes, in time for the choice of
      // the cell selectors.
      ASSERT_EQ(pass_with_wall(lines, [] { g_axisymmetric = 1; }), 1) << err_;
      system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
      EXPECT_EQ(flow->select.cell[FPTR_CELL_RHS_AXI_SORC], sys_uns_compressible_fluid_mean_flow_cell_rhs_axi_sorc_);
      EXPECT_EQ(flow->select.cell[FPTR_CELL_LHS_AXI_SORC], sys_uns_compressible_fluid_eqb_cell_lhs_axi_sorc_);
      // The table entries checked above are selectors, not kernels: called with a worker, a cell
      // and its type, they return the kernel to run. A zeroed worker that knows only its system is
      // enough for them to choose the turbulent one.
      zone_worker_t w{};
      w.system = flow;
      EXPECT_EQ(sys_uns_compressible_fluid_mean_flow_cell_rhs_axi_sorc_(&w, 0, CELL_TYPE_HEXA),
                sys_uns_mf_cell_rhs_axi_sorc_trb_kw);
      EXPECT_EQ(sys_uns_compressible_fluid_eqb_cell_lhs_axi_sorc_(&w, 0, CELL_TYPE_HEXA),
                sys_uns_eqb_cell_lhs_axi_sorc_trb);
      g_time_march = TIME_MARCH_EXPLICIT_EULER;
    }
}

TEST_F(EqbKOmegaSetup, BadPairsAreRefusedWithTheirMessage)
{
  const std::string pairing = "requires a previous defined system of ideal.gas.mf.tnt or ideal.gas.mf.sst";
  // The two kinds of message come from either side of the pair. A turbulence line finds no free
  // k-omega flow before it (laminar or inviscid flow, or one already taken by system a); a k-omega
  // flow finds no turbulence system of its own model after it (none at all, or SST after TNT).
  const struct {
    const char* lines;
    int code;
    const char* text;
    void (*settings)();
  } cases[] = {
      {"--system -type eqb.viscous --system -type turbulent.kw.sst", 4, pairing.c_str(), nullptr},
      {"--system -type eqb.inviscid --system -type turbulent.kw.tnt", 4, pairing.c_str(), nullptr},
      {"--system -type eqb.sst", 4, "requires subsequent mean-flow sst model system", nullptr},
      {"--system -type eqb.tnt --system -type turbulent.kw.sst", 4, "requires subsequent mean-flow tnt model system",
       nullptr},
      {"--system -type eqb.sst --system -type turbulent.kw.sst -name a --system -type turbulent.kw.sst -name b", 4,
       pairing.c_str(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    TearDown();
    SetUp();
    EXPECT_EQ(pass_with_wall(c.lines, c.settings), 0);
    EXPECT_EQ(err_.rfind(header(c.code), 0), 0u) << err_;
    EXPECT_NE(err_.find(c.text), std::string::npos) << err_;
  }
}

// A table item the system lacks is "unknown table", a plot item "unknown plot".
TEST_F(KOmegaSetup, UnknownTableAndPlotItemsSayWhich)
{
  const struct {
    const char* object;
    const char* text;
  } cases[] = {{"-table wall", "'velocity'; unknown table"}, {"-plot field", "'velocity'; unknown plot"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    TearDown();
    SetUp();
    // The table and the plot must exist before a system line can refer to them by name. Each
    // parser takes its own lines from the list, so their order in the text does not matter.
    ASSERT_TRUE(read({"--plot", "-name", "field", "-prefix", "out/f", "--table", "-name", "wall", "-prefix",
                      "out/w", "-ray", "0", "0", "0", "1", "0", "0"}) &&
                global_parse_table_lines(nullptr) && global_parse_plot_lines(nullptr));
    // "trb.k" is an item the system has and "velocity" is not, so the message must name the second
    // word, and say whether a table or a plot asked for it.
    EXPECT_EQ(pass(std::string(kSst) + "--system -type turbulent.kw.sst -name t " + c.object + " trb.k velocity"), 0);
    EXPECT_EQ(err_.rfind(header(5), 0), 0u) << err_;
    EXPECT_NE(err_.find(c.text), std::string::npos) << err_;
  }
}

}  // namespace
}  // namespace kavex_test
