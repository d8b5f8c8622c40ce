/*
 * Feeds the motion options of "--uns" lines to their parser and compares the records, error text
 * and return codes with known values. Tests that need records go through parse(), which splits the
 * line, walks its words and leaves the result in a parsed_t. Open end times and the line's
 * geometry are looked for in the laws only after global_dof_complete(), so that call comes before
 * such checks. The DofScan tests at the end read command words through the input fixture instead
 * and look at g_moving_grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "input/global_parse_dof.h"

namespace {

// Empty words are dropped, so two blanks in a row add nothing: in "a  b" the word found at index 2
// is empty and is not kept.
std::vector<std::string> words_of(const std::string& line)
{
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t j = line.find(' ', i);
    const std::string word = line.substr(i, j == std::string::npos ? std::string::npos : j - i);
    if (!word.empty()) w.push_back(word);
    // The last word ends at npos; without this stop, i = npos + 1 would wrap to 0 and the split
    // would start over.
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return w;
}

// Parses every "-dof." option of a "--uns" line; other words are skipped.
struct parsed_t {
  int ok = 0;
  std::string err;
  dof_line_t dof;
  parsed_t() { global_dof_line_init(&dof); }
  ~parsed_t() { global_dof_line_free(&dof); }
  // The cast must match what the parser stores, and the index must be below the count; tests that
  // read past element 0 assert the count first.
  const movement_law_t& law(std::size_t i) const
  {
    return *static_cast<const movement_law_t*>(global_array_at(&dof.movement.laws, i));
  }
  const movement_law_t& init(std::size_t i) const
  {
    return *static_cast<const movement_law_t*>(global_array_at(&dof.movement.inits, i));
  }
};

// The parser moves the position past an option and its values, which is what lets the loop end. It
// stops at the first option that fails, with ok at 0; a line without "-dof." words leaves ok at 1.
void parse(const std::string& line, parsed_t* p)
{
  const std::vector<std::string> w = words_of(line);
  // gtest allows one stderr capture at a time, so no caller may hold one open around parse().
  testing::internal::CaptureStderr();
  p->ok = 1;
  std::size_t pos = 1;
  while (p->ok && pos < w.size()) {
    if (w[pos].rfind("-dof.", 0) == 0)
      p->ok = global_parse_dof_option(line.c_str(), w, &pos, &p->dof);
    else
      ++pos;
  }
  p->err = testing::internal::GetCapturedStderr();
}

std::string write_file(const char* name, const char* text)
{
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the parser opens it.
  std::ofstream(name) << text;
  return name;
}

}  // namespace

TEST(DofOptions, ConstantRateInDegrees)
{
  parsed_t p;
  parse("--uns -name a -dof.angular.roll.rate.motion deg 10 -dof.origin.of.motion 1 2 3", &p);
  ASSERT_EQ(p.ok, 1) << p.err;
  ASSERT_EQ(p.dof.movement.laws.count, 1u);
  EXPECT_EQ(p.dof.movement.inits.count, 0u);
  EXPECT_EQ(p.law(0).kind, MOVEMENT_LAW_ROLL_RATE);
  // The expected digits are 10 * 0.017453292519943, the shortened factor the other tests use too.
  // With pi / 180 in full the product differs by about 3e-15, far more than EXPECT_DOUBLE_EQ
  // allows.
  EXPECT_DOUBLE_EQ(p.law(0).start.omega[0], 0.17453292519943);
  EXPECT_DOUBLE_EQ(p.law(0).end.omega[0], 0.17453292519943);
  EXPECT_EQ(p.dof.movement.ismovement, 1);
  EXPECT_EQ(p.dof.origin[2], 3);
  // Open-ended records last to the end of the run and carry the line's geometry.
  global_dof_complete(&p.dof, 99, 0.01);
  EXPECT_DOUBLE_EQ(p.law(0).t0, 0.0);
  // The end follows from the two arguments as (99 + 1) * 0.01 = 1.0; the velocity table below gets
  // (9 + 1) * 0.5 = 5.0 in the same way.
  EXPECT_DOUBLE_EQ(p.law(0).t1, 1.0);
  EXPECT_EQ(p.law(0).start.origin[1], 2);
  EXPECT_EQ(p.law(0).end.origin[0], 1);
  EXPECT_EQ(p.dof.movement.states[0].quaternion[3], 1);
}

TEST(DofOptions, CosineRate)
{
  parsed_t p;
  parse("--uns -dof.angular.yaw.rate.motion rad 0.5 cos -0.25 3 0.1", &p);
  ASSERT_EQ(p.ok, 1) << p.err;
  // Axes are numbered roll 0, pitch 1, yaw 2. The words after "cos" are amplitude, frequency and
  // shift; the 0.5 before it stays in omega.
  const movement_cosine_t& c = p.law(0).start.cosine[2];
  EXPECT_EQ(c.amplitude, -0.25);
  EXPECT_EQ(c.frequency, 3);
  EXPECT_EQ(c.shift, 0.1);
  EXPECT_EQ(p.law(0).start.omega[2], 0.5);
}

TEST(DofOptions, PitchTableInlineGivesSegmentsAndAnInitialValue)
{
  parsed_t p;
  parse("--uns -dof.angular.pitch.rate.motion deg table.t 0 0 1 10 2 10 table.end", &p);
  ASSERT_EQ(p.ok, 1) << p.err;
  // Three (time, rate) pairs make two laws, one for each gap. Neighbours share a point, so law 0
  // ends and law 1 starts at the 10 degrees of time 1.
  ASSERT_EQ(p.dof.movement.laws.count, 2u);
  ASSERT_EQ(p.dof.movement.inits.count, 1u);
  EXPECT_EQ(p.law(0).t0, 0);
  EXPECT_EQ(p.law(0).t1, 1);
  EXPECT_EQ(p.law(1).t0, 1);
  EXPECT_EQ(p.law(1).t1, 2);
  EXPECT_DOUBLE_EQ(p.law(0).end.omega[1], 10 * 0.017453292519943);
  EXPECT_DOUBLE_EQ(p.law(1).start.omega[1], 10 * 0.017453292519943);
  EXPECT_EQ(p.init(0).kind, MOVEMENT_INIT_PITCH_RATE);
  EXPECT_EQ(p.init(0).t1, 1);
  // The laws evaluate to the table's values between its points.
  movement_t m;
  std::memset(&m, 0, sizeof(m));
  global_dof_complete(&p.dof, 10, 0.1);
  ASSERT_EQ(movement_copy_laws(&m, &p.dof.movement), 1);
  // The time has to be set before movement_init_state0(), which evaluates the laws there: 0.5 is
  // halfway up the segment from 0 to 10 degrees, hence 5.
  m.states[0].time = 0.5;
  movement_init_state0(&m);
  EXPECT_DOUBLE_EQ(m.states[0].omega[1], 5 * 0.017453292519943);
  movement_free(&m);
}

TEST(DofOptions, VelocityTableFromFileWithOpenEnd)
{
  // Each row is a time and three components. The blank row is skipped, so three rows remain and
  // give two laws; the final -1 does not count as a break in the ascending order.
  write_file("dof_velocity.txt", "0 1 2 3\n\n1 1 2 4\n-1 0 0 0\n");
  parsed_t p;
  parse("--uns -dof.velocity.motion table.t file dof_velocity.txt table.end -dof.center.of.gravity 0 0 1", &p);
  ASSERT_EQ(p.ok, 1) << p.err;
  ASSERT_EQ(p.dof.movement.laws.count, 2u);
  EXPECT_EQ(p.init(0).kind, MOVEMENT_INIT_VELOCITY);
  EXPECT_EQ(p.law(1).start.velocity[2], 4);
  global_dof_complete(&p.dof, 9, 0.5);
  EXPECT_EQ(p.law(1).t1, 5.0);  // a negative last time is the end of the run
  EXPECT_EQ(p.law(1).end.cg[2], 1);
  // A run continued from a restart at t = 20 ends 5 later: the last segment
  // lasts to its end, the segment the table ends stays where it was.
  movement_shift_run_end(&p.dof.movement, 20.0);
  EXPECT_EQ(p.law(0).t1, 1.0);
  EXPECT_EQ(p.law(1).t1, 25.0);
}

TEST(DofOptions, InitialValuesAndGeometryAlone)
{
  parsed_t p;
  parse("--uns -dof.center.of.gravity 1 2 3 -dof.origin.of.motion 4 5 6", &p);
  ASSERT_EQ(p.ok, 1) << p.err;
  EXPECT_EQ(p.dof.movement.ismovement, 0);  // geometry alone does not move the cluster
  parsed_t q;
  parse("--uns -dof.angular.roll.rate.init deg 180 -dof.velocity.init 1 2 3 -dof.acceleration.init 4 5 6", &q);
  ASSERT_EQ(q.ok, 1) << q.err;
  // Init options add one record each in the order of the line and, without any law, still mark the
  // cluster as moving.
  ASSERT_EQ(q.dof.movement.inits.count, 3u);
  EXPECT_DOUBLE_EQ(q.init(0).start.omega[0], 180 * 0.017453292519943);
  EXPECT_EQ(q.init(1).kind, MOVEMENT_INIT_VELOCITY);
  EXPECT_EQ(q.init(2).start.acceleration[1], 5);
  EXPECT_EQ(q.dof.movement.ismovement, 1);
  // This check goes by option words in the text, so geometry alone counts here although it leaves
  // ismovement at 0. The word must match whole and stand behind "--uns".
  EXPECT_TRUE(global_dof_line_has_motion("--uns -name a -dof.center.of.gravity 0 0 0"));
  EXPECT_FALSE(global_dof_line_has_motion("--uns -name a -dof.velocity.motions 1 2 3"));
  EXPECT_FALSE(global_dof_line_has_motion("-dof.velocity.motion"));
}

// "-dof.reset" asks a restart to start the motion anew; it moves nothing
// itself, nor does it switch the moving-grid kernels on.
TEST(DofOptions, ResetAtARestartIsAWordOfItsOwn)
{
  parsed_t p;
  // The origin behind "-dof.reset" is read correctly only if reset takes no word after it.
  parse("--uns -dof.velocity.motion 1 0 0 -dof.reset -dof.origin.of.motion 1 2 3", &p);
  ASSERT_EQ(p.ok, 1) << p.err;
  EXPECT_EQ(p.dof.movement.ismovement, 1);
  EXPECT_EQ(p.dof.movement.restart_anew, 1);
  EXPECT_EQ(p.dof.origin[2], 3);
  parsed_t q;
  parse("--uns -dof.velocity.motion 1 0 0", &q);
  EXPECT_EQ(q.dof.movement.restart_anew, 0);
  parsed_t r;
  parse("--uns -dof.reset", &r);
  ASSERT_EQ(r.ok, 1) << r.err;
  EXPECT_EQ(r.dof.movement.ismovement, 0);
  EXPECT_TRUE(global_dof_is_option("-dof.reset"));
  EXPECT_FALSE(global_dof_line_has_motion("--uns -name a -dof.reset"));
  EXPECT_TRUE(global_dof_line_has_motion("--uns -name a -dof.reset -dof.velocity.motion 1 0 0"));
}

TEST(DofOptions, MalformedInputIsReportedAndFails)
{
  struct bad_case {
    const char* line;
    const char* text;
  };
  write_file("dof_empty.txt", "\n  \n");
  write_file("dof_bad.txt", "0 1\n1 x\n");
  // Each text is searched for in the error output, so it must follow the parser's wording letter
  // by letter. Inline tables are counted in groups: pairs for a rate, so "0 1 1" is one short, and
  // fours for a velocity, so seven numbers fail too.
  const bad_case cases[] = {
      {"--uns -dof.angular.roll.rate.motion grad 1", "wrong rotational rate units"},
      {"--uns -dof.angular.roll.rate.motion", "wrong rotational rate units"},
      {"--uns -dof.angular.roll.rate.motion rad", "missing roll rate"},
      {"--uns -dof.angular.yaw.rate.motion rad", "missing yaw rate or time table directive"},
      {"--uns -dof.angular.pitch.rate.motion rad 1 cos 0 1 1", "zero pitch rate cosine amplitude"},
      {"--uns -dof.angular.pitch.rate.motion rad 1 cos 1 2", "missing pitch rate time offset"},
      {"--uns -dof.angular.roll.rate.motion rad 1 sin 1 2 3", "expecting roll rate cosine definition"},
      {"--uns -dof.angular.roll.rate.motion rad 1x", "not a number"},
      {"--uns -dof.angular.roll.rate.motion rad table.t", "missing table contents or \"file\" directive"},
      {"--uns -dof.angular.roll.rate.motion rad table.t 0 1 1", "missing table contents or \"table.end\" directive"},
      {"--uns -dof.angular.roll.rate.motion rad table.t 0 1 1 table.end",
       "missing table contents, number of elements muist be even"},
      {"--uns -dof.angular.roll.rate.motion rad table.t 0 1 table.end", "table must contain at least 2 pairs of numbers"},
      {"--uns -dof.angular.roll.rate.motion rad table.t 0 1 2 1 1 3 table.end",
       "table: -dof.angular.roll.rate.motion, must be in ascending order"},
      {"--uns -dof.angular.roll.rate.motion rad table.t file", "missing table filename"},
      {"--uns -dof.angular.roll.rate.motion rad table.t file dof_bad.txt", "missing \"table.end\" directive"},
      {"--uns -dof.angular.roll.rate.motion rad table.t file dof_missing.txt table.end",
       "unable to open file:'dof_missing.txt'"},
      {"--uns -dof.angular.roll.rate.motion rad table.t file dof_empty.txt table.end",
       "unable to read file:'dof_empty.txt'"},
      {"--uns -dof.angular.roll.rate.motion rad table.t file dof_bad.txt table.end",
       "unable to read file:'dof_bad.txt'"},
      {"--uns -dof.velocity.motion table.t 0 1 2 3 1 1 2 table.end",
       "missing table contents, number of elements muist be even"},
      {"--uns -dof.velocity.motion", "missing u or time table directive"},
      {"--uns -dof.acceleration.motion 1 2", "missing az"},
      {"--uns -dof.velocity.init 1", "missing v"},
      {"--uns -dof.angular.yaw.rate.init deg", "missing yaw rate"},
      {"--uns -dof.center.of.gravity 1 2", "missing motion centre of gravity Z"},
      {"--uns -dof.origin.of.motion", "missing origin of motion X"},
  };
  for (const auto& c : cases) {
    parsed_t p;
    parse(c.line, &p);
    EXPECT_EQ(p.ok, 0) << c.line;
    EXPECT_NE(p.err.find(c.text), std::string::npos) << c.line << "\n" << p.err;
  }
  // A table from a file is named by the file in this message, an inline one by its option. The
  // times 0, 2, 1 fall back at the last row.
  write_file("dof_unordered.txt", "0 1 0 0\n2 1 0 0\n1 1 0 0\n");
  parsed_t p;
  parse("--uns -dof.velocity.motion table.t file dof_unordered.txt table.end", &p);
  EXPECT_EQ(p.ok, 0);
  EXPECT_NE(p.err.find("table: dof_unordered.txt, must be in ascending order"), std::string::npos) << p.err;
}

TEST(DofOptions, ChecksOfAMovingCluster)
{
  testing::internal::CaptureStderr();
  EXPECT_EQ(global_dof_check_moving("l", 1, 0, 0, 0), 1);
  EXPECT_EQ(global_dof_check_moving("l", 0, 0, 0, 0), 0);
  EXPECT_EQ(global_dof_check_moving("l", 1, 2, 0, 0), 0);
  // The third argument is a selection, not a switch: 2 is refused while 0 and 6 pass.
  EXPECT_EQ(global_dof_check_moving("l", 1, 6, 0, 0), 1);
  EXPECT_EQ(global_dof_check_moving("l", 1, 0, 1, 0), 0);
  EXPECT_EQ(global_dof_check_moving("l", 1, 0, 0, 1), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("grid movement requires dual time"), std::string::npos);
  EXPECT_NE(err.find("grid movement not supported with selected convection jacobians"), std::string::npos);
  EXPECT_NE(err.find("grid movement not supported with preconditioning"), std::string::npos);
  EXPECT_NE(err.find("grid movement not supported with schemes that reqiure wall distance"), std::string::npos);
}

#include "core/global_settings.h"
#include "input_fixture.h"

class DofScan : public kavex_test::input_fixture {};

TEST_F(DofScan, AnyMovingClusterSwitchesMovingGridsOn)
{
  ASSERT_EQ(read({"--uns", "-name", "a", "-dof.velocity.motion", "1", "0", "0", "--uns", "-name", "b"}), 1);
  // Preset to the opposite of the expected value, here and in the next test, so that the scan has
  // to write it. The return value 1 means success in both, not that motion was found.
  g_moving_grid = 0;
  EXPECT_EQ(global_scan_dof_motion(nullptr), 1);
  EXPECT_EQ(g_moving_grid, 1);
  EXPECT_EQ(lines().size(), 2u);  // the scan removes nothing
}

TEST_F(DofScan, OnlyWholeOptionWordsCount)
{
  ASSERT_EQ(read({"--uns", "-name", "a", "-dof.velocity.motions", "1"}), 1);
  g_moving_grid = 1;
  EXPECT_EQ(global_scan_dof_motion(nullptr), 1);
  EXPECT_EQ(g_moving_grid, 0);
}
