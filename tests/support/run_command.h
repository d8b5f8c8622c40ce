#pragma once
// Runs a program (kavex itself, usually under mpiexec) in a fresh directory
// and keeps what it printed and its exit status.
#include <string>
#include <vector>

namespace kavex_test {

struct command_result_t {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// A new empty directory "tmp-<tag>-XXXXXX" under the working directory.
// Every such directory is removed when the test program ends, unless one of
// its tests failed (then they stay for a look at what the test left).
std::string make_temp_dir(const std::string& tag);

// Runs argv in dir with stdout and stderr captured to files. With a timeout
// (seconds, 0 for none) a program still running then is stopped with its
// whole process group (mpiexec and its ranks) and reported as status -1 with
// "timed out" appended to err: a run that hangs fails its test at once and
// leaves nothing behind on the machine.
command_result_t run_command(const std::vector<std::string>& argv, const std::string& dir, int timeout_seconds = 0);

// kavex on np ranks (np 0: without mpiexec) with the given arguments.
command_result_t run_kavex(int np, const std::vector<std::string>& args, const std::string& dir);

std::string read_file(const std::string& path);
std::vector<std::string> list_dir(const std::string& dir);
int count_occurrences(const std::string& text, const std::string& what);

}  // namespace kavex_test
