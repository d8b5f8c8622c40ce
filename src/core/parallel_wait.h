#pragma once
// Waiting for MPI requests without holding the core.
//
// A rank that waits for its neighbours' halo values or for a collective
// first polls MPI for a short while (kPoll): on a machine the run has to
// itself nearly every wait ends there, and nothing changes. It then polls
// with a yield of the core between tests: a yield returns at once when
// nothing else wants the core, so a rank that has its core to itself still
// sees the request complete within a microsecond, while one that shares its
// core (another job's rank, a rank of this run on an oversubscribed node,
// any busy program) hands it over, and often the one it waits for is that
// process. A longer wait sleeps between tests, each sleep twice the last up
// to kSleepMax, so that a rank kept waiting for long takes no processor time
// at all. It starts to sleep after kYieldUntil where a quarter or more of
// its yields handed the core to another process (they took kHandedOver or
// more): the sleeper then leaves that process the core and is woken first
// when its message comes. Elsewhere (a few yields in thousands are that
// long where the host pauses a virtual core) it sleeps only after
// kYieldAloneUntil: a sleep wakes late (on the virtual machines we ran on, a
// sleep of 100 microseconds took 170 on average and up to 8 ms), every
// rank waiting on a late one waits as long, and the waits between stages
// are shorter than that. The waiting thread's timer slack is set to a
// microsecond at its first sleep: with the default of 50 microseconds a
// sleep of 5 took 75 on the machines we ran on.
#include <mpi.h>

#include <chrono>

namespace mpi_wait {

inline constexpr std::chrono::microseconds kPoll{50};
inline constexpr std::chrono::microseconds kYieldUntil{2000};
inline constexpr std::chrono::microseconds kYieldAloneUntil{50000};
inline constexpr std::chrono::microseconds kHandedOver{20};
inline constexpr std::chrono::microseconds kSleepFirst{5};
inline constexpr std::chrono::microseconds kSleepMax{100};

// How long a wait yields before it sleeps, after `yields` yields of which
// `handed_over` took kHandedOver or more: kYieldUntil where a quarter or
// more did (another process wants the core), kYieldAloneUntil elsewhere.
constexpr std::chrono::microseconds yield_limit(unsigned yields, unsigned handed_over)
{
  return 4ull * handed_over >= yields ? kYieldUntil : kYieldAloneUntil;
}

}  // namespace mpi_wait

// MPI_Waitall's contract (statuses may be MPI_STATUSES_IGNORE); the MPI
// return code of the first failed test.
int mpi_wait_requests(int n, MPI_Request* requests, MPI_Status* statuses);
// MPI_Waitany's contract: index is MPI_UNDEFINED when no request is active.
int mpi_wait_any_request(int n, MPI_Request* requests, int* index, MPI_Status* status);
// Completes one request, for a non-blocking collective.
int mpi_wait_request(MPI_Request* request);

// The seconds the calling thread has spent in these waits: read before and
// after a stretch of work, the time the rank waited for others in it.
double mpi_wait_seconds();
