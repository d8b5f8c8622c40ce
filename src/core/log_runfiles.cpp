// Run files named after the start of the run, and the fixed start-up printers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "build_info.h"
#include "core/file.h"
#include "core/global.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/parallel.h"

namespace {

// Counts the characters after the extra leading '#' that write_banner prints, so a banner line on
// paper is 77 wide.
constexpr int kBannerWidth = 76;
// Runs started in one second in one folder: beyond this many the folder is
// taken to be unusable rather than busy.
constexpr std::uint32_t kMaxRunFileSets = 1000;
constexpr mode_t kRunFileMode = 0644;

// 1 for the plain names, k > 1 for the names with "~k" after the time stamp.
std::uint32_t g_run_file_set = 1;

// Creates a new run file; errno tells why when it cannot (EEXIST also for a
// link of that name, dangling or not).
int create_exclusive(const char* path)
{
  // O_EXCL makes the test for the name and its creation one step, so two runs starting together
  // cannot both claim it. The descriptor is closed at once because the existence of the file is
  // the claim; writers reopen it by path.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kRunFileMode);
  if (fd < 0) return 0;
  ::close(fd);
  return 1;
}

// lstat looks at a link itself, so a dangling link still counts as taken. Any failure of the call,
// not just a missing file, reads as free.
bool name_taken(const char* path)
{
  struct stat info {};
  return ::lstat(path, &info) == 0;
}

// World rank 0: the first set of names that this run can create. 0 when
// none can be created; *failed then names the file.
std::uint32_t create_run_file_set(std::string* failed)
{
  for (std::uint32_t k = 1; k <= kMaxRunFileSets; ++k) {
    // log_set_run_file_names builds the names from this number, so it must be set first.
    g_run_file_set = k;
    log_set_run_file_names();
    // The stderr file is only tested here, not created. Testing it before the two creations leaves
    // nothing to undo when the set is skipped.
    if (name_taken(g_run.stderr_path)) continue;
    if (!create_exclusive(g_run.stdout_path)) {
      // A taken name moves on to the next set; any other error, such as a missing folder, ends the
      // search at once.
      if (errno == EEXIST) continue;
      *failed = g_run.stdout_path;
      return 0;
    }
    if (!create_exclusive(g_run.echo_path)) {
      // Saved because unlink may change errno. The stdout file just created is removed so that no
      // half-claimed set stays behind.
      const int why = errno;
      ::unlink(g_run.stdout_path);
      if (why == EEXIST) continue;
      *failed = g_run.echo_path;
      return 0;
    }
    return k;
  }
  *failed = g_run.stdout_path;
  // Every set was taken; the file named is the stdout file of the last one tried.
  return 0;
}

// Takes the pointer by reference and clears it, so a second call frees null, which does nothing.
void free_name(char*& p)
{
  std::free(p);
  p = nullptr;
}

const char* run_file_of(std::FILE* stream)
{
  if (stream == stdout) return g_run.stdout_path;
  if (stream == stderr) return g_run.stderr_path;
  return nullptr;
}

// Builds the middle line with the title centred over the printed width. "What's New" has 10
// characters, so it starts at (77 - 10) / 2 = 33. A title of 75 characters or more overwrites
// border characters, and whatever passes the width is cut.
std::string banner_title_line(const char* title)
{
  std::string line(kBannerWidth, ' ');
  line[0] = '#';
  line[kBannerWidth - 1] = '#';
  // Signed on purpose: with an unsigned length, a title longer than 77 would wrap around instead
  // of giving the negative start that is set to 0 below.
  const long length = static_cast<long>(std::strlen(title));
  long start = (77 - length) / 2;
  if (start < 0) start = 0;  // a very long title starts at the left edge
  for (long i = 0; i < length && start + i < kBannerWidth; ++i) line[start + i] = title[i];
  return line;
}

void write_banner(std::FILE* f, const std::string& rule, const std::string& title)
{
  std::fprintf(f, "%c%s\n", '#', rule.c_str());
  std::fprintf(f, "%c%s\n", '#', title.c_str());
  std::fprintf(f, "%c%s\n", '#', rule.c_str());
}

// Opens and closes the file for each banner. A null path or a file that cannot be opened is
// skipped silently.
void append_banner(const char* path, const std::string& rule, const std::string& title)
{
  if (!path) return;
  if (std::FILE* f = file_open_append_no_link(path)) {
    write_banner(f, rule, title);
    std::fclose(f);
  }
}

}  // namespace

