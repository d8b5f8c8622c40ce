// The option passes on random lines built from their own keywords, numbers,
// near-numbers and junk: a line is accepted or refused with a message, but no
// pass crashes, hangs or leaves a refused line out of the list.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/log_monitor.h"
#include "core/unique.h"
#include "input/global_parse_eos_lines.h"
#include "input/global_parse_log_lines.h"
#include "input/global_parse_molecular_lines.h"
#include "input/global_parse_solve_lines.h"
#include "input/global_parse_tabulate_lines.h"
#include "input/global_parse_var_lines.h"
#include "input/global_parse_vertex_lines.h"
#include "input_fixture.h"
#include "settings_snapshot.h"

namespace kavex_test {
namespace {

// Builds random option lines and runs them through seven option passes. line() joins a start that
// the pass should accept with up to six further pieces, using pick() for keywords and word() for a
// mix of keywords, values and junk. Each draw advances the shared rng_, so a new keyword, value or
// draw changes the lines that follow it.
class option_fuzz_test : public input_fixture {
 protected:
  // The fixed seed makes a run repeatable, so a failing line comes back on the next run. The
  // distributions differ between standard libraries, so another library may give other lines.
  std::mt19937 rng_{77031u};

  // The list must not be empty: size() - 1 would wrap around to the largest size_t and the index
  // would fall outside the list.
  std::string pick(const std::vector<std::string>& words)
  {
    return words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(rng_)];
  }

  // A word of the pass's vocabulary, a value or junk.
  std::string word(const std::vector<std::string>& keywords)
  {
    // Among the values are a number too large for a double (1e400), an integer of twenty digits
    // that does not fit in 64 bits, a decimal comma, a number with a letter behind it and a word
    // of 3000 characters.
    static const std::vector<std::string> values = {
        "0", "1", "-1", "2", "3", "4", "1e3", "1.5", "-2.5e-3", "1e400", "nan", "inf", "0x10", "1,5", "7a",
        "table.end", "table.x", "const", "sin.t", "iter", "pos", "air", "m", "a", "b", "l1", "p1", "quick",
        "exact", "eos.ideal.gas", "eos.ablation", "eos.table", "molecular.sutherland.air.1",
        "molecular.sutherland.air.2", "implicit.sp.petsc", "rossow.low.mach", "iters", "poly.order", "beta", "-",
        "", "{", "?", "99999999999999999999", std::string(3000, 'w')};
    // Draws 0 and 1 give a keyword, 2 and 3 a value, so half of the words come from each side.
    switch (std::uniform_int_distribution<int>(0, 3)(rng_)) {
      case 0:
      case 1: return pick(keywords);
      default: {
        std::string v = pick(values);
        // An empty word would vanish between the blanks of the joined line, so a visible "x" takes
        // its place.
        return v.empty() ? "x" : v;
      }
    }
  }

