/*
 * Checks that two zeroing kernels clear their own entries of an array and leave the next one
 * untouched.
 */
#include <gtest/gtest.h>

#include "core/system_list.h"
#include "system/numutil_kernels.h"
#include "zone/zone.h"

TEST(Zero, KernelsClearExactlyTheirOutput)
{
  system_t system{};
  system.neq = 5;
  zone_worker_t worker{};
  worker.system = &system;
  double out[7] = {1, 1, 1, 1, 1, 1, 1};
  // Clears neq = 5 entries from out[0]; the 3 and 4 shift nothing.
  numutil_zero_equations(&worker, 3, 4, out);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], 0.0);
  EXPECT_EQ(out[5], 1.0);
  double two[3] = {1, 1, 1};
  numutil_zero_two(&worker, 0, 0, two);
  EXPECT_EQ(two[0], 0.0);
  EXPECT_EQ(two[1], 0.0);
  EXPECT_EQ(two[2], 1.0);
}
