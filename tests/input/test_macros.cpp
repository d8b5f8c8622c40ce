// Macros: "--def key value" and "$key" / "${key}" references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/global.h"
#include "input/global_macros.h"
#include "input_fixture.h"

namespace kavex_test {
namespace {

using lines_t = std::vector<std::string>;

class macros_test : public input_fixture {};

struct macro_case_t {
  const char* what;
  lines_t args;
  std::string expected;  // the line that begins with "--bc"
  std::string warning = "";  // what the error stream holds
};

std::string bc_line(const lines_t& lines)
{
  for (const auto& l : lines)
    if (l.rfind("--bc", 0) == 0) return l;
  return "<no --bc line>";
}

TEST_F(macros_test, ReferencesAreReplaced)
{
  const macro_case_t cases[] = {
      {"unbraced reference", {"--def", "p", "101325", "--bc", "-p", "$p"}, "--bc -p 101325 "},
      {"braced reference followed by letters", {"--def", "p", "7", "--bc", "-name", "w${p}x"}, "--bc -name w7x "},
      {"every occurrence", {"--def", "p", "7", "--bc", "$p", "$p", "${p}"}, "--bc 7 7 7 "},
      // A key defined twice (on the command line and again in an included
      // file) takes the later value, and a warning names both.
      {"the last definition wins everywhere", {"--bc", "$p", "--def", "p", "1", "--def", "p", "2"}, "--bc 2 ",
       "# [***] wrn 0173: macro 'p' is defined twice ('1', then '2'): the later definition is taken everywhere \n"},
      {"a key defined twice alike", {"--def", "p", "1", "--bc", "$p", "--def", "p", "1"}, "--bc 1 "},
      {"used before its definition", {"--bc", "-T", "$T", "--def", "T", "300"}, "--bc -T 300 "},
      {"a value of several words", {"--def", "opt", "-iterations", "5", "--bc", "$opt"}, "--bc -iterations 5 "},
      {"a value referring to another macro", {"--def", "a", "x$b", "--def", "b", "y", "--bc", "$a"}, "--bc xy "},
      {"the longer key wins", {"--def", "p", "1", "--def", "pp", "2", "--bc", "$pp", "$p"}, "--bc 2 1 "},
      {"the longer key wins in any order", {"--def", "pp", "2", "--def", "p", "1", "--bc", "$pp"}, "--bc 2 "},
      {"a lone $ is no reference", {"--def", "p", "1", "--bc", "$", "5$", "-name", "a$"}, "--bc $ 5$ -name a$ "},
      {"without definitions a line without references is untouched", {"--bc", "-p", "5$"}, "--bc -p 5$ "},
      {"blanks around key and value are trimmed", {"--def", " k ", " v ", "--bc", "$k"}, "--bc v "},
  };
  for (const auto& c : cases) {
    global_free();
    global_init();
    testing::internal::CaptureStderr();
    ASSERT_EQ(read_and_expand(c.args), 1) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.what;
    EXPECT_EQ(bc_line(lines()), c.expected) << c.what;
  }
}

// The case's file defines what the command line defined too: the file's
// value is taken, and the warning names both.
TEST_F(macros_test, AKeyRedefinedInAnIncludedFileIsNamed)
{
  const std::string path = write("case.inp", "--def kinetics none\n--bc -kinetics $kinetics\n");
  testing::internal::CaptureStderr();
  ASSERT_EQ(read_and_expand({"--def", "kinetics", "laminar", "--f", path}), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(bc_line(lines()), "--bc -kinetics none");
  EXPECT_NE(err.find("wrn 0173: macro 'kinetics' is defined twice ('laminar', then 'none')"), std::string::npos) << err;
}

TEST_F(macros_test, DefLinesStayInTheList)
{
  ASSERT_EQ(read_and_expand({"--def", "p", "1", "--bc", "$p"}), 1);
  EXPECT_EQ(lines(), (lines_t{"--def p 1 ", "--bc 1 "}));
  EXPECT_STREQ(global_macro_value("p"), "1");
}

struct macro_failure_t {
  const char* what;
  lines_t args;
  std::string message;
};

TEST_F(macros_test, BadDefinitionsAndRunawayMacrosFail)
{
  std::vector<std::string> long_uses = {"--def", "m", std::string(1 << 20, 'x'), "--bc"};
  long_uses.insert(long_uses.end(), 100000, "$m");
  const macro_failure_t cases[] = {
      {"a key without value", {"--def", "p", "--bc"}, "err 0003: error in input: '--def p '"},
      {"no key at all", {"--def", "--bc"}, "err 0003: error in input: '--def '"},
      {"a macro referring to itself", {"--def", "a", "x$a", "--bc", "$a"}, "(does a macro refer to itself?)"},
      {"two macros referring to each other", {"--def", "a", "$b", "--def", "b", "$a", "--bc", "$a"},
       "(does a macro refer to itself?)"},
      {"a macro doubling itself", {"--def", "a", "$a$a$a$a", "--bc", "$a"}, "(does a macro refer to itself?)"},
      // A reference that names no macro would otherwise reach a parser as a
      // name or a path, and a misspelt key would pass unnoticed.
      {"an undefined key", {"--def", "p", "1", "--bc", "-name", "$q"},
       "err 0005: error in input: '--bc -name $q '; '$q'; undefined macro"},
      {"an undefined braced key", {"--def", "p", "1", "--bc", "-name", "w${q}x"}, "'${q}'; undefined macro"},
      {"a braced key never closed", {"--def", "p", "1", "--bc", "-name", "${p"}, "'${p'; undefined macro"},
      {"a reference without any definition", {"--bc", "-name", "$p"}, "'$p'; undefined macro"},
      {"a definition referring to an undefined key", {"--def", "a", "$b", "--bc", "$a"}, "'$b'; undefined macro"},
      // One round of 100,000 uses of a 1 MiB value would need 100 GB: the
      // line limit holds while the line grows.
      {"a long value used many times on one line", long_uses, "longer than 1048576 characters"},
  };
  for (const auto& c : cases) {
    global_free();
    global_init();
    testing::internal::CaptureStderr();
    const int ok = read_and_expand(c.args);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 0) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
    EXPECT_EQ(err.find(" err "), err.rfind(" err ")) << "reported once: " << c.what;
  }
}

}  // namespace
}  // namespace kavex_test