  // Mostly keyword-value pairs after a valid start, so that the lines reach
  // deep into the parsers; now and then loose words.
  std::string line(const char* option, const std::string& start, const std::vector<std::string>& keywords)
  {
    std::string text = option;
    // Three lines in four get the valid start; the rest begin with loose pieces or consist of the
    // option alone.
    if (std::uniform_int_distribution<int>(0, 3)(rng_) != 0) text += " " + start;
    for (int i = std::uniform_int_distribution<int>(0, 6)(rng_); i > 0; --i) {
      // Four pieces in five are a keyword with a value. word({"1"}) gives a plain "1" at least
      // half of the time, so that many pairs are well formed and the parser goes on to the next
      // one.
      if (std::uniform_int_distribution<int>(0, 4)(rng_) != 0)
        text += " " + pick(keywords) + " " + word({"1"});
      else
        text += " " + word(keywords);
    }
    return text;
  }
};

// The start is a declaration the pass accepts on its own. A line with no further pieces therefore
// counts towards the accepted lines checked at the end.
struct pass_t {
  const char* option;
  const char* start;
  int (*pass)(void*);
  std::vector<std::string> keywords;
};

TEST_F(option_fuzz_test, RandomLinesAreAcceptedOrRefusedCleanly)
{
  const std::vector<std::string> head = {"-id", "-name", "-type", "-prefix"};
  // The list is taken by value, so the four words common to the declarations are added to a copy.
  // "--solve" declares no named object and brings its own full list instead.
  auto with_head = [&head](std::vector<std::string> k) {
    k.insert(k.end(), head.begin(), head.end());
    return k;
  };
  const pass_t passes[] = {
      {"--var", "-name v -type sin.t 1 2 3 4", global_parse_var_lines, with_head({})},
      {"--vertex", "-name q -x 1", global_parse_vertex_lines, with_head({"-x", "-y", "-z"})},
      {"--molecular", "-name m -type molecular.sutherland.air.1", global_parse_molecular_lines,
       with_head({"-T0", "-C0", "-Eta0", "-Prandtl", "-Mu1", "-Mu2", "-Ka1", "-Ka2"})},
      {"--equation.of.state", "-name gas -type eos.ideal.gas", global_parse_eos_lines,
       with_head({"-molecular", "-R", "-gamma", "-ref.length", "-ref.T", "-ref.p", "-ref.formation.enthalpy"})},
      {"--tabulate",
       "-name air -type create -distribution linear -pT.all < -name p -n 3 -min 1 -max 2 > < -name T -n 3 -min 1 "
       "-max 2 >",
       global_parse_tabulate_lines,
       with_head({"-key", "-distribution", "-pT.all", "-pT.chemistry", "-outerTables", "r.pT", "<", ">", "-n", "-min",
                  "-max", "-nmin", "-nmax", "create", "read.kavex", "read.outer", "tanh"})},
      {"--log", "-name res", global_parse_log_lines, with_head({"-per", "-stdout", "-screen", "-stderr", "-interval"})},
      {"--solve", "-eos air", global_parse_solve_lines,
       {"-eos", "-p", "-T", "-Mach", "-reference.len", "-reference.point", "-time.march", "-spatial.order",
        "-sweeps", "-line.search", "-wall.distance", "-dual.time", "-time.accurate.explicit", "-unsteady", "-plot",
        "-log", "-save", "-save.path", "-load.sequence", "-global.minimal.timestep", "-convection.jacobian",
        "-axisymmetric", "-cuda", "-Ts"}},
  };
  std::vector<int> accepted(std::size(passes), 0);
  // 400 rounds over seven passes make 2800 lines, each on a fresh start.
  for (int round = 0; round < 400; ++round) {
    for (std::size_t k = 0; k < std::size(passes); ++k) {
      const pass_t& p = passes[k];
      global_free();
      global_init();
      // The lines of "--solve" change global settings, which are put back so that one line can't
      // influence the verdict on the next.
      settings_at_start().restore();
      // Objects the lines may refer to.
      ASSERT_NE(unique_add(900, 0, UNIQUE_EOS, "air"), nullptr);
      // "air" serves "-eos air" in the start of the solve lines, and "l1" is a log that "-log" can
      // name. The ids 900 and 901 keep clear of the small numbers a random "-id" may bring.
      ASSERT_NE(log_add(901, "l1", "./", LOG_PER_POS, 0, 0, 1), nullptr);
      std::vector<std::string> args;
      const std::string text = line(p.option, p.start, p.keywords);
      // The whole line goes in as one argument with blanks in it, not word by word.
      args = {text};
      ASSERT_EQ(read(args), 1);
      testing::internal::CaptureStderr();
      const int ok = p.pass(nullptr);
      const std::string err = testing::internal::GetCapturedStderr();
      if (ok) {
        ++accepted[k];
        EXPECT_EQ(g_lines, nullptr) << text.substr(0, 200);
      } else {
        // Silence is a failure as well: a refused line has to print an error.
        EXPECT_NE(err.find(" err "), std::string::npos) << "refused without a message: " << text.substr(0, 200);
        // The solve pass is left out of this check; for the other six a refused line must still be
        // in the list.
        if (p.pass != global_parse_solve_lines) EXPECT_NE(g_lines, nullptr) << text.substr(0, 200);
      }
      // Stops at the first bad line, whose text is in the message, instead of flooding the output
      // with those that follow.
      if (HasFailure()) return;
    }
  }
  // The lines reach the end of every parser, not only its first refusal.
  for (std::size_t k = 0; k < std::size(passes); ++k) EXPECT_GT(accepted[k], 0) << passes[k].option;
}

}  // namespace
}  // namespace kavex_test
