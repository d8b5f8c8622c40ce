// Tables made from a perfect gas ("-pT.all") against its closed forms, from
// a test-side one-species mixture in place of the multi-component gas
// ("-pT.chemistry"), and the tabulated equation of state and transport on
// top of them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/bc_param.h"
#include "core/global.h"
#include "gas/eos_ideal_gas.h"
#include "gas/eos_table.h"
#include "gas/hype_table_file.h"
#include "gas/hype_table_lookup.h"
#include "gas/molecular_table.h"
#include "support/flow_gas.h"
#include "table_fixture.h"

namespace {

constexpr double kR = 287.22, kGamma = 1.4;

// T * sqrt(T) is T to the power 1.5; at 300 K the viscosity is about 1.846e-5. The constants must
// be those of the @sutherland model, because table nodes are compared with this to within 1e-18.
double sutherland_mu(double T) { return 1.458e-6 * T * std::sqrt(T) / (T + 110.3); }
double sutherland_ka(double T) { return 2.495e-3 * T * std::sqrt(T) / (T + 194.0); }

// A mixture of one species with constant cp: its equilibrium is the perfect
// gas, so its tables must be those of "-pT.all" from that gas.
namespace one_species {
// Arguments of the last rebuild call, joined by bars. It outlives a test, so a test that expects
// no call has to clear it first.
std::string rebuilt;
int present() { return 1; }
std::uint32_t species_count() { return 1; }
const char* species_name(std::uint32_t) { return "A"; }
const char* composition() { return "A 1"; }
int equilibrium_pT(hype_state_t* s, double p, double T)
{
  s->p = p;
  s->T = T;
  s->Y[0] = 1.0;
  return 1;
}
int equilibrium_re(hype_state_t* s, double r, double e)
{
  s->r = r;
  s->e = e;
  // Inverts e = R * T / (gamma - 1), with no formation enthalpy: e = 215415 gives T = 300, and
  // with r = 1.2 the pressure is 103399.2.
  s->T = (kGamma - 1.0) * e / kR;
  s->p = r * kR * s->T;
  s->Y[0] = 1.0;
  return 1;
}
// Fills the property asked for from the fields an equilibrium function has set before, so that
// call must come first. Pressure and temperature over (r, e) and the species fraction are already
// in the state and fall to the default case.
int evaluate(hype_state_t* s, int kind)
{
  switch (kind) {
    case HYPE_R_PT: s->r = s->p / (kR * s->T); break;
    case HYPE_EPSILON_PT: s->e = kR * s->T / (kGamma - 1.0); break;
    case HYPE_CP_PT: s->cp = kR * kGamma / (kGamma - 1.0); break;
    case HYPE_MU_PT: s->mu = sutherland_mu(s->T); break;
    case HYPE_KA_PT: s->ka = sutherland_ka(s->T); break;
    case HYPE_C_REPSILON: s->c = std::sqrt(kGamma * kR * s->T); break;
    // From p = (gamma - 1) * r * e at fixed e. Temperature depends on e alone, hence the zero; one
    // call serves the derivative tables of both p and T.
    case HYPE_DPDR_REPSILON: s->dpdr = (kGamma - 1.0) * s->e; s->dTdr = 0.0; break;
    case HYPE_DPDEPSILON_REPSILON: s->dpdepsilon = (kGamma - 1.0) * s->r; s->dTdepsilon = (kGamma - 1.0) / kR; break;
    default: break;
  }
  return 1;
}
int rebuild(const char* key, const char* composition, std::uint32_t pairs)
{
  rebuilt = std::string(key) + "|" + composition + "|" + std::to_string(pairs);
  return 1;
}
// The order must follow the members of hype_mixture_ops_t. equilibrium_pT and equilibrium_re have
// the same signature, so exchanging them would compile and give wrong tables.
const hype_mixture_ops_t kOps = {present, species_count, species_name, composition, equilibrium_pT, equilibrium_re,
                                 evaluate, rebuild};
}  // namespace one_species

// Some tests call TearDown and SetUp in a loop to start again with empty registries, since a name
// can be declared once; both must therefore work repeatedly within one test.
class TableCreation : public TableRegistries {
 protected:
  void SetUp() override
  {
    TableRegistries::SetUp();
    // The process id and test name keep test processes that run at the same time out of one
    // another's files.
    dir_ = testing::TempDir() + std::to_string(getpid()) + "_create_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    g_run.finished_early = 0;
  }
  void TearDown() override
  {
    // The installed functions are global state and would reach the next test. Tests that restart
    // the fixture must install them again.
    hype_mixture_install(nullptr);
    g_run.finished_early = 0;
    TableRegistries::TearDown();
    std::filesystem::remove_all(dir_);
  }

