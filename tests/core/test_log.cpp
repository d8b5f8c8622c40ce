#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/global.h"
#include "core/log.h"
#include "core/parallel.h"
#include "support/run_command.h"

using kavex_test::read_file;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Points the run files at fresh paths and restores the rank state afterwards.
class LogTest : public testing::Test {
 protected:
  void SetUp() override
  {
    dir_ = kavex_test::make_temp_dir("log");
    g_run.stdout_path = strdup((dir_ + "/run.stdout").c_str());
    g_run.stderr_path = strdup((dir_ + "/run.stderr").c_str());
    g_run.echo_path = strdup((dir_ + "/run.echo").c_str());
  }
  void TearDown() override
  {
    log_free_run_file_names();
    g_world_rank = 0;
    g_designated_mstr_rank = 0;
    while (g_lines) g_lines = list_remove(g_lines, g_lines->data);
  }
  std::string stdout_file() const { return read_file(dir_ + "/run.stdout"); }
  std::string stderr_file() const { return read_file(dir_ + "/run.stderr"); }
  std::string dir_;
};

}  // namespace

TEST(MessageTable, CodesAndExactTexts)
{
  EXPECT_EQ(log_msg_fmt(1), nullptr);
  EXPECT_EQ(log_msg_fmt(174), nullptr);
  for (unsigned long c = 0; c < LOG_MSG_COUNT; ++c)
    if (c != 1) {
      EXPECT_NE(log_msg_fmt(c), nullptr) << c;
    }
  struct {
    unsigned long code;
    const char* text;
  } const cases[] = {
      {0, "bug in file: '%s:%ld'\n"},
      {2, "owernership not determinded for %s:%lu vertex\n"},
      {5, "error in input: '%s'; '%s'; %s\n"},
      {6, "insufficient memory during allocation at: '%s:%ld', bytes:%zu.\n"},
      {46, "Wall distance is implemented for a single cluster"},
      {79, "Rank:%4ld;   Threads: %4ld; designated to: %s\n"},
      {89, " pT table accuracy analysis %s:\n    maximal absolute error: %+13e; maximal relative error: %7.4f%%; "
           "error norm: %7.4f%%\n"},
      {120, " "},
      {160, "dimension is set to: %s\n"},
      {165, "Equilbirum tabulated ideal gas\n"},
      {171, "Average %s time: %e [s]\n"},
      {173, "%s \n"},
  };
  for (const auto& c : cases) EXPECT_STREQ(log_msg_fmt(c.code), c.text) << c.code;
}

TEST_F(LogTest, StdoutPrefixesByLevel)
{
  struct {
    unsigned level;
    const char* line;
  } const cases[] = {
      {LOG_LEVEL_BUG, "# bug 0003: error in input: 'x'\n"}, {LOG_LEVEL_ERR, "# err 0003: error in input: 'x'\n"},
      {LOG_LEVEL_WRN, "# wrn 0003: error in input: 'x'\n"}, {LOG_LEVEL_INF, "# error in input: 'x'\n"},
      {LOG_LEVEL_CONT, " error in input: 'x'\n"},           {LOG_LEVEL_DBG, ""},
  };
  std::string expected_file;
  for (const auto& c : cases) {
    CaptureStdout();
    log_stdout(LOG_RANK_MSTR, c.level, 3, "x");
    EXPECT_EQ(GetCapturedStdout(), c.line) << c.level;
    if (*c.line) expected_file += "error in input: 'x'\n";
  }
  // The run file receives the text without the prefix, and nothing for dropped levels.
  EXPECT_EQ(stdout_file(), expected_file);
}

