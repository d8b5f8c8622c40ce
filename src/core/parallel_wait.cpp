#include "core/parallel_wait.h"

#include <sched.h>
#include <time.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>

namespace {

using clock_type = std::chrono::steady_clock;

// Sleeps of a few microseconds need a timer slack below the default 50 us;
// once per thread (the slack is a property of the calling thread).
void tighten_timer_slack()
{
#if defined(__linux__)
  thread_local bool tightened = false;
  if (!tightened) {
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);  // a failure keeps the default
    tightened = true;
  }
#endif
}

enum class phase_e { polling, yielding, sleeping };

thread_local double g_waited = 0.0;  // seconds in wait_until

// Tests until the test says done (or fails): back to back for the polling
// time, then yielding the core between tests (for longer where the yields
// rarely hand the core over), then with sleeps that double up to their cap.
template <class Test>
int wait_until(const Test& test)
{
  const clock_type::time_point start = clock_type::now();
  phase_e phase = phase_e::polling;
  unsigned yields = 0, handed_over = 0;
  std::chrono::nanoseconds sleep = mpi_wait::kSleepFirst;
  for (unsigned round = 0;; ++round) {
    int done = 0;
    const int rc = test(&done);
    if (rc != MPI_SUCCESS || done) {
      g_waited += std::chrono::duration<double>(clock_type::now() - start).count();
      return rc;
    }
    switch (phase) {
      case phase_e::polling:
        // The clock is read every sixteenth test: a test costs less than a read.
        if ((round & 15u) == 15u && clock_type::now() - start >= mpi_wait::kPoll) phase = phase_e::yielding;
        break;
      case phase_e::yielding: {
        const clock_type::time_point before = clock_type::now();
        sched_yield();
        const clock_type::time_point after = clock_type::now();
        ++yields;
        if (after - before >= mpi_wait::kHandedOver) ++handed_over;
        // A core another process wants hands it over at nearly every yield;
        // the host's own pauses of a virtual core hit a few in thousands.
        if (after - start >= mpi_wait::yield_limit(yields, handed_over)) {
          tighten_timer_slack();
          phase = phase_e::sleeping;
        }
        break;
      }
      case phase_e::sleeping: {
        const timespec pause{0, static_cast<long>(sleep.count())};
        nanosleep(&pause, nullptr);
        sleep = std::min<std::chrono::nanoseconds>(2 * sleep, mpi_wait::kSleepMax);
        break;
      }
    }
  }
}

}  // namespace

int mpi_wait_requests(int n, MPI_Request* requests, MPI_Status* statuses)
{
  return wait_until([&](int* done) { return MPI_Testall(n, requests, done, statuses); });
}

int mpi_wait_any_request(int n, MPI_Request* requests, int* index, MPI_Status* status)
{
  return wait_until([&](int* done) { return MPI_Testany(n, requests, index, done, status); });
}

int mpi_wait_request(MPI_Request* request)
{
  return wait_until([&](int* done) { return MPI_Test(request, done, MPI_STATUS_IGNORE); });
}

double mpi_wait_seconds() { return g_waited; }
