// The reconstruction options of a system: defaults per model, values and
// overrides in the order of the line, the least-squares flag, and messages 4
// and 5 for missing values, unknown keywords and words that are no numbers.
#include <gtest/gtest.h>

#include <string>

#include "core/global_settings.h"
#include "core/option_parse.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "system/sys_uns_reconstruction_options.h"

namespace {

// A model constructor's loop over its line: reconstruction options are
// read, every other word is left to the model (skipped here).
int parse(const char* line, system_t* s, reconstruction_model_e model, std::string* errors)
{
  // Defaults go in before any word is read, so options only override them and a line that fails at
  // its first option still leaves them in place.
  system_pending_defaults(s);
  sys_uns_reconstruction_defaults(s, model);
  option_reader_t r(line);
  testing::internal::CaptureStderr();
  int ok = 1;
  while (const char* word = r.next()) {
    int taken = 0;
    // Words such as -name and mf must also return nonzero here, or the loop would end with ok at
    // 0.
    if (!sys_uns_reconstruction_option(r, word, s, &taken)) {
      ok = 0;
      // Leaves only the loop, so the stderr capture is ended on failure too; gtest allows one
      // capture at a time.
      break;
    }
  }
  *errors = testing::internal::GetCapturedStderr();
  return ok;
}

struct option_case_t {
  const char* line;
  reconstruction_model_e model;
  int ok;
  // Compared as plain numbers, so a renumbering of the enumerators fails the rows:
  // green.gauss.node is 4, venka.3d is 8.
  std::int32_t gradient, kind;
  double k1, k2, venka_k;
  // Expected global flag, which stays 1 when a later green.gauss.cell replaces a least-squares
  // gradient.
  int least_squares;
  const char* message;  // expected in the error output when ok is 0
};

// The two models differ in their default k1 and k2, 5.0 here against 0.5 for W; venka_k starts at
// 5.0 in both.
constexpr auto F = RECONSTRUCTION_FLOW;
constexpr auto W = RECONSTRUCTION_K_OMEGA;

// The option -mlp.k sets both k1 and k2, so order matters: "-mlp.k 3 -mlp.k1 2" ends at 2 and 3,
// while "-mlp.k2 3 -mlp.k 2" ends at 2 and 2.
const option_case_t kCases[] = {
    {"--system -name mf", F, 1, 4, 8, 5.0, 5.0, 5.0, 0, nullptr},
    {"--system -name kw", W, 1, 4, 8, 0.5, 0.5, 5.0, 0, nullptr},
    {"--system -cell.gradient green.gauss.cell -limiter mlp.2d", F, 1, 0, 2, 5.0, 5.0, 5.0, 0, nullptr},
    {"--system -cell.gradient least.square.1 -limiter none", F, 1, 1, 0, 5.0, 5.0, 5.0, 1, nullptr},
    {"--system -cell.gradient least.square.1.5 -limiter 1st", F, 1, 2, 1, 5.0, 5.0, 5.0, 1, nullptr},
    {"--system -cell.gradient least.square.2 -limiter mlp.3d", F, 1, 3, 3, 5.0, 5.0, 5.0, 1, nullptr},
    {"--system -cell.gradient green.gauss.node -limiter mlp.norm", F, 1, 4, 4, 5.0, 5.0, 5.0, 0, nullptr},
    {"--system -limiter mlp.pw", F, 1, 4, 6, 5.0, 5.0, 5.0, 0, nullptr},
    {"--system -limiter venka.2d -venka.k 2.5", W, 1, 4, 7, 0.5, 0.5, 2.5, 0, nullptr},
    {"--system -limiter venka.3d", F, 1, 4, 8, 5.0, 5.0, 5.0, 0, nullptr},
    {"--system -mlp.k 3 -mlp.k1 2", F, 1, 4, 8, 2.0, 3.0, 5.0, 0, nullptr},
    {"--system -mlp.k 2 -mlp.k2 3", W, 1, 4, 8, 2.0, 3.0, 5.0, 0, nullptr},
    {"--system -mlp.k2 3 -mlp.k 2", F, 1, 4, 8, 2.0, 2.0, 5.0, 0, nullptr},
    {"--system -limiter none -limiter mlp.3d -cell.gradient least.square.2 -cell.gradient green.gauss.cell", F, 1, 0, 3,
     5.0, 5.0, 5.0, 1, nullptr},
    {"--system -limiter", F, 0, 4, 8, 5.0, 5.0, 5.0, 0, "missing limiter"},
    {"--system -mlp.k", F, 0, 4, 8, 5.0, 5.0, 5.0, 0, "missing mlp k"},
    {"--system -mlp.k1", F, 0, 4, 8, 5.0, 5.0, 5.0, 0, "missing mlp k1"},
    {"--system -mlp.k2", W, 0, 4, 8, 0.5, 0.5, 5.0, 0, "missing mlp k2"},
    {"--system -venka.k", W, 0, 4, 8, 0.5, 0.5, 5.0, 0, "missing venka k"},
    {"--system -cell.gradient", F, 0, 4, 8, 5.0, 5.0, 5.0, 0, "missing cell gradient"},
    {"--system -limiter venka", F, 0, 4, 8, 5.0, 5.0, 5.0, 0, "'venka'; unknown limiter"},
    {"--system -limiter mlp.pw.2d", F, 0, 4, 8, 5.0, 5.0, 5.0, 0, "unknown limiter"},
    {"--system -cell.gradient least.square", F, 0, 4, 8, 5.0, 5.0, 5.0, 0, "'least.square'; unknown cell gradient"},
    {"--system -venka.k five", F, 0, 4, 8, 5.0, 5.0, 5.0, 0, "'five'; not a number"},
    {"--system -mlp.k 1e999", F, 0, 4, 8, 5.0, 5.0, 5.0, 0, "'1e999'"},
};

TEST(ReconstructionOptions, DefaultsOverridesAndMessages)
{
  for (const option_case_t& t : kCases) {
    SCOPED_TRACE(t.line);
    // The flag lives outside system_t and parsing does not clear it, so without this reset a
    // least-squares row would leak its 1 into the next.
    g_least_squares_gradient = 0;
    system_t s{};
    std::string errors;
    EXPECT_EQ(parse(t.line, &s, t.model, &errors), t.ok);
    EXPECT_EQ(s.cell_gradient, t.gradient);
    EXPECT_EQ(s.limiter.kind, t.kind);
    // Exact comparison holds because values such as 0.5, 2.5 and 5.0 have exact binary forms.
    EXPECT_EQ(s.limiter.k1, t.k1);
    EXPECT_EQ(s.limiter.k2, t.k2);
    EXPECT_EQ(s.limiter.venka_k, t.venka_k);
    EXPECT_EQ(g_least_squares_gradient, t.least_squares);
    if (t.message) {
      EXPECT_NE(errors.find(t.message), std::string::npos) << errors;
      // The message must also quote the input line it came from.
      EXPECT_NE(errors.find("error in input: '--system"), std::string::npos) << errors;
    } else {
      // An accepted line must print nothing at all to stderr.
      EXPECT_EQ(errors, "");
    }
  }
  // Clears what the last rows may have set, for other tests in the same process.
  g_least_squares_gradient = 0;
}

TEST(ReconstructionOptions, KeywordsOfTheSummaries)
{
  EXPECT_STREQ(sys_uns_cell_gradient_keyword(GRADIENT_GREEN_GAUSS_NODE), "green.gauss.node");
  EXPECT_STREQ(sys_uns_cell_gradient_keyword(GRADIENT_LEAST_SQUARE_1_5), "least.square.1.5");
  EXPECT_STREQ(sys_uns_limiter_keyword(LIMITER_MLP_PW), "mlp.pw");
  EXPECT_STREQ(sys_uns_limiter_keyword(LIMITER_VENKA_3D), "venka.3d");
  // This enumerator has no keyword, in line with the table's refusal of "mlp.pw.2d".
  EXPECT_STREQ(sys_uns_limiter_keyword(LIMITER_MLP_PW_2D), "(none)");
}

}  // namespace
