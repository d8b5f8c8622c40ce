// main() of the tests that run on several MPI ranks: every rank runs the
// tests, and the binary fails when any rank failed.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdio>

#include "core/parallel.h"

namespace {

// Only world rank 0 reports passing tests; a failure is printed by the rank that saw it.
class quiet_listener : public testing::EmptyTestEventListener {
  void OnTestPartResult(const testing::TestPartResult& r) override
  {
    if (r.failed())
      std::fprintf(stderr, "[rank %d] %s:%d: %s\n", g_world_rank, r.file_name() ? r.file_name() : "?",
                   r.line_number(), r.summary());
  }
};

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  if (!parallel_init(&argc, &argv)) return 1;
  if (g_world_rank != 0) {
    auto& listeners = testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new quiet_listener);
  }
  int failed = RUN_ALL_TESTS() != 0 ? 1 : 0;
  int any = 0;
  MPI_Allreduce(&failed, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  if (failed) std::fprintf(stderr, "tests failed on world rank %d\n", g_world_rank);
  parallel_finalize();
  return any;
}
