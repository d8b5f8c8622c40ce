// The restart header on its own: a round trip of two systems read back
// field by field from the bytes, the reads of damaged headers, the values
// that load as 0, and the values that are never written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "output/restart.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

// An unopenable file gives an empty vector, so callers must check the size before they compare
// bytes.
std::vector<char> bytes_of(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Overwrites sizeof(T) bytes in place, so T must match the width of the stored field: a plain 1
// would be deduced as int, hence the explicit std::uint32_t for a header word.
template <typename T>
void put(const std::string& path, std::size_t offset, T value)
{
  // Opening with in and out keeps the existing bytes; out alone would truncate the file and leave
  // nothing but the patched value.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(reinterpret_cast<const char*>(&value), sizeof value);
}

class Header : public testing::Test {
 protected:
  std::string dir = kavex_test::make_temp_dir("restart_header");
  restart_header_t written{40, 40, 4, 0, 0.125, {{3.5, 2.25}, {1e-9, 0.75}}};
};

TEST_F(Header, NamesAndRoundTrip)
{
  EXPECT_EQ(restart_header_name("out/", 0), "out/restart");
  EXPECT_EQ(restart_header_name("out/case_", 40), "out/case_40restart");
  const std::string path = dir + "/restart";
  ASSERT_EQ(restart_header_write(path, written), 1);
  const std::vector<char> b = bytes_of(path);
  // Five 4-byte words, five doubles, then five doubles per system: 20 + 40 + 2 * 40 = 140 bytes.
  ASSERT_EQ(b.size(), 20u + 40u + 2u * 40u);
  const std::uint32_t words[5] = {40, 40, 4, 0, 0};
  EXPECT_EQ(std::memcmp(b.data(), words, sizeof words), 0);
  // The physical time and four zeros, then for each system its reference residual, its pseudo time
  // and three zeros. The 15 doubles after byte 20 reach the end of the file, so the zero padding
  // is checked too.
  const double reals[15] = {0.125, 0, 0, 0, 0, 3.5, 2.25, 0, 0, 0, 1e-9, 0.75, 0, 0, 0};
  EXPECT_EQ(std::memcmp(b.data() + 20, reals, sizeof reals), 0);
  restart_header_t read;
  ASSERT_EQ(restart_header_read(path, 2, &read), RESTART_HEADER_READ);
  EXPECT_EQ(read.counter, 40u);
  EXPECT_EQ(read.ranks, 4u);
  EXPECT_EQ(read.dualtime, 0.125);
  ASSERT_EQ(read.systems.size(), 2u);
  EXPECT_EQ(read.systems[1].res_ref, 1e-9);
  EXPECT_EQ(read.systems[1].time, 0.75);
  EXPECT_EQ(restart_header_read(dir + "/none", 2, &read), RESTART_HEADER_MISSING);
}

// A negative or non-finite reference residual or pseudo time loads as 0, so
// the next residual becomes the reference.
TEST_F(Header, BadSystemValuesLoadAsZero)
{
  const std::string path = dir + "/restart";
  ASSERT_EQ(restart_header_write(path, written), 1);
  // Systems start at byte 60 and take 40 bytes each: 60 is res_ref of system 0, and 68 + 40 = 108
  // is the time of system 1.
  put(path, 60, -1.0);
  put(path, 68 + 40, std::nan(""));
  restart_header_t read;
  ASSERT_EQ(restart_header_read(path, 2, &read), RESTART_HEADER_READ);
  EXPECT_EQ(read.systems[0].res_ref, 0.0);
  EXPECT_EQ(read.systems[0].time, 2.25);
  EXPECT_EQ(read.systems[1].time, 0.0);
}

TEST_F(Header, DamagedHeadersAreRefused)
{
  const std::string path = dir + "/restart";
  restart_header_t read;
  const struct {
    const char* name;
    // Captures the path by reference and runs only after the loop has written a fresh header, so
    // damage does not carry over from one case to the next.
    std::function<void()> damage;
    std::uint32_t nsystems;
    const char* message;
  } cases[] = {
      {"cut short", [&] { fs::resize_file(path, 99); }, 2, "unable to read file:"},
      {"another system count", [] {}, 1, "bad file format: '"},
      {"finite-element header", [&] { put<std::uint32_t>(path, 12, 1); }, 2, "':1"},
      {"physical time not finite", [&] { put(path, 20, std::numeric_limits<double>::infinity()); }, 2, "bad file format: '"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(restart_header_write(path, written), 1);
    c.damage();
    testing::internal::CaptureStderr();
    EXPECT_EQ(restart_header_read(path, c.nsystems, &read), RESTART_HEADER_BAD) << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
  }
}

TEST_F(Header, NonFiniteValuesAreNeverWritten)
{
  // Only the second system is spoiled, so the index in the expected message shows that the check
  // goes beyond the first.
  written.systems[1].res_ref = std::nan("");
  testing::internal::CaptureStderr();
  EXPECT_EQ(restart_header_write(dir + "/restart", written), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("res_ref[1]"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir + "/restart"));
}

}  // namespace
