// The registration mechanism of the global set-up and release, with stand-in
// subsystems that trace their calls. The binary forgets the program's own
// registrations first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/global.h"

namespace {

// The registered functions are plain pointers without a context argument, so their calls can only
// be recorded in a global.
std::vector<std::string> g_trace;

// The letter and the result are template arguments, so each instantiation is a separate function
// that fits the registration signature.
template <char Name, int Result = 1>
int traced_init()
{
  g_trace.push_back(std::string("init ") + Name);
  return Result;
}

template <char Name>
void traced_release()
{
  g_trace.push_back(std::string("free ") + Name);
}

// The registry is shared by the whole process. Resetting it on both sides keeps functions and a
// release order from one test out of the next.
class GlobalRegister : public testing::Test {
 protected:
  void SetUp() override
  {
    global_register_reset();
    g_trace.clear();
  }
  void TearDown() override { global_register_reset(); }
};

}  // namespace

TEST_F(GlobalRegister, SetUpInRegistrationOrderReleaseInTheNamedOrderThenBackwards)
{
  global_register("a", traced_init<'a'>, traced_release<'a'>);
  global_register("b", traced_init<'b'>, traced_release<'b'>);
  global_register("c", traced_init<'c'>, traced_release<'c'>);
  global_register("d", traced_init<'d'>, traced_release<'d'>);
  // The named entries go first, c then a; the remaining b and d follow in reverse registration
  // order, so d precedes b.
  const char* const order[] = {"c", "a"};
  global_release_order(order, 2);

  ASSERT_EQ(global_init(), 1);
  global_free();
  const std::vector<std::string> want = {"init a", "init b", "init c", "init d",
                                         "free c", "free a", "free d", "free b"};
  EXPECT_EQ(g_trace, want);
  ASSERT_EQ(global_registered_count(), 4u);
  EXPECT_STREQ(global_registered_name(2), "c");
  EXPECT_STREQ(global_release_name(2), "d");
  // With four entries the valid indexes are 0 to 3, and an index past the end gives null.
  EXPECT_EQ(global_registered_name(4), nullptr);
  EXPECT_EQ(global_release_name(4), nullptr);
}

TEST_F(GlobalRegister, RegisteringANameAgainReplacesItsFunctionsInPlace)
{
  global_register("a", traced_init<'a'>, traced_release<'a'>);
  global_register("b", traced_init<'b'>, traced_release<'b'>);
  // The new set-up function keeps the first place of "a", and the null release is skipped, so no
  // "free a" is traced.
  global_register("a", traced_init<'x'>, nullptr);
  ASSERT_EQ(global_init(), 1);
  global_free();
  const std::vector<std::string> want = {"init x", "init b", "free b"};
  EXPECT_EQ(g_trace, want);
  EXPECT_EQ(global_registered_count(), 2u);
}

TEST_F(GlobalRegister, AFailedSetUpFailsTheWholeButEveryOtherStillRuns)
{
  global_register("a", traced_init<'a'>, traced_release<'a'>);
  // The result 0 makes global_init return 0, but c is still set up, and b is released too, so a
  // release function must cope with a set-up that failed.
  global_register("b", traced_init<'b', 0>, traced_release<'b'>);
  global_register("c", traced_init<'c'>, traced_release<'c'>);
  EXPECT_EQ(global_init(), 0);
  global_free();
  const std::vector<std::string> want = {"init a", "init b", "init c", "free c", "free b", "free a"};
  EXPECT_EQ(g_trace, want);
}

TEST_F(GlobalRegister, NamesOfTheReleaseOrderThatNobodyRegisteredAreSkipped)
{
  global_register("a", traced_init<'a'>, traced_release<'a'>);
  // "zz" matches no registration and must neither stop the walk nor hide the "a" after it.
  const char* const order[] = {"zz", "a"};
  global_release_order(order, 2);
  ASSERT_EQ(global_init(), 1);
  global_free();
  const std::vector<std::string> want = {"init a", "free a"};
  EXPECT_EQ(g_trace, want);
}
