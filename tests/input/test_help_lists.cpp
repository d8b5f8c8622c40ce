// The lists of "--h" against the parser's own tables: every system type,
// time march, convective Jacobian, boundary kind, equation-of-state type,
// material option, boundary value and motion log item the input accepts is
// named in its section, below the fixed part each section keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/bc_kinds.h"
#include "core/system_type.h"
#include "input/global_parse_bc_lines.h"
#include "input/global_parse_eos_lines.h"
#include "input/global_parse_material_lines.h"
#include "input/global_parse_solve_lines.h"
#include "input/global_parse_uns.h"
#include "support/run_command.h"

namespace kavex_test {
namespace {

// Runs "--h" once for the whole suite and keeps its output in static strings, as the suite hooks
// are static and each test gets a new fixture object. The tests only read the text: section() cuts
// out one part, has_line() and names() search it.
class HelpLists : public testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    dir_ = new std::string(make_temp_dir("help-lists"));
    const command_result_t r = run_kavex(0, {"--h"}, *dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    help_ = new std::string(r.out);
  }
  static void TearDownTestSuite()
  {
    // With an error code, remove_all does not throw when the directory cannot be removed, so the
    // strings are still deleted.
    std::error_code ignored;
    std::filesystem::remove_all(*dir_, ignored);
    delete dir_;
    delete help_;
  }

  // The text of the section under the banner of `title`, up to the next banner.
  static std::string section(const std::string& title)
  {
    // Rebuilds the banner as printed: a rule, the title row and a rule, each 77 wide. The row is
    // 76 characters plus the "#" put before it; replace() swaps as many characters as it writes,
    // so the width stays. "--system" has 8 characters and starts at index (77 - 8) / 2 = 34.
    const std::string rule(77, '#');
    std::string line(76, ' ');
    line[0] = line[75] = '#';
    line.replace(static_cast<std::size_t>((77 - static_cast<long>(title.size())) / 2), title.size(), title);
    const std::string banner = rule + "\n#" + line + "\n" + rule + "\n";
    const std::size_t start = help_->find(banner);
    if (start == std::string::npos) return "";
    const std::size_t body = start + banner.size();
    // The text ends before the newline in front of the next rule, so a last line right above a
    // banner has no newline of its own. Without a later banner, npos - body is more than what is
    // left and substr() runs to the end.
    return help_->substr(body, help_->find("\n" + rule, body) - body);
  }

