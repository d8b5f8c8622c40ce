// The input reader: command line and included files into option lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/global.h"
#include "input/global_read_input.h"
#include "input_fixture.h"

namespace kavex_test {
namespace {

using lines_t = std::vector<std::string>;

// Feeds command lines and small input files to the reader and compares the resulting option lines
// blank for blank. Words go in through read(), which answers 1 on success and 0 on failure, and
// the outcome comes back through lines(). Trailing blanks in the expected lines matter: a word
// from the command line brings one after it, while a file line that continues an option is joined
// on with one before it. Failures are judged by their message in the error stream.
class reader_test : public input_fixture {};

struct command_line_case_t {
  const char* what;
  lines_t args;
  lines_t expected;
};

TEST_F(reader_test, CommandLineBecomesOptionLines)
{
  // The cutting characters act at different moments. '!' drops the rest of the command line before
  // it is split, so "--bc -name w" is lost with it; '#' and '%' cut within one option line after
  // the split, so the "--bc" behind them survives.
  const command_line_case_t cases[] = {
      {"no arguments", {}, {}},
      {"two options", {"--solve", "-iterations", "5", "--bc", "-name", "w"}, {"--solve -iterations 5 ", "--bc -name w "}},
      {"text before the first option is dropped", {"x", "--solve"}, {"--solve "}},
      {"a word holding -- is split there", {"--uns", "-prefix", "grid--v2"}, {"--uns -prefix grid", "--v2 "}},
      {"! cuts before splitting", {"--solve", "-p", "1", "!", "--bc", "-name", "w"}, {"--solve -p 1 "}},
      {"# cuts after splitting", {"--solve", "-p", "1", "#", "--bc", "-name", "w"}, {"--solve -p 1 ", "--bc -name w "}},
      {"% cuts after splitting", {"--solve", "-p", "1%x", "--bc"}, {"--solve -p 1", "--bc "}},
      {"control characters vanish, bytes above 127 stay",
       {"--bc", "-name", "caf\xc3\xa9\x01\x7f"},
       {"--bc -name caf\xc3\xa9\x7f "}},
  };
  for (const auto& c : cases) {
    // Rebuilt before each row, to keep the option lines of one row out of the next.
    global_free();
    global_init();
    ASSERT_EQ(read(c.args), 1) << c.what;
    EXPECT_EQ(lines(), c.expected) << c.what;
  }
}

TEST_F(reader_test, HashCommentInFileStillSplitsAtDashes)
{
  // The second line does not begin with "--", so it joins the first: "--solve -iterations 5 #
  // comment ". The split at "--bc" comes before the cut at '#', which leaves "--solve -iterations
  // 5 " and a live "--bc -name w".
  const std::string f = write("a.inp", "--solve -iterations 5\n# comment --bc -name w\n");
  ASSERT_EQ(read({"--f", f}), 1);
  EXPECT_EQ(lines(), (lines_t{"--solve -iterations 5 ", "--bc -name w"}));
}

TEST_F(reader_test, BangCommentInFileHidesEverything)
{
  const std::string f = write("a.inp", "--solve -iterations 5\n! comment --bc -name w\n");
  ASSERT_EQ(read({"--f", f}), 1);
  EXPECT_EQ(lines(), (lines_t{"--solve -iterations 5 "}));
}

TEST_F(reader_test, IncludedFileLinesStandWhereTheIncludeStood)
{
  const std::string b = write("b.inp", "--log -name b\r\n");
  const std::string a = write("a.inp", "--bc -name a\n--f " + b + "\n--plot -name c\n");
  ASSERT_EQ(read({"--solve", "--f", a, "--system", "-name", "s"}), 1);
  EXPECT_EQ(lines(), (lines_t{"--solve ", "--bc -name a", "--log -name b", "--plot -name c", "--system -name s "}));
}

TEST_F(reader_test, QuestionMarkInAnIncludePathIsABlank)
{
  const std::string f = write("my case.inp", "--bc -name a\n");
  std::string marked = f;
  // The last blank is the one in the file name, whatever the folder is called; the file on disk
  // keeps its blank.
  marked.replace(marked.rfind(' '), 1, "?");
  ASSERT_EQ(read({"--f", marked}), 1);
  EXPECT_EQ(lines(), (lines_t{"--bc -name a"}));
}

TEST_F(reader_test, LeadingLinesOfAFileContinueTheLineBeforeTheInclude)
{
  // Two blanks stand before "-b": one follows the command-line word "-a", the other joins the file
  // line on. The blank after "1" joined the note that was then cut.
  const std::string f = write("a.inp", "-b 1\n# note\n--bc\n");
  ASSERT_EQ(read({"--solve", "-a", "--f", f}), 1);
  EXPECT_EQ(lines(), (lines_t{"--solve -a  -b 1 ", "--bc"}));
}

TEST_F(reader_test, EmptyFileAddsNothing)
{
  const std::string f = write("empty.inp", "");
  ASSERT_EQ(read({"--solve", "--f", f}), 1);
  EXPECT_EQ(lines(), (lines_t{"--solve "}));
}

TEST_F(reader_test, TabJoinsWordsAndIncludeWordsMayFollowComments)
{
  const std::string b = write("b.inp", "--bc -name b\n");
  // A tab vanishes like other control characters instead of separating words, so "-iterations\t5"
  // becomes "-iterations5".
  const std::string a = write("a.inp", "--solve -iterations\t5\n--f " + b + "# trailing comment\n");
  ASSERT_EQ(read({"--f", a}), 1);
  EXPECT_EQ(lines(), (lines_t{"--solve -iterations5", "--bc -name b"}));
}

TEST_F(reader_test, LongPhysicalLineStaysWhole)
{
  // A word longer than any fixed buffer must not be cut by an inserted blank.
  const std::string word(10000, 'x');
  const std::string f = write("long.inp", "--uns -prefix " + word + "\n");
  ASSERT_EQ(read({"--f", f}), 1);
  EXPECT_EQ(lines(), (lines_t{"--uns -prefix " + word}));
}

struct failure_case_t {
  const char* what;
  std::string file;     // written as bad.inp when not empty
  lines_t args;         // "@" stands for the path of bad.inp
  std::string message;  // expected in the error stream
};

TEST_F(reader_test, BadInputFailsWithNumberedMessage)
{
  const std::string missing = dir_ + "/missing.inp";
  const std::string fifo = dir_ + "/pipe.inp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The overlong line is sized from INPUT_LINE_LENGTH but its message spells the limit in digits,
  // so a change of the constant has to be repeated there.
  const failure_case_t cases[] = {
      {"include without a file", "", {"--solve", "--f"}, "err 0003: error in input: '--f '"},
      {"missing file", "", {"--f", missing}, "err 0014: unable to open file:'" + missing + "'"},
      {"a file including itself", "--f @\n", {"--f", "@"}, "levels deep (does a file include itself?)"},
      {"a file including itself twice", "--f @\n--f @\n", {"--f", "@"}, "(does a file include itself?)"},
      {"a line beyond the reader's limit", "--uns -prefix " + std::string(INPUT_LINE_LENGTH + 10, 'y') + "\n",
       {"--f", "@"}, "is longer than 1048576 characters"},
      {"an include of a directory", "", {"--f", "."}, "err 0016: unable to read file:'.'"},
      // Nobody writes to the FIFO: reading it would wait for ever.
      {"an include of a FIFO", "", {"--f", fifo}, "err 0016: unable to read file:'" + fifo + "'"},
  };
  for (const auto& c : cases) {
    global_free();
    global_init();
    const std::string path = dir_ + "/bad.inp";
    std::string file = c.file;
    // The search starts from the front after each replacement, so the path put in must not hold an
    // '@' itself.
    for (std::size_t at; (at = file.find('@')) != std::string::npos;) file.replace(at, 1, path);
    if (!file.empty()) write("bad.inp", file);
    lines_t args = c.args;
    for (auto& a : args)
      if (a == "@") a = path;
    testing::internal::CaptureStderr();
    const int ok = read(args);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 0) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
  }
}

}  // namespace
}  // namespace kavex_test
