/*
 * Checks the reductions from five components to four, the text form of byte counts and a few small
 * hooks. Matrix entries encode their own row and column, so a misplaced entry shows up in its
 * value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "numerics/numutil_util.h"

TEST(Drop, EveryReductionLeavesOutOneComponent)
{
  using vec_f = void (*)(double*, const double*);
  const vec_f vecs[3] = {numutil_vec5_drop_1, numutil_vec5_drop_2, numutil_vec5_drop_3};
  const vec_f mats[3] = {numutil_mat5_drop_1, numutil_mat5_drop_2, numutil_mat5_drop_3};
  double v[5], m[25];
  for (int i = 0; i < 5; ++i) {
    v[i] = i;
    // Entry 43, for example, comes from row 4, column 3.
    for (int j = 0; j < 5; ++j) m[5 * i + j] = 10 * i + j;
  }
  for (int drop = 1; drop <= 3; ++drop) {
    double v4[4], m4[16];
    vecs[drop - 1](v4, v);
    mats[drop - 1](m4, m);
    // For drop 2, kept is 0, 1, 3, 4, so row 1, column 2 of the reduced matrix must hold 13.
    int kept[4], k = 0;
    for (int i = 0; i < 5; ++i)
      if (i != drop) kept[k++] = i;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(v4[i], kept[i]) << "drop " << drop;
      for (int j = 0; j < 4; ++j) EXPECT_EQ(m4[4 * i + j], 10 * kept[i] + kept[j]) << "drop " << drop;
    }
  }
  // Flat in y: the y momentum (position 2) leaves the block.
  double m4[16];
  numutil_mat5_drop_2(m4, m);
  const double first[4] = {0, 1, 3, 4}, last[4] = {40, 41, 43, 44};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(m4[j], first[j]);
    EXPECT_EQ(m4[12 + j], last[j]);
  }
}

TEST(BytesText, UnitsByMagnitude)
{
  struct bytes_case {
    std::uint64_t n;
    const char* text;
  };
  // The unit is chosen from the exact count, before rounding: one byte below 1 MB is 1023.999 KB,
  // which prints as 1.024e+03 and stays in KB. GB is the largest unit expected, so 5 * 2^40 bytes
  // read as 5120 GB.
  const bytes_case cases[] = {
      {0, "0.000e+00 [Bytes]"},
      {1023, "1.023e+03 [Bytes]"},
      {1024, "1.000e+00[KB]"},
      {1536, "1.500e+00[KB]"},
      {(1u << 20) - 1, "1.024e+03[KB]"},
      {1u << 20, "1.000e+00[MB]"},
      {(1ull << 30) - 1, "1.024e+03[MB]"},
      {1ull << 30, "1.000e+00[GB]"},
      {5ull << 40, "5.120e+03[GB]"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(numutil_bytes_text(c.n)), c.text) << c.n;
  // Two texts at once, one from each buffer.
  const char* a = numutil_bytes_text(2048);
  // Both texts are compared after this second call, so a shared buffer would spoil the first.
  const char* b = numutil_bytes_text_alt(3ull << 30);
  EXPECT_EQ(std::string(a), "2.000e+00[KB]");
  EXPECT_EQ(std::string(b), "3.000e+00[GB]");
}

TEST(Hooks, DoNothingAndSucceed)
{
  EXPECT_EQ(numutil_return_true(), 1);
  numutil_release();
  numutil_trace_label("solver_main_finite_volume()");
  numutil_flag_set();
  // The flag is global state; the clear below leaves it at 0 for later tests.
  EXPECT_EQ(g_numutil_flag, 1);
  numutil_flag_clear();
  EXPECT_EQ(g_numutil_flag, 0);
}