  static std::string* dir_;
  static std::string* help_;
};

std::string* HelpLists::dir_ = nullptr;
std::string* HelpLists::help_ = nullptr;

bool has_line(const std::string& text, const std::string& line)
{
  // The second test is for the first line, which has no newline before it. The line must match
  // whole and end in a newline.
  return text.find("\n" + line + "\n") != std::string::npos || text.rfind(line + "\n", 0) == 0;
}

// A line of the section that starts with the word (a syntax line or an
// indented list line, with or without a note behind the word).
bool names(const std::string& text, const std::string& word)
{
  // The word has to open a line, behind at most two tabs, and end at a newline or blank: "-Ts" is
  // not found in "-Tsx" or in the middle of a line. The first line of the text is not seen, as no
  // newline precedes it.
  for (const std::string& lead : {std::string("\n"), std::string("\n\t"), std::string("\n\t\t")})
    for (const std::string& tail : {std::string("\n"), std::string(" ")})
      if (text.find(lead + word + tail) != std::string::npos) return true;
  return false;
}

TEST_F(HelpLists, EverySystemTypeIsListed)
{
  const std::string system = section("--system");
  ASSERT_FALSE(system.empty());
  // The six types the help has always led with, then the others.
  EXPECT_NE(system.find("\tideal.gas.mf.inviscid\n\tideal.gas.mf.viscous\n\tideal.gas.mf.tnt\n\tideal.gas.mf.sst\n"
                        "\tturbulent.kw.tnt\n\tideal.gas.mf.sa (not available in this build)\n\tand:\n"),
            std::string::npos)
      << system;
  // Guards the loop below, which would pass without checking anything on an empty table.
  ASSERT_GT(system_type_count(), 20u);
  for (std::uint32_t k = 0; k < system_type_count(); ++k) {
    const system_type_t* t = system_type_at(k);
    EXPECT_TRUE(names(system, t->keyword)) << t->keyword;
  }
  EXPECT_NE(system.find("\tmcg.sst (with a later turbulent.kw.sst or turbulent.kw.sst.sas system)\n"),
            std::string::npos);
  EXPECT_NE(system.find("\tablation.energy.eq (a finite-element system of the solid of --material)\n"),
            std::string::npos);
  EXPECT_TRUE(names(system, "-relax.adaptive"));
}

TEST_F(HelpLists, EveryTimeMarchAndJacobianIsListed)
{
  const std::string solve = section("--solve");
  ASSERT_FALSE(solve.empty());
  const std::size_t marches = solve.find("-time.march $timemarch\n");
  const std::size_t after = solve.find("\n-global.minimal.timestep\n");
  ASSERT_NE(marches, std::string::npos);
  ASSERT_NE(after, std::string::npos);
  // The + 1 keeps the newline in front of "-global.minimal.timestep". The search below asks for a
  // newline behind each keyword and would miss one standing on the last line without it. Both
  // positions are asserted first, since npos would spoil the length.
  const std::string listing = solve.substr(marches, after + 1 - marches);
  for (const char* march : global_time_march_keywords())
    EXPECT_NE(listing.find("\n\t\t" + std::string(march) + "\n"), std::string::npos) << march;
  // The fixed groups stay as they were, implicit.rk5.R.pgs among the Krylov ones.
  EXPECT_NE(listing.find("\tKrylov-based Implicit (Runge-Kutta R):\n\t\timplicit.rk3.R.petsc\n\t\timplicit.rk4.R.petsc\n"
                         "\t\timplicit.rk5.R.pgs\n"),
            std::string::npos);
  EXPECT_NE(listing.find("\t\timplicit.petsc\n"), std::string::npos);
  const std::size_t jacobian = solve.find("-convection.jacobian $flx\n");
  ASSERT_NE(jacobian, std::string::npos);
  // Jacobian words can share a line, separated by commas, so they are searched as plain
  // substrings. The block is cut out first, or a word elsewhere in the section would count.
  const std::string jacobians = solve.substr(jacobian, solve.find("\n-spatial.order", jacobian) - jacobian);
  for (const char* j : global_convection_jacobian_keywords())
    EXPECT_NE(jacobians.find(j), std::string::npos) << j;
  EXPECT_NE(jacobians.find("\tand: rusanov, steger, steger.mod\n"), std::string::npos) << jacobians;
  for (const char* word : {"-unsteady", "-no.recession", "-porosity", "-Ts", "-Pg", "-line.search"})
    EXPECT_TRUE(names(solve, word)) << word;
  EXPECT_TRUE(has_line(solve, "-line.search alpha #alpha"));
}

TEST_F(HelpLists, EveryBoundaryKindAndValueIsListed)
{
  const std::string bc = section("--bc");
  ASSERT_FALSE(bc.empty());
  for (const bc_kind_row_t& kind : kBcKinds) {
    // A row without a keyword has nothing to look up, and find() must not get a null pointer.
    if (!kind.keyword) continue;
    EXPECT_NE(bc.find(kind.keyword), std::string::npos) << kind.keyword;
  }
  EXPECT_NE(bc.find("\n\tthe walls of an ablating solid (--material): solid.wall\n"), std::string::npos);
  for (const char* word : global_bc_value_words()) EXPECT_TRUE(names(bc, word)) << word;
  for (const char* word : global_bc_thermal_words()) EXPECT_TRUE(names(bc, word)) << word;
  EXPECT_EQ(bc.find("see the README"), std::string::npos) << "every word has its own text";
}

TEST_F(HelpLists, EveryGasTypeAndMaterialOptionIsListed)
{
  const std::string eos = section("--equation.of.state");
  // has_line() wants nothing behind the type, unlike names(), which allows a note.
  for (const char* type : global_eos_type_keywords()) EXPECT_TRUE(has_line(eos, std::string("type: ") + type)) << type;
  const std::string material = section("--material");
  ASSERT_FALSE(material.empty());
  for (const char* word : global_material_option_words()) EXPECT_TRUE(names(material, word)) << word;
  EXPECT_EQ(material.find("see the README"), std::string::npos);
}

TEST_F(HelpLists, EveryMotionLogItemIsListed)
{
  const std::string uns = section("--uns");
  const std::vector<const char*> words = global_dof_log_words();
  ASSERT_GT(words.size(), 35u);
  for (const char* word : words) EXPECT_TRUE(has_line(uns, word)) << word;
  EXPECT_EQ(uns.find("\tsee the README"), std::string::npos);
}

TEST_F(HelpLists, TheQuickListNamesTheOtherModes)
{
  const std::string quick = section("Quick");
  // The entries are whole lines, so "--f $file" includes its placeholder.
  for (const char* mode : {"--f $file", "--vessa.help", "--n", "--dry.run", "--no.restart.save", "--post"})
    EXPECT_TRUE(has_line(quick, mode)) << mode;
}

}  // namespace
}  // namespace kavex_test
