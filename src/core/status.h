#pragma once
// The success flag of every operation, and the trace of where a failure
// happened.
//
// An operation returns `success_t`: 1 for success, 0 for failure. The type
// converts to and from int, so flags still combine as numbers
// (`result *= kernel(w)`) and AND-reduce over ranks, but a call whose flag is
// dropped on the floor does not compile quietly: the type is [[nodiscard]].
//
// KAVEX_CALL(expr) runs a step that returns a flag; when the step fails it
// records the caller's file, line and function with the failing expression
// and returns 0 from the caller: the analogue of PETSc's error traceback.
// Zone passes record the task they ran, so the trace of a stopped run says in
// which task and through which calls the failure arrived. The trace is
// printed once, when the run stops on a failure, and cleared by code that
// handles a failure itself (a positivity restart, for example).
#include <cstdint>

struct [[nodiscard]] success_t {
  int value;
  constexpr success_t() noexcept : value(1) {}
  constexpr success_t(int v) noexcept : value(v) {}
  constexpr operator int() const noexcept { return value; }
};

inline constexpr success_t KAVEX_SUCCESS{1};
inline constexpr success_t KAVEX_FAILURE{0};

// One recorded frame of a failure.
struct status_frame_t {
  const char* file;
  long line;
  const char* function;
  const char* what;  // the failing call, or the task's name for a pass frame
  int is_task;
};

inline constexpr int STATUS_TRACE_DEPTH = 32;

// Records a frame; beyond STATUS_TRACE_DEPTH frames the oldest ones are kept
// and the count still grows, so a trace never overflows.
void status_push(const char* file, long line, const char* function, const char* what, int is_task);
// Frames recorded since the last clear, oldest first.
std::uint32_t status_depth();
const status_frame_t* status_frame(std::uint32_t k);
void status_clear();
// Drops the frames recorded after the first `depth` ones (a depth taken
// earlier with status_depth): the failures of work that turned out not to
// count.
void status_truncate(std::uint32_t depth);
// Prints the trace as continuation lines on the error stream of this rank and
// clears it; prints nothing when no frame was recorded.
void status_print_trace();

#define KAVEX_CALL(expr)                                                  \
  do {                                                                    \
    if (!static_cast<int>(expr)) {                                        \
      status_push(__FILE__, __LINE__, __func__, #expr, 0);                \
      return KAVEX_FAILURE;                                               \
    }                                                                     \
  } while (0)