  // A perfect gas with the Sutherland model, as the input layer makes it.
  static const eos_t* gas(const char* name, const std::string& options = "")
  {
    // The transport model comes first because the gas line needs its index. The options are
    // appended to the line as they are, so they must begin with a blank.
    const std::string model = std::string("~") + name + ".air@sutherland";
    if (!molecular_parse(unique_next_id(), model.c_str(), ("--molecular -name " + model).c_str())) return nullptr;
    const std::string line = std::string("--equation.of.state -name ") + name + " -type eos.ideal.gas" + options;
    if (!eos_ideal_gas_parse(unique_next_id(), name, molecular_get_by_name(model.c_str())->index, line.c_str()))
      return nullptr;
    return eos_get_by_name(name);
  }

  static hype_table_request_t request(const char* type, const char* keyword, std::vector<std::string> groups,
                                      const std::string& key = "", const char* name = "air",
                                      const char* distribution = "linear")
  {
    hype_table_request_t r;
    r.text = std::string("--tabulate ") + type;
    r.type = type;
    r.keyword = keyword;
    r.groups = std::move(groups);
    r.key = key;
    r.name = name;
    r.has_name = true;
    r.distribution = distribution;
    r.has_distribution = true;
    return r;
  }

  // Queues the request and then makes the tables at once. A result of 0 means failure or, with a
  // folder in key, also a finished creation; g_run.finished_early tells them apart.
  static int pt_all(std::vector<std::string> groups, const std::string& key = "", const char* distribution = "linear")
  {
    if (!hype_table_run_request(request("create", "-pT.all", std::move(groups), key, "air", distribution))) return 0;
    return hype_table_run_deferred();
  }

