/*
 * Runs a program in a child process and hands back its exit status and printed text, with helpers
 * for the folders and files around it. A test makes a folder, run_kavex builds the command line,
 * and run_command forks, waits and reads the two capture files back before deleting them. The list
 * of made folders is shared by make_temp_dir and the exit handler that empties them.
 */
#include "support/run_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace kavex_test {

namespace {

std::vector<std::string>& made_dirs()
{
  static std::vector<std::string> dirs;
  return dirs;
}

// At the end of the test program: its folders go, unless a test failed
// (then they stay for a look at what it left).
void remove_made_dirs()
{
  if (testing::UnitTest::GetInstance()->Failed()) return;
  for (const std::string& dir : made_dirs()) {
    // The error_code overload keeps a failed removal from throwing out of an exit handler.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
}

}  // namespace

// mkdtemp overwrites the X's in place, so the pattern must be a writable string; an empty result
// means no folder was made.
std::string make_temp_dir(const std::string& tag)
{
  std::string pattern = (fs::current_path() / ("tmp-" + tag + "-XXXXXX")).string();
  char* made = mkdtemp(pattern.data());
  if (!made) return std::string();
  // The list exists before the handler is registered, so that it is
  // destroyed only after the handler ran.
  std::vector<std::string>& dirs = made_dirs();
  static const bool registered = std::atexit(remove_made_dirs) == 0;
  (void)registered;
  dirs.push_back(made);
  return made;
}

namespace {

// Waits for pid; after timeout_seconds (when above 0) stops its process group.
int wait_for(pid_t pid, int timeout_seconds, bool* timed_out)
{
  int wstatus = 0;
  if (timeout_seconds <= 0) {
    waitpid(pid, &wstatus, 0);
    return wstatus;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  // With WNOHANG, waitpid gives 0 while the child still runs, so the loop ends once it has been
  // reaped.
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      *timed_out = true;
      // A negative pid addresses the whole process group, which exists because run_command calls
      // setpgid when there is a timeout.
      kill(-pid, SIGTERM);
      std::this_thread::sleep_for(std::chrono::seconds(2));
      kill(-pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return wstatus;
}

}  // namespace

command_result_t run_command(const std::vector<std::string>& argv, const std::string& dir, int timeout_seconds)
{
  command_result_t result;
  const std::string out_path = dir + "/.captured-out", err_path = dir + "/.captured-err";
  pid_t pid = fork();
  if (pid == 0) {
    if (timeout_seconds > 0) setpgid(0, 0);
    // Failures leave through _exit, not exit: the child inherits the atexit handlers, and running
    // remove_made_dirs here would delete the parent's folders. The capture paths are opened after
    // this chdir, so dir must be absolute, as make_temp_dir returns it.
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (!freopen(out_path.c_str(), "w", stdout) || !freopen(err_path.c_str(), "w", stderr)) _exit(127);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid > 0 && timeout_seconds > 0) setpgid(pid, pid);  // also here: no race with the child's own call
  bool timed_out = false;
  const int wstatus = wait_for(pid, timeout_seconds, &timed_out);
  // An exit code of 3 gives 3; death by a signal gives -1.
  result.status = WIFEXITED(wstatus) && !timed_out ? WEXITSTATUS(wstatus) : -1;
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  if (timed_out) result.err += "\ntimed out after " + std::to_string(timeout_seconds) + " s\n";
  fs::remove(out_path);
  fs::remove(err_path);
  return result;
}

command_result_t run_kavex(int np, const std::vector<std::string>& args, const std::string& dir)
{
  std::vector<std::string> argv;
  if (np > 0) argv = {KAVEX_MPIEXEC, "--oversubscribe", "-n", std::to_string(np)};
  argv.push_back(KAVEX_EXECUTABLE);
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, dir);
}

std::string read_file(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Names come in the iterator's unspecified order, so sort before comparing with a fixed list.
std::vector<std::string> list_dir(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

int count_occurrences(const std::string& text, const std::string& what)
{
  int n = 0;
  // Matches do not overlap: "aa" in "aaa" counts once.
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

}  // namespace kavex_test
