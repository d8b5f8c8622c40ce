#include "core/parallel_wait.h"

#include <time.h>

#include <algorithm>

namespace {

using clock_type = std::chrono::steady_clock;

// Tests until the test says done (or fails): back to back for the polling
// time, then with sleeps that double up to their cap.
template <class Test>
int wait_until(const Test& test)
{
  const clock_type::time_point poll_end = clock_type::now() + mpi_wait::kPoll;
  bool polling = true;
  std::chrono::nanoseconds sleep = mpi_wait::kSleepFirst;
  for (unsigned round = 0;; ++round) {
    int done = 0;
    const int rc = test(&done);
    if (rc != MPI_SUCCESS || done) return rc;
    // The clock is read every sixteenth test: a test costs less than a read.
    if (polling) {
      if ((round & 15u) == 15u && clock_type::now() >= poll_end) polling = false;
      continue;
    }
    const timespec pause{0, static_cast<long>(sleep.count())};
    nanosleep(&pause, nullptr);
    sleep = std::min<std::chrono::nanoseconds>(2 * sleep, mpi_wait::kSleepMax);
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
