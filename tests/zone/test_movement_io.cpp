/*
 * These tests write motion histories to disk and read them back, checking the exact bytes, the
 * messages and what a refused read leaves behind. A filled record is written into a directory of
 * the test's own, then read as a bare history, loaded into a record, or used for a restart. The
 * binary form must restore each stored double bit for bit, while the text form is only compared as
 * text. A missing file is just a warning for a plain load but stops a restart, unless the restart
 * begins the motion anew. Where a read is refused, the tests look for sentinel values to see that
 * the target was not touched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "movement_fixture.h"
#include "zone/movement_io.h"

namespace fs = std::filesystem;

namespace {

// A history whose every stored field differs.
void filled(movement_t* m)
{
  fresh_movement(m);
  // The count is 3 although all five slots get values below: the file holds all five whatever the
  // count says.
  m->nstates = 3;
  double v = 0.1;
  for (auto& s : m->states) {
    // The fields are listed by address with their lengths beside them, so that one loop fills
    // scalars and vectors alike. The two arrays must stay in step; the lengths add up to 37
    // doubles, the stored size of a state.
    double* fields[] = {&s.time, s.omega, s.angles, s.acceleration, s.velocity, s.displacement, s.cg, s.origin,
                        &s.mass, s.inertia, s.quaternion_dot, s.quaternion};
    const int counts[] = {1, 3, 3, 3, 3, 3, 3, 3, 1, 6, 4, 4};
    for (int f = 0; f < 12; ++f)
      for (int k = 0; k < counts[f]; ++k) fields[f][k] = (v += 1.0 / 7);
  }
  // As a run leaves them: times running backwards, attitudes of length 1.
  for (int i = 0; i < MOVEMENT_NSTATES; ++i) {
    movement_state_t& s = m->states[i];
    // The running value grows from state to state, so the raw times do too. Subtracting from 100
    // turns them round: state 0 gets about 99.76 and state 1 about 94.47. The reader refuses a
    // state later than the one before it.
    s.time = 100.0 - s.time;
    movement_normalize_quaternion(s.quaternion);
  }
}

// Binary mode keeps the bytes as they are. A file that cannot be opened yields an empty string,
// which then fails the caller's comparison.
std::string read_all(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct dir_fixture : testing::Test {
  std::string dir;
  void SetUp() override
  {
    // The directory is named after the running test, so tests do not meet each other's files. The
    // closing slash is needed because directory and file name are simply joined.
    dir = "motion_io_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
    // Leftovers of an earlier run would otherwise satisfy or spoil the checks for existing and
    // missing files.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
};

}  // namespace

using MovementIo = dir_fixture;

TEST_F(MovementIo, NamesCarryTheStepOnlyWhenNotZero)
{
  char* a = movement_file_name("out/", "wing", 120, "grid_movement");
  char* b = movement_file_name("out/", "wing", 0, "grid_movement_ascii");
  // Both percent signs are really in the name: this is a plain string comparison, not a format.
  // The caller owns the returned names and releases them with free.
  EXPECT_STREQ(a, "out/wing%%120-grid_movement");
  EXPECT_STREQ(b, "out/wing-grid_movement_ascii");
  std::free(a);
  std::free(b);
}

TEST_F(MovementIo, BinaryRoundTripIsBitForBit)
{
  movement_t m, back;
  filled(&m);
  ASSERT_EQ(movement_write_to(dir.c_str(), "wing", &m, 120, MOVEMENT_FILE_BINARY), 1);
  const std::string path = dir + "wing%%120-grid_movement";
  // The 4 is the length of "wing". In full: 4 bytes of name length, 4 of name, 4 of nstates and 5
  // states of 37 * 8 = 296 bytes, which makes 12 + 1480 = 1492.
  EXPECT_EQ(fs::file_size(path), 4u + MOVEMENT_FILE_FIXED_BYTES);
  EXPECT_EQ(4 + MOVEMENT_FILE_FIXED_BYTES, 1492);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  fresh_movement(&back);
  ASSERT_EQ(movement_load_from(dir.c_str(), 120, "wing", &back), 1);
  EXPECT_EQ(back.nstates, 3);
  for (int i = 0; i < MOVEMENT_NSTATES; ++i) {
    const movement_state_t &a = m.states[i], &b = back.states[i];
    // The comparison goes over raw memory in two pieces, to step over omega_dot, which the file
    // does not hold. This piece covers 15 doubles and the next 22, together the 37 stored ones. It
    // relies on the order of the members in movement_state_t, so moving a member means revising
    // both lines.
    EXPECT_EQ(std::memcmp(&a, &b, offsetof(movement_state_t, omega_dot)), 0) << i;  // time .. quaternion_dot
    EXPECT_EQ(std::memcmp(a.acceleration, b.acceleration, sizeof(double) * 22), 0) << i;  // acceleration .. inertia
  }
  movement_free(&m);
  movement_free(&back);
}

TEST_F(MovementIo, TextFileForPeople)
{
  movement_t m;
  filled(&m);
  ASSERT_EQ(movement_write_to(dir.c_str(), "wing", &m, 0, MOVEMENT_FILE_ASCII), 1);
  const std::string text = read_all(dir + "wing-grid_movement_ascii");
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("4\nwing\n3\n\n", 0), 0u);
  // Three header lines, then per state an empty line and 22 lines of values.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 5 * 23);
  char expect[64];
  std::snprintf(expect, sizeof(expect), "\n%15.12e\n", m.states[0].time);
  EXPECT_NE(text.find(expect), std::string::npos);
  movement_free(&m);
}

// Every byte of the text file: the single values of the rates, angles and
// translational fields on lines of their own, the vectors of the centre of
// gravity, origin, inertia and quaternions one per line, blank-separated.
TEST_F(MovementIo, TextLayoutByteForByte)
{
  movement_t m;
  filled(&m);
  m.states[1].omega[1] = -2.5e-7;  // widths that overflow the field must still part the values
  m.states[2].cg[0] = -123456.75;
  ASSERT_EQ(movement_write_to(dir.c_str(), "wing", &m, 7, MOVEMENT_FILE_ASCII), 1);
  std::string expect = "4\nwing\n3\n";
  auto line = [&](const double* v, int n) {
    char value[64];
    for (int k = 0; k < n; ++k) {
      // The blank goes before each value but the first, so lines have no trailing blank. It has to
      // be explicit: with 12 decimals a number takes at least 18 characters, and the width of 15
      // never pads.
      std::snprintf(value, sizeof(value), k ? " %15.12e" : "%15.12e", v[k]);
      expect += value;
    }
    expect += "\n";
  };
  for (const movement_state_t& s : m.states) {
    expect += "\n";
    line(&s.time, 1);
    for (const double* v : {s.omega, s.angles, s.acceleration, s.velocity, s.displacement})
      for (int k = 0; k < 3; ++k) line(&v[k], 1);
    line(s.cg, 3);
    line(s.origin, 3);
    line(&s.mass, 1);
    line(s.inertia, 6);
    line(s.quaternion_dot, 4);
    line(s.quaternion, 4);
  }
  EXPECT_EQ(read_all(dir + "wing%%7-grid_movement_ascii"), expect);
  movement_free(&m);
}

TEST_F(MovementIo, MissingFileIsAWarningAndLeavesTheState)
{
  movement_t back;
  fresh_movement(&back);
  back.states[0].time = 9;
  testing::internal::CaptureStderr();
  // The load still counts as a success, so a run without a history can go on from the state it
  // has.
  EXPECT_EQ(movement_load_from(dir.c_str(), 5, "wing", &back), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("wrn 0014: unable to open file:'" + dir + "wing%%5-grid_movement'"), std::string::npos) << err;
  EXPECT_EQ(back.states[0].time, 9);
  movement_free(&back);
}

// Every way a file can fail to be the history of the cluster: the message
// names the file, a line says what is wrong, and nothing of it is taken.
struct damage_t {
  const char* what;
  // Gets the path of a file that was just written and read successfully, and spoils it in place.
  std::function<void(const std::string& path)> damage;
  const char* code;    // the numbered message
  const char* reason;  // in the line after it
};

void overwrite(const std::string& path, long at, const void* bytes, std::size_t n)
{
  // Opening for both reading and writing keeps the existing content; opening for output alone
  // would empty the file first.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(at);
  f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
}

// Offsets in the file of cluster "wing": state i begins at 12 + 296 i; the
// attitude is its last four doubles.
long state_at(int i) { return 12 + 296L * i; }

TEST_F(MovementIo, DamagedOrForeignFilesAreRefusedWithWhatIsWrong)
{
  const double nan = std::nan(""), zero[4] = {0, 0, 0, 0}, late = 1e9;
  const std::int32_t seven = 7, huge = 0x7fffffff;
  // The offsets follow from the layout. Cutting at state_at(2) leaves 12 + 2 * 296 = 604 bytes,
  // the number in the message. The NaN goes 8 bytes into state 4, just past its time, and the zero
  // attitude over the last 32 bytes of state 1.
  const damage_t cases[] = {
      {"emptied", [](const std::string& p) { fs::resize_file(p, 0); }, "err 0016", "is cut short: 0 of the 1492 bytes"},
      {"cut to 100 bytes", [](const std::string& p) { fs::resize_file(p, 100); }, "err 0016",
       "is cut short: 100 of the 1492 bytes of the motion history of cluster 'wing'"},
      {"cut after the second state", [](const std::string& p) { fs::resize_file(p, state_at(2)); }, "err 0016",
       "is cut short: 604 of the 1492 bytes"},
      {"a byte more", [](const std::string& p) { std::ofstream(p, std::ios::app | std::ios::binary) << 'x'; },
       "err 0018", "holds 1493 bytes where the motion history of cluster 'wing' holds 1492"},
      {"another cluster's", [](const std::string& p) {
         // The foreign name has as many bytes as "wing", so size and name length still agree and
         // only the name itself can give the file away.
         overwrite(p, 4, "tail", 4);
       }, "err 0018", "is the motion history of cluster 'tail', not the motion history of cluster 'wing'"},
      {"a name length that is not the name's", [&](const std::string& p) { overwrite(p, 0, &huge, 4); }, "err 0018",
       "holds a cluster name of 2147483647 bytes"},
      {"seven states", [&](const std::string& p) { overwrite(p, 8, &seven, 4); }, "err 0018",
       "holds 7 states behind the current one (a motion history holds 0 to 5)"},
      {"a NaN", [&](const std::string& p) { overwrite(p, state_at(4) + 8, &nan, 8); }, "err 0018",
       "holds a value that is not finite in state 4"},
      {"a zero attitude", [&](const std::string& p) { overwrite(p, state_at(1) + 296 - 32, zero, 32); }, "err 0018",
       "holds an attitude of length 0.000000 in state 1"},
      {"states out of order", [&](const std::string& p) { overwrite(p, state_at(2), &late, 8); }, "err 0018",
       "holds state 2 later than state 1"},
      {"a FIFO", [](const std::string& p) {
         fs::remove(p);
         // An ordinary open for reading would wait on a FIFO that has no writer, so the reader has
         // to notice the file type without getting stuck.
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
       }, "err 0016", "is not a regular file"},
  };
  int n = 0;
  for (const damage_t& c : cases) {
    SCOPED_TRACE(c.what);
    movement_t m;
    filled(&m);
    // Each case gets its own step and thus its own file, so no case writes over what another left,
    // such as the FIFO.
    const long step = ++n;
    ASSERT_EQ(movement_write_to(dir.c_str(), "wing", &m, step, MOVEMENT_FILE_BINARY), 1);
    const std::string path = dir + "wing%%" + std::to_string(step) + "-grid_movement";
    movement_history_t h{};
    // The undamaged file must be accepted first; otherwise a refusal below would not prove that
    // the damage caused it.
    ASSERT_EQ(movement_history_read(path.c_str(), "wing", &h), MOVEMENT_HISTORY_READ);
    c.damage(path);
    movement_history_t back{};
    // A count of -3 can never come from a file, where 0 to 5 is allowed, so finding it afterwards
    // shows that the output was not written.
    back.nstates = -3;
    testing::internal::CaptureStderr();
    EXPECT_EQ(movement_history_read(path.c_str(), "wing", &back), MOVEMENT_HISTORY_BAD);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string(c.code) + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("'" + path + "'"), std::string::npos) << err;
    EXPECT_NE(err.find("'" + path + "' " + c.reason), std::string::npos) << err;
    EXPECT_EQ(err.find("bug"), std::string::npos) << err;
    EXPECT_EQ(back.nstates, -3);  // nothing taken
    movement_t loaded;
    fresh_movement(&loaded);
    loaded.states[0].time = 9;
    testing::internal::CaptureStderr();
    // Unlike a missing file, a damaged one makes the load fail with 0.
    EXPECT_EQ(movement_load_from(dir.c_str(), step, "wing", &loaded), 0);
    // The text was checked above, but the capture still has to be ended: only one can be active at
    // a time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded.states[0].time, 9);
    EXPECT_EQ(loaded.nstates, 0);
    movement_free(&loaded);
    movement_free(&m);
  }
}

TEST_F(MovementIo, UnwritableDirectoryFailsWithAMessage)
{
  movement_t m;
  filled(&m);
  testing::internal::CaptureStderr();
  // The writer does not create missing directories; it returns 0 and names the file it could not
  // write.
  EXPECT_EQ(movement_write_to((dir + "no/such/").c_str(), "wing", &m, 1, MOVEMENT_FILE_BINARY), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unable to write file:'" + dir + "no/such/wing%%1-grid_movement'"), std::string::npos) << err;
  movement_free(&m);
}

// A roll law of 0.5 rad/s without an end, on a fresh record.
void rolling(movement_t* m)
{
  fresh_movement(m);
  movement_law_t* law = add_record(&m->laws, MOVEMENT_LAW_ROLL_RATE, 0, 100);
  // Equal start and end values make the rate constant over the window.
  law->start.omega[0] = law->end.omega[0] = 0.5;
  law->to_run_end = 1;
}

TEST_F(MovementIo, RestartNeedsTheHistoryOfItsTime)
{
  const std::string path = dir + "wing%%3-grid_movement";
  movement_t m;
  rolling(&m);
  // None there: refused, naming the file and the way to start anew.
  testing::internal::CaptureStderr();
  EXPECT_EQ(movement_restart(path.c_str(), "wing", &m, 2.5), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("err 0014: unable to open file:'" + path + "'"), std::string::npos) << err;
  EXPECT_NE(err.find("the restart of the moving cluster 'wing' has no motion history; \"-dof.reset\" on its "
                     "\"--uns\" line starts its motion anew at the restart's time"),
            std::string::npos)
      << err;
  EXPECT_EQ(m.states[0].time, 0.0);
  // A history of another time: refused with both times.
  movement_t saved;
  filled(&saved);
  // The times become 2, 1.5, 1, 0.5 and 0, still falling, so the file is valid in itself and only
  // its time disagrees with the restart at 2.5.
  for (int i = 0; i < MOVEMENT_NSTATES; ++i) saved.states[i].time = 2.0 - 0.5 * i;
  ASSERT_EQ(movement_write_to(dir.c_str(), "wing", &saved, 3, MOVEMENT_FILE_BINARY), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(movement_restart(path.c_str(), "wing", &m, 2.5), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("err 0022: "), std::string::npos) << err;
  EXPECT_NE(err.find("'" + path + "' holds the motion of cluster 'wing' at t = 2 s; the restart is at t = 2.5 s"),
            std::string::npos)
      << err;
  EXPECT_EQ(m.states[0].time, 0.0);
  EXPECT_EQ(m.nstates, 0);
  // Of its time: the saved states come back bit for bit, and the law without
  // an end lasts to the end of this run.
  saved.states[0].time = 2.5;
  ASSERT_EQ(movement_write_to(dir.c_str(), "wing", &saved, 3, MOVEMENT_FILE_BINARY), 1);
  ASSERT_EQ(movement_restart(path.c_str(), "wing", &m, 2.5), 1);
  EXPECT_EQ(m.nstates, 3);
  for (int i = 0; i < MOVEMENT_NSTATES; ++i) {
    EXPECT_EQ(std::memcmp(&m.states[i], &saved.states[i], offsetof(movement_state_t, omega_dot)), 0) << i;
    EXPECT_EQ(std::memcmp(m.states[i].acceleration, saved.states[i].acceleration, sizeof(double) * 22), 0) << i;
  }
  // The window of 100 s is counted from the restart: 2.5 + 100 = 102.5.
  EXPECT_EQ(static_cast<movement_law_t*>(global_array_at(&m.laws, 0))->t1, 102.5);
  movement_free(&m);
  movement_free(&saved);
}

TEST_F(MovementIo, RestartThatStartsTheMotionAnewReadsNoHistory)
{
  const std::string path = dir + "wing%%3-grid_movement";
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "with a history" : "without one");
    // The content is no valid history, so reading it would make the restart fail; success shows
    // that it was left alone. The temporary stream closes at the end of the statement, before the
    // restart begins.
    if (present) std::ofstream(path) << "not a history";
    movement_t m;
    rolling(&m);
    m.restart_anew = 1;
    testing::internal::CaptureStderr();
    ASSERT_EQ(movement_restart(path.c_str(), "wing", &m, 2.5), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("wrn 0074: Resetting wing DOF state"), std::string::npos) << err;
    EXPECT_EQ(err.find("err"), std::string::npos) << err;
    EXPECT_EQ(m.nstates, 0);
    EXPECT_EQ(m.states[0].time, 2.5);
    // State 0 is set up from the laws at the restart's time, and 2.5 lies inside the roll law's
    // window, so its rate is already in force. The displacement starts from zero.
    EXPECT_EQ(m.states[0].omega[0], 0.5);
    EXPECT_EQ(m.states[0].displacement[0], 0.0);
    movement_free(&m);
  }
}

// Every byte of the binary file: the name length and name, nstates, then the
// 37 native doubles of each of the five states in their fixed field order.
TEST_F(MovementIo, BinaryLayoutByteForByte)
{
  movement_t m;
  filled(&m);
  ASSERT_EQ(movement_write_to(dir.c_str(), "wing", &m, 2, MOVEMENT_FILE_BINARY), 1);
  std::string expect;
  // Appends the bytes as they lie in memory, so the expected file has the number format and byte
  // order of the machine running the test.
  auto put = [&](const void* p, std::size_t n) { expect.append(static_cast<const char*>(p), n); };
  const std::int32_t length = 4;
  put(&length, 4);
  put("wing", 4);
  put(&m.nstates, 4);
  for (const movement_state_t& s : m.states) {
    put(&s.time, 8);
    // The quaternions come last in the file, though they stand earlier in the struct; writing the
    // struct as a whole would give other bytes. The sizes add up to 8 + 7 * 24 + 8 + 48 + 32 + 32
    // = 296 per state.
    for (const double* v : {s.omega, s.angles, s.acceleration, s.velocity, s.displacement, s.cg, s.origin}) put(v, 24);
    put(&s.mass, 8);
    put(s.inertia, 48);
    put(s.quaternion_dot, 32);
    put(s.quaternion, 32);
  }
  EXPECT_EQ(read_all(dir + "wing%%2-grid_movement"), expect);
  movement_free(&m);
}
