#pragma once
// The run-time control file: a one-line text file that a user drops into the
// working directory to steer a running job. Once per iteration the master of
// the designation reads and removes it; every rank of the designation gets
// the same instruction and returns the same code.
//
// Files, tried in order: "kavex.ins", then "vimbe.ins". Only the first line
// counts (at most SOLVER_CONTROL_LINE characters); words are separated by
// white space and compared case-sensitively; words after a recognised
// instruction are ignored:
//
//   kill                  127  pending table, plot and save cleared
//   stop                  128  save_pending set
//   table | plot | save   129 | 130 | 131  the pending flag set
//   time.step [name] v    132  ramp of the named system (or every one of the
//                              designation) held at v from the next iteration
//   dt v                  133  g_dt := v, taken by the next physical step
//
// Anything else is code 126 (no instruction). v must be a whole number word,
// finite and above 0. A line that names an instruction but cannot be
// carried out (no or a bad value, a name that is no system) is reported
// as a warning (message 5, or 57 for the name) and changes nothing: the run
// goes on, and ends as it would have without the line. Only regular files are
// read and removed: a FIFO, a folder or a device under either name is passed
// over without being opened for a blocking read, so a run never waits on it.
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int SOLVER_CONTROL_LINE = 1023;

enum solver_control_e : std::uint32_t {
  SOLVER_CONTROL_NONE = 126,
  SOLVER_CONTROL_KILL = 127,
  SOLVER_CONTROL_STOP = 128,
  SOLVER_CONTROL_TABLE = 129,
  SOLVER_CONTROL_PLOT = 130,
  SOLVER_CONTROL_SAVE = 131,
  SOLVER_CONTROL_TIME_STEP = 132,
  SOLVER_CONTROL_DT = 133,
};

inline constexpr std::int32_t SOLVER_CONTROL_EVERY_SYSTEM = -1;

// One instruction as the master broadcasts it: the code, the system to
// change (its position in the designation's list, SOLVER_CONTROL_EVERY_SYSTEM
// for all, 0 when the instruction names none) and the value (-1 when none).
struct solver_instruction_t {
  std::uint32_t code;
  std::int32_t system;
  double value;
};

// Reads the instruction of one line (the file name only for messages): the
// grammar above, with the system looked up among the own designation's
// systems. Reports a refused line on the calling rank.
solver_instruction_t solver_control_parse(const std::string& line, const char* file);

// The first line of the first control file that is a regular file, removed
// after reading; false when there is none.
bool solver_control_take(std::string* line, std::string* file);

// Collective over the own designation: the master takes and parses the file,
// the instruction is broadcast, every rank carries it out and returns the
// code. The acknowledgements go to `stream` on the master.
int solver_runtime_control(std::FILE* stream);

// The same in two halves around a collective of the caller's that carries
// the instruction as three words (the finite-volume loop sums them into
// its iteration's statistics). The master takes the file and reads its
// words; the other ranks' words are zeros, so a sum over the ranks gives
// every rank the master's. Once a rank holds them, the carrying out reports
// the master's refusal of a bad line (where solver_runtime_control reports
// it) and carries the instruction out; null words (a failed collective)
// carry out none. Returns the code.
struct solver_control_taken_t {
  double words[3] = {0.0, 0.0, 0.0};
  bool taken = false;  // the master took a file: its line and name follow
  std::string line, file;
};
void solver_control_take_words(solver_control_taken_t* taken);
int solver_control_carry_out(const solver_control_taken_t& taken, const double* words, std::FILE* stream);