// Rebuilds the three names from the start time, the save path and the set number. Set 1 gives the
// stamp and ".stdout", set 2 the stamp and "~2.stdout". The old strings are freed, so a path
// pointer taken earlier is no longer valid.
void log_set_run_file_names()
{
  char stamp[64];
  std::tm local{};
  localtime_r(&g_run.start, &local);
  std::strftime(stamp, sizeof stamp, "%F~%T", &local);
  // Joined to the stamp without a separator, so a folder needs its own trailing slash.
  const std::string prefix = g_run.save_path ? g_run.save_path : "";
  std::string set;
  if (g_run_file_set > 1) set.append("~").append(std::to_string(g_run_file_set));
  auto make = [&](const char* suffix) { return strdup((prefix + stamp + set + "." + suffix).c_str()); };
  log_free_run_file_names();
  g_run.stdout_path = make("stdout");
  g_run.stderr_path = make("stderr");
  g_run.echo_path = make("echo");
}

// Collective over all ranks, because of the broadcast. Only world rank 0 touches the folder; the
// others receive the set number and build the names themselves, which agree only while start time
// and save path are the same everywhere.
int log_claim_run_files()
{
  std::uint32_t set = 0;
  std::string failed;
  if (g_world_rank == 0) set = create_run_file_set(&failed);
  if (!mpi_bcast_uint(PARALLEL_ALL, &set, 1, 0)) return 0;
  // 0 is never a valid set, so it carries rank 0's failure to every rank and all of them return 0
  // together. Only rank 0 knows the file name for the message.
  if (set == 0) {
    if (g_world_rank == 0) log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 14, failed.c_str());
    return 0;
  }
  g_run_file_set = set;
  log_set_run_file_names();
  return 1;
}

std::FILE* log_open_echo_file()
{
  if (!g_run.echo_path) return nullptr;
  // Without O_CREAT the file must already exist, as log_claim_run_files leaves it. Earlier content
  // is dropped.
  const int fd = ::open(g_run.echo_path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "w");
  // After a successful fdopen the stream owns the descriptor and the caller closes it with fclose;
  // on failure it must be closed here.
  if (!f) ::close(fd);
  return f;
}

void log_free_run_file_names()
{
  free_name(g_run.stdout_path);
  free_name(g_run.stderr_path);
  free_name(g_run.echo_path);
}

int log_print_version(std::FILE* stream, void*)
{
  std::fprintf(stream, "# Kavex version %.2f\n", KAVEX_VERSION);
  std::fprintf(stream, "# Build on %s; at %s\n", KAVEX_BUILD_DATE, KAVEX_BUILD_TIME);
  std::fprintf(stream, "# Compiler version: %s\n", KAVEX_COMPILER_VERSION);
  std::fprintf(stream, "# Revision: %s\n", KAVEX_REVISION);
  return 1;
}

int log_print_executable(std::FILE* stream, void* executable_path)
{
  std::fprintf(stream, "# executable: %s\n", static_cast<const char*>(executable_path));
  return 1;
}

int log_print_execution_time(std::FILE* stream, void* label_and_time)
{
  const auto* lt = static_cast<const log_execution_time_t*>(label_and_time);
  char text[64];
  ctime_r(lt->time, text);
  // ctime_r ends its text with a newline, which would double the one printed below.
  if (char* nl = std::strchr(text, '\n')) *nl = '\0';
  std::fprintf(stream, "#  Execution %s: %s\n", lt->label, text);
  return 1;
}

int log_print_none(std::FILE*, void*) { return 1; }

int log_print_command_line(std::FILE* stream, void* command_line)
{
  const auto* cl = static_cast<const log_command_line_t*>(command_line);
  std::fprintf(stream, "#\n#\n#Command Line:\n# ");
  // Arguments are joined by blanks without quotes, so one that contains a blank looks like two.
  for (int i = 0; i < cl->argc; ++i) std::fprintf(stream, " %s", cl->argv[i]);
  std::fprintf(stream, "\n");
  return 1;
}

int log_print_input(std::FILE* stream, void*)
{
  if (!parallel_is_designated_mstr(PARALLEL_ALL)) return 1;
  for (list_t* node = g_lines; node; node = node->next) {
    // strtok_r writes terminators into its text, so it works on a copy and the stored input line
    // stays whole.
    std::string copy = static_cast<const char*>(node->data);
    char* save = nullptr;
    char* token = strtok_r(copy.data(), " ", &save);
    if (!token) continue;
    std::fprintf(stream, "\n%s\n", token);
    while ((token = strtok_r(nullptr, " ", &save))) {
      // An option starts a new line, while a negative number stays beside its option: "-sweeps"
      // breaks the line, "-5" and a lone "-" do not.
      if (std::strlen(token) > 1 && token[0] == '-' && !(token[1] >= '0' && token[1] <= '9')) {
        if (token[1] == '-')
          std::fprintf(stream, "\n########################################\n");
        else
          std::fprintf(stream, "\n    ");
      }
      std::fprintf(stream, "%s ", token);
    }
    std::fprintf(stream, "\n");
  }
  // The error flag of a stream is sticky, so a write that failed before this call also gives 0.
  return std::ferror(stream) ? 0 : 1;
}

