// A plug-in as users build them: one exported entry point taking the text
// after the colon of "--lib -prefix". It also tells the tests what it saw.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_calls = 0;
bool g_null_argument = false;
std::string g_argument;

}  // namespace

extern "C" {

// Returns an int so that a result whose lowest byte is 0 (256) can be tried.
__attribute__((visibility("default"))) int kavex_ctor(const char* argument)
{
  ++g_calls;
  g_null_argument = argument == nullptr;
  g_argument = argument ? argument : "";
  // "mark=NAME" leaves a file NAME-<pid> in the working directory, so that a
  // test of the whole program sees which processes called the entry point.
  if (argument && std::strncmp(argument, "mark=", 5) == 0) {
    const std::string mark = std::string(argument + 5) + "-" + std::to_string(getpid());
    std::FILE* f = std::fopen(mark.c_str(), "w");
    if (!f) return 0;
    std::fclose(f);
  }
  if (argument && std::strcmp(argument, "fail") == 0) return 0;
  if (argument && std::strcmp(argument, "return=256") == 0) return 256;
  if (argument && std::strcmp(argument, "return=257") == 0) return 257;
  return 1;
}

__attribute__((visibility("default"))) int kavex_test_plugin_calls() { return g_calls; }
__attribute__((visibility("default"))) int kavex_test_plugin_null_argument() { return g_null_argument; }
__attribute__((visibility("default"))) const char* kavex_test_plugin_argument() { return g_argument.c_str(); }
}