  static const hype_table_t* table(const char* name) { return hype_table_get_by_name(name); }
  std::string dir_;
};

const std::vector<std::string> kBlocks = {"-name p -n 9 -min 1e4 -max 1e6 ", "-name T -n 7 -min 200 -max 3000 "};

TEST_F(TableCreation, NodesOfThePerfectGasAreItsClosedForms)
{
  for (double h_f : {0.0, 2e5}) {
    TearDown();
    SetUp();
    const eos_t* air = gas("air", " -ref.formation.enthalpy " + std::to_string(h_f));
    ASSERT_NE(air, nullptr);
    ASSERT_EQ(pt_all(kBlocks), 1);
    EXPECT_EQ(hype_table_count(), 12u);
    const hype_table_t* r = table("r.pT");
    const hype_table_t* e = table("epsilon.pT");
    for (std::uint32_t j = 0; j < r->axis[1].total; ++j)
      for (std::uint32_t i = 0; i < r->axis[0].total; ++i) {
        const double p = r->axis[0].nodes[i], T = r->axis[1].nodes[j];
        // The first axis runs fastest: with 14 nodes on it, node i = 2, j = 1 is value 16.
        const std::size_t at = i + j * r->axis[0].total;
        EXPECT_NEAR(r->values[at], p / (kR * T), 1e-15 * p / (kR * T));
        // The formation enthalpy shifts the energy but not density or viscosity: at T = 200 the
        // energy is 143610 + h_f.
        EXPECT_NEAR(e->values[at], kR * T / 0.4 + h_f, 1e-9);
        EXPECT_NEAR(table("mu.pT")->values[at], sutherland_mu(T), 1e-18);
      }
    // Density and energy axes over the corners, with the larger count.
    const hype_link_t& R = table("p.repsilon")->axis[0];
    const hype_link_t& E = table("p.repsilon")->axis[1];
    // Density p / (R * T) is smallest at low p and high T, about 0.0116, and largest at high p and
    // low T, about 17.41.
    EXPECT_DOUBLE_EQ(R.min, 1e4 / (kR * 3000.0));
    EXPECT_DOUBLE_EQ(R.max, 1e6 / (kR * 200.0));
    EXPECT_DOUBLE_EQ(E.min, kR * 200.0 / 0.4 + h_f);
    EXPECT_DOUBLE_EQ(E.max, kR * 3000.0 / 0.4 + h_f);
    EXPECT_EQ(R.n, 9u);
    // The blocks give no -nmin or -nmax, so these are defaults. The axis has 3 + 9 + 2 = 14 nodes,
    // of which 3 to 11 are computed.
    EXPECT_EQ(R.nmin, 3u);
    EXPECT_EQ(R.nmax, 2u);
    // Extra nodes repeat the nearest computed node.
    const hype_table_t* p = table("p.repsilon");
    const std::uint32_t T0 = R.total;
    EXPECT_EQ(p->values[0], p->values[3 + 3 * T0]);
    EXPECT_EQ(p->values[T0 - 1], p->values[T0 - 3 + 3 * T0]);
    // The corner is p = 0.4 * 0.011606 * 143610, about 666.7, below the smallest p of the block:
    // the (r, epsilon) rectangle also covers states outside the (p, T) one.
    EXPECT_NEAR(p->values[3 + 3 * T0], 0.4 * R.min * (E.min - h_f), 1e-9);
    EXPECT_EQ(std::string(p->composition).rfind("-pT.all air R=287.22000000000003 gamma=1.3999999999999999 h_f=", 0), 0u)
        << p->composition;
  }
}

TEST_F(TableCreation, BilinearPropertiesAreExactBetweenNodes)
{
  // These properties are at most linear in each variable, as p = 0.4 * r * (e - h_f), so bilinear
  // lookup has no interpolation error wherever the nodes lie, and the tolerances cover rounding.
  // Sound speed is left out because it is a square root.
  for (const char* d : {"linear", "tanh", "log"}) {
    TearDown();
    SetUp();
    ASSERT_NE(gas("air", " -ref.formation.enthalpy 1e5"), nullptr);
    ASSERT_EQ(pt_all(kBlocks, "", d), 1) << d;
    const hype_link_t& R = table("p.repsilon")->axis[0];
    const hype_link_t& E = table("p.repsilon")->axis[1];
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> r(R.min, R.max), e(E.min, E.max);
    for (int k = 0; k < 100; ++k) {
      const double x = r(rng), y = e(rng);
      const double p = 0.4 * x * (y - 1e5);
      EXPECT_NEAR(hype_table_interpolate_2d(table("p.repsilon"), x, y), p, 1e-9 * p) << d;
      EXPECT_NEAR(hype_table_interpolate_2d(table("T.repsilon"), x, y), 0.4 * (y - 1e5) / kR, 1e-9) << d;
      EXPECT_NEAR(hype_table_interpolate_2d(table("partial.dpdr.repsilon"), x, y), 0.4 * (y - 1e5), 1e-6) << d;
      EXPECT_NEAR(hype_table_interpolate_2d(table("partial.dpdepsilon.repsilon"), x, y), 0.4 * x, 1e-12) << d;
      EXPECT_NEAR(hype_table_interpolate_2d(table("partial.dTdr.repsilon"), x, y), 0.0, 1e-15) << d;
      EXPECT_NEAR(hype_table_interpolate_2d(table("partial.dTdepsilon.repsilon"), x, y), 0.4 / kR, 1e-15) << d;
    }
  }
}

// Bilinear interpolation of a smooth function: the largest error over the
// cell midpoints falls fourfold when the spacing is halved.
TEST_F(TableCreation, ErrorsFallFourfoldPerHalvedSpacing)
{
  double error[2][2];
  // 65 and 129 nodes make 64 and 128 intervals, so the spacing is halved exactly.
  const long counts[2] = {65, 129};
  for (int level = 0; level < 2; ++level) {
    TearDown();
    SetUp();
    ASSERT_NE(gas("air"), nullptr);
    const std::string n = std::to_string(counts[level]);
    ASSERT_EQ(pt_all({"-name p -n " + n + " -min 1e4 -max 1e5 ", "-name T -n " + n + " -min 300 -max 3000 "}), 1);
    const char* names[2] = {"c.repsilon", "r.pT"};
    for (int k = 0; k < 2; ++k) {
      const hype_table_t* t = table(names[k]);
      double worst = 0.0;
      std::uint32_t lo[2], hi[2];
      // Extra nodes carry repeated values, not computed ones, so the cells that touch them are
      // left out of the error.
      hype_axis_interior(&t->axis[0], &lo[0], &hi[0]);
      hype_axis_interior(&t->axis[1], &lo[1], &hi[1]);
      for (std::uint32_t i = lo[0]; i < hi[0]; ++i)
        for (std::uint32_t j = lo[1]; j < hi[1]; ++j) {
          const double x = 0.5 * (t->axis[0].nodes[i] + t->axis[0].nodes[i + 1]);
          const double y = 0.5 * (t->axis[1].nodes[j] + t->axis[1].nodes[j + 1]);
          const double exact = k == 0 ? std::sqrt(kGamma * 0.4 * y) : x / (kR * y);
          worst = std::fmax(worst, std::fabs(hype_table_interpolate_2d(t, x, y) - exact) / exact);
        }
      error[k][level] = worst;
    }
  }
  for (int k = 0; k < 2; ++k) {
    const double ratio = error[k][0] / error[k][1];
    // The error of linear interpolation goes with the square of the spacing, so the ratio tends to
    // 4; the band leaves room for higher-order terms.
    EXPECT_GT(ratio, 3.4) << k;
    EXPECT_LT(ratio, 4.6) << k;
  }
}

// A conductivity from the Prandtl number takes cp from the gas the tables
// are made of, whichever other gas names the same model.
TEST_F(TableCreation, TransportComesWithItsOwnGas)
{
  ASSERT_EQ(molecular_parse_air2(unique_next_id(), "m", "--molecular -name m"), 1);
  ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", 0, "--equation.of.state -name air"), 1);
  ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "other", 0, "--equation.of.state -name other -gamma 1.3"), 1);
  ASSERT_EQ(pt_all(kBlocks), 1);
  const hype_table_t* ka = table("ka.pT");
  const hype_table_t* mu = table("mu.pT");
  // This is 1005.27 for the source gas; with gamma 1.3 the gas named other would give 1244.62, far
  // outside the tolerance.
  const double cp = kR * kGamma / (kGamma - 1.0);
  for (std::uint32_t n = 0; n < ka->nvalues; ++n) EXPECT_NEAR(ka->values[n], cp / 0.72 * mu->values[n], 1e-15) << n;
}

