// Table axes, registries and lookups. Lookups are checked against data they
// must reproduce exactly (bilinear functions), against the linear extension
// of the end cell computed here by hand, and against the worked numbers of
// the three node distributions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "gas/hype_table_lookup.h"
#include "support/flow_gas.h"
#include "table_fixture.h"

namespace {

// The tests that loop over these names restart the registries on each pass, because a table name
// can be registered only once.
const char* const kDistributions[] = {"linear", "tanh", "log"};

class Tables : public TableRegistries {};

// The cross term makes this the most general function that bilinear interpolation reproduces,
// whatever the node spacing, so any difference beyond rounding is an error of the lookup. At (2,
// 4) it gives 3 - 4 + 2 + 2 = 3.
double bilinear(double x, double y) { return 3.0 - 2.0 * x + 0.5 * y + 0.25 * x * y; }

// Five nodes over 0 to 4 give a step of 4 / (5 - 1) = 1. Two extra nodes below and one above make
// 8 in total, from -2 to 5.
TEST_F(Tables, LinearAxisOfTheWorkedExample)
{
  hype_link_t a{};
  ASSERT_EQ(hype_table_parse_param(&a, "-name p -n 5 -nmin 2 -min 0 -max 4 -nmax 1", "linear"), 1);
  EXPECT_EQ(a.total, 8u);
  EXPECT_DOUBLE_EQ(a.delta, 1.0);
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(a.nodes[i], -2.0 + i);
  EXPECT_DOUBLE_EQ(a.first, -2.0);
  EXPECT_DOUBLE_EQ(a.last, 5.0);
  // The index counts from the first node, extra ones included: (-1.5 + 2) / 1 = 0.5 gives 0, and
  // (2.9 + 2) / 1 = 4.9 gives 4.
  EXPECT_EQ(hype_index_linear(&a, -1.5), 0);  // truncation toward zero
  EXPECT_EQ(hype_index_linear(&a, 2.9), 4);
  // The parser allocates the nodes and the caller owns them when the axis belongs to no table.
  std::free(a.nodes);
}

TEST_F(Tables, TanhAndLogNodesHitTheirEnds)
{
  hype_link_t t{};
  ASSERT_EQ(hype_table_parse_param(&t, "-name T -n 10 -min 0 -max 1 -nmax 1", "tanh"), 1);
  EXPECT_NEAR(t.nodes[0], 0.0, 1e-15);
  // Here the max value sits at index n, and at 20 for the log axis below. The linear axis above
  // reaches its max at index 6, which is n - 1 after its two extra nodes.
  EXPECT_NEAR(t.nodes[10], 1.0, 1e-12);
  // The tanh spacing is finer at both ends than in the middle.
  EXPECT_LT(t.nodes[1] - t.nodes[0], t.nodes[5] - t.nodes[4]);
  EXPECT_LT(t.nodes[10] - t.nodes[9], t.nodes[5] - t.nodes[4]);
  hype_link_t g{};
  ASSERT_EQ(hype_table_parse_param(&g, "-name T -n 20 -min 300 -max 6000 -nmax 2", "log"), 1);
  // The log axis must start at exactly the given min, while its far end may carry rounding of up
  // to 6e-9.
  EXPECT_EQ(g.nodes[0], 300.0);
  EXPECT_NEAR(g.nodes[20], 6000.0, 6000.0 * 1e-12);
  std::free(t.nodes);
  std::free(g.nodes);
}

TEST_F(Tables, BilinearDataIsExactBetweenNodes)
{
  std::mt19937 rng(7);
  for (const char* d : kDistributions) {
    // Starts each distribution with empty registries, as r.pT would otherwise be refused as a
    // duplicate.
    TearDown();
    SetUp();
    const hype_table_t* t = make("r.pT", d, axis("p", 9, 1.0, 5.0, 2, 1), axis("T", 7, 2.0, 3.0, 0, 2), bilinear);
    ASSERT_NE(t, nullptr) << d;
    // Drawn between first and last and not between min and max, so the cells of the extra nodes
    // are covered as well.
    std::uniform_real_distribution<double> x(t->axis[0].first, t->axis[0].last), y(t->axis[1].first, t->axis[1].last);
    for (int k = 0; k < 200; ++k) {
      const double a = x(rng), b = y(rng);
      EXPECT_NEAR(hype_table_interpolate_2d(t, a, b), bilinear(a, b), 1e-12) << d << " " << a << " " << b;
    }
    // On nodes, the last node included.
    for (std::uint32_t i = 0; i < t->axis[0].total; ++i)
      EXPECT_NEAR(hype_table_interpolate_2d(t, t->axis[0].nodes[i], t->axis[1].last), t->values[i + (t->axis[1].total - 1) * t->axis[0].total], 1e-12) << d;
  }
}

// Beyond either end of either axis a lookup is the linear extension of the
// end cell: here computed from the four corner values of that cell.
TEST_F(Tables, BeyondTheNodesTheEndCellIsExtended)
{
  // Curved in x, so that extending from a wrong pressure cell gives a visibly different number.
  auto f = [](double x, double y) { return x * x * y; };
  for (const char* d : kDistributions) {
    TearDown();
    SetUp();
    const hype_table_t* t = make("r.pT", d, axis("p", 6, 1.0, 2.0), axis("T", 5, 1.0, 3.0), f);
    ASSERT_NE(t, nullptr);
    const hype_link_t& A = t->axis[0];
    const hype_link_t& B = t->axis[1];
    // Interpolation in cell (i, j) with weights that may leave 0 to 1. On the linear axis, x = 0.7
    // in the cell 1 to 1.2 gives w0 = -1.5, hence 2.5 * 1 - 1.5 * 1.44 = 0.34 times y, and not the
    // 0.49 of the function itself.
    auto extension = [&](std::uint32_t i, std::uint32_t j, double x, double y) {
      const double w0 = (x - A.nodes[i]) / (A.nodes[i + 1] - A.nodes[i]);
      const double w1 = (y - B.nodes[j]) / (B.nodes[j + 1] - B.nodes[j]);
      const double f00 = f(A.nodes[i], B.nodes[j]), f10 = f(A.nodes[i + 1], B.nodes[j]);
      const double f01 = f(A.nodes[i], B.nodes[j + 1]), f11 = f(A.nodes[i + 1], B.nodes[j + 1]);
      return (1 - w1) * ((1 - w0) * f00 + w0 * f10) + w1 * ((1 - w0) * f01 + w0 * f11);
    };
    // Index of the lower node of the last cell, which is the highest index that still has a
    // neighbour above it.
    const std::uint32_t li = A.total - 2, lj = B.total - 2;
    const double xs[] = {A.first - 0.3, A.last + 0.4, A.last + 50.0};
    // The middle of cell 1 keeps the other axis well inside, so only the extension in x is tested
    // here.
    const double ym = 0.5 * (B.nodes[1] + B.nodes[2]);
    for (double x : xs) {
      const std::uint32_t i = x < A.first ? 0 : li;
      EXPECT_NEAR(hype_table_interpolate_2d(t, x, ym), extension(i, 1, x, ym), 1e-9) << d << " x " << x;
    }
    const double ys[] = {B.first - 0.7, B.last + 0.2, B.last + 1e3};
    const double xm = 0.5 * (A.nodes[2] + A.nodes[3]);
    for (double y : ys) {
      const std::uint32_t j = y < B.first ? 0 : lj;
      // The limit is wider than for x because these points go as far as 1000 beyond the axis,
      // where the values and their rounding errors are larger.
      EXPECT_NEAR(hype_table_interpolate_2d(t, xm, y), extension(2, j, xm, y), 1e-7) << d << " y " << y;
    }
    // Outside on both axes at once: the corner cell has to be extended in both directions.
    EXPECT_NEAR(hype_table_interpolate_2d(t, A.last + 1, B.first - 1), extension(li, 0, A.last + 1, B.first - 1), 1e-9)
        << d;
  }
}

// The index may be off by a bounded amount but has to stay usable: a cell inside the axis whose
// lower node is not above the point.
TEST_F(Tables, TheIndexBracketsEveryPoint)
{
  std::mt19937 rng(11);
  for (const char* d : kDistributions) {
    TearDown();
    SetUp();
    const hype_table_t* t = make("r.pT", d, axis("p", 400, 1e3, 1e6, 3, 2), axis("T", 3, 0.0, 1.0), bilinear);
    ASSERT_NE(t, nullptr);
    const hype_link_t& A = t->axis[0];
    std::uniform_real_distribution<double> x(A.first, A.last);
    for (int k = 0; k < 2000; ++k) {
      const double v = x(rng);
      // A negative index becomes a huge unsigned number here, so the single upper limit below
      // catches it too and keeps the node accesses in range.
      const auto i = static_cast<std::uint32_t>(t->index_of(&A, v));
      ASSERT_LE(i, A.total - 2);
      // Room for rounding when a point lies practically on a node.
      const double slack = 1e-9 * (A.nodes[i + 1] - A.nodes[i]);
      EXPECT_LE(A.nodes[i] - slack, v) << d;
      // The index may be one cell too low, so the point may lie above the upper node, but by no
      // more than the width of the cell and not past the node after it.
      EXPECT_LE(v, A.nodes[i + 1] + (A.nodes[i + 1] - A.nodes[i])) << d;
      if (i + 2 < A.total) EXPECT_LE(v, A.nodes[i + 2]) << d;
    }
  }
}

// A NaN in either coordinate has to come through to the result, where a caller can notice it, and
// not turn into some valid table value.
TEST_F(Tables, NotANumberGivesNotANumber)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const char* d : kDistributions) {
    TearDown();
    SetUp();
    const hype_table_t* t = make("r.pT", d, axis("p", 5, 1.0, 2.0), axis("T", 5, 1.0, 2.0), bilinear);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(std::isnan(hype_table_interpolate_2d(t, nan, 1.5))) << d;
    EXPECT_TRUE(std::isnan(hype_table_interpolate_2d(t, 1.5, nan))) << d;
    // Points far outside are no reason for a NaN; they are extrapolated like any others.
    EXPECT_FALSE(std::isnan(hype_table_interpolate_2d(t, -1e9, 1e9))) << d;
  }
}

