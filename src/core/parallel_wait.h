#pragma once
// Waiting for MPI requests without holding the core.
//
// A rank that waits for its neighbours' halo values or for a collective
// first polls MPI for a short while (kPollSeconds): on a machine the run has
// to itself nearly every wait ends there, and nothing changes. A longer wait
// then sleeps between polls, each sleep twice the last up to kSleepMax, so a
// rank that shares its core with another process (another job's rank, a
// rank of this run on an oversubscribed node, any busy program) hands the
// core over instead of spinning: often the one it waits for is that
// process. A sleep ends at most kSleepMax after the request completed.
#include <mpi.h>

#include <chrono>

namespace mpi_wait {

inline constexpr std::chrono::microseconds kPoll{50};
inline constexpr std::chrono::microseconds kSleepFirst{5};
inline constexpr std::chrono::microseconds kSleepMax{100};

}  // namespace mpi_wait

// MPI_Waitall's contract (statuses may be MPI_STATUSES_IGNORE); the MPI
// return code of the first failed test.
int mpi_wait_requests(int n, MPI_Request* requests, MPI_Status* statuses);
// MPI_Waitany's contract: index is MPI_UNDEFINED when no request is active.
int mpi_wait_any_request(int n, MPI_Request* requests, int* index, MPI_Status* status);
// Completes one request, for a non-blocking collective.
int mpi_wait_request(MPI_Request* request);
