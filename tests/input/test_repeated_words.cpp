// A sub-option given twice on one line with different values: the line takes
// the last, and the check of the main options names both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/global.h"
#include "input/global_main_options.h"
#include "input/global_repeated_words.h"
#include "input_fixture.h"

namespace kavex_test {
namespace {

// Checks the search for contradicting repeats in two steps. A table hands option lines straight to
// global_repeated_words and compares the entries it returns, each a word with its first and last
// value; then one command line goes through the reader and the check of the main options, which
// must turn such an entry into a single warning and still succeed.
struct repeat_case_t {
  const char* what;
  const char* line;
  // Empty when nothing may be reported. Otherwise in the order in which the words first appear: in
  // "-p 1 -T 2 -T 3 -p 4" the entry for "-p" comes first, though "-T" is repeated sooner.
  std::vector<repeated_word_t> repeated;
};

// Writes an entry as "-T: 2000 / 300".
void PrintTo(const repeated_word_t& r, std::ostream* os) { *os << r.word << ": " << r.first << " / " << r.last; }

TEST(RepeatedWords, OnlyValuesThatDifferAreNamed)
{
  // Comparing just the first and last values would not do: "-Mach 2 -Mach 3 -Mach 2" is reported
  // as 2 and 2 because of the 3 between. A value is everything up to the next sub-option, with
  // negative numbers included, so "0 0 -1" is compared whole. For "-line.search" the word after it
  // belongs to the name, which is why "iters 2" and "min.dq 0.2" do not clash.
  const repeat_case_t cases[] = {
      {"a wall temperature twice", "--bc -name plate -type noslip.wall -T 2000 -T 300 ", {{"-T", "2000", "300"}}},
      {"the same value twice", "--bc -name plate -T 300 -T 300 ", {}},
      {"a negative number is a value", "--solve -reference.point 0 0 -1 -reference.point 0 0 -2 ",
       {{"-reference.point", "0 0 -1", "0 0 -2"}}},
      {"three values: the first and the last", "--solve -Mach 2 -Mach 3 -Mach 4 ", {{"-Mach", "2", "4"}}},
      {"back to the first value after another", "--solve -Mach 2 -Mach 3 -Mach 2 ", {{"-Mach", "2", "2"}}},
      {"two words, each once more", "--solve -p 1 -T 2 -T 3 -p 4 ", {{"-p", "1", "4"}, {"-T", "2", "3"}}},
      {"a flag twice", "--solve -precondition -precondition ", {}},
      {"a time march chosen twice", "--solve -time.march explicit.rk3 -time.march implicit.pgs ",
       {{"-time.march", "explicit.rk3", "implicit.pgs"}}},
      {"each line-search word sets its own option", "--solve -line.search iters 2 -line.search min.dq 0.2 ", {}},
      {"a line-search option twice", "--solve -line.search iters 2 -line.search iters 3 ",
       {{"-line.search iters", "2", "3"}}},
      {"the lists of log and plot items", "--solve -log a iter -log b time -plot p rank -plot q orig ", {}},
      {"a boundary's log items in two logs", "--bc -name w -log a cd -log b cl ", {}},
      {"a system's items", "--system -name f -plot p T -plot q r -log a cfl -log b dt -table t T -table u r ", {}},
      {"a system's number twice", "--system -name f -venka.k 5 -venka.k 500 ", {{"-venka.k", "5", "500"}}},
      {"the components of a material", "--material -name m -component 1 2 component.end -component 3 4 component.end ",
       {}},
      {"motion laws add up", "--uns -name g -dof.velocity.motion 1 0 0 -dof.velocity.motion 2 0 0 ", {}},
      {"a cluster's prefix twice", "--uns -name g -prefix.starcd a -prefix.starcd b ", {{"-prefix.starcd", "a", "b"}}},
      {"a mixture's Schmidt number twice", "--multi.component.gas -name air -Sc 0.7 -Sc 0.9 ", {{"-Sc", "0.7", "0.9"}}},
      {"an initial state", "--init -name hi -p 1 -p 2 ", {{"-p", "1", "2"}}},
      {"a plot", "--plot -name f -interval 5 -interval 10 ", {{"-interval", "5", "10"}}},
      // Lines whose sub-options repeat by design are not compared.
      {"ranges of ranks", "--parallel -rank 1 -threads 2 -rank 2 -threads 4 ", {}},
      {"the axes of a table", "--tabulate -name t -pT.all < -name p -n 2 > < -name T -n 3 > ", {}},
      {"PETSc options", "--petsc -name s -ksp_rtol 1e-3 -ksp_rtol 1e-4 ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(global_repeated_words(c.line), c.repeated) << c.what;
}

// The reader keeps its lines in global state, hence the fixture; the table above passes plain
// strings and needs none.
class repeated_words_check : public input_fixture {};

// The check of the main options warns, once, and lets the line pass.
TEST_F(repeated_words_check, TheCheckWarnsAndGoesOn)
{
  // "--solve -p 1" repeats nothing and must add no warning of its own.
  ASSERT_EQ(read({"--bc", "-name", "plate", "-type", "noslip.wall", "-T", "2000", "-T", "300", "--solve", "-p", "1"}),
            1);
  // Capturing starts after the read, so the text compared below comes from the check alone.
  testing::internal::CaptureStderr();
  EXPECT_EQ(global_check_main_options(nullptr), 1);
  // Comparing the whole stream also proves that nothing else was printed. The quoted line ends in
  // a blank because the reader puts one after each command-line word.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "# [***] wrn 0173: '-T' is given twice on the line '--bc -name plate -type noslip.wall -T 2000 -T 300 ' "
            "('-T 2000', then '-T 300'): the last is taken \n");
}

}  // namespace
}  // namespace kavex_test