TEST_F(Tables, AxisTextsAreReadStrictly)
{
  hype_axis_spec_t s;
  // Both stray words are reported, not just the first. Reading goes on past them, so the later
  // values are still stored although the result is 0.
  const std::string both = stderr_of([&] { EXPECT_EQ(hype_axis_spec_parse("-name p -bogus 3 -n 5 -min 1 -max 2", &s), 0); });
  EXPECT_NE(both.find("'-bogus'; garbage after the end of the input ?"), std::string::npos) << both;
  EXPECT_NE(both.find("'3'; garbage after the end of the input ?"), std::string::npos) << both;
  EXPECT_EQ(s.n, 5);
  EXPECT_EQ(s.max, 2.0);
  // One fault per text, each with its own message. In the last one 2147483000 + 1000 = 2147484000
  // exceeds 2147483647, the largest 32-bit signed integer, so the sum has to be checked before it
  // is used as a count.
  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"-name p -n 4x -min 1 -max 2", "'4x'; not a number"},
      {"-name p -n 5 -min 1 -max 2,5", "'2,5'; not a number"},
      {"-name p -n 5 -min 1 -max", "'missing parameter's max value - hype table'"},
      {"-name p -n 1 -min 1 -max 2", "at least two nodes are needed"},
      {"-name p -n 5 -min 2 -max 2", "min value of param is not below max value"},
      {"-name p -n 5 -min 3 -max 2", "min value of param is not below max value"},
      {"-name p -n 5 -nmin -1 -min 1 -max 2", "number of extra nodes is negative"},
      {"-name p -n 2147483000 -nmax 1000 -min 1 -max 2", "too many nodes"},
  };
  for (const auto& b : bad) {
    // Zeroed so that nodes is null unless the parser allocates it, which makes the free below
    // valid however early the parse stops.
    hype_link_t a{};
    const std::string err = stderr_of([&] { EXPECT_EQ(hype_table_parse_param(&a, b.text, "linear"), 0) << b.text; });
    EXPECT_NE(err.find(b.message), std::string::npos) << b.text << "\n" << err;
    std::free(a.nodes);
  }
}

