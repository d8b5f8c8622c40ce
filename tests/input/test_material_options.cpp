// "--material": lines against the registered record (values, flags,
// components, loaded tables) or the exact message they fail with; a table
// that cannot be read fails its line; a cluster's copy shares the table
// values and is released with its cluster.
#include <gtest/gtest.h>

#include <string>

#include "ablation/ablation_material.h"
#include "core/global.h"
#include "grid/cluster.h"
#include "input/global_parse_material_lines.h"
#include "input_fixture.h"

namespace kavex_test {
namespace {

// Feeds one option line at a time to the parser and keeps the outcome for the checks: run()
// returns the parser's verdict and leaves its messages in err_, and last() looks up the newest
// record. The registry of materials is global, and the counts and indices expected below hold only
// when a test starts with it empty.
class material_options_test : public input_fixture {
 protected:
  // err_ holds the messages of the latest call, so examine it before calling run() again.
  // Streaming it after ASSERT_EQ(run(...), 1) works because the streamed text is evaluated after
  // the call.
  int run(const std::string& line)
  {
    testing::internal::CaptureStderr();
    const int ok = global_parse_material_line(line.c_str());
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  const ablation_material_t* last() const
  {
    // The count is unsigned, so with an empty registry n - 1 would wrap to a huge index; that case
    // returns null instead.
    const std::uint32_t n = ablation_material_count();
    return n ? ablation_material_get(n - 1) : nullptr;
  }
  std::string err_;
};

constexpr const char* kComponent = "-component rv 280 rc 220 A 1e4 T 8000 T.react 500 psi 2 gamma 0.5 component.end";

TEST_F(material_options_test, ANameAloneGivesAnEmptyMaterial)
{
  ASSERT_EQ(run("--material -name carbon"), 1) << err_;
  const ablation_material_t* m = last();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name, "carbon");
  EXPECT_EQ(m->index, 0u);
  EXPECT_EQ(m->kappa, 0.0);
  EXPECT_EQ(m->kappa_given, 0);
  EXPECT_EQ(m->rho_cp_factor_given, 0);
  EXPECT_EQ(m->pyrolysis, 0);
  EXPECT_EQ(m->n_components, 0u);
  EXPECT_FALSE(m->tables.char_table.loaded() || m->tables.virgin_table.loaded() || m->tables.gas_table.loaded() ||
               m->tables.B_table.loaded() || m->tables.kappa_table.loaded() || m->tables.cp_table.loaded());
  EXPECT_EQ(ablation_material_find("carbon"), m);
  ablation_material_free();
  EXPECT_EQ(ablation_material_count(), 0u);
}

TEST_F(material_options_test, ValuesFlagsAndTables)
{
  const std::string k = write("k.dat", "300 0.3\n1000 0.9\n");
  const std::string gas = write("gas.dat", "1e5 300 0 1 1 1\n1e5 600 0 2 1 1\n");
  ASSERT_EQ(run("--material -name cork -id 77 -rs 1500 -rcp 2.0e6 -kappa.table " + k + " -Ts 290 -Pg 1e5 "
                "-vol.source 5 -perm.v 1e-12 -perm.c 2e-12 -porosity.v 0.1 -porosity.c 0.6 -gas " + gas +
                " -no.pyrolysis"),
            1)
      << err_;
  const ablation_material_t* m = last();
  EXPECT_EQ(m->id, 77u);
  EXPECT_EQ(m->rho_cp_factor, 2.0e6);
  EXPECT_EQ(m->rho_cp_factor_given, 1);
  // The table sets kappa_given too, while kappa itself keeps 0: a set flag does not mean that
  // kappa holds a usable value.
  EXPECT_EQ(m->kappa_given, 1);
  EXPECT_EQ(m->kappa, 0.0);
  EXPECT_TRUE(m->tables.kappa_table.loaded());
  // 650 lies halfway between the rows at 300 and 1000, so linear interpolation gives 0.3 + 0.5 *
  // (0.9 - 0.3) = 0.6.
  EXPECT_DOUBLE_EQ(eos_ablation_table_1d_lookup(&m->tables.kappa_table, 650.0), 0.6);
  EXPECT_EQ(m->Ts, 290.0);
  EXPECT_EQ(m->Pg_given, 1);
  EXPECT_EQ(m->vol_source, 5.0);
  EXPECT_EQ(m->perm_char, 2e-12);
  EXPECT_EQ(m->porosity_virgin, 0.1);
  EXPECT_EQ(m->pyrolysis, 0);  // "-no.pyrolysis" came last
  EXPECT_TRUE(m->tables.gas_table.loaded());
  // The same two options in the other order: "-gas" now comes last and pyrolysis ends up on, so
  // the later of the two decides.
  ASSERT_EQ(run("--material -name wood -no.pyrolysis -gas " + gas), 1) << err_;
  EXPECT_EQ(last()->pyrolysis, 1);
}

TEST_F(material_options_test, ComponentBlocks)
{
  ASSERT_EQ(run(std::string("--material -name pica ") + kComponent +
                " -component rv 280 rc 280 A 1 T 1 T.react 1 psi 1 gamma 0.5 component.end " + kComponent),
            1)
      << err_;
  const ablation_material_t* m = last();
  ASSERT_EQ(m->n_components, 3u);
  EXPECT_EQ(m->components[0].decomposing, 1);
  EXPECT_EQ(m->components[0].defined, 1);
  EXPECT_EQ(m->components[0].T_react, 500.0);
  // The middle block has rv equal to rc, 280 each, so it is kept as a component but not marked as
  // decomposing.
  EXPECT_EQ(m->components[1].decomposing, 0);
  // Both densities are sums weighted by gamma, 0.5 for each block: virgin 0.5 * (280 + 280 + 280)
  // = 420, char 0.5 * (220 + 280 + 220) = 360.
  EXPECT_NEAR(ablation_material_virgin_density(m), 1.5 * 280 * (1 - 0.0), 1e-12);
  EXPECT_NEAR(ablation_material_char_density(m), 0.5 * (220 + 280 + 220), 1e-12);
}

TEST_F(material_options_test, BadLinesFailWithTheirMessage)
{
  // Three complete blocks are the most a line may carry. The case built on this adds a bare fourth
  // "-component" with no tokens and no end, yet expects the limit message, so the count is checked
  // before the block is read.
  const std::string three = std::string(kComponent) + " " + kComponent + " " + kComponent;
  // One character more than the longest path accepted, 4095.
  const std::string long_path(4096, 'a');
  struct case_t {
    std::string line;
    std::string message;
  };
  const case_t cases[] = {
      {"--material -rs 2", "'missing name'"},
      {"--material -name a -kappa", "'missing conductivity'"},
      {"--material -name a -kappa 0", "'-kappa'; value must be positive"},
      {"--material -name a -rcp -3", "'-rcp'; value must be positive"},
      {"--material -name a -rs 0", "'-rs'; value must be positive"},
      {"--material -name a -kappa 0.3x", "'0.3x'; not a number"},
      {"--material -name a -colour red", "'-colour'; garbage after"},
      {"--material -name a -gas", "'missing gas properties'"},
      {"--material -name a -kappa.table", "'missing table path'"},
      {"--material -name a -char " + long_path, "'file path too long (at most 4095 characters)'"},
      {"--material -name a " + three + " -component", "'-component'; exceeded max number of components"},
      {"--material -name a -component rv 280 rc 220", "'-component'; missing component.end"},
      {"--material -name a -component rv 280 colour 3 component.end", "'colour'; unknown component token"},
      {"--material -name a -component rv 280 rc 220 A 1 T 1 T.react 0 psi 1 gamma 1 component.end",
       "'0'; missing min temperature for reaction [K]"},
      {"--material -name a -component rv 1 rc 1 T.react 1 psi 1 gamma 1 component.end",
       "'component.end'; missing coefficient"},
      {"--material -name a -component rv 1 rc 1 T.react 1 psi 1 gamma 1 component.end",
       "'component.end'; missing activation energy [K]"},
      {"--material -name a -id -4", "'-4'; not a number"},
      {"--material -name a -kappa.table " + dir_ + "/missing.dat", "unable to open file:'" + dir_ + "/missing.dat'"},
  };
  for (const case_t& c : cases) {
    EXPECT_EQ(run(c.line), 0) << c.line;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.line << "\n" << err_;
    // A refused line must leave nothing registered. That also lets the cases share the name "a": a
    // leftover record would make the next case fail on the duplicate name instead of its own
    // message.
    EXPECT_EQ(ablation_material_count(), 0u) << c.line;
  }
  // A missing A and T are both reported, in that order.
  run("--material -name a -component rv 1 rc 1 T.react 1 psi 1 gamma 1 component.end");
  EXPECT_LT(err_.find("missing coefficient"), err_.find("missing activation energy"));
  // A table that breaks its format fails the line too.
  const std::string bad = write("bad.dat", "300 1\n200 2\n");
  // The second row's 200 is below the first row's 300. The file opens and its numbers parse, so
  // the order of the rows is what fails the line.
  EXPECT_EQ(run("--material -name a -cp.table " + bad), 0);
  EXPECT_NE(err_.find("must be in ascending order"), std::string::npos) << err_;
  EXPECT_EQ(ablation_material_find("a"), nullptr);
}

TEST_F(material_options_test, NamesAndIdsAreUnique)
{
  ASSERT_EQ(run("--material -name a -id 5"), 1) << err_;
  // This line has no id, so only the name can clash; the next one has a new name, so only the id
  // can.
  EXPECT_EQ(run("--material -name a"), 0);
  EXPECT_NE(err_.find("'a'; already been used"), std::string::npos) << err_;
  EXPECT_EQ(run("--material -name b -id 5"), 0);
  EXPECT_NE(err_.find("'5'; already been used"), std::string::npos) << err_;
  EXPECT_EQ(ablation_material_count(), 1u);
}

TEST_F(material_options_test, AClusterKeepsACopyThatSharesTheTables)
{
  const std::string k = write("k.dat", "300 0.3\n1000 0.9\n");
  ASSERT_EQ(run("--material -name cork -kappa.table " + k), 1) << err_;
  ablation_material_t* registered = ablation_material_get(0);
  cluster_t* c = cluster_register(0);
  ASSERT_NE(c, nullptr);
  c->material = cluster_material_ops().copy(registered);
  ASSERT_NE(c->material, nullptr);
  EXPECT_NE(c->material, registered);
  // The copy is a second record, but both records point at the same table values, so neither may
  // change them as if they were its own.
  EXPECT_EQ(c->material->tables.kappa_table.values.get(), registered->tables.kappa_table.values.get());
  c->material->kappa = 12;  // completions belong to the copy
  EXPECT_EQ(registered->kappa, 0.0);
  ablation_material_free();  // the registry goes first: the copy's tables stay
  // The values must outlive the registry for this lookup to work. The pointer registered is not
  // used again, because its record went with the registry.
  EXPECT_DOUBLE_EQ(eos_ablation_table_1d_lookup(&c->material->tables.kappa_table, 650.0), 0.6);
}

}  // namespace
}  // namespace kavex_test