TEST_F(TableCreation, AnUndeclaredSourceIsRefused)
{
  // The request is accepted although the gas is unknown: the name is looked up when the queue
  // runs, so a gas line may follow the table line. The failed request leaves the queue too.
  ASSERT_EQ(hype_table_run_request(request("create", "-pT.all", kBlocks, "", "nitrogen")), 1);
  EXPECT_EQ(hype_table_deferred_count(), 1u);
  const std::string err = stderr_of([] { EXPECT_EQ(hype_table_run_deferred(), 0); });
  EXPECT_NE(err.find("error in input: 'nitrogen'; 'name of eos does not exist'"), std::string::npos) << err;
  EXPECT_EQ(hype_table_count(), 0u);
  EXPECT_EQ(hype_table_deferred_count(), 0u);
}

TEST_F(TableCreation, BlocksAreTakenByName)
{
  ASSERT_NE(gas("air"), nullptr);
  ASSERT_EQ(pt_all({kBlocks[1], kBlocks[0]}), 1);
  EXPECT_EQ(table("r.pT")->axis[0].max, 1e6);
  EXPECT_EQ(table("r.pT")->axis[1].max, 3000.0);
  const std::string err = stderr_of([] { EXPECT_EQ(pt_all({kBlocks[0]}), 0); });
  EXPECT_NE(err.find("missing table input block of parameter T"), std::string::npos) << err;
}