// A table is registered together with its two axes, and the three must appear and disappear as
// one. A refused table may leave nothing behind in any registry.
TEST_F(Tables, RegistryFindsAxesAndRefusesUnknownAndDuplicateNames)
{
  hype_table_t* t = hype_table_new("r.pT", "k", "create");
  ASSERT_NE(t, nullptr);
  // An axis answers to its short name and to its registered name, axis_table. Case matters, so P
  // is not p.
  EXPECT_EQ(hype_table_param_index(t, "p"), 0);
  EXPECT_EQ(hype_table_param_index(t, "p_r.pT"), 0);
  EXPECT_EQ(hype_table_param_index(t, "T"), 1);
  EXPECT_EQ(hype_table_param_index(t, "P"), -1);
  EXPECT_EQ(unique_find_name("T_r.pT")->kind, static_cast<std::uint32_t>(UNIQUE_HYPE_LINK));
  // Noted before the two refused tables, to show that neither left an axis behind.
  const std::uint32_t links = hype_link_count();
  std::string err = stderr_of([] { EXPECT_EQ(hype_table_new("rho.pT", "k", "create"), nullptr); });
  EXPECT_NE(err.find("'rho.pT'; 'rho.pT'; This type of table does not exist"), std::string::npos) << err;
  EXPECT_EQ(unique_find_name("rho.pT"), nullptr);
  err = stderr_of([] { EXPECT_EQ(hype_table_new("r.pT", "k", "create"), nullptr); });
  EXPECT_NE(err.find("duplicate name: 'r.pT'"), std::string::npos) << err;
  EXPECT_EQ(hype_table_count(), 1u);
  EXPECT_EQ(hype_link_count(), links);
  // Removing the table also removes its axes and frees all three names.
  hype_table_remove_last();
  EXPECT_EQ(hype_table_count(), 0u);
  EXPECT_EQ(hype_link_count(), 0u);
  EXPECT_EQ(unique_find_name("r.pT"), nullptr);
  EXPECT_EQ(unique_find_name("p_r.pT"), nullptr);
}

