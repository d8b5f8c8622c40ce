#include <mpi.h>

#include <cstdio>
#include <cstdlib>

#include "core/kavex.h"
#include "core/log.h"

void kavex_assert_fail(const char* expr, const char* file, long line, const char* func)
{
  // Lines held for a later agreement come out before the run ends here.
  log_hold_close();
  std::fprintf(stderr, "# assertion failed: %s; at %s:%ld in %s\n", expr, file, line, func);
  std::fflush(stderr);
  int initialised = 0, finalized = 0;
  MPI_Initialized(&initialised);
  MPI_Finalized(&finalized);
  // A broken invariant on one rank must not leave the others waiting.
  if (initialised && !finalized) MPI_Abort(MPI_COMM_WORLD, 2);
  std::abort();
}