TEST_F(LogTest, StderrTagsAndRankSelection)
{
  g_world_rank = 7;
  CaptureStderr();
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, "bad");
  EXPECT_EQ(GetCapturedStderr(), "# [007] err 0003: error in input: 'bad'\n");
  // A master-only selector prints nothing on a rank that is not a master.
  CaptureStderr();
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, "bad");
  EXPECT_EQ(GetCapturedStderr(), "");

  g_world_rank = 0;
  struct {
    unsigned selector;
    unsigned level;
    const char* line;
  } const cases[] = {
      {LOG_RANK_MSTR, LOG_LEVEL_WRN, "# [***] wrn 0014: unable to open file:'f'\n"},
      {LOG_RANK_SOL, LOG_LEVEL_INF, "# [SOL] inf 0014: unable to open file:'f'\n"},
      {LOG_RANK_OVR, LOG_LEVEL_BUG, "# [OVR] bug 0014: unable to open file:'f'\n"},
      {LOG_RANK_MSTR_NUM, LOG_LEVEL_ERR, "# [000] err 0014: unable to open file:'f'\n"},
      {LOG_RANK_ALL, LOG_LEVEL_CONT, "unable to open file:'f'\n"},
      {LOG_RANK_ALL, LOG_LEVEL_DBG, ""},
  };
  for (const auto& c : cases) {
    CaptureStderr();
    log_stderr(c.selector, c.level, 14, "f");
    EXPECT_EQ(GetCapturedStderr(), c.line);
  }
  EXPECT_EQ(stderr_file(), "error in input: 'bad'\n"
                           "unable to open file:'f'\nunable to open file:'f'\nunable to open file:'f'\n"
                               "unable to open file:'f'\nunable to open file:'f'\n");
}

TEST_F(LogTest, AnErrorWhoseTextHasNoLineEndStillEndsItsLine)
{
  CaptureStderr();
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 48, "k.tbl:3");
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_CONT, 122, "a");
  EXPECT_EQ(GetCapturedStderr(), "# [000] err 0048: table: k.tbl:3, must be in ascending order\n    a ");
  CaptureStdout();
  log_stdout(LOG_RANK_MSTR, LOG_LEVEL_WRN, 48, "k.tbl:3");
  log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 122, "a");
  EXPECT_EQ(GetCapturedStdout(), "# wrn 0048: table: k.tbl:3, must be in ascending order\n#     a ");
  EXPECT_EQ(stderr_file(), "table: k.tbl:3, must be in ascending order\n    a ");
}

TEST_F(LogTest, FprintfCopiesPrefixToRunFile)
{
  CaptureStdout();
  log_fprintf(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, 80, 2L, "air", 7L);
  log_fprintf_local(stdout, LOG_LEVEL_CONT, 121);
  EXPECT_EQ(GetCapturedStdout(), "# eos:    2; name:                  air; id:     7\n  \n");
  EXPECT_EQ(stdout_file(), "# eos:    2; name:                  air; id:     7\n  \n");
}

TEST_F(LogTest, AfterReleaseOnlyTheTerminal)
{
  log_free_run_file_names();
  CaptureStdout();
  log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 85);
  EXPECT_EQ(GetCapturedStdout(), "# \n");
  EXPECT_EQ(stdout_file(), "");
}

// A line kept by a hold comes out at the closing as it would have been
// printed: the same bytes on its stream and in its run file, nothing before.
TEST_F(LogTest, HeldLinesComeOutAsPrinted)
{
  struct printer_t {
    const char* what;
    bool to_stdout;
    void (*print)();
  };
  const printer_t kPrinters[] = {
      {"stdout, error", true, [] { (void)log_stdout(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, "x"); }},
      {"stdout, information", true, [] { (void)log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 3, "x"); }},
      {"stdout, continuation", true, [] { (void)log_stdout(LOG_RANK_MSTR, LOG_LEVEL_CONT, 3, "x"); }},
      {"stderr, warning", false, [] { (void)log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 14, "f"); }},
      {"stderr, continuation", false, [] { (void)log_stderr(LOG_RANK_ALL, LOG_LEVEL_CONT, 14, "f"); }},
      {"stderr error", false, [] { (void)log_stderr_error(LOG_RANK_MSTR, 3, "bad"); }},
      {"stderr text", false, [] { (void)log_stderr_text(LOG_RANK_ALL, "in task 't'\n"); }},
      {"fprintf to stdout", true, [] { (void)log_fprintf(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, 80, 2L, "air", 7L); }},
      {"fprintf, continuation", true, [] { (void)log_fprintf_local(stdout, LOG_LEVEL_CONT, 121); }},
  };
  for (const printer_t& p : kPrinters) {
    SCOPED_TRACE(p.what);
    auto printed = [&](bool held, std::string* file) {
      const std::string before = p.to_stdout ? stdout_file() : stderr_file();
      p.to_stdout ? CaptureStdout() : CaptureStderr();
      if (held) log_hold_open();
      p.print();
      if (held) {
        EXPECT_EQ(log_hold_count(), 1u);
        std::fflush(p.to_stdout ? stdout : stderr);
        EXPECT_EQ(p.to_stdout ? stdout_file() : stderr_file(), before) << "nothing in the run file yet";
        log_hold_close();
      }
      const std::string stream = p.to_stdout ? GetCapturedStdout() : GetCapturedStderr();
      *file = (p.to_stdout ? stdout_file() : stderr_file()).substr(before.size());
      return stream;
    };
    std::string direct_file, held_file;
    const std::string direct = printed(false, &direct_file);
    const std::string held = printed(true, &held_file);
    EXPECT_FALSE(direct.empty());
    EXPECT_EQ(held, direct);
    EXPECT_EQ(held_file, direct_file);
  }
}

