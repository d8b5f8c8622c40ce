#include <cstdio>

#include "app/main.h"

int main(int argc, char** argv)
{
  // Under mpiexec every rank's stderr is forwarded in the pieces it was
  // written in; unbuffered, a message's prefix and text are two writes and
  // lines of different ranks mix. Line buffering writes each line at once.
  std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);
  const main_ops_t ops = main_ops_default();
  return kavex_main(argc, argv, &ops);
}
