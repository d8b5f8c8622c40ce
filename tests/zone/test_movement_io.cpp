#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
  m->nstates = 3;
  double v = 0.1;
  for (auto& s : m->states) {
    double* fields[] = {&s.time, s.omega, s.angles, s.acceleration, s.velocity, s.displacement, s.cg, s.origin,
                        &s.mass, s.inertia, s.quaternion_dot, s.quaternion};
    const int counts[] = {1, 3, 3, 3, 3, 3, 3, 3, 1, 6, 4, 4};
    for (int f = 0; f < 12; ++f)
      for (int k = 0; k < counts[f]; ++k) fields[f][k] = (v += 1.0 / 7);
  }
}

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
    dir = "motion_io_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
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
  EXPECT_EQ(fs::file_size(path), 4u + MOVEMENT_FILE_FIXED_BYTES);
  EXPECT_EQ(4 + MOVEMENT_FILE_FIXED_BYTES, 1492);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  fresh_movement(&back);
  ASSERT_EQ(movement_load_from(dir.c_str(), 120, "wing", &back), 1);
  EXPECT_EQ(back.nstates, 3);
  for (int i = 0; i < MOVEMENT_NSTATES; ++i) {
    const movement_state_t &a = m.states[i], &b = back.states[i];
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

TEST_F(MovementIo, MissingShortAndForeignFiles)
{
  movement_t m, back;
  filled(&m);
  fresh_movement(&back);
  back.states[0].time = 9;
  testing::internal::CaptureStderr();
  EXPECT_EQ(movement_load_from(dir.c_str(), 5, "wing", &back), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unable to open file:'" + dir + "wing%%5-grid_movement'"), std::string::npos) << err;
  EXPECT_EQ(back.states[0].time, 9);

  ASSERT_EQ(movement_write_to(dir.c_str(), "wing", &m, 5, MOVEMENT_FILE_BINARY), 1);
  const std::string path = dir + "wing%%5-grid_movement";
  // Cut after the second state record.
  fs::resize_file(path, 4 + 4 + 4 + 2 * 296);
  testing::internal::CaptureStderr();
  EXPECT_EQ(movement_load_from(dir.c_str(), 5, "wing", &back), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unable to read file:'" + path + "'"), std::string::npos) << err;
  EXPECT_EQ(back.states[0].time, m.states[0].time);
  EXPECT_EQ(back.states[1].quaternion[3], m.states[1].quaternion[3]);

  // A file of another cluster, or one with an absurd name length, is refused.
  ASSERT_EQ(movement_write_to(dir.c_str(), "wing", &m, 6, MOVEMENT_FILE_BINARY), 1);
  fs::rename(dir + "wing%%6-grid_movement", dir + "tail%%6-grid_movement");
  fs::copy_file(dir + "tail%%6-grid_movement", dir + "tails%%6-grid_movement");
  testing::internal::CaptureStderr();
  EXPECT_EQ(movement_load_from(dir.c_str(), 6, "tail", &back), 0);
  EXPECT_EQ(movement_load_from(dir.c_str(), 6, "tails", &back), 0);
  {
    std::fstream f(dir + "tail%%6-grid_movement", std::ios::in | std::ios::out | std::ios::binary);
    const std::int32_t huge = 0x7fffffff;
    f.write(reinterpret_cast<const char*>(&huge), 4);
  }
  EXPECT_EQ(movement_load_from(dir.c_str(), 6, "tail", &back), 0);
  testing::internal::GetCapturedStderr();
  movement_free(&m);
  movement_free(&back);
}

TEST_F(MovementIo, UnwritableDirectoryFailsWithAMessage)
{
  movement_t m;
  filled(&m);
  testing::internal::CaptureStderr();
  EXPECT_EQ(movement_write_to((dir + "no/such/").c_str(), "wing", &m, 1, MOVEMENT_FILE_BINARY), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unable to write file:'" + dir + "no/such/wing%%1-grid_movement'"), std::string::npos) << err;
  movement_free(&m);
}

TEST_F(MovementIo, RestartWithoutHistoryStartsAtTheRestartTime)
{
  movement_t m;
  fresh_movement(&m);
  add_record(&m.laws, MOVEMENT_LAW_ROLL_RATE, 0, 100)->start.omega[0] = 0.5;
  m.laws.count = 1;
  static_cast<movement_law_t*>(global_array_at(&m.laws, 0))->end.omega[0] = 0.5;
  testing::internal::CaptureStderr();
  ASSERT_EQ(movement_restart(dir.c_str(), 3, "wing", &m, 2.5), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(m.nstates, 0);
  EXPECT_EQ(m.states[0].time, 2.5);
  EXPECT_EQ(m.states[0].omega[0], 0.5);
  // With a history the saved states come back unchanged.
  movement_t saved;
  filled(&saved);
  ASSERT_EQ(movement_write_to(dir.c_str(), "wing", &saved, 3, MOVEMENT_FILE_BINARY), 1);
  ASSERT_EQ(movement_restart(dir.c_str(), 3, "wing", &m, 2.5), 1);
  EXPECT_EQ(m.nstates, 3);
  EXPECT_EQ(m.states[4].time, saved.states[4].time);
  movement_free(&m);
  movement_free(&saved);
}

// Every byte of the binary file: the name length and name, nstates, then the
// 37 native doubles of each of the five states in their fixed field order.
TEST_F(MovementIo, BinaryLayoutByteForByte)
{
  movement_t m;
  filled(&m);
  ASSERT_EQ(movement_write_to(dir.c_str(), "wing", &m, 2, MOVEMENT_FILE_BINARY), 1);
  std::string expect;
  auto put = [&](const void* p, std::size_t n) { expect.append(static_cast<const char*>(p), n); };
  const std::int32_t length = 4;
  put(&length, 4);
  put("wing", 4);
  put(&m.nstates, 4);
  for (const movement_state_t& s : m.states) {
    put(&s.time, 8);
    for (const double* v : {s.omega, s.angles, s.acceleration, s.velocity, s.displacement, s.cg, s.origin}) put(v, 24);
    put(&s.mass, 8);
    put(s.inertia, 48);
    put(s.quaternion_dot, 32);
    put(s.quaternion, 32);
  }
  EXPECT_EQ(read_all(dir + "wing%%2-grid_movement"), expect);
  movement_free(&m);
}