// The lines dropped before the closing never come out; the others keep
// their order, and after the closing the printers write directly again.
TEST_F(LogTest, DroppedHeldLinesNeverComeOut)
{
  CaptureStdout();
  log_hold_open();
  for (const char* word : {"a", "b", "c", "d", "e"}) (void)log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 3, word);
  EXPECT_EQ(log_hold_count(), 5u);
  log_hold_drop(1, 3);
  log_hold_drop(2, 9);  // past the end: up to it
  EXPECT_EQ(log_hold_count(), 2u);
  log_hold_close();
  EXPECT_EQ(log_hold_count(), 0u);
  (void)log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 3, "f");
  EXPECT_EQ(GetCapturedStdout(), "# error in input: 'a'\n# error in input: 'd'\n# error in input: 'f'\n");
  EXPECT_EQ(stdout_file(), "error in input: 'a'\nerror in input: 'd'\nerror in input: 'f'\n");
}

TEST_F(LogTest, SectionBannerLayout)
{
  CaptureStdout();
  log_section(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, "Version");
  const std::string out = GetCapturedStdout();
  const std::string rule(77, '#');
  std::string title(77, ' ');
  title[0] = title[1] = title[76] = '#';
  title.replace(36, 7, "Version");
  EXPECT_EQ(out, rule + "\n" + title + "\n" + rule + "\n");
  EXPECT_EQ(stdout_file(), out);

  // An empty title: '#' at both ends, blanks between.
  CaptureStdout();
  log_section(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, "");
  std::string empty(77, ' ');
  empty[0] = empty[1] = empty[76] = '#';
  EXPECT_EQ(GetCapturedStdout(), rule + "\n" + empty + "\n" + rule + "\n");
}

TEST_F(LogTest, LongBannerTitlesAreClampedAndCut)
{
  for (std::size_t length : {77u, 78u, 79u, 120u}) {
    const std::string t(length, 'T');
    CaptureStdout();
    log_section(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, t.c_str());
    const std::string out = GetCapturedStdout();
    const std::string line = out.substr(78, 78);
    EXPECT_EQ(line, "#" + std::string(76, 'T') + "\n") << length;
  }
}

TEST_F(LogTest, EchoOfOneInputLine)
{
  g_lines = list_push(nullptr, strdup("--solve -cfl 5 -mach 0.8 -alpha -2.5 -f --x"));
  std::FILE* f = std::tmpfile();
  ASSERT_EQ(log_print_input(f, nullptr), 1);
  std::rewind(f);
  char buffer[512] = {};
  ASSERT_GT(std::fread(buffer, 1, sizeof buffer - 1, f), 0u);
  std::fclose(f);
  EXPECT_STREQ(buffer,
               "\n--solve\n\n    -cfl 5 \n    -mach 0.8 \n    -alpha -2.5 \n    -f "
               "\n########################################\n--x \n");
}

TEST(LogHelp, ItemLayout)
{
  CaptureStdout();
  log_help_item(stdout, "the name", "name");
  log_help_optional(stdout, "-id");
  log_help_required(stdout, "-name");
  EXPECT_EQ(GetCapturedStdout(), "<name>" + std::string(34, ' ') + "\t\t\t\tthe name\n[-id]\n{-name}\n");
}
