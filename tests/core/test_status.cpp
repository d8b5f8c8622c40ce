// The success flag and the failure trace: a failing step called through
// KAVEX_CALL returns 0 from its caller and records where, frame after frame
// up to the top; the trace prints once on the error stream and is cleared.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "core/kernel_forms.h"
#include "core/status.h"

namespace {

int g_steps = 0;

success_t leaf(int fail)
{
  ++g_steps;
  return fail ? KAVEX_FAILURE : KAVEX_SUCCESS;
}

success_t middle(int fail)
{
  KAVEX_CALL(leaf(fail));
  KAVEX_CALL(leaf(0));
  return KAVEX_SUCCESS;
}

success_t top(int fail)
{
  KAVEX_CALL(middle(fail));
  return KAVEX_SUCCESS;
}

class Status : public testing::Test {
 protected:
  void SetUp() override { status_clear(); }
  void TearDown() override { status_clear(); }
};

TEST_F(Status, SuccessRecordsNothing)
{
  g_steps = 0;
  EXPECT_EQ(top(0), 1);
  EXPECT_EQ(g_steps, 2);
  EXPECT_EQ(status_depth(), 0u);
}

TEST_F(Status, AFailureStopsItsCallerAndRecordsEveryFrame)
{
  g_steps = 0;
  EXPECT_EQ(top(1), 0);
  EXPECT_EQ(g_steps, 1);  // the second step of middle never ran
  ASSERT_EQ(status_depth(), 2u);
  const status_frame_t* inner = status_frame(0);
  const status_frame_t* outer = status_frame(1);
  EXPECT_STREQ(inner->function, "middle");
  EXPECT_STREQ(inner->what, "leaf(fail)");
  EXPECT_STREQ(outer->function, "top");
  EXPECT_STREQ(outer->what, "middle(fail)");
  EXPECT_NE(std::string(inner->file).find("test_status.cpp"), std::string::npos);
  EXPECT_GT(outer->line, inner->line);
  EXPECT_EQ(status_frame(2), nullptr);
}

TEST_F(Status, TheTracePrintsOnceAndClears)
{
  EXPECT_EQ(top(1), 0);
  status_push("zone_tasks.cpp", 12, "zone_RHS", "zone_RHS", 1);
  testing::internal::CaptureStderr();
  status_print_trace();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("in middle: leaf(fail)"), std::string::npos) << err;
  EXPECT_NE(err.find("in top: middle(fail)"), std::string::npos) << err;
  EXPECT_NE(err.find("in task 'zone_RHS' run from zone_tasks.cpp:12"), std::string::npos) << err;
  EXPECT_LT(err.find("leaf(fail)"), err.find("zone_RHS")) << "innermost first";
  EXPECT_EQ(status_depth(), 0u);
  testing::internal::CaptureStderr();
  status_print_trace();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Status, ADeepTraceKeepsItsOldestFramesAndCountsTheRest)
{
  for (int k = 0; k < STATUS_TRACE_DEPTH + 5; ++k) status_push("f.cpp", k, "fn", "step", 0);
  EXPECT_EQ(status_depth(), static_cast<std::uint32_t>(STATUS_TRACE_DEPTH + 5));
  EXPECT_EQ(status_frame(0)->line, 0);
  EXPECT_EQ(status_frame(STATUS_TRACE_DEPTH), nullptr);
  testing::internal::CaptureStderr();
  status_print_trace();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("(5 further frames)"), std::string::npos);
}

// Truncating drops the frames recorded after a depth taken earlier, also
// past the kept frames; a depth beyond the trace changes nothing.
TEST_F(Status, TruncationDropsTheLaterFrames)
{
  for (const int first : {2, STATUS_TRACE_DEPTH + 1}) {
    SCOPED_TRACE(first);
    status_clear();
    for (int k = 0; k < first; ++k) status_push("f.cpp", k, "fn", "kept", 0);
    const std::uint32_t depth = status_depth();
    for (int k = 0; k < 3; ++k) status_push("g.cpp", 100 + k, "fn", "dropped", 0);
    status_truncate(depth);
    EXPECT_EQ(status_depth(), depth);
    status_truncate(depth + 10);
    EXPECT_EQ(status_depth(), depth);
    testing::internal::CaptureStderr();
    status_print_trace();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("g.cpp"), std::string::npos) << err;
    EXPECT_NE(err.find("f.cpp:1 "), std::string::npos) << err;
  }
}

// A flag combines as a number, and the no-op of every form succeeds.
TEST_F(Status, FlagsCombineAndNoOpsSucceed)
{
  int result = 1;
  result *= leaf(0);
  EXPECT_EQ(result, 1);
  result *= leaf(1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ZONE_TASK_NONE(nullptr), 1);
  EXPECT_EQ(ZONE_KERNEL_NONE(nullptr, 0, 10), 1);
  EXPECT_EQ(SYSTEM_OP_NONE(nullptr, ZONE_RANGE_NONE), 1);
}

}  // namespace