TEST_F(Tables, KeywordsAndDistributions)
{
  for (const char* k : {"mu.pT", "partial.dTdepsilon.repsilon", "-outerTables", "-pT.all", "-pT.chemistry"})
    EXPECT_EQ(hype_table_is_keyword(k), 1) << k;
  // Names match in full and by case. A species table name such as N2_pT depends on the mixture and
  // is not a fixed keyword.
  for (const char* k : {"-KavexTables", "r.pt", "", "N2_pT"}) EXPECT_EQ(hype_table_is_keyword(k), 0) << k;
  hype_distribution_t d;
  // With no distribution named, tanh is used.
  ASSERT_EQ(hype_table_distribution(nullptr, &d), 1);
  EXPECT_STREQ(d.name, "tanh");
  EXPECT_EQ(hype_table_distribution("cosine", &d), 0);
  char out[64];
  hype_table_known_name("c.repsilon", out);
  EXPECT_STREQ(out, "c.repsilon");
  // The buffer still holds the name from the call before, so the empty result shows that an
  // unknown name clears it.
  hype_table_known_name("c.rep", out);
  EXPECT_STREQ(out, "");
}

TEST_F(Tables, BoundsCheckNamesTheFirstParameterOutside)
{
  hype_table_t* t = make("p.repsilon", "linear", axis("r", 3, 1.0, 3.0), axis("epsilon", 3, 10.0, 30.0), bilinear);
  ASSERT_NE(t, nullptr);
  eos_t eos{};
  const double c[3] = {0.5, 1.5, 2.5};
  // With no table linked for this kind there are no bounds to break, and the check passes.
  EXPECT_EQ(hype_table_check_bounds(4, &eos, c, HYPE_P_REPSILON, "density", "internal energy", 0.0, 0.0), 1);
  eos.table_link[HYPE_P_REPSILON] = t;
  // Both ends of both axes count as inside.
  EXPECT_EQ(hype_table_check_bounds(4, &eos, c, HYPE_P_REPSILON, "density", "internal energy", 1.0, 30.0), 1);
  EXPECT_EQ(hype_table_check_bounds(4, &eos, c, HYPE_P_REPSILON, "density", "internal energy", 3.0, 10.0), 1);
  std::string err = stderr_of([&] {
    // The largest double below 1.0, so even the smallest step outside is caught; with six decimals
    // it is still printed as 1.000000. The energy 99 is outside too, but only the first parameter
    // is named.
    EXPECT_EQ(hype_table_check_bounds(4, &eos, c, HYPE_P_REPSILON, "density", "internal energy", std::nextafter(1.0, 0.0), 99.0), 0);
  });
  EXPECT_NE(err.find("err 0068: value of density exceeded mcg table bounds in cell 4, coordinate "
                     "(0.500000,1.500000,2.500000). value: 1.000000, bounds: 1.000000 : 3.000000\n"),
            std::string::npos)
      << err;
  err = stderr_of([&] {
    EXPECT_EQ(hype_table_check_bounds(4, &eos, c, HYPE_P_REPSILON, "density", "internal energy", 2.0, 31.0), 0);
  });
  EXPECT_NE(err.find("value of internal energy exceeded"), std::string::npos) << err;
}

