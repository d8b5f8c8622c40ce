#pragma once
// Numbered messages and their printers, run files and banners.
//
// Every user-facing line is a code into one table of printf formats. The
// printers add the level prefix, decide which ranks print and copy the text
// into the run files named after the start of the run.
#include <cstddef>
#include <cstdio>
#include <ctime>

enum : unsigned {
  LOG_LEVEL_BUG = 0,
  LOG_LEVEL_ERR = 1,
  LOG_LEVEL_WRN = 2,
  LOG_LEVEL_INF = 3,
  LOG_LEVEL_CONT = 4,
  LOG_LEVEL_DBG = 5,
};

enum : unsigned {
  LOG_RANK_MSTR = 0,
  LOG_RANK_SOL = 1,
  LOG_RANK_OVR = 2,
  LOG_RANK_MSTR_NUM = 3,
  LOG_RANK_ALL = 4,
};

inline constexpr unsigned LOG_VERBOSITY = 4;
inline constexpr unsigned long LOG_MSG_COUNT = 174;  // codes 0 to 173

// Message table.
const char* log_msg_fmt(unsigned long code);
int log_rank_match(unsigned selector);
void log_rank_str(unsigned selector, char* buffer /* 9 characters */);

// Printers. Arguments follow the conversions of the code's format.
int log_stdout(unsigned selector, unsigned level, unsigned long code, ...);
int log_stderr(unsigned selector, unsigned level, unsigned long code, ...);
int log_fprintf(unsigned selector, std::FILE* stream, unsigned level, unsigned long code, ...);
int log_fprintf_local(std::FILE* stream, unsigned level, unsigned long code, ...);
int log_stderr_error(unsigned selector, unsigned long code, ...);
// A continuation line of plain text on the error stream (the trace of a failure).
int log_stderr_text(unsigned selector, const char* text);

// A hold: while one is open, the printers above keep every line of this rank
// (its stream's text and its run file's) in order instead of writing it,
// for work whose messages only count once a later agreement says the work
// counts. Closing writes the kept lines as they would have been written and
// prints directly again; lines [first, last) of the kept ones can be dropped
// before. The lines kept so far count from 0 at the opening.
void log_hold_open();
std::size_t log_hold_count();
void log_hold_drop(std::size_t first, std::size_t last);
void log_hold_close();

// Appends text to a run file (mode "at"); a file that cannot be opened is skipped.
void log_append_run_file(const char* path, const char* fmt, ...);

// Run files and banners.
void log_set_run_file_names();
void log_free_run_file_names();
// Collective over all ranks, once the names are final (after the save path):
// world rank 0 creates the .stdout and .echo files exclusively and checks
// that no .stderr file of that name exists; when any name is taken (another
// run started in the same second, or anything planted there) the names get a
// counter, "%F~%T~2.stdout" and so on. Every rank takes the names rank 0
// created. 0 after message 14 when no set of names can be created.
int log_claim_run_files();
// Opens the echo file claimed above for writing, emptying it; never through
// a link and never creating it. Null when it cannot be opened.
std::FILE* log_open_echo_file();
int log_print_version(std::FILE* stream, void* unused);
int log_print_executable(std::FILE* stream, void* executable_path);
struct log_execution_time_t {
  const char* label;
  const std::time_t* time;
};
int log_print_execution_time(std::FILE* stream, void* label_and_time /* log_execution_time_t */);
int log_print_none(std::FILE* stream, void* unused);
struct log_command_line_t {
  int argc;
  char** argv;
};
int log_print_command_line(std::FILE* stream, void* command_line /* log_command_line_t */);
int log_print_input(std::FILE* stream, void* unused);
int log_print_whats_new(std::FILE* stream, void* unused);
void log_section(unsigned selector, std::FILE* stream, unsigned level, const char* title);
void log_section_echo(unsigned selector, std::FILE* stream, unsigned level, const char* title);

void log_help_optional(std::FILE* stream, const char* text);
void log_help_required(std::FILE* stream, const char* text);
void log_help_item(std::FILE* stream, const char* description, const char* keyword);