// A creation with a folder writes every table and ends the run with
// success; a second creation finds the files and takes their values.
TEST_F(TableCreation, CreationWithAFolderWritesAndReuses)
{
  ASSERT_NE(gas("air"), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(pt_all(kBlocks, dir_), 0);
  EXPECT_EQ(g_run.finished_early, 1);
  for (int kind = 0; kind < HYPE_KIND_COUNT; ++kind)
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/hype_tbl_bin_" + hype_table_kind_name(kind))) << kind;
  // Mark one stored value: a reused table carries the mark.
  std::vector<unsigned char> image = hype_table_bin_image(table("r.pT"));
  const double mark = -7.0;
  // The first value sits at byte 1540, as the check of values[0] below confirms. That is no
  // multiple of 8, so the double is copied in with memcpy. No density can be -7, so the mark must
  // come from the file.
  std::memcpy(image.data() + 1540, &mark, 8);
  {
    std::FILE* f = std::fopen((dir_ + "/hype_tbl_bin_r.pT").c_str(), "wb");
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
  }
  // Empties the registries so that the second creation has just the files to go by, as a new run
  // would.
  hype_table_dealloc();
  hype_link_dealloc();
  unique_free();
  unique_init();
  eos_dealloc();
  molecular_dealloc();
  eos_init();
  molecular_init();
  ASSERT_NE(gas("air"), nullptr);
  EXPECT_EQ(pt_all(kBlocks, dir_), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(table("r.pT")->values[0], mark);
  EXPECT_NE(out.find("Hype table r.pT already exist"), std::string::npos) << out;
}

// --- the tabulated equation of state ---------------------------------------

class TabulatedGas : public TableCreation {
 protected:
  void SetUp() override
  {
    TableCreation::SetUp();
    ASSERT_NE(gas("air"), nullptr);
    // No folder, so the tables stay in memory and the result is 1. The ranges contain the default
    // reference state of 101325 and 288 used below.
    ASSERT_EQ(pt_all({"-name p -n 41 -min 1e4 -max 2e5 ", "-name T -n 41 -min 200 -max 2000 "}), 1);
  }
  const eos_t* table_gas(std::int32_t molecular = -1)
  {
    if (!eos_table_parse(unique_next_id(), "tab", molecular, "--equation.of.state -name tab -type eos.table")) return nullptr;
    return eos_get_by_name("tab");
  }
  static double L(const eos_t* e, int kind, double x, double y) { return hype_table_interpolate_2d(e->table_link[kind], x, y); }
};

TEST_F(TabulatedGas, SlotsAreLookupsAndTheirCompositions)
{
  const eos_t* e = table_gas();
  ASSERT_NE(e, nullptr);
  EXPECT_DOUBLE_EQ(e->R, 287.22);
  EXPECT_NEAR(e->cp, 1005.27, 1e-9);
  EXPECT_EQ(e->table_link[HYPE_MU_PT], nullptr);
  EXPECT_EQ(e->table_link[HYPE_R_PT], table("r.pT"));
  const double r_ref = L(e, HYPE_R_PT, 101325.0, 288.0);
  EXPECT_DOUBLE_EQ(e->norm_r(e), 1.0 / r_ref);
  // The reference sound speed takes two lookups first: (p, T) gives density and energy, and these
  // give c. The closed form sqrt(1.4 * 287.22 * 288) is 340.3.
  EXPECT_DOUBLE_EQ(e->norm_c(e), 1.0 / L(e, HYPE_C_REPSILON, r_ref, L(e, HYPE_EPSILON_PT, 101325.0, 288.0)));
  EXPECT_NEAR(1.0 / e->norm_c(e), 340.3, 0.5);
  EXPECT_EQ(e->norm_mu(e), 0.0);
  EXPECT_EQ(e->norm_Re(e), 0.0);
  // These are not one state: 5e4 and 700 give a density near 0.2487, not 0.3. A slot that reads
  // the wrong argument therefore gives a different result.
  const double p = 5e4, T = 700.0, r = 0.3, eps = 4e5;
  EXPECT_EQ(e->r(e, p, T), L(e, HYPE_R_PT, p, T));
  EXPECT_EQ(e->e(e, r, p, T, 0.0, 0.0), e->epsilon_pT(e, p, T));
  // V2 is 30^2 + 20^2 + 10^2 = 1400; taking the kinetic and turbulent parts off and adding them
  // back must return 5e5.
  EXPECT_DOUBLE_EQ(e->E_epsilon(e, e->epsilon_E(e, 5e5, 30.0, -20.0, 10.0, 40.0), 1400.0, 40.0), 5e5);
  EXPECT_DOUBLE_EQ(e->p_cons(e, r, 0.0, 0.0, 0.0, r * 5e5, 40.0), L(e, HYPE_P_REPSILON, r, 5e5 - 40.0));
  // The derivative is by r * epsilon at fixed r, so the table's derivative by epsilon is divided
  // by r.
  EXPECT_DOUBLE_EQ(e->dpdre_repsilon(e, r, eps), L(e, HYPE_DPDEPSILON_REPSILON, r, eps) / r);
  EXPECT_DOUBLE_EQ(e->dpdr_repsilonV2(e, r, 0.0, 0.0, 0.0), L(e, HYPE_DPDR_REPSILON, r, 0.0));
  EXPECT_DOUBLE_EQ(e->cRPT(e, r, p, T), L(e, HYPE_C_REPSILON, r, L(e, HYPE_EPSILON_PT, p, T)));
  EXPECT_DOUBLE_EQ(e->h_rpe(e, r, p, eps), p / r + eps);
  EXPECT_NEAR(e->T_repsilon(e, r, eps), 0.4 * eps / kR, 1e-9);
}

TEST_F(TabulatedGas, StopsNameTheirSlot)
{
  const eos_t* e = table_gas();
  ASSERT_NE(e, nullptr);
  // EXPECT_DEATH runs the call in a child process, so the stop does not end the test; the pattern
  // is the function name printed on the way out.
  EXPECT_DEATH(e->p(e, 1.0, 300.0), "eos_read_table_p");
  EXPECT_DEATH(e->T_rpR(e, 1.0, 1e5, 287.0), "eos_read_table_T");
  EXPECT_DEATH(e->gamma_fn(e), "eos_read_table_gamma");
}

TEST_F(TabulatedGas, ViscousRunsTakeTransportFromTheTables)
{
  // Must be set before the gas line: parsing reads it to decide whether transport tables are
  // needed.
  g_system_viscous = 1;
  ASSERT_EQ(molecular_table_parse(unique_next_id(), "~tab.air@table", "--molecular -name ~tab.air@table -type molecular.table"), 1);
  const molecular_t* m = molecular_get_by_name("~tab.air@table");
  ASSERT_NE(m, nullptr);
  const eos_t* e = table_gas(static_cast<std::int32_t>(m->index));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(m->tables[HYPE_MU_PT], table("mu.pT"));
  // Density has no influence on mu, not even 0 or 1e9; the lookup uses p and T.
  for (double r : {0.0, 1.0, 1e9}) EXPECT_EQ(m->mu(e, m, r, 6e4, 900.0), hype_table_interpolate_2d(table("mu.pT"), 6e4, 900.0));
  EXPECT_EQ(m->ka(e, m, 1.0, 6e4, 900.0, -5.0), hype_table_interpolate_2d(table("ka.pT"), 6e4, 900.0));
  const double r_ref = 1.0 / e->norm_r(e), c_ref = 1.0 / e->norm_c(e);
  const double mu_ref = hype_table_interpolate_2d(table("mu.pT"), 101325.0, 288.0);
  EXPECT_DOUBLE_EQ(e->norm_Re(e), r_ref / mu_ref);
  EXPECT_DOUBLE_EQ(e->norm_mu(e), mu_ref / std::pow(r_ref * c_ref * c_ref, 2));
  const std::string err = stderr_of([] {
    EXPECT_EQ(molecular_table_parse(unique_next_id(), "m", "--molecular -name m -type molecular.table -Mu1 3"), 0);
  });
  EXPECT_NE(err.find("'-Mu1'; garbage after the end of the input ?"), std::string::npos) << err;
  char* path = molecular_table_path("a", "b", "c", nullptr);
  EXPECT_STREQ(path, "a/b");
  std::free(path);
  path = molecular_table_path("a", "b", "c", "d");
  EXPECT_STREQ(path, "a/b#d~c");
  std::free(path);
}

TEST_F(TabulatedGas, BindRefusesOtherSystemsAndReferenceStatesOutside)
{
  eos_t* e = eos_get_by_name("tab") ? nullptr : const_cast<eos_t*>(table_gas());
  ASSERT_NE(e, nullptr);
  bc_param_t fs{};
  bc_param_init(&fs);
  fs.p.value = 5e4;
  fs.T.value = 500.0;
  fs.reference_longitudinal.value = 2.0;
  std::string err = stderr_of([&] { EXPECT_EQ(eos_bind_system(e, &fs), 0); });
  EXPECT_NE(err.find("unimplemented: eos.table without an equilibrium-gas system"), std::string::npos) << err;
  // A named object, so that the equilibrium system stays declared until the test ends and covers
  // both binds below.
  const kavex_test::declared_flow_gas equilibrium(SYSTEM_GAS_EQUILIBRIUM);
  ASSERT_EQ(eos_bind_system(e, &fs), 1);
  EXPECT_DOUBLE_EQ(e->norm_r(e), 1.0 / hype_table_interpolate_2d(table("r.pT"), 5e4, 500.0));
  EXPECT_DOUBLE_EQ(e->norm_length(e), 0.5);
  // A reference temperature marked as given would be kept, so the mark is cleared to let 2500
  // through; the T axis ends at 2000.
  e->param[EOS_PARAM_REF_T].given = 0;
  fs.T.value = 2500.0;
  err = stderr_of([&] { EXPECT_EQ(eos_bind_system(e, &fs), 0); });
  EXPECT_NE(err.find("'tab'; 'reference state outside the property tables'"), std::string::npos) << err;
}

class MissingTables : public TableRegistries {};

TEST_F(MissingTables, AreNamedWhenTheLineIsParsed)
{
  const char* line = "--equation.of.state -name tab -type eos.table";
  std::string err = stderr_of([&] { EXPECT_EQ(eos_table_parse(1, "tab", -1, line), 0); });
  EXPECT_NE(err.find("error in input: '--equation.of.state -name tab -type eos.table'; 'r.pT'"), std::string::npos) << err;
  EXPECT_NE(err.find("problem with eos_table"), std::string::npos) << err;
  // The seven tables an inviscid run needs; constant values suffice because parsing looks for
  // their presence.
  for (const char* name : {"r.pT", "epsilon.pT", "T.repsilon", "p.repsilon", "partial.dpdr.repsilon",
                           "partial.dpdepsilon.repsilon", "c.repsilon"})
    ASSERT_NE(make(name, "linear", axis(hype_table_kind_of(name) < 5 ? "p" : "r", 2, 1.0, 2.0),
                   axis(hype_table_kind_of(name) < 5 ? "T" : "epsilon", 2, 1.0, 2.0), [](double, double) { return 1.0; }),
              nullptr);
  ASSERT_EQ(eos_table_parse(1, "tab", -1, line), 1);
  const eos_t* e = eos_get_by_name("tab");
  // cp.pT is not required in an inviscid run, so the line is accepted and the missing table shows
  // up when the slot is called.
  EXPECT_DEATH(e->cp_pT(e, 1.5, 1.5), "eos_read_table_no_cp_pT");
  g_system_viscous = 1;
  err = stderr_of([&] { EXPECT_EQ(eos_table_parse(2, "tab2", -1, "--equation.of.state -name tab2"), 0); });
  EXPECT_NE(err.find("err 0064: Viscous tables are missing (Mu|Ka|Cp|Tr|Tepsilon) \n"), std::string::npos) << err;
  EXPECT_NE(err.find("'cp.pT'"), std::string::npos) << err;
  err = stderr_of([&] { EXPECT_EQ(molecular_table_parse(3, "m", "--molecular -name m"), 0); });
  EXPECT_NE(err.find("'mu.pT'"), std::string::npos) << err;
  EXPECT_EQ(molecular_get_by_name("m"), nullptr);
}

// --- tables from the mixture -------------------------------------------------

TEST_F(TableCreation, ChemistryIsRefusedWithoutTheMixture)
{
  const std::string err = stderr_of([&] {
    // Refused at once, not queued; finished_early stays 0, which tells this result of 0 from a
    // completed creation.
    EXPECT_EQ(hype_table_run_request(request("create", "-pT.chemistry", kBlocks, dir_)), 0);
  });
  EXPECT_NE(err.find("err 0012: unimplemented: -pT.chemistry"), std::string::npos) << err;
  EXPECT_EQ(hype_table_count(), 0u);
  EXPECT_EQ(g_run.finished_early, 0);
}

TEST_F(TableCreation, OneSpeciesMixtureGivesThePerfectGasTables)
{
  hype_mixture_install(&one_species::kOps);
  testing::internal::CaptureStdout();
  // Unlike -pT.all this runs within the request, without hype_table_run_deferred. The blocks come
  // with T first and are taken by name.
  EXPECT_EQ(hype_table_run_request(request("create", "-pT.chemistry",
                                           {"-name T -n 7 -min 200 -max 3000 ", "-name p -n 9 -nmin 2 -nmax 1 -min 1e4 -max 1e6 "},
                                           dir_)),
            0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_run.finished_early, 1);
  EXPECT_NE(out.find("mcg: generating p,T tables"), std::string::npos) << out;
  EXPECT_NE(out.find(" pT table accuracy analysis r.pT:"), std::string::npos) << out;
  EXPECT_EQ(hype_table_count(), 8u);  // inviscid: 2 pT, 5 r-epsilon and the species
  const hype_table_t* r = table("r.pT");
  const hype_table_t* y = table("A_pT");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->kind, HYPE_SPECIES_FIRST);
  EXPECT_STREQ(r->composition, "A 1");
  const hype_link_t& P = r->axis[0];
  // 2 + 9 + 1 nodes, of which 2 to 10 are computed.
  EXPECT_EQ(P.total, 12u);
  for (std::uint32_t j = 0; j < r->axis[1].total; ++j)
    for (std::uint32_t i = 0; i < P.total; ++i) {
      const std::uint32_t ii = i < 2 ? 2 : (i > 10 ? 10 : i);  // extra nodes repeat the nearest
      const double expected = P.nodes[ii] / (kR * r->axis[1].nodes[j]);
      EXPECT_NEAR(r->values[i + j * P.total], expected, 1e-15 * expected) << i << " " << j;
      EXPECT_EQ(y->values[i + j * P.total], 1.0);
    }
  const hype_table_t* p = table("p.repsilon");
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> rr(p->axis[0].min, p->axis[0].max), ee(p->axis[1].min, p->axis[1].max);
  for (int k = 0; k < 50; ++k) {
    const double x = rr(rng), e = ee(rng);
    EXPECT_NEAR(hype_table_interpolate_2d(p, x, e), 0.4 * x * e, 1e-9 * 0.4 * x * e);
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/hype_tbl_bin_A_pT"));
}

TEST_F(TableCreation, ReadingMixtureTablesRebuildsTheMixture)
{
  hype_mixture_install(&one_species::kOps);
  testing::internal::CaptureStdout();
  ASSERT_EQ(hype_table_run_request(request("create", "-pT.chemistry", kBlocks, dir_)), 0);
  testing::internal::GetCapturedStdout();
  hype_table_dealloc();
  hype_link_dealloc();
  unique_free();
  unique_init();
  // Without the functions the stored composition cannot be rebuilt, so reading must fail although
  // the files are intact.
  hype_mixture_install(nullptr);
  std::string err = stderr_of([&] { EXPECT_EQ(hype_table_run_request(request("read.kavex", "", {}, dir_)), 0); });
  EXPECT_NE(err.find("err 0012: unimplemented: read.kavex of tables made from a gas mixture"), std::string::npos) << err;
  hype_table_dealloc();
  hype_link_dealloc();
  unique_free();
  unique_init();
  hype_mixture_install(&one_species::kOps);
  ASSERT_EQ(hype_table_run_request(request("read.kavex", "", {}, dir_)), 1);
  EXPECT_EQ(one_species::rebuilt, dir_ + "|A 1|1");
  ASSERT_NE(table("A_pT"), nullptr);
  EXPECT_EQ(table("A_pT")->kind, HYPE_SPECIES_FIRST);
}

// Species names of a stored composition become parts of file names.
TEST_F(TableCreation, StoredCompositionsAreCheckedBeforeTheMixtureIsRebuilt)
{
  hype_mixture_install(&one_species::kOps);
  // Two names with path characters, a name without a fraction, and a fraction with trailing text.
  for (const char* composition : {"../etc 1", "a/b 1", "N2 0.767 O2", "N2 0.7x"}) {
    TearDown();
    SetUp();
    // TearDown has removed the functions, and without them reading would stop at another error.
    hype_mixture_install(&one_species::kOps);
    for (const char* name : {"r.pT", "epsilon.pT", "T.repsilon", "p.repsilon", "partial.dpdr.repsilon",
                             "partial.dpdepsilon.repsilon", "c.repsilon"}) {
      const bool pT = hype_table_kind_of(name) < HYPE_P_REPSILON;
      const hype_table_t* t = make(name, "linear", axis(pT ? "p" : "r", 2, 1.0, 2.0), axis(pT ? "T" : "epsilon", 2, 1.0, 2.0),
                                   [](double, double) { return 1.0; }, dir_.c_str(), composition);
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(hype_table_export_bin(t), 1);
    }
    // The files must be the sole source of the composition, so the tables in memory go first.
    hype_table_dealloc();
    hype_link_dealloc();
    unique_free();
    unique_init();
    one_species::rebuilt.clear();
    const std::string err = stderr_of([&] { EXPECT_EQ(hype_table_run_request(request("read.kavex", "", {}, dir_)), 0); });
    EXPECT_NE(err.find("bad file format: '" + dir_ + "/hype_tbl_bin_r.pT':268"), std::string::npos) << composition << err;
    EXPECT_EQ(one_species::rebuilt, "") << composition;
  }
}

// An axis that cannot be built fails its table, naming table and axis.
TEST_F(TableCreation, AnAxisThatCannotBeBuiltIsNamed)
{
  hype_distribution_t tanh;
  hype_table_distribution("tanh", &tanh);
  // The two axes differ in the further arguments 3 and 5, so the error must name the density axis,
  // written as axis, underscore, table.
  const hype_axis_spec_t axes[2] = {axis("r", 3, 1.0, 2.0, 3, 5), axis("epsilon", 3, 1.0, 2.0)};
  const std::string err = stderr_of([&] { EXPECT_EQ(hype_table_init_axes("c.repsilon", "", axes, "create", tanh, ""), nullptr); });
  EXPECT_NE(err.find("error in input: 'c.repsilon'; 'r_c.repsilon'"), std::string::npos) << err;
  EXPECT_EQ(hype_table_count(), 0u);
  EXPECT_EQ(unique_find_name("c.repsilon"), nullptr);
}

}  // namespace
