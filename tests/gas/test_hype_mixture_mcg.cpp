// Property tables made from the multi-component gas in chemical equilibrium
// ("-pT.chemistry") through its table interface: air against element
// conservation, the cold-gas density and the dissociation of oxygen, and a
// one-species mixture of constant heat capacity against "-pT.all" of the
// perfect gas it is; tables read back rebuild the mixture "mcg_fluid".
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gas/hype_mixture_mcg.h"
#include "chemistry/mcg.h"
#include "core/global.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/hype_table.h"
#include "gas/hype_table_create.h"
#include "gas/hype_table_lookup.h"
#include "gas/molecular.h"
#include "core/global_settings.h"
#include "table_fixture.h"
#include "table_mixture_fixture.h"

namespace {

// One standard atmosphere in pascal. The oxygen test starts its pressure axis at this very value,
// so its lookups fall on the first pressure node.
constexpr double kAtm = 101325.0;

// Adds to the base fixture a scratch folder for table files, a creation helper that checks how the
// run ended, and helpers to drop the tables or read the composition at a node. Tests that create
// twice must call drop_tables and clear g_run.finished_early in between.
class MixtureTables : public kavex_test::MixtureTableTest {
 protected:
  void SetUp() override
  {
    kavex_test::MixtureTableTest::SetUp();
    // The process id and the test name keep runs that go on at the same time out of each other's
    // folders.
    dir_ = testing::TempDir() + std::to_string(getpid()) + "_mixture_tables_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    // A folder left by an earlier process of the same id would otherwise offer stale tables to the
    // reading tests.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override
  {
    kavex_test::MixtureTableTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  // A creation into its own folder: it ends like a converter mode.
  int create(const std::vector<std::string>& groups, const std::string& folder, const char* distribution = "linear")
  {
    // Makes missing parents too, so a test may ask for a subfolder such as dir_ + "/a" straight
    // away.
    std::filesystem::create_directories(folder);
    hype_table_request_t r;
    r.text = "--tabulate -type create -pT.chemistry";
    r.type = "create";
    r.keyword = "-pT.chemistry";
    r.groups = groups;
    r.key = folder;
    r.distribution = distribution;
    r.has_distribution = true;
    testing::internal::CaptureStdout();
    const int ok = hype_table_run_request(r);
    testing::internal::GetCapturedStdout();
    // A return of 0 alone does not mean success, since a refused request gives 0 as well;
    // finished_early tells the two apart. The flag must therefore be 0 before the call, or one
    // left from an earlier creation would hide a failure.
    return ok == 0 && g_run.finished_early == 1;
  }
  // Every table leaves, names included.
  static void drop_tables()
  {
    while (hype_table_count() > 0) hype_table_remove_last();
  }
  // Mass fractions of all species at one node, gathered from the species tables. The flat index is
  // that of any other table on the same axes, and a table must exist for each species because the
  // result of the search is used unchecked.
  static std::vector<double> species_at(const mcg_t* gas, std::size_t at)
  {
    std::vector<double> Y(gas->ns);
    for (std::uint32_t i = 0; i < gas->ns; ++i) Y[i] = hype_table_cy_find(i)->values[at];
    return Y;
  }
  std::string dir_;
};

// On linear axes the pressure nodes are 1000, 334000, 667000 and 1000000. The temperature axis has
// to begin at 300, as the density check of the next test takes row 0 to be 300 K.
const std::vector<std::string> kAirBlocks = {"-name p -n 4 -min 1e3 -max 1e6 ", "-name T -n 12 -min 300 -max 6000 "};

// Equilibrium may move atoms between species but may not create or lose them, so the moles of each
// element per unit mass must equal those of the declared mixture at every node.
TEST_F(MixtureTables, AirKeepsItsElementsAtEveryNode)
{
  const mcg_t* gas = make(kavex_test::kAir5, 0, 0);
  ASSERT_NE(gas, nullptr);
  ASSERT_TRUE(create(kAirBlocks, dir_));
  const hype_table_t* r = hype_table_get_by_name("r.pT");
  ASSERT_NE(r, nullptr);
  const std::vector<double> Y0 = kavex_test::MixtureTest::Y0(gas);
  // Molar mass of the declared, unreacted mixture; it serves as the reference for the cold density
  // below.
  const double M0 = mcg_molar_mass(gas, Y0.data());
  for (std::uint32_t j = 0; j < r->axis[1].total; ++j)
    for (std::uint32_t i = 0; i < r->axis[0].total; ++i) {
      // The first axis runs fastest in the value array: with 4 pressure nodes, i = 2 and j = 3
      // give 2 + 3 * 4 = 14.
      const std::size_t at = i + j * r->axis[0].total;
      const std::vector<double> Y = species_at(gas, at);
      double sum = 0.0;
      for (double y : Y) sum += y;
      EXPECT_NEAR(sum, 1.0, 1e-10) << i << " " << j;
      for (std::uint32_t e = 0; e < gas->ne; ++e) {
        double b = 0.0, b0 = 0.0;
        for (std::uint32_t s = 0; s < gas->ns; ++s) {
          // Y / M is moles of the species per unit mass, and the atom count turns that into moles
          // of the element. The unit of M cancels in b / b0; the ratio needs b0 above zero, which
          // holds for the nitrogen and oxygen of air.
          b += Y[s] * gas->species[s].atoms[e] / gas->species[s].M;
          b0 += Y0[s] * gas->species[s].atoms[e] / gas->species[s].M;
        }
        EXPECT_NEAR(b / b0, 1.0, 1e-8) << gas->elements[e].name << " " << i << " " << j;
      }
      // At 300 K air has practically not reacted, so the density must be p M0 / (Ru T) with the
      // molar mass of the starting composition.
      if (j == 0) {
        const double p = r->axis[0].nodes[i];
        EXPECT_NEAR(r->values[at] / (p * M0 / (MCG_RU * 300.0)), 1.0, 1e-6) << p;
      }
    }
}

// A viscous run adds the transport tables and the temperature derivatives;
// viscosity at a node is the mixture's at that node's equilibrium.
TEST_F(MixtureTables, ViscousRunsAddTheirTables)
{
  const mcg_t* gas = make(kavex_test::kAir5, 0, 1);
  ASSERT_NE(gas, nullptr);
  // Has to be set before the creation, because the set of tables made depends on it.
  g_system_viscous = 1;
  ASSERT_TRUE(create({"-name p -n 3 -min 1e4 -max 1e5 ", "-name T -n 4 -min 300 -max 4000 "}, dir_));
  // Twelve property tables and one for each species, which makes 17 for the five species of kAir5.
  EXPECT_EQ(hype_table_count(), 12u + gas->ns);
  const hype_table_t* mu = hype_table_get_by_name("mu.pT");
  ASSERT_NE(mu, nullptr);
  for (std::uint32_t n = 0; n < mu->nvalues; ++n) {
    const std::vector<double> Y = species_at(gas, n);
    // Undoes the flat index: with 3 pressure nodes, n = 7 is pressure node 7 % 3 = 1 and
    // temperature node 7 / 3 = 2. Both divisions use the size of the pressure axis.
    const double p = mu->axis[0].nodes[n % mu->axis[0].total], T = mu->axis[1].nodes[n / mu->axis[0].total];
    // The viscosity is computed afresh from the stored mass fractions, so this also ties the
    // species tables to the viscosity table node by node.
    EXPECT_NEAR(mu->values[n], gas->mu(gas, Y.data(), T, p), 1e-12) << n;
    EXPECT_GT(hype_table_get_by_name("ka.pT")->values[n], 0.0) << n;
  }
  // No reference values are at hand for these, so the test only asks that no node holds an
  // infinity or a NaN.
  for (const char* name : {"partial.dTdr.repsilon", "partial.dTdepsilon.repsilon", "cp.pT"}) {
    const hype_table_t* t = hype_table_get_by_name(name);
    ASSERT_NE(t, nullptr) << name;
    for (std::uint32_t n = 0; n < t->nvalues; ++n) EXPECT_TRUE(std::isfinite(t->values[n])) << name << " " << n;
  }
}

TEST_F(MixtureTables, OxygenDissociatesAtHighTemperature)
{
  const mcg_t* gas = make(kavex_test::kAir5, 0, 0);
  ASSERT_NE(gas, nullptr);
  // Three linear temperature nodes fall on 3000, 4000 and 5000 K, so the lookups below hit nodes
  // and no interpolation error enters the limits.
  ASSERT_TRUE(create({"-name p -n 2 -min 101325 -max 2e5 ", "-name T -n 3 -min 3000 -max 5000 "}, dir_));
  // The species index in the mixture is also the key by which hype_table_cy_find finds the
  // species' table.
  const std::uint32_t o2 = mcg_find_specie(gas, "O2"), n2 = mcg_find_specie(gas, "N2");
  const hype_table_t* yo2 = hype_table_cy_find(o2);
  const hype_table_t* yn2 = hype_table_cy_find(n2);
  ASSERT_NE(yo2, nullptr);
  // The limits are shares of the cold mass fractions 0.233 and 0.767: oxygen must fall below
  // 0.1165 at 4000 K and below 0.0233 at 5000 K, while nitrogen, whose bond is much stronger, must
  // stay above 0.6903.
  EXPECT_LT(hype_table_interpolate_2d(yo2, kAtm, 4000.0), 0.5 * 0.233);
  EXPECT_LT(hype_table_interpolate_2d(yo2, kAtm, 5000.0), 0.1 * 0.233);
  EXPECT_GT(hype_table_interpolate_2d(yn2, kAtm, 5000.0), 0.9 * 0.767);
}

// The axes are told apart by the names in their blocks, so giving T before p must change neither
// the layout nor a single bit of the values.
TEST_F(MixtureTables, SwappedBlocksGiveTheSameTables)
{
  ASSERT_NE(make(kavex_test::kAir5, 0, 0), nullptr);
  ASSERT_TRUE(create(kAirBlocks, dir_ + "/a"));
  std::vector<std::vector<double>> first;
  for (std::uint32_t i = 0; i < hype_table_count(); ++i) {
    const hype_table_t* t = hype_table_get(i);
    // Copied out, because drop_tables removes the tables before the second creation.
    first.emplace_back(t->values, t->values + t->nvalues);
  }
  drop_tables();
  // Still 1 from the first creation; create would otherwise accept a second one that never
  // finished.
  g_run.finished_early = 0;
  ASSERT_TRUE(create({kAirBlocks[1], kAirBlocks[0]}, dir_ + "/b"));
  ASSERT_EQ(hype_table_count(), first.size());
  for (std::uint32_t i = 0; i < hype_table_count(); ++i) {
    const hype_table_t* t = hype_table_get(i);
    ASSERT_EQ(t->nvalues, first[i].size());
    // Compares the bytes of the 8-byte doubles, which is stricter than ==: 0.0 and -0.0 would
    // differ here. Tables are paired by their registry position, so the order of creation has to
    // agree as well.
    EXPECT_EQ(std::memcmp(t->values, first[i].data(), 8 * t->nvalues), 0) << t->name;
  }
}

// cp/R = 3.5 with the molar mass of air: the perfect gas of R = 287.22.
constexpr const char* kPerfectAir =
    "AIR               constant cp/R = 3.5\n"
    " 1 test   N   2.00    0.00    0.00    0.00    0.00 0   28.9480259          0.000\n"
    "    200.000   1000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8678.000\n"
    " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
    " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n";

// Makes density and internal energy over p and T twice, once through the mixture solver with a
// single species and once through the ideal gas equation of state, and compares them node by node.
TEST_F(MixtureTables, OneSpeciesOfConstantHeatCapacityIsThePerfectGas)
{
  mcg_set_switches(mcg_switches_t{0, 0, nullptr});
  const std::string path = write("perfect_air_tables.inp", kPerfectAir);
  mcg_setup_t o;
  o.id = unique_next_id();
  o.name = "perfect";
  o.composition = "AIR=1, ";
  o.ns = 1;
  // A single species has nothing to react with, so the mixture is set up without kinetics.
  o.kinetics = MCG_KINETICS_NONE;
  // Only a pointer into path is stored, so path has to outlive the setup call.
  o.thrm_db = path.c_str();
  ASSERT_EQ(mcg_setup(o), 1);
  // Taken from the species and not from a rounded constant, so that both gases work with the same
  // number.
  const double R = mcg_get(0)->species[0].R;
  // The temperatures stay inside the 200 to 1000 K interval of the species record above.
  const std::vector<std::string> blocks = {"-name p -n 5 -min 1e4 -max 1e6 ", "-name T -n 6 -min 250 -max 900 "};
  ASSERT_TRUE(create(blocks, dir_ + "/mixture"));
  // Entry 0 holds the density and entry 1 the internal energy, in the order of both loops over k.
  std::vector<double> from_mixture[2];
  for (int k = 0; k < 2; ++k) {
    const hype_table_t* t = hype_table_get_by_name(k == 0 ? "r.pT" : "epsilon.pT");
    from_mixture[k].assign(t->values, t->values + t->nvalues);
  }
  // The ideal gas tables carry the same names, and the registry refuses a duplicate name.
  drop_tables();
  g_run.finished_early = 0;
  ASSERT_EQ(molecular_parse(unique_next_id(), "m", "--molecular -name m"), 1);
  const std::string line = "--equation.of.state -name ideal -R " + std::to_string(R);
  char exact[64];
  // 17 significant digits bring a double back exactly. Six decimals could be off by 5e-7, about
  // 2e-9 of 287.22 and more than the 1e-10 allowed below.
  std::snprintf(exact, sizeof exact, "%.17g", R);
  ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "ideal", 0, ("--equation.of.state -name ideal -R " + std::string(exact)).c_str()), 1);
  hype_table_request_t r;
  r.text = "--tabulate";
  r.type = "create";
  r.keyword = "-pT.all";
  r.groups = blocks;
  // Selects the equation of state declared just above by its name.
  r.name = "ideal";
  r.has_name = true;
  r.distribution = "linear";
  r.has_distribution = true;
  // Unlike -pT.chemistry, this request is only accepted here and the tables appear in the deferred
  // run. As no key is given, that run returns 1 and the program would go on.
  ASSERT_EQ(hype_table_run_request(r), 1);
  ASSERT_EQ(hype_table_run_deferred(), 1);
  for (int k = 0; k < 2; ++k) {
    const hype_table_t* t = hype_table_get_by_name(k == 0 ? "r.pT" : "epsilon.pT");
    ASSERT_EQ(t->nvalues, from_mixture[k].size());
    // Comparing energies as a ratio also fixes their zero point: a constant offset between the two
    // gases would show, most of all at the cold end.
    for (std::uint32_t n = 0; n < t->nvalues; ++n)
      EXPECT_NEAR(from_mixture[k][n] / t->values[n], 1.0, 1e-10) << t->name << " " << n;
  }
}

// Tables read back rebuild the mixture they were made from: without a
// mixture line, or under one of the same species, order and fractions
// (fractions of another sum included); a mixture line of another mixture is
// refused naming both.
TEST_F(MixtureTables, ReadingBackRebuildsTheMixtureTheyWereMadeFrom)
{
  ASSERT_NE(make(kavex_test::kAir5, 0, 0), nullptr);
  ASSERT_TRUE(create(kAirBlocks, dir_));
  const std::uint32_t tables = hype_table_count();
  // 76.7 and 23.3 sum to 100 and scale to 0.767 and 0.233, so that line counts as the same
  // mixture. One more species is refused even at fraction 0, and so are the same fractions with N2
  // and O2 in swapped order.
  const struct {
    const char* declared;  // null: no mixture line
    bool read;
  } cases[] = {
      {nullptr, true},
      {kavex_test::kAir5, true},
      {"N2=76.7, O2=23.3, NO=0, N=0, O=0, ", true},
      {"N2=1, ", false},
      {"N2=0.767, O2=0.233, NO=0, N=0, O=0, N2+=0, ", false},
      {"O2=0.233, N2=0.767, NO=0, N=0, O=0, ", false},
      {"N2=0.7, O2=0.3, NO=0, N=0, O=0, ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declared ? c.declared : "no mixture line");
    drop_tables();
    // The base class versions are called by name on purpose: the fixture's own TearDown would
    // delete the folder whose tables every case reads.
    kavex_test::MixtureTest::TearDown();
    kavex_test::MixtureTest::SetUp();
    // The gas and table registries are initialised again as well, so that no case sees entries of
    // the one before.
    molecular_init();
    eos_init();
    hype_table_init();
    hype_link_init();
    // Declared before the read, since the reader compares the tables with the mixture it finds.
    if (c.declared) ASSERT_NE(make(c.declared, 0, 0), nullptr);
    hype_table_request_t r;
    r.text = "--tabulate -type read.kavex";
    r.type = "read.kavex";
    r.key = dir_;
    const std::string err = stderr_of([&] { EXPECT_EQ(hype_table_run_request(r), c.read ? 1 : 0); });
    if (!c.read) {
      // The message quotes the mixture line as it was written and then the composition stored with
      // the tables, so both texts must appear unchanged.
      const std::string refusal = "err 0005: error in input: '--tabulate -type read.kavex'; 'mixture " +
                                  std::string(c.declared) + "'; differs from the mixture of the tables in '" + dir_ +
                                  "': " + kavex_test::kAir5;
      EXPECT_NE(err.find(refusal), std::string::npos) << err;
      continue;
    }
    const mcg_t* gas = mcg_get(0);
    ASSERT_NE(gas, nullptr);
    // Exactly one mixture is left even when a line declared one: the rebuilt mixture takes the
    // place of the declared one.
    EXPECT_EQ(mcg_count(), 1u);
    EXPECT_STREQ(gas->name, "mcg_fluid");
    ASSERT_EQ(gas->ns, 5u);
    EXPECT_STREQ(gas->species[0].name, "N2");
    EXPECT_STREQ(gas->species[4].name, "O");
    EXPECT_EQ(hype_table_count(), tables);
    for (std::uint32_t i = 0; i < gas->ns; ++i) {
      ASSERT_NE(hype_table_cy_find(i), nullptr);
      // The kind of a species table follows the species order, so O at index 4 must have
      // HYPE_SPECIES_FIRST + 4. A changed order would attach tables to the wrong species.
      EXPECT_EQ(hype_table_cy_find(i)->kind, HYPE_SPECIES_FIRST + static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(unique_find_name("air"), nullptr);
  }
}

// A species table of another composition among them is refused.
TEST_F(MixtureTables, ASpeciesTableOfAnotherCompositionIsRefused)
{
  ASSERT_NE(make(kavex_test::kAir5, 0, 0), nullptr);
  ASSERT_TRUE(create(kAirBlocks, dir_));
  drop_tables();
  const std::string path = dir_ + "/hype_tbl_bin_O2_pT";
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Guards the fixed offsets below against a file that is too short to hold them.
  ASSERT_GT(bytes.size(), 524u);
  // Bytes 268 to 523 are the 256 that hold the composition text. They are cleared first so that no
  // tail of the longer old text remains behind the new one.
  std::fill(bytes.begin() + 268, bytes.begin() + 524, '\0');
  // Replaces four bytes by four, so the file keeps its size and everything after the field keeps
  // its offset.
  bytes.replace(268, 4, "AR 1");
  // The temporary stream is flushed and closed at the end of this statement, before the read below
  // opens the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  hype_table_request_t r;
  r.text = "--tabulate -type read.kavex";
  r.type = "read.kavex";
  r.key = dir_;
  const std::string err = stderr_of([&] { EXPECT_EQ(hype_table_run_request(r), 0); });
  EXPECT_NE(err.find("'O2_pT'; was made for another composition"), std::string::npos) << err;
}

}  // namespace