// The result is a correction for an estimated cell: 0 when the point lies in it, 1 when it lies
// above and -1 when it lies below. A point only 5e-5 past the upper node already counts as above.
TEST_F(Tables, BracketTieBreak)
{
  const double nodes[] = {1.0, 2.0};
  EXPECT_EQ(hype_bracket_check(nodes, 0, 1, 1.5), 0);
  EXPECT_EQ(hype_bracket_check(nodes, 0, 1, 2.00005), 1);
  EXPECT_EQ(hype_bracket_check(nodes, 0, 1, 0.5), -1);
}

// The kernel for linear axes must agree with the general lookup. The extra nodes stretch the
// pressure axis to -1 up to 7, so the points include an extra cell and the last node of both axes.
TEST_F(Tables, UniformKernelsMatchTheLookupOnLinearAxes)
{
  const hype_table_t* t = make("r.pT", "linear", axis("p", 7, 0.0, 6.0, 1, 1), axis("T", 4, 1.0, 2.5), bilinear);
  ASSERT_NE(t, nullptr);
  for (double x : {-0.5, 0.3, 2.2, 5.9, 7.0})
    for (double y : {1.0, 1.7, 2.5}) EXPECT_NEAR(hype_table_lookup_2d_linear(t, x, y), hype_table_interpolate_2d(t, x, y), 1e-12);
}

}  // namespace

