// The reader and the macro passes on random bytes and long lines: they may
// refuse the input, but they never crash, and what they accept holds only
// clean option lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/global.h"
#include "input_fixture.h"

namespace kavex_test {
namespace {

// Feeds 300 rounds of random option text to read_and_expand, partly as arguments and partly
// through a file named by "--f". When the call returns non-zero, expect_clean checks the resulting
// lines; a refused round only has to return. The global state is rebuilt for each round, but the
// generator runs on, so a round's text depends on the draws before it.
class reader_fuzz_test : public input_fixture {
 protected:
  std::mt19937 rng_{20240206u};

  // Random text biased towards the characters the reader reacts to.
  std::string random_text(std::size_t max_length)
  {
    static const std::string special = "--!#%$${}\t\n\r \x01?";
    std::uniform_int_distribution<std::size_t> length(0, max_length);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> byte(0, 255);
    // The upper bound of this distribution is inclusive, hence the minus one.
    std::uniform_int_distribution<std::size_t> sp(0, special.size() - 1);
    std::string s;
    const std::size_t n = length(rng_);
    for (std::size_t i = 0; i < n; ++i) {
      const int k = pick(rng_);
      if (k == 0)
        s += special[sp(rng_)];
      else if (k == 1)
        s += "--";
      else
        s += static_cast<char>(byte(rng_));
    }
    return s;
  }

  static void expect_clean(const std::vector<std::string>& lines)
  {
    for (const auto& l : lines) {
      ASSERT_GE(l.size(), 2u);
      EXPECT_EQ(l.compare(0, 2, "--"), 0) << l;
      for (char c : l) {
        // Without the cast, a byte above 127 would be negative where char is signed and would fail
        // this check.
        EXPECT_GE(static_cast<unsigned char>(c), 32u) << l;
        EXPECT_TRUE(c != '!' && c != '#' && c != '%') << l;
      }
    }
  }
};

TEST_F(reader_fuzz_test, RandomInputNeverCrashes)
{
  const std::string other = write("other.inp", "--bc -name other\n");
  for (int round = 0; round < 300; ++round) {
    global_free();
    global_init();
    std::vector<std::string> args;
    std::uniform_int_distribution<int> count(0, 6);
    for (int i = count(rng_); i > 0; --i) args.push_back(random_text(40));
    std::string file = random_text(400);
    if (round % 3 == 0) file += "\n--f " + other + "\n";
    if (round % 10 == 0) file += "\n--def k v$k\n--bc $k\n";
    // Round 0 and every 25th after it add a line of 25,003 characters.
    if (round % 25 == 0) file += std::string(20000, 'z') + "--x" + std::string(5000, '-') + "\n";
    args.push_back("--f");
    args.push_back(write("fuzz.inp", file));
    args.push_back("--def");
    args.push_back(random_text(10) + " " + random_text(10));
    testing::internal::CaptureStderr();
    const int ok = read_and_expand(args);
    testing::internal::GetCapturedStderr();
    if (ok) expect_clean(lines());
    // A failed ASSERT in expect_clean leaves only that helper, so the loop has to stop here.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kavex_test
