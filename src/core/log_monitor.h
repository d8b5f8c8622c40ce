#pragma once
// Monitor logs: named tables of values that the solver prints while it
// iterates, to the terminal or to a log file.
//
// "--log" creates the logs; the options and the systems append columns; the
// solver prints one row per log at the log's interval. A column names a
// quantity code (0 to 91). The value of each code comes from a source bound
// by the subsystem that owns it (log_bind_quantity): the run record's timers
// and PETSc's memory figures are bound here, the solver, the systems, the
// clusters and the boundary conditions bind theirs when they are built.
#include <cstdint>
#include <cstdio>

#include "core/global.h"

// Subject of a column: whose value it is.
enum : int {
  LOG_RUN = 0,      // a run-wide value
  LOG_CLUSTER = 1,  // a cluster's value
  LOG_SYSTEM = 2,   // a system's value
  LOG_BC = 3,       // a boundary condition's force sums
};

// Which counter a log follows ("-per").
enum : int { LOG_PER_ITER = 0, LOG_PER_STEP = 1, LOG_PER_POS = 2 };

// Column widths: 5, 9, 9 and 21 characters.
enum : int { LOG_WIDTH_5 = 0, LOG_WIDTH_9 = 1, LOG_WIDTH_9_NARROW_RULE = 2, LOG_WIDTH_21 = 3 };

inline constexpr int LOG_QUANTITY_COUNT = 92;
inline constexpr int LOG_FORCE_FIRST = 6;
inline constexpr int LOG_FORCE_LAST = 38;
inline constexpr int LOG_MASS_FLOW = 39;
inline constexpr int LOG_MOTION_FIRST = 57;
inline constexpr int LOG_MOTION_LAST = 87;
inline constexpr int LOG_HEADER_ROWS = 25;            // rows between headers
inline constexpr int LOG_HEADER_ROWS_DUAL_TIME = 100;  // the same with dual time stepping
inline constexpr int LOG_REAL_WIDTH = 21;
inline constexpr int LOG_REAL_BUFFER = 80;

struct log_variable_t {
  int width;          // LOG_WIDTH_*
  int quantity;       // quantity code
  int subject;        // LOG_RUN, LOG_CLUSTER, LOG_SYSTEM or LOG_BC
  int subject_index;  // which cluster, system or condition; -1 until known
  char* title;        // first header text, cut to the width
  char* owner;        // second header text (the subject's name), cut to the width
};

struct log_t {
  char* name;  // registered name; also the destination: "stdout", "screen", "display", "stderr" or a file
  std::uint32_t id;
  std::uint32_t index;
  char* prefix;  // file-name prefix of a log written to a file
  int per;       // LOG_PER_*
  int echo_stdout;
  int echo_stderr;
  int interval;  // a row is due when the position counter is a multiple of it
  int header_countdown;
  global_array_t columns;  // log_variable_t
};

int log_init();
void log_free();  // also releases the run-file names
std::uint32_t log_count();
// Valid until the next addition.
log_t* log_get(std::uint32_t index);

// Registers the name (kind UNIQUE_LOG) and appends an empty log. Returns
// null after message 8 (the name is taken, or a log file of that name is
// already written by another log) or 6 (memory).
log_t* log_add(std::uint32_t id, const char* name, const char* prefix, int per, int echo_stdout, int echo_stderr,
               int interval);
// Appends a column with copies of both texts, cut to the column's width.
// 0 after message 6.
int log_add_variable(log_t* log, int width, int quantity, int subject, int subject_index, const char* title,
                     const char* owner);

// The file a log that is not written to the terminal appends to: the prefix
// followed by the log's name and ".log" (malloc'ed), or null for terminal logs.
char* log_file_path(const log_t* log);

// Prints the log's row when it is due. Collective: every rank calls it for
// the same log at the same iteration; the flag is agreed over the own group
// for LOG_RANK_SOL and LOG_RANK_OVR, over the world otherwise.
int log_to_stream_barrier(unsigned selector, log_t* log);
// The header when due and one row, to one stream.
int log_to_stream(unsigned selector, std::FILE* stream, log_t* log);

// "%+.14e", with fewer digits (not fewer than 7) while longer than 21 characters.
void log_format_real(char buffer[LOG_REAL_BUFFER], double value);
// log10(residual / reference): 0 for a zero residual, 20 for a zero reference.
double log_residual_decades(double residual, double reference);

// The default title of a quantity code ("" when its owner names it).
const char* log_quantity_title(int quantity);

// ---- Binding the values -------------------------------------------------

struct log_value_t {
  double real;   // for the real and "%8.3lf" formats
  long integer;  // for the "%5ld" and "%9ld" formats
};

// Fills the value of a column; 0 when it cannot.
using log_quantity_f = int (*)(const log_variable_t* column, log_value_t* value);
// Binds the source of one quantity code; null restores the default. 0 for a
// code outside 0 to 91.
int log_bind_quantity(int quantity, log_quantity_f source);

// The run's counters, which decide when rows and headers are due.
struct log_counters_t {
  long position;   // the iteration in a steady run, the physical step with dual time
  long step;       // physical-step counter
  long iteration;  // iteration counter within the step
  int dual_time;   // 1 with dual time stepping
};
using log_counters_f = void (*)(log_counters_t* counters);
// The solver driver binds its report here; unbound, every counter is 0.
void log_bind_counters(log_counters_f source);
void log_counters(log_counters_t* counters);

// Accumulated force sums and the reference values that turn them into the
// values of codes 6 to 38.
struct log_force_input_t {
  double pressure[3];         // pressure force Fp
  double friction[3];         // friction force Ff
  double pressure_moment[3];  // Mp
  double friction_moment[3];  // Mf
  double wetted_surface;
  double center[9];  // the nine centre-of-pressure sums
  double center_denominator;
  double dynamic_pressure;  // free-stream q
  double area;              // reference area A
  double length[3];         // reference lengths Lx, Ly, Lz
  double lift[3];           // lift direction (unit vector)
  double drag[3];           // drag direction (unit vector)
};
// Fills the sums of a column: the condition's own for subject LOG_BC, the
// run-wide sums otherwise.
using log_forces_f = int (*)(const log_variable_t* column, log_force_input_t* input);
void log_bind_forces(log_forces_f source);
// result[code] for codes 6 to 38; the other entries are left alone.
void log_derive_forces(const log_force_input_t* input, double result[LOG_QUANTITY_COUNT]);
