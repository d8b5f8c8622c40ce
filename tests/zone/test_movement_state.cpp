/*
 * These tests cover how a movement record gets its rates and keeps its past, and the help text for
 * the motion options. Law records are active within time windows; at the start, the initial values
 * and then the laws active at that time are applied to state 0. Pushing shifts the five stored
 * states back by one and drops the oldest. Copying a record must give it arrays of its own, so
 * that either record can be freed first. The help is printed into memory and compared as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "grid/movement.h"
#include "movement_fixture.h"

TEST(MovementLaw, WindowIsHalfOpen)
{
  movement_law_t r{};
  r.t0 = 0;
  r.t1 = 2;
  EXPECT_TRUE(movement_law_active(&r, 0.0));
  EXPECT_TRUE(movement_law_active(&r, 1.999));
  // The end belongs to the next window: with laws on [0, 2) and [2, 4), exactly one is active at t
  // = 2.
  EXPECT_FALSE(movement_law_active(&r, 2.0));
  EXPECT_FALSE(movement_law_active(&r, -1e-12));
  r.t1 = 0;  // an empty window is never active
  EXPECT_FALSE(movement_law_active(&r, 0.0));
}

TEST(MovementLaw, LinearAndCosineRates)
{
  movement_law_t r{};
  r.kind = MOVEMENT_LAW_PITCH_RATE;
  r.t0 = 0;
  r.t1 = 2;
  r.start.omega[1] = 1;
  r.end.omega[1] = 3;
  // The rate runs linearly from start to end over the window: halfway, at t = 1, it is 1 + (3 - 1)
  // * 1 / 2 = 2. The second argument picks the component, here pitch.
  EXPECT_DOUBLE_EQ(movement_law_rate(&r, 1, 1.0), 2.0);
  r.start.cosine[1] = {2.0, 0.5, -0.3};  // frequency, shift, amplitude
  // Once a cosine is given it is added to the start value, and the end value no longer counts. At
  // t = 0.7 this is 1 - 0.3 * cos(1.9), about 1.10, where the linear law would give 1.7.
  EXPECT_DOUBLE_EQ(movement_law_rate(&r, 1, 0.7), 1 - 0.3 * std::cos(2.0 * 0.7 + 0.5));
}

TEST(MovementState, InitialValuesThenLawsLaterRecordsWin)
{
  movement_t m;
  fresh_movement(&m);
  movement_law_t* i = add_record(&m.inits, MOVEMENT_INIT_VELOCITY, 0, 10);
  i->start.velocity[0] = 5;
  // A record carries an origin beside its rate or velocity. This one is set so that the checks can
  // show it being replaced by a later record.
  i->start.origin[2] = 7;
  add_record(&m.inits, MOVEMENT_INIT_YAW_RATE, 0, 10)->start.omega[2] = 0.25;
  // With a window from 3 to 10 this record must be passed over at time 0; otherwise the roll rate
  // would come out as 9.
  add_record(&m.inits, MOVEMENT_INIT_ROLL_RATE, 3, 10)->start.omega[0] = 9;  // not active at 0
  movement_law_t* a = add_record(&m.laws, MOVEMENT_LAW_PITCH_RATE, 0, 10);
  a->start.omega[1] = a->end.omega[1] = 1;
  movement_law_t* b = add_record(&m.laws, MOVEMENT_LAW_PITCH_RATE, 0, 10);
  b->start.omega[1] = b->end.omega[1] = 2;
  b->start.origin[0] = b->end.origin[0] = 4;
  movement_init_state0(&m);
  const movement_state_t* s = movement_state(&m, 0);
  EXPECT_EQ(s->velocity[0], 5);
  EXPECT_EQ(s->omega[0], 0);
  // Both pitch laws are active, and the later one replaces the rate of the first: the result is 2,
  // not the sum 3.
  EXPECT_EQ(s->omega[1], 2);
  EXPECT_EQ(s->omega[2], 0.25);
  // The last active record sets the origin.
  EXPECT_EQ(s->origin[0], 4);
  // The origin is replaced as a whole vector, so the 7 from the first initial record gives way to
  // the last law's 0 rather than surviving beside its x of 4.
  EXPECT_EQ(s->origin[2], 0);
  EXPECT_EQ(s->quaternion[3], 1);
  // With the identity attitude the quaternion rate is half the angular rate, here 1 for pitch and
  // 0.125 for yaw. It matches only if it is computed after the laws have set omega.
  EXPECT_DOUBLE_EQ(s->quaternion_dot[1], 0.5 * 2);
  EXPECT_DOUBLE_EQ(s->quaternion_dot[2], 0.5 * 0.25);
  movement_free(&m);
}

TEST(MovementState, PushKeepsFiveStates)
{
  movement_t m;
  fresh_movement(&m, 0);
  for (int n = 1; n <= 6; ++n) {
    movement_push_state(&m, 0.1 * n);
    // The count grows with each push and stops at 5, the number of slots.
    EXPECT_EQ(m.nstates, std::min(n, 5));
  }
  EXPECT_DOUBLE_EQ(m.states[0].time, 0.6);
  // After six pushes the slots hold 0.6, 0.5, 0.4, 0.3 and 0.2. The starting state and the push at
  // 0.1 have fallen off the end.
  EXPECT_DOUBLE_EQ(m.states[4].time, 0.2);
  // Times must fall strictly from the newest state to the oldest.
  for (int k = 1; k < 5; ++k) EXPECT_LT(m.states[k].time, m.states[k - 1].time);
  movement_free(&m);
}

TEST(MovementState, CopyLawsSharesNoMemory)
{
  movement_t src, dst;
  fresh_movement(&src);
  add_record(&src.laws, MOVEMENT_LAW_ROLL_RATE, 0, 1)->start.omega[0] = 3;
  add_record(&src.laws, MOVEMENT_LAW_VELOCITY, 0, 1);
  add_record(&src.inits, MOVEMENT_INIT_VELOCITY, 0, 1);
  src.states[2].time = 42;
  src.nstates = 2;
  // The destination starts zeroed, so its arrays are empty and hold no stray pointers when the
  // copy fills them.
  std::memset(&dst, 0, sizeof(dst));
  ASSERT_EQ(movement_copy_laws(&dst, &src), 1);
  ASSERT_EQ(dst.laws.count, 2u);
  ASSERT_EQ(dst.inits.count, 1u);
  EXPECT_NE(dst.laws.data, src.laws.data);
  EXPECT_EQ(static_cast<movement_law_t*>(global_array_at(&dst.laws, 0))->start.omega[0], 3);
  // Despite its name the copy also takes the states and their count, not just the law records.
  EXPECT_EQ(dst.states[2].time, 42);
  EXPECT_EQ(dst.nstates, 2);
  EXPECT_EQ(dst.ismovement, 1);
  movement_free(&src);
  // Read after the source is gone: a copy that shared the source's array would now point into
  // freed memory.
  EXPECT_EQ(static_cast<movement_law_t*>(global_array_at(&dst.laws, 0))->start.omega[0], 3);
  movement_free(&dst);
  // Freeing also resets count and capacity, so the record does not claim elements it no longer
  // has.
  EXPECT_EQ(dst.laws.count, 0u);
  EXPECT_EQ(dst.laws.capacity, 0u);

  movement_t empty, copy;
  fresh_movement(&empty, 0);
  std::memset(&copy, 0, sizeof(copy));
  // Copying a record without laws is a success, not an error, and gives empty arrays.
  ASSERT_EQ(movement_copy_laws(&copy, &empty), 1);
  EXPECT_EQ(copy.laws.count, 0u);
  EXPECT_EQ(copy.inits.count, 0u);
  EXPECT_EQ(copy.ismovement, 0);
}

TEST(MovementHelp, PrintsTheMotionOptions)
{
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&text, &size);
  ASSERT_EQ(movement_help(f), 1);
  // The stream has to be closed before text and size are used, since they are only brought up to
  // date by a flush or close. The buffer then belongs to the caller, who frees it after making the
  // string.
  std::fclose(f);
  const std::string help(text, size);
  std::free(text);
  EXPECT_EQ(help.find("#########################################\n{-dof.angular.roll.rate.motion | "
                      "-dof.angular.pitch.rate.motion | -dof.angular.yaw.rate.motion} {rad | deg}  {#rate "
                      "[sin #amplitude #frequency #shift] | table.t [#t0 #v0 #t1 #v1 ... #tN #vN| file #filename "
                      "] table.end}\n"),
            0u);
  EXPECT_NE(help.find("-dof.origin.of.motion #x #y #z\n\tdeclare origin of motion point \"(x, y, z)\"\n"),
            std::string::npos);
  EXPECT_NE(help.find("dof-related log options are:\ndof.p\n\tAdds p-angular velocity in body frame\ndof.q\n"),
            std::string::npos);
  const std::string tail = "dof.origin.of.motion.z\n\tAdds origin of motion z - coordinate\n";
  // The tail must be the very end of the help. If it were absent, the search would return npos,
  // which cannot equal the difference of the sizes.
  EXPECT_EQ(help.rfind(tail), help.size() - tail.size());
  // The options take 17 lines up to and including the heading of the log options; then come 12 log
  // keys with two lines each, 24 in all.
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 17 + 24);
}

// Users grep the help: every line as written, its slips included.
TEST(MovementHelp, TextIsExact)
{
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&text, &size);
  ASSERT_EQ(movement_help(f), 1);
  std::fclose(f);
  const std::string help(text, size);
  std::free(text);
  std::string expect =
      "#########################################\n"
      "{-dof.angular.roll.rate.motion | -dof.angular.pitch.rate.motion | -dof.angular.yaw.rate.motion} {rad | deg}  "
      "{#rate [sin #amplitude #frequency #shift] | table.t [#t0 #v0 #t1 #v1 ... #tN #vN| file #filename ] table.end}\n"
      "\tdeclare rotational angle rate motion, rate = #rate + #amplitude * cos(#frequency * t + #shift)\n"
      "-dof.velocity.motion {#u #v #w | table.t [#t0 #u0 #v0 #w0 #t1 #u1 #v1 #w1 ... #tN #uN #vN #wN| file #filename ] "
      "table.end}\n"
      "\tdeclare translational motion velocity components\n"
      "-dof.acceleration.motion {#ax #ay #az | table.t [#t0 #ax0 #ay0 #t1 #az0 #ax1 #ay1 #az1  ... #tN #axN #ayN #azN| "
      "file #filename ] table.end}\n"
      "\tdeclare translational motion acceleration components\n"
      "#########################################\n"
      "{-dof.angular.roll.rate.init | -dof.angular.pitch.rate.init | -dof.angular.yaw.rate.init} {rad | deg} #rate\n"
      "\tdeclare initial value of rotational angle rate\n"
      "-dof.velocity.init #u #v #w\n"
      "\tdeclare initial components of translational velocity\n"
      "-dof.acceleration.init #ax #ay #az\n"
      "\tdeclare initial components of translational acceleration\n"
      "-dof.origin.of.motion #x #y #z\n"
      "\tdeclare origin of motion point \"(x, y, z)\"\n"
      "dof-related log options are:\n";
  // The order matters as much as the wording, since the pairs are joined one after another and
  // compared with the whole output. A new log key needs an entry here at its printed place, and
  // two more lines in the count of the test above.
  const char* const keys[][2] = {
      {"dof.p", "Adds p-angular velocity in body frame"},
      {"dof.q", "Adds q-angular velocity in body frame"},
      {"dof.r", "Adds r-angular velocity in body frame"},
      {"dof.all.angular", "Adds all angular information"},
      {"dof.u", "Adds u-translational velocity in observer frame"},
      {"dof.v", "Adds v-translational velocity in observer frame"},
      {"dof.w", "Adds w-translational velocity in observer frame"},
      {"dof.all.translational", "Adds all translational information"},
      {"dof.origin.of.motion", "Adds origin of motion vector"},
      {"dof.origin.of.motion.x", "Adds origin of motion x - coordinate"},
      {"dof.origin.of.motion.y", "Adds origin of motion y - coordinate"},
      {"dof.origin.of.motion.z", "Adds origin of motion z - coordinate"},
  };
  // Each key stands on a line of its own, with its description on the next line after a tab.
  for (const auto& k : keys) expect += std::string(k[0]) + "\n\t" + k[1] + "\n";
  EXPECT_EQ(help, expect);
}
