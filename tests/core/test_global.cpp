/*
 * Checks the growing array, the file name builders, the clock helpers and the global set-up and
 * release through their public calls. The array tests follow one array from set-up through growth
 * to release, and separately force an allocation to fail. The name tests pass each built string
 * through take, which copies and frees it, so expected names can be compared as plain strings. The
 * last test runs global_init before global_free and looks at the shared state after both.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/global.h"

namespace {

// Takes ownership: the builders return memory from malloc, which must be freed exactly once. A
// null result becomes "(null)", so it shows up as a failed comparison rather than a crash.
std::string take(char* s)
{
  std::string r = s ? s : "(null)";
  std::free(s);
  return r;
}

}  // namespace

// The capacity doubles with every growth (5, 15, 35, ...) and a record never
// moves: every address handed out stays valid while the list grows.
TEST(GlobalArray, GrowsGeometricallyAndKeepsRecordsInPlace)
{
  global_array_t a;
  global_array_setup(&a, sizeof(int), 5);
  std::vector<std::uint64_t> growths;
  std::vector<int*> addresses;
  std::uint64_t capacity = a.capacity;
  for (int i = 0; i < 1000; ++i) {
    int* e = static_cast<int*>(global_array_grow(&a));
    ASSERT_NE(e, nullptr);
    *e = i * i;
    addresses.push_back(e);
    // Capacity follows 2 x old + step: 0 gives 5, 5 gives 15, 15 gives 35. For 1000 records the
    // last growth goes from 635 to 1275.
    if (a.capacity != capacity) growths.push_back(a.capacity);
    capacity = a.capacity;
  }
  EXPECT_EQ(growths, (std::vector<std::uint64_t>{5, 15, 35, 75, 155, 315, 635, 1275}));
  EXPECT_EQ(a.count, 1000u);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(global_array_at(&a, i), addresses[i]) << i;
    EXPECT_EQ(*addresses[i], i * i) << i;
  }
  global_array_release(&a);
  EXPECT_EQ(a.count, 0u);
  EXPECT_EQ(a.capacity, 0u);
  EXPECT_EQ(a.step, 5u);
}

TEST(GlobalArray, FailedGrowthLeavesArrayIntactAndReports)
{
  global_array_t a;
  // Five records of 2^62 bytes exceed 64 bits, and even the wrapped product is still 2^62, so the
  // request fails either way.
  global_array_setup(&a, std::uint64_t(1) << 62, 5);  // no allocator can give this
  testing::internal::CaptureStderr();
  EXPECT_EQ(global_array_grow(&a), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("err 0006: insufficient memory during allocation at: '"), std::string::npos) << err;
  EXPECT_NE(err.find("test_global.cpp:"), std::string::npos) << err;
  EXPECT_EQ(a.capacity, 0u);
  EXPECT_EQ(a.count, 0u);
  EXPECT_EQ(a.data, nullptr);
}

TEST(GlobalNames, Builders)
{
  EXPECT_EQ(take(global_file_name("case", "-sol", "out/", "dat", 0)), "out/case-sol.dat");
  // A nonzero number adds its own part to the name, while 0 leaves it out along with its "-t" or
  // ".t" prefix.
  EXPECT_EQ(take(global_file_name("case", "-sol", "out/", "dat", 500)), "out/case-sol-t500.dat");
  EXPECT_EQ(take(global_file_name("case", "", nullptr, "dat", 0)), "case.dat");
  EXPECT_EQ(take(global_zone_file_name("case", "-sol", 3, "out/", "dat", 0)), "out/case-sol-z3.dat");
  EXPECT_EQ(take(global_zone_file_name("case", "-sol", 3, "out/", "dat", 7)), "out/case-sol-z3.t7.dat");
  EXPECT_EQ(take(global_short_file_name("case", "plt", 0)), "case.plt");
  EXPECT_EQ(take(global_short_file_name(nullptr, "plt", 2)), "-t2.plt");
  EXPECT_EQ(take(global_sequence_name("run/", "restart", 0)), "run/restart");
  EXPECT_EQ(take(global_sequence_name("run/", "restart", 500)), "run/500restart");
  EXPECT_EQ(take(global_dotted_name("out/", "case", "")), "out/case.");
  EXPECT_EQ(take(global_dotted_name("out/", "case", "log")), "out/case.log");
}

TEST(GlobalNames, StampedSeparatorsOnlyAfterTwoCharacters)
{
  // The "%%" appears only when at least two characters precede it, so "a" gives a3 but "ab" gives
  // ab%%3.
  EXPECT_EQ(take(global_stamped_name(0, "a", nullptr, nullptr, nullptr, 3)), "a3");
  EXPECT_EQ(take(global_stamped_name(0, "ab", nullptr, nullptr, nullptr, 3)), "ab%%3");
  EXPECT_EQ(take(global_stamped_name(9, "out/", "case", "sol", "flow", 2)), "out/case%%2-sol+flow@9");
  EXPECT_EQ(take(global_stamped_name(0, nullptr, "", "sol", nullptr, 0)), "sol");
  const std::string huge(10000, 'x');
  // Overlong names are cut to 8191 characters instead of failing.
  EXPECT_EQ(take(global_stamped_name(0, huge.c_str(), nullptr, nullptr, nullptr, 0)).size(), 8191u);
  EXPECT_EQ(take(global_file_name(huge.c_str(), "", "", "dat", 0)).size(), 8191u);
}

TEST(GlobalClock, ElapsedBorrowsNanoseconds)
{
  // The nanoseconds differ by -800000000, so one second is borrowed: 12.1 - 10.9 = 1.2.
  struct timespec a{10, 900000000}, b{12, 100000000};
  EXPECT_NEAR(global_timespec_elapsed(&a, &b), 1.2, 1e-12);
  EXPECT_TRUE(is_finite_number(1.0));
  EXPECT_FALSE(is_finite_number(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(is_finite_number(-std::numeric_limits<double>::infinity()));
}

TEST(GlobalInit, CreatesAndReleasesEverything)
{
  ASSERT_EQ(global_init(), 1);
  EXPECT_EQ(g_lines, nullptr);
  EXPECT_EQ(g_run.send[0].step, 1000u);
  EXPECT_EQ(g_macro_names.step, 5u);
  g_run.save_path = strdup("out/");
  global_free();
  EXPECT_EQ(g_run.save_path, nullptr);
  EXPECT_EQ(g_run.stdout_path, nullptr);
}
