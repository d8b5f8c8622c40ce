#include "solver/solver_control.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "core/unique.h"

namespace {

const char* const kControlFiles[] = {"kavex.ins", "vimbe.ins"};

struct keyword_t {
  const char* word;
  std::uint32_t code;
};
const keyword_t kPlainInstructions[] = {
    {"kill", SOLVER_CONTROL_KILL}, {"stop", SOLVER_CONTROL_STOP}, {"table", SOLVER_CONTROL_TABLE},
    {"plot", SOLVER_CONTROL_PLOT}, {"save", SOLVER_CONTROL_SAVE},
};

constexpr solver_instruction_t kNoInstruction{SOLVER_CONTROL_NONE, 0, -1.0};

std::vector<std::string> words_of(const std::string& line)
{
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

solver_instruction_t refuse(const std::string& line, const char* file, const char* reason, bool report)
{
  if (report) log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 5, file, line.c_str(), reason);
  return kNoInstruction;
}

// A step value: a whole word that reads as a finite number above 0.
bool step_value(const std::string& word, double* value)
{
  return option_parse_double(word.c_str(), value) && *value > 0.0;
}

// The position of the named system in the own designation's list, or -1.
std::int32_t own_system(const std::string& name)
{
  const unique_t* entry = unique_find_name(name.c_str());
  if (!entry || entry->kind != UNIQUE_SYSTEM) return -1;
  for (std::uint32_t s = 0; s < system_count(g_designation); ++s)
    if (std::strcmp(system_get(g_designation, s)->name, name.c_str()) == 0) return static_cast<std::int32_t>(s);
  return -1;
}

// Reads at most SOLVER_CONTROL_LINE characters of the first line.
std::string first_line(int fd)
{
  std::string line;
  char buffer[256];
  while (line.size() < SOLVER_CONTROL_LINE) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const char* end = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(n)));
    line.append(buffer, end ? static_cast<std::size_t>(end - buffer) : static_cast<std::size_t>(n));
    if (end) break;
  }
  if (line.size() > SOLVER_CONTROL_LINE) line.resize(SOLVER_CONTROL_LINE);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void set_ramp(system_t* system, double value, std::FILE* stream)
{
  system->ramp.steps = 1;
  system->ramp.start = value;
  system->ramp.end = value;
  log_fprintf(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, SOLVER_CONTROL_TIME_STEP, system->name, value);
}

void carry_out(const solver_instruction_t& in, std::FILE* stream)
{
  solver_report_t& report = g_solver.report;
  switch (in.code) {
    case SOLVER_CONTROL_KILL:
      report.table_pending = report.plot_pending = report.save_pending = 0;
      break;
    case SOLVER_CONTROL_STOP:
    case SOLVER_CONTROL_SAVE: report.save_pending = 1; break;
    case SOLVER_CONTROL_TABLE: report.table_pending = 1; break;
    case SOLVER_CONTROL_PLOT: report.plot_pending = 1; break;
    case SOLVER_CONTROL_TIME_STEP:
      if (in.system == SOLVER_CONTROL_EVERY_SYSTEM)
        for (std::uint32_t s = 0; s < system_count(g_designation); ++s) set_ramp(system_get(g_designation, s), in.value, stream);
      else if (in.system >= 0 && static_cast<std::uint32_t>(in.system) < system_count(g_designation))
        set_ramp(system_get(g_designation, static_cast<std::uint32_t>(in.system)), in.value, stream);
      return;
    case SOLVER_CONTROL_DT: g_dt = in.value; break;
    default: return;
  }
  if (in.code == SOLVER_CONTROL_DT)
    log_fprintf(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, in.code, in.value);
  else
    log_fprintf(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, in.code);
}

// The grammar of solver_control.h; `report` prints the refusal of a line that
// names an instruction it cannot carry out.
solver_instruction_t parse(const std::string& line, const char* file, bool report)
{
  const std::vector<std::string> words = words_of(line);
  if (words.empty()) return kNoInstruction;
  for (const keyword_t& k : kPlainInstructions)
    if (words[0] == k.word) return {k.code, 0, -1.0};
  const bool time_step = words[0] == "time.step";
  if (!time_step && words[0] != "dt") return refuse(line, file, "unknown instruction", report);
  if (words.size() < 2) return refuse(line, file, "missing value", report);
  double value = 0.0;
  if (step_value(words[1], &value))
    return {time_step ? SOLVER_CONTROL_TIME_STEP : SOLVER_CONTROL_DT, SOLVER_CONTROL_EVERY_SYSTEM, value};
  if (!time_step) return refuse(line, file, "not a finite number above 0", report);
  // time.step name value
  if (words.size() < 3 || !step_value(words[2], &value))
    return refuse(line, file, "not a finite number above 0", report);
  const std::int32_t system = own_system(words[1]);
  if (system < 0) {
    if (report) log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 57);
    return kNoInstruction;
  }
  return {SOLVER_CONTROL_TIME_STEP, system, value};
}

// The code and the system number are 32-bit integers, which a double
// carries exactly.
void instruction_words(const solver_instruction_t& in, double words[3])
{
  words[0] = static_cast<double>(in.code);
  words[1] = static_cast<double>(static_cast<std::uint32_t>(in.system));
  words[2] = in.value;
}

solver_instruction_t instruction_of(const double words[3])
{
  return {static_cast<std::uint32_t>(words[0]), static_cast<std::int32_t>(static_cast<std::uint32_t>(words[1])),
          words[2]};
}

}  // namespace

solver_instruction_t solver_control_parse(const std::string& line, const char* file)
{
  return parse(line, file, true);
}

bool solver_control_take(std::string* line, std::string* file)
{
  for (const char* name : kControlFiles) {
    // Non-blocking, so that opening a FIFO never waits for a writer; then
    // only a regular file is read and removed.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      continue;
    }
    // An empty file is one being written ("echo stop > kavex.ins" creates
    // it before it writes): leave it for a later poll, or the instruction
    // would be removed unread.
    if (st.st_size == 0) {
      ::close(fd);
      continue;
    }
    *line = first_line(fd);
    ::close(fd);
    ::unlink(name);
    *file = name;
    return true;
  }
  return false;
}

void solver_control_take_words(solver_control_taken_t* taken)
{
  *taken = {};
  if (!parallel_is_mstr()) return;
  solver_instruction_t in = kNoInstruction;
  taken->taken = solver_control_take(&taken->line, &taken->file);
  if (taken->taken) in = parse(taken->line, taken->file.c_str(), false);
  instruction_words(in, taken->words);
}

int solver_control_carry_out(const solver_control_taken_t& taken, const double* words, std::FILE* stream)
{
  // The refusal of a bad line comes out here, where the instruction would
  // have been carried out.
  if (taken.taken) (void)parse(taken.line, taken.file.c_str(), true);
  if (!words) return SOLVER_CONTROL_NONE;
  const solver_instruction_t in = instruction_of(words);
  carry_out(in, stream);
  return static_cast<int>(in.code);
}

int solver_runtime_control(std::FILE* stream)
{
  solver_control_taken_t taken;
  solver_control_take_words(&taken);
  // One broadcast. A failed broadcast leaves every rank with no
  // instruction rather than with a half-received one.
  double words[3] = {taken.words[0], taken.words[1], taken.words[2]};
  const int sent = mpi_bcast_double_own(words, 3, 0);
  return solver_control_carry_out(taken, mpi_and_reduce_own(sent) ? words : nullptr, stream);
}
