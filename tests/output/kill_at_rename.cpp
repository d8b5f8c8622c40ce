// A fault for the tests, loaded into a program with LD_PRELOAD: the process
// kills itself (SIGKILL, as a batch system or a user does) just before the
// n-th rename whose target contains a given text, so that a run can be
// stopped at an exact point of its saves. Settings, from the environment:
//   KILL_AT_RENAME_MATCH  text the target must contain
//   KILL_AT_RENAME_NTH    n (counted from 1 in each process)
//   KILL_AT_RENAME_RANK   only in the MPI rank of this number (optional;
//                         Open MPI's OMPI_COMM_WORLD_RANK)
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool this_rank()
{
  const char* wanted = std::getenv("KILL_AT_RENAME_RANK");
  const char* mine = std::getenv("OMPI_COMM_WORLD_RANK");
  return !wanted || (mine && std::strcmp(wanted, mine) == 0);
}

}  // namespace

extern "C" int rename(const char* from, const char* to)
{
  using rename_f = int (*)(const char*, const char*);
  static const rename_f real = reinterpret_cast<rename_f>(dlsym(RTLD_NEXT, "rename"));
  static int seen = 0;
  const char* match = std::getenv("KILL_AT_RENAME_MATCH");
  const char* nth = std::getenv("KILL_AT_RENAME_NTH");
  if (match && nth && to && std::strstr(to, match) && this_rank() && ++seen == std::atoi(nth)) {
    std::fflush(nullptr);
    ::kill(::getpid(), SIGKILL);
  }
  return real(from, to);
}