namespace {

// Runs a print function on a stream, checks its return value and hands back the text it wrote.
std::string printed_to(int (*print)(std::FILE*), int expected)
{
  return printed([&](std::FILE* f) { EXPECT_EQ(print(f), expected); });
}

TEST_F(Tables, SummaryOnlyForTheEquilibriumGas)
{
  ASSERT_NE(make("p.repsilon", "linear", axis("r", 3, 1.0, 3.0), axis("epsilon", 2, 1.0, 2.0), bilinear), nullptr);
  // Without a declared equilibrium gas nothing is printed and that counts as success, even though
  // r.pT is absent.
  EXPECT_EQ(printed_to(hype_table_print, 1), "");
  // Stays alive to the end of the test, so all prints below run with the equilibrium gas declared.
  const kavex_test::declared_flow_gas equilibrium(SYSTEM_GAS_EQUILIBRIUM);
  std::string err = stderr_of([] { printed_to(hype_table_print, 0); });
  EXPECT_NE(err.find("'Equilibrium Tables'; 'r.pT'"), std::string::npos) << err;
  ASSERT_NE(make("r.pT", "log", axis("p", 3, 1e3, 1e6), axis("T", 2, 300.0, 600.0), bilinear, "tables", "A 1"), nullptr);
  // The summary is split: the table lines go to the given stream, while the range and species
  // lines go to standard output, so both are collected.
  testing::internal::CaptureStdout();
  const std::string text = printed_to(hype_table_print, 1);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("Equilibrium Tables"), std::string::npos) << text;
  EXPECT_NE(text.find("# hype_table : type = create;  distribution = log; table dir = tables\n"), std::string::npos)
      << text;
  EXPECT_NE(out.find("# table range: p(+1.000000e+03,+1.000000e+06) ; T(+3.000000e+02,+6.000000e+02)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("# mcg species:A 1\n"), std::string::npos) << out;
}

TEST_F(Tables, HelpAndTextDumps)
{
  const std::string help = printed_to(hype_table_help, 1);
  // rfind with position 0 finds the text only at the very start, so this fixes how the help
  // begins.
  EXPECT_EQ(help.rfind("-name $name\n\tSets the name of the table.\n-type $type\n", 0), 0u) << help;
  EXPECT_NE(help.find("\t  create    : create new kavex tables. required -key,-distribution and -pT.chemistry as well.\n"),
            std::string::npos);
  EXPECT_NE(help.find("-outerTables $outerTables\n\tSets the names of the tables in the given key(path).\n\t<\n"),
            std::string::npos);
  const hype_table_t* t = make("r.pT", "linear", axis("p", 3, 0.0, 2.0), axis("T", 2, 5.0, 6.0),
                               [](double x, double y) { return 10 * x + y; });
  ASSERT_NE(t, nullptr);
  const std::string dir = testing::TempDir();
  const std::string cwd = std::filesystem::current_path();
  // The dump is written to the current folder under a fixed name, so the test moves to the scratch
  // folder and back.
  std::filesystem::current_path(dir);
  ASSERT_EQ(export_hype2_table(t), 1);
  std::filesystem::current_path(cwd);
  std::ifstream in(dir + "/hype2_tbl_r.pT");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // Temperature runs fastest in the text, although pressure runs fastest in memory. Each record
  // ends in a line break and a blank, which is why later lines start with a blank.
  EXPECT_EQ(text,
            "0  0 0.00000 5.00000 5.00000000 \n 0  1 0.00000 6.00000 6.00000000 \n "
            "1  0 1.00000 5.00000 15.00000000 \n 1  1 1.00000 6.00000 16.00000000 \n "
            "2  0 2.00000 5.00000 25.00000000 \n 2  1 2.00000 6.00000 26.00000000 \n ");
  std::filesystem::remove(dir + "/hype2_tbl_r.pT");
}

// A text dump is written under "<name>.tmp", created new, and renamed into
// place: a link planted under the temporary name is refused (message 14)
// and its target left as it was; a link under the dump's own name is
// replaced by the dump, not written through; a plain temporary a killed
// run left is replaced.
TEST_F(Tables, TextDumpsNeverWriteThroughALink)
{
  namespace fs = std::filesystem;
  const hype_table_t* t = make("r.pT", "linear", axis("p", 3, 0.0, 2.0), axis("T", 2, 5.0, 6.0),
                               [](double x, double y) { return 10 * x + y; });
  ASSERT_NE(t, nullptr);
  const std::string dir = testing::TempDir() + "/dump-links";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string precious = "results of last night's run\n";
  const struct {
    const char* what;
    const char* planted;  // a link to "precious" under this name, or a plain file
    bool link;
    bool written;  // the dump is in place
  } cases[] = {
      {"link under the temporary name", "hype2_tbl_r.pT.tmp", true, false},
      {"link under the dump's name", "hype2_tbl_r.pT", true, true},
      {"stale plain temporary", "hype2_tbl_r.pT.tmp", false, true},
  };
  const std::string cwd = fs::current_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left under both names; removing a symbolic link does not touch
    // its target.
    for (const char* name : {"hype2_tbl_r.pT", "hype2_tbl_r.pT.tmp"}) fs::remove(dir + "/" + name);
    std::ofstream(dir + "/precious") << precious;
    const std::string planted = dir + "/" + c.planted;
    if (c.link)
      fs::create_symlink("precious", planted);
    else
      std::ofstream(planted) << "left by a killed run\n";
    fs::current_path(dir);
    testing::internal::CaptureStderr();
    const int written = export_hype2_table(t);
    const std::string err = testing::internal::GetCapturedStderr();
    // Restored before the checks, so none of them runs in the scratch folder; they all use full
    // paths.
    fs::current_path(cwd);
    EXPECT_EQ(written, c.written ? 1 : 0) << err;
    std::ifstream kept(dir + "/precious");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), precious) << "written through the link";
    if (c.written) {
      EXPECT_EQ(err, "");
      // A link here would mean that the dump was written through it and did not replace it.
      EXPECT_FALSE(fs::is_symlink(dir + "/hype2_tbl_r.pT"));
      std::ifstream in(dir + "/hype2_tbl_r.pT");
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(text.rfind("0  0 0.00000 5.00000 5.00000000 \n ", 0), 0u) << text;
      // symlink_status looks at the name itself. A plain exists would follow a link and miss one
      // whose target is gone.
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/hype2_tbl_r.pT.tmp")));
    } else {
      EXPECT_NE(err.find("err 0014: unable to open file:'hype2_tbl_r.pT.tmp'"), std::string::npos) << err;
      // A refusal leaves the planted link in place and puts no dump, not even a partial one, under
      // the final name.
      EXPECT_TRUE(fs::is_symlink(planted));
      EXPECT_FALSE(fs::exists(dir + "/hype2_tbl_r.pT"));
    }
  }
  fs::remove_all(dir);
}

}  // namespace