int log_print_whats_new(std::FILE* stream, void*)
{
  if (!parallel_is_designated_mstr(PARALLEL_ALL)) return 1;
  // The level governs only the banner; the history below is printed at every level.
  if (LOG_VERBOSITY > 2) {
    const std::string rule(kBannerWidth, '#');
    const std::string title = banner_title_line("What's New");
    write_banner(stream, rule, title);
    if (stream == stdout || stream == stderr) append_banner(g_run.stdout_path, rule, title);
    std::fflush(stream);
  }
  static const char* const kHistory[] = {
      "1.04: Changes Venka limiters (2d/3d) to use normalized dimensional epsilon\n",
      "1.25: Fixed kavex.ins implementation and added dt\n",
      "1.25: Fixed log issues with ory_log(res)\n",
      "1.26: Added list for dq passing only\n",
      "1.27: fixed table printout initialization\n",
      "1.28: Lift vector when there is a side-slip angle\n",
      "1.29: Added Riemann/Turkel specific inlet/outlet boundary conditions\n",
      "1.30: Changed time-step calculation\n",
      "1.30: improved rossow low mach calculation\n",
      "1.31: equation of state default reference values comes from the free stream (--solve) values\n",
      "2.10: fixed dualtime time-derivative load\n",
      "2.20: fixed sequence loading time stamp\n",
      "\n",
      "06/02/24\n",
      "--------\n",
      "2.30: changed CRC calculation, use '-crc.sections 1' in the '--uns' section to continue older version case\n",
      "2.60: the multi-component gas (NASA thermodynamics, Wilke transport, finite-rate chemistry), the equilibrium "
      "gas on property tables, the k-omega models TNT, SST and SST-SAS beside every gas, and ablating solids on "
      "finite elements\n",
      "2.60: restarts, plots, tables and point clouds are written under temporary names and put in place whole; a "
      "failed save keeps the previous one\n",
      "2.60: numbers are decimal only, values without meaning are refused (message 5), a sub-option or a macro "
      "given twice with two values is named in a warning\n",
      "2.60: --h lists every system type, time march, Jacobian and boundary kind the input accepts; --vessa.help "
      "lists the log and plot items\n",
  };
  for (const char* line : kHistory) std::fputs(line, stream);
  return 1;
}

void log_section(unsigned selector, std::FILE* stream, unsigned level, const char* title)
{
  if (!log_rank_match(selector)) return;
  if (level <= LOG_VERBOSITY) {
    const std::string rule(kBannerWidth, '#');
    const std::string line = banner_title_line(title);
    write_banner(stream, rule, line);
    if (stream == stdout || stream == stderr) append_banner(g_run.stdout_path, rule, line);
  }
  // Runs even when the level suppresses the banner, so earlier output on the stream is pushed out
  // too.
  std::fflush(stream);
}

void log_section_echo(unsigned selector, std::FILE* stream, unsigned level, const char* title)
{
  log_section(selector, stream, level, title);
  // Repeats the tests of log_section, which does not report whether it printed. For stderr the
  // banner then reaches the terminal stream, the stdout run file and the stderr run file; for a
  // stream other than these two, run_file_of gives null and nothing is added.
  if (!log_rank_match(selector) || level > LOG_VERBOSITY) return;
  append_banner(run_file_of(stream), std::string(kBannerWidth, '#'), banner_title_line(title));
}

void log_help_optional(std::FILE* stream, const char* text) { std::fprintf(stream, "[%s]\n", text); }

void log_help_required(std::FILE* stream, const char* text) { std::fprintf(stream, "{%s}\n", text); }

void log_help_item(std::FILE* stream, const char* description, const char* keyword)
{
  char formatted[1024];
  // The brackets are added first so that the padding to 40 columns below covers them as well. A
  // longer keyword pushes the description to the right.
  std::snprintf(formatted, sizeof formatted, "<%s>", keyword);
  std::fprintf(stream, "%-40s\t\t\t\t%s\n", formatted, description);
}
