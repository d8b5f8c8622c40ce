#pragma once
// Shared conventions of every Kavex module.
//
// Every operation that can fail returns an int success flag: 1 for success,
// 0 for failure. A sequence of steps stops at the first 0, and collective steps
// AND-reduce the flag over the ranks they address (core/parallel.h).
#include <cstdint>

using uint_t = std::uint32_t;  // index of cells, faces and nodes

inline constexpr int LG_TRUE = 1;
inline constexpr int LG_FALSE = 0;

inline constexpr double KAVEX_VERSION = 2.60;

// Internal invariants. A broken one names the source file, line and function
// and aborts the whole MPI job: it is a defect, never a user's input error.
[[noreturn]] void kavex_assert_fail(const char* expr, const char* file, long line, const char* func);

#define kavex_assert(cond)                                                    \
  do {                                                                        \
    if (!(cond)) kavex_assert_fail(#cond, __FILE__, __LINE__, __func__);      \
  } while (0)

#define kavex_assert_msg(cond, text)                                          \
  do {                                                                        \
    if (!(cond)) kavex_assert_fail(text, __FILE__, __LINE__, __func__);       \
  } while (0)
