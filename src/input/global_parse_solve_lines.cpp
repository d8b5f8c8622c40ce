/*
 * Turns the words of the solve option lines into global settings. global_parse_solve walks one
 * line, and parse_word offers each word to parse_freestream, parse_numerics and
 * parse_time_and_saves in turn; the one that knows the word takes its values from the same reader.
 * Because the settings are globals, words act in input order, and some tests look at what earlier
 * words have set, such as g_time_march and g_dual_time. global_parse_solve_lines adds the checks
 * that need all lines, and global_solve_time_accurate_march can replace the chosen march later.
 */
#include "input/global_parse_solve_lines.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/global.h"
#include "core/global_settings.h"
#include "input/global_parse_system_lines.h"
#include "core/log.h"
#include "gas/eos.h"
#include "gas/eos_mcg.h"
#include "gas/eos_table.h"
#include "core/log_monitor.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "input/global_main_options.h"
#include "models/face_flux_schemes.h"
#include "output/plot.h"
#include "solver/solver.h"
#include "solver/system_march.h"

namespace {

template <typename E>
struct keyword_value_t {
  const char* keyword;
  E value;
};

// A row added here is at once accepted by "-time.march" and returned by
// global_time_march_keywords, at the place it has in the table.
const keyword_value_t<time_march_e> kTimeMarches[] = {
    {"explicit.euler", TIME_MARCH_EXPLICIT_EULER},
    {"explicit.rk3", TIME_MARCH_EXPLICIT_RK3},
    {"explicit.rk4", TIME_MARCH_EXPLICIT_RK4},
    {"explicit.rk5", TIME_MARCH_EXPLICIT_RK5},
    {"implicit.pgs", TIME_MARCH_IMPLICIT_PGS},
    {"implicit.lgs", TIME_MARCH_IMPLICIT_LGS},
    {"implicit.ddadi", TIME_MARCH_IMPLICIT_DDADI},
    {"implicit.b2.pgs", TIME_MARCH_IMPLICIT_B2_PGS},
    {"implicit.rk3.Q.pgs", TIME_MARCH_IMPLICIT_RK3_Q_PGS},
    {"implicit.rk3.R.pgs", TIME_MARCH_IMPLICIT_RK3_R_PGS},
    {"implicit.rk4.Q.pgs", TIME_MARCH_IMPLICIT_RK4_Q_PGS},
    {"implicit.rk4.R.pgs", TIME_MARCH_IMPLICIT_RK4_R_PGS},
    {"implicit.rk5.R.pgs", TIME_MARCH_IMPLICIT_RK5_R_PGS},
    {"implicit.heun.pgs", TIME_MARCH_IMPLICIT_HEUN_PGS},
    {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC},
    {"implicit.rk3.R.petsc", TIME_MARCH_IMPLICIT_RK3_R_PETSC},
    {"implicit.rk4.R.petsc", TIME_MARCH_IMPLICIT_RK4_R_PETSC},
    {"implicit.rk5.R.petsc", TIME_MARCH_IMPLICIT_RK5_R_PETSC},
    {"implicit.b2.petsc", TIME_MARCH_IMPLICIT_B2_PETSC},
    {"implicit.sp.petsc", TIME_MARCH_IMPLICIT_SP_PETSC},
};

const keyword_value_t<convection_jacobian_e> kConvectionJacobians[] = {
    {"hllc.roe", CONVECTION_JACOBIAN_HLLC_ROE},
    {"hllc.davis", CONVECTION_JACOBIAN_HLLC_DAVIS},
    {"van.leer", CONVECTION_JACOBIAN_VANLEER},
    {"rossow.low.mach", CONVECTION_JACOBIAN_ROSSOW_LOWMACH},
    {"rossow.low.mach.diff", CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF},
    {"matrix.free", CONVECTION_JACOBIAN_MATRIXFREE},
    {"rusanov", CONVECTION_JACOBIAN_RUSANOV},
    {"steger", CONVECTION_JACOBIAN_STEGER},
    {"steger.mod", CONVECTION_JACOBIAN_STEGER_MOD},
};

// Whole words are compared, so "exact" is not shadowed by "exact.coarse" above it. The method also
// fixes how many bins may follow: 3 for "quick", 6 for the others.
const keyword_value_t<wall_distance_e> kWallDistances[] = {
    {"quick", WALL_DISTANCE_QUICK},
    {"exact.coarse", WALL_DISTANCE_EXACT_COARSE},
    {"exact.hiorder", WALL_DISTANCE_EXACT_HIORDER},
    {"exact", WALL_DISTANCE_EXACT},
};

// The result points into the table, so it stays valid. Null means that no row has exactly this
// word, as for "explicit.rk", which is only the start of "explicit.rk3".
template <typename E, std::size_t N>
const E* find_keyword(const keyword_value_t<E> (&table)[N], const char* word)
{
  for (const auto& entry : table)
    if (std::strcmp(entry.keyword, word) == 0) return &entry.value;
  return nullptr;
}

// A keyword whose value is chosen from a table.
template <typename E, std::size_t N>
int read_choice(option_reader_t& words, const keyword_value_t<E> (&table)[N], const char* missing, const char* unknown,
                E* value)
{
  // *value is written only after a match, so a missing or unknown word leaves the earlier setting
  // in force.
  const char* w = nullptr;
  if (!words.word(&w, missing)) return 0;
  const E* found = find_keyword(table, w);
  if (!found) return option_error_word(words.line(), w, unknown);
  *value = *found;
  return 1;
}

// The word of a registered convective flux (models/face_flux_schemes.h).
int read_convection_flux(option_reader_t& words)
{
  const char* w = nullptr;
  if (!words.word(&w, "missing convection flux")) return 0;
  // The words come from the registry and not from a table here, so a newly registered scheme is
  // accepted without a change to the parser. Its id is cast as it stands, so it has to be a value
  // of convection_flux_e.
  for (const flx_scheme_t& s : face_flux_schemes())
    if (std::strcmp(s.keyword, w) == 0) {
      g_convection_flux = static_cast<convection_flux_e>(s.id);
      return 1;
    }
  return option_error_word(words.line(), w, "unknown convection flux");
}

// ---- free stream and reference values --------------------------------------

// A pressure and a temperature of the free stream must be above 0, a Mach
// number, a speed and the turbulence levels not below 0: the direction of
// the flow is "-alpha" and "-beta".
struct freestream_option_t {
  const char* keyword;
  // A pointer to a member, which lets one loop read into whichever field of g_freestream the
  // matching row names.
  bc_value_t bc_param_t::*field;
  const char* missing;
  option_range_e range = OPTION_ANY;
};

const freestream_option_t kFreestreamOptions[] = {
    {"-p", &bc_param_t::p, "missing free-stream pressure", OPTION_POSITIVE},
    {"-T", &bc_param_t::T, "missing free-stream temperature", OPTION_POSITIVE},
    {"-Mach", &bc_param_t::mach, "missing free-stream mach", OPTION_NOT_NEGATIVE},
    {"-velocity.magnitude", &bc_param_t::velocity_magnitude, "missing free-stream velocity magnitude",
     OPTION_NOT_NEGATIVE},
    {"-u", &bc_param_t::u, "missing free-stream u-velocity"},
    {"-v", &bc_param_t::v, "missing free-stream v-velocity"},
    {"-w", &bc_param_t::w, "missing free-stream w-velocity"},
    {"-alpha", &bc_param_t::alpha, "missing free-stream alpha"},
    {"-beta", &bc_param_t::beta, "missing free-stream beta"},
    {"-trb.intensity", &bc_param_t::trb_intensity, "missing turbulence intensity", OPTION_NOT_NEGATIVE},
    {"-trb.mt", &bc_param_t::trb_mt, "missing turbulence viscosity", OPTION_NOT_NEGATIVE},
    {"-reference.velocity", &bc_param_t::reference_velocity, "missing mean-flow reference velocity"},
    {"-reference.mach", &bc_param_t::reference_mach, "missing reference mach"},
    {"-reference.pressure", &bc_param_t::reference_pressure, "missing mean-flow reference pressure"},
    {"-reference.velocity.trb", &bc_param_t::reference_velocity_trb, "missing turbulent reference velocity"},
    {"-reference.mach.trb", &bc_param_t::reference_mach_trb, "missing turbulent reference mach"},
    {"-reference.area", &bc_param_t::reference_area, "missing reference area"},
    {"-reference.longitudinal", &bc_param_t::reference_longitudinal, "missing longitudinal reference "},
    {"-Ts", &bc_param_t::Ts, "missing temperature", OPTION_POSITIVE},
    {"-Pg", &bc_param_t::Pg, "missing pressure value", OPTION_NOT_NEGATIVE},
};

int read_given(option_reader_t& words, bc_value_t* field, const char* missing)
{
  // The 1 stored beside the number records that it was read; on failure the field keeps what it
  // had.
  double x = 0.0;
  if (!words.real(&x, missing)) return 0;
  *field = bc_value_t{x, 1};
  return 1;
}

// Each coordinate is stored as soon as it is read.
int read_given_vector(option_reader_t& words, bc_value_t (&field)[3], const char* const (&missing)[3])
{
  // Given only "1 2", the loop stores the first two coordinates and then fails on the third with
  // the message for z.
  for (int i = 0; i < 3; ++i)
    if (!read_given(words, &field[i], missing[i])) return 0;
  return 1;
}

const char* const kMissingLength[3] = {"missing reference length in x direction",
                                       "missing reference length in y direction",
                                       "missing freference length in z direction"};
const char* const kMissingPoint[3] = {"missing reference point in x direction",
                                      "missing reference point in y direction",
                                      "missing freference point in z direction"};

// 1 when the word is a free-stream keyword (then *ok is its result).
bool parse_freestream(option_reader_t& words, const char* w, int* ok)
{
  // The order around && matters: the range test looks at the field that read_given has just
  // filled, and is skipped when no number could be read.
  for (const auto& option : kFreestreamOptions) {
    if (std::strcmp(w, option.keyword) != 0) continue;
    *ok = read_given(words, &(g_freestream.*option.field), option.missing) &&
          option_check_range(words.line(), w, (g_freestream.*option.field).value, option.range);
    if (*ok && option.field == &bc_param_t::Ts) g_freestream.thermal_mode = BC_THERMAL_TS;
    if (*ok && option.field == &bc_param_t::reference_velocity)
      g_reference_velocity = g_freestream.reference_velocity.value;
    // True even when the value was bad: the word was recognised and *ok carries the failure, so
    // parse_word does not go on to report it as an unknown word.
    return true;
  }
  // These do not fit the table: two of them read three numbers, and the porosity goes to
  // g_porosity instead of a member of g_freestream.
  if (std::strcmp(w, "-reference.len") == 0) {
    *ok = read_given_vector(words, g_freestream.reference_length, kMissingLength);
  } else if (std::strcmp(w, "-reference.point") == 0) {
    *ok = read_given_vector(words, g_freestream.reference_point, kMissingPoint);
  } else if (std::strcmp(w, "-porosity") == 0) {
    *ok = read_given(words, &g_porosity, "missing porosity");
  } else {
    return false;
  }
  return true;
}

// ---- numerics ----------------------------------------------------------------

// Each "-line.search" word takes one option and its value; a bare
// "-line.search" names no option and is refused. The search makes from 1 to
// 4 tests: more are taken as 4, with a warning; its step factor and the
// constant of its decrease test lie between 0 and 1.
int parse_line_search(option_reader_t& words)
{
  // Each option switches the search on by itself, so "-line.search alpha 0.5" is enough; the
  // options not named keep their values.
  g_line_search.enabled = 1;
  const char* option = words.next();
  if (!option) return option_error_reason(words.line(), "unknown line.search option");
  long n = 0;
  double x = 0.0;
  if (std::strcmp(option, "iters") == 0) {
    if (!words.integer(&n, "missing line.search number of iterations")) return 0;
    if (n < 1) return option_error_word(words.line(), words.current(), "not a number of tests from 1 to 4");
    // The limits are tested on the long, before it is narrowed to 16 bits: 7 gives the warning and
    // is stored as 4, while 0 has already been refused above.
    if (n > 4) {
      const std::string text = "-line.search iters " + std::string(words.current()) + " is taken as 4, the most it makes";
      log_stderr(LOG_RANK_MSTR, LOG_LEVEL_WRN, 173, text.c_str());
    }
    g_line_search.iterations = static_cast<std::uint16_t>(n > 4 ? 4 : n);
  } else if (std::strcmp(option, "min.dq") == 0) {
    if (!words.real(&x, "missing line.search min.dq") || !option_check_range(words.line(), words.current(), x, OPTION_OPEN_UNIT))
      return 0;
    g_line_search.min_dq = x;
  } else if (std::strcmp(option, "alpha") == 0 || std::strcmp(option, "beta") == 0) {
    if (!words.real(&x, "missing line.search alpha") || !option_check_range(words.line(), words.current(), x, OPTION_OPEN_UNIT))
      return 0;
    g_line_search.alpha = x;
  } else if (std::strcmp(option, "poly.order") == 0) {
    if (!words.integer(&n, "missing line.search poly.order")) return 0;
    if (n != 2 && n != 3) return option_error_reason(words.line(), "line.search poly.order can be 2 or 3");
    g_line_search.poly_order = static_cast<std::uint16_t>(n);
  } else {
    return option_error_word(words.line(), option, "unknown line.search option");
  }
  return 1;
}

// "-dual.time", "-time.accurate.explicit" and "-unsteady": steps, then the
// step size; the steps are stored before the size is read. Zero steps make
// a steady run, whatever the size; steps of a size not above zero would
// change nothing.
int read_steps(option_reader_t& words, const char* missing_steps, const char* missing_size, double* size)
{
  std::int32_t steps = 0;
  if (!words.int32(&steps, missing_steps)) return 0;
  if (steps < 0) return option_error_word(words.line(), words.current(), "not a number of time steps");
  g_steps = steps;
  double value = 0.0;
  if (!words.real(&value, missing_size)) return 0;
  // With 0 steps the size is not tested, so "0 0" passes as a steady run and "10 0" is refused.
  // Written as a negated "greater than", the test would refuse a NaN as well.
  if (steps > 0 && !(value > 0.0)) return option_error_word(words.line(), words.current(), "not a time step above 0");
  *size = value;
  return 1;
}

// A g_steps other than 0 means that an earlier word has set a time method, and g_dual_time tells
// which. After "-time.accurate.explicit 100 0.01", with g_dual_time still 0, "-dual.time" fails
// here, while a second "-time.accurate.explicit" passes and overrides the first. It has to run
// before read_steps, which changes g_steps.
int check_one_time_method(option_reader_t& words, bool dual)
{
  if (g_steps != 0 && g_dual_time == (dual ? 0 : 1))
    return option_error_reason(words.line(), "Simulation can be either dual-time or time-accurate explicit, but not both");
  return 1;
}

int parse_wall_distance(option_reader_t& words)
{
  const char* method_word = nullptr;
  if (!words.word(&method_word, "missing wall distance type")) return 0;
  const wall_distance_e* method = find_keyword(kWallDistances, method_word);
  // A misspelt method would silently leave the wall distance off.
  if (!method) return option_error_word(words.line(), method_word, "unknown wall distance type");
  g_wall_distance_method = *method;
  const char* following = words.peek();
  // The bins are optional: with no word left, or one that starts with '-', the current bins stay
  // and the word is left for the loop in global_parse_solve.
  if (!following || following[0] == '-') return 1;
  const char* const kMissing[6] = {"missing select-x",      "missing select-y",      "missing select-z",
                                   "missing select-cell-x", "missing select-cell-y", "missing select-cell-z"};
  // After "quick 10 20 30" the first three entries of g_wall_distance_bins are new and entries 3
  // to 5 keep what they had.
  const int count = *method == WALL_DISTANCE_QUICK ? 3 : 6;
  // The counts are collected here first, so an error in the fourth one leaves the global bins
  // untouched; the method set above does stay changed.
  std::int32_t bins[6];
  for (int i = 0; i < count; ++i) {
    if (!words.int32(&bins[i], kMissing[i])) return 0;
    if (bins[i] < 1) return option_error_word(words.line(), words.current(), "not a number of bins");
  }
  for (int i = 0; i < count; ++i) g_wall_distance_bins[i] = bins[i];
  return 1;
}

// ---- extra columns -------------------------------------------------------------

struct plot_item_t {
  const char* keyword;
  int number;
};

const plot_item_t kPlotItems[] = {{"rank", 45}, {"part", 46}, {"owner", 47}, {"orig", 48}};

struct log_item_t {
  const char* keyword;
  int width;
  int quantity;
  const char* title;
  // Set for the quantities tied to the minimal time step: they are refused under a single-pass
  // PETSc march, and asking for one switches g_log_minimal_timestep on.
  bool minimal_timestep;
};

const log_item_t kLogItems[] = {
    {"iter", 0, 2, "iter", false},
    {"step", 0, 1, "step", false},
    {"pos", 0, 0, "pos", false},
    {"time", 3, 3, "time", false},
    {"minimal.timestep", 3, 49, "minimal.timestep", true},
    {"cell(minimal.timestep)", 1, 51, "cell(minimal.timestep)", true},
    {"orig(minimal.timestep)", 1, 50, "orig(minimal.timestep)", true},
    {"zone(minimal.timestep)", 0, 52, "zone(minimal.timestep)", true},
    {"exec.time", 3, 53, "execution time", false},
    {"iter.avg.time", 3, 54, "iter. avg. time", false},
    {"iteration.time", 3, 55, "iteration time", false},
    {"step.time", 3, 56, "step time", false},
    {"petsc.mem.usage", 3, 88, "petsc usage [MB]", false},
    {"petsc.mem.malloc", 3, 89, "petsc malloc [MB]", false},
};

// The words after a "-plot" or "-log" name, up to the next keyword.
const char* next_item(option_reader_t& words)
{
  // Peeking first leaves the next keyword in the reader for the main loop, which also means that
  // no item can start with '-'.
  const char* w = words.peek();
  if (!w || w[0] == '-') return nullptr;
  return words.next();
}

// Looks the object up by name and kind, so plots and logs have to be registered before the solve
// lines are parsed. Null makes the callers give up on the line.
const unique_t* find_object(option_reader_t& words, const char* missing, const char* unknown, std::uint32_t kind)
{
  const char* name = nullptr;
  if (!words.word(&name, missing)) return nullptr;
  return option_find_named(words.line(), name, unknown, kind);
}

// Items are added as they are read: in "-plot a rank foo" the rank column is already in the plot
// when "foo" is refused. A name without items adds nothing and succeeds.
int parse_plot_columns(option_reader_t& words)
{
  const unique_t* entry = find_object(words, "missing plot name", "unable to find plot", UNIQUE_PLOT);
  if (!entry) return 0;
  plot_t* plot = plot_get(entry->index);
  if (!plot) return option_error_word(words.line(), "unable to find plot", entry->name);
  while (const char* item = next_item(words)) {
    const plot_item_t* found = nullptr;
    for (const auto& p : kPlotItems)
      if (std::strcmp(p.keyword, item) == 0) found = &p;
    if (!found) return option_error_word(words.line(), item, "unknown plot");
    if (!plot_add_variable(plot, found->number, -1, found->keyword, "")) return 0;
  }
  return 1;
}

int parse_log_columns(option_reader_t& words)
{
  const unique_t* entry = find_object(words, "missing log name", "unable to find log", UNIQUE_LOG);
  if (!entry) return 0;
  log_t* log = log_get(entry->index);
  // This looks at the march chosen so far, so "-time.march" has to come before "-log" if the items
  // are to be judged by the march of the run.
  const bool single_pass = system_time_march_is_petsc_single_pass(g_time_march);
  while (const char* item = next_item(words)) {
    const log_item_t* found = nullptr;
    // Under a single-pass march a minimal-timestep item counts as no match, so it ends in the same
    // "unknown log item" error as a misspelt word.
    for (const auto& l : kLogItems)
      if (std::strcmp(l.keyword, item) == 0 && !(l.minimal_timestep && single_pass)) found = &l;
    if (!found) return option_error_word(words.line(), item, "unknown log item");
    if (found->minimal_timestep) g_log_minimal_timestep = 1;
    if (!log_add_variable(log, found->width, found->quantity, LOG_RUN, -1, found->title, "")) return 0;
  }
  return 1;
}

// ---- saves, restarts, equation of state ---------------------------------------

int read_path(option_reader_t& words, char** path, const char* missing)
{
  std::string value;
  if (!words.word(&value, missing)) return 0;
  option_unmark_blanks(value);
  char* copy = strdup(value.c_str());
  // The old path is freed only once the copy exists, so a failed strdup keeps it and a repeated
  // "-save.path" does not leak. The pointer has to be null or come from malloc at the start, since
  // free receives it.
  if (!copy) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), value.size() + 1);
    return 0;
  }
  std::free(*path);
  *path = copy;
  return 1;
}

// Only the index is stored, so the equation of state has to be registered beforehand. A name that
// belongs to another kind of object, such as a plot, is refused as unknown.
int parse_eos(option_reader_t& words)
{
  const char* name = nullptr;
  if (!words.word(&name, "missing eos")) return 0;
  const unique_t* entry = unique_find_name(name);
  if (!entry || entry->kind != UNIQUE_EOS) return option_error_word(words.line(), name, "unknown eos");
  g_eos_index = static_cast<std::int32_t>(entry->index);
  return 1;
}

// ---- one word ------------------------------------------------------------------

int parse_numerics(option_reader_t& words, const char* w, bool* known)
{
  *known = true;
  // *known starts as true and is cleared only at the very end, so each early return, good or bad,
  // counts as recognised. The 0 returned for an unknown word is ignored by parse_word.
  long n = 0;
  std::int32_t i = 0;
  double x = 0.0;
  const char* word = nullptr;
  if (std::strcmp(w, "-time.march") == 0)
    return read_choice(words, kTimeMarches, "missing time march", "unknown time march", &g_time_march);
  if (std::strcmp(w, "-spatial.order") == 0) {
    if (!words.int32(&i, "missing spatial order")) return 0;
    g_spatial_order = i;
    return (i == 1 || i == 2) ? 1 : option_error_reason(words.line(), "spatial order can be 1 or 2");
  }
  if (std::strcmp(w, "-sweeps") == 0) {
    if (!words.int32(&i, "missing sweeps")) return 0;
    // Refused before the cast, which would turn -2 into a huge unsigned number. The test below
    // then refuses 0 and odd counts, so 4 passes and 5 does not.
    if (i < 0) return option_error_reason(words.line(), "incorrect number of sweeps");
    g_sweeps = static_cast<std::uint32_t>(i);
    return (i != 0 && i % 2 == 0) ? 1 : option_error_reason(words.line(), "incorrect number of sweeps");
  }
  if (std::strcmp(w, "-cuda") == 0) {
    if (!words.word(&word, "missing cuda")) return 0;
    g_cuda = std::strcmp(word, "on") == 0 ? 1 : 0;
    return 1;
  }
  if (std::strcmp(w, "-steger.eps.rhs") == 0) return words.real(&g_steger_eps_rhs, "missing steger_eps");
  if (std::strcmp(w, "-steger.eps.lhs") == 0) return words.real(&g_steger_eps_lhs, "missing steger_eps");
  if (std::strcmp(w, "-time.step.reduction") == 0) {
    if (!words.integer(&n, "missing reduction#")) return 0;
    if (n < 0 || n > 100) return option_error_reason(words.line(), "incorrect number of reduction attempts");
    g_time_step_reduction = static_cast<std::uint32_t>(n);
    return 1;
  }
  if (std::strcmp(w, "-2d.tolerance") == 0) {
    if (!words.real(&x, "missing 2d tolerance")) return 0;
    if (x < 0.0) return option_error_reason(words.line(), "incorrect 2d tolerance");
    g_tolerance_2d = x;
    return 1;
  }
  if (std::strcmp(w, "-axisymmetric") == 0) {
    // The solid of an ablating axisymmetric case is axisymmetric too. The
    // systems, declared after the solve options, take the axisymmetric hoop
    // and force-scale hooks from it (sys_uns_model_defaults).
    g_axisymmetric = 1;
    g_ablation_axisymmetric = 1;
    return 1;
  }
  if (std::strcmp(w, "-line.search") == 0) return parse_line_search(words);
  if (std::strcmp(w, "-iterations") == 0) {
    if (!words.int32(&i, "missing iterations")) return 0;
    if (i < 1) return option_error_word(words.line(), words.current(), "not a number of iterations above 0");
    g_iterations = i;
    return 1;
  }
  // The assignment doubles as the return value: it sets the flag and yields 1 for success. Words
  // that set a flag to 0 need a separate return, since 0 would mean failure.
  if (std::strcmp(w, "-send.recv.inside.sweep") == 0) return g_send_recv_inside_sweep = 1;
  if (std::strcmp(w, "-do.not.send.recv.inside.sweep") == 0) {
    g_send_recv_inside_sweep = 0;
    return 1;
  }
  if (std::strcmp(w, "-global.minimal.timestep") == 0) {
    // As in parse_log_columns, the march is the one set so far, and a later "-time.march" is not
    // seen here. Under a single-pass march the keyword is turned away like an unknown word.
    if (system_time_march_is_petsc_single_pass(g_time_march)) return words.garbage(w);
    return g_global_minimal_timestep = 1;
  }
  if (std::strcmp(w, "-convection.flux") == 0)
    return read_convection_flux(words);
  if (std::strcmp(w, "-convection.jacobian") == 0)
    return read_choice(words, kConvectionJacobians, "missing convection jacobian", "unknown convection jacobian",
                       &g_convection_jacobian);
  if (std::strcmp(w, "-precondition") == 0) return g_precondition = 1;
  if (std::strcmp(w, "-cy.cutoff") == 0) return g_cy_cutoff = 1;
  *known = false;
  return 0;
}

// *known works as in parse_numerics. The three words for physical time share g_steps and g_dt
// through read_steps; only "-dual.time" sets g_dual_time, and it does so last, once its values
// have been accepted.
int parse_time_and_saves(option_reader_t& words, const char* w, bool* known)
{
  *known = true;
  std::int32_t i = 0;
  long n = 0;
  if (std::strcmp(w, "-dual.time") == 0) {
    if (!check_one_time_method(words, true)) return 0;
    if (!read_steps(words, "missing dualtime steps", "missing dualtime time step", &g_dt)) return 0;
    return g_dual_time = 1;
  }
  if (std::strcmp(w, "-time.accurate.explicit") == 0) {
    if (!check_one_time_method(words, false)) return 0;
    return read_steps(words, "missing number of time steps", "missing time step size", &g_dt);
  }
  if (std::strcmp(w, "-unsteady") == 0) {
    if (!read_steps(words, "missing number of time steps", "missing size of time step", &g_dt)) return 0;
    // "-unsteady 100 0.01" puts 100 and 0.01 into both pairs, g_steps with g_dt and g_fe_steps
    // with g_fe_dt, and leaves g_dual_time alone.
    g_fe_steps = g_steps;
    g_fe_dt = g_dt;
    return 1;
  }
  if (std::strcmp(w, "-save") == 0) {
    if (!words.int32(&i, "missing save #")) return 0;
    g_save_interval = i;
    return i > 0 ? 1 : option_error_reason(words.line(), "save # must be greater than zero");
  }
  if (std::strcmp(w, "-save.path") == 0) return read_path(words, &g_run.save_path, "missing save path");
  if (std::strcmp(w, "-load.path") == 0) return read_path(words, &g_run.load_path, "missing load path");
  if (std::strcmp(w, "-load.sequence") == 0) {
    if (!words.integer(&n, "missing load pos #")) return 0;
    if (n < 0 || n > static_cast<long>(UINT32_MAX))
      return option_error_word(words.line(), words.current(), "not a position");
    g_run.load_sequence = static_cast<unsigned>(n);
    return 1;
  }
  if (std::strcmp(w, "-save.sequential") == 0) return g_run.save_sequential = 1;
  if (std::strcmp(w, "-eos") == 0) return parse_eos(words);
  if (std::strcmp(w, "-no.recession") == 0) {
    g_recession = 0;
    return 1;
  }
  if (std::strcmp(w, "-wall.distance") == 0) return parse_wall_distance(words);
  if (std::strcmp(w, "-plot") == 0) return parse_plot_columns(words);
  if (std::strcmp(w, "-log") == 0) return parse_log_columns(words);
  *known = false;
  return 0;
}

// The three groups share no keyword, so their order does not change the result. A new keyword
// belongs in one of them only, or the earlier group takes it; a word that none of them knows goes
// to garbage.
int parse_word(option_reader_t& words, const char* w)
{
  int ok = 0;
  if (parse_freestream(words, w, &ok)) return ok;
  bool known = false;
  ok = parse_numerics(words, w, &known);
  if (known) return ok;
  ok = parse_time_and_saves(words, w, &known);
  if (known) return ok;
  return words.garbage(w);
}

}  // namespace

// The first word that fails ends the line. The test for the Rossow Jacobians comes after the loop,
// so it sees the final choice wherever "-convection.jacobian" stands on the line.
int global_parse_solve(const char* line)
{
  option_reader_t words(line);
  if (!words.check_not_empty()) return 0;
  while (const char* w = words.next())
    if (!parse_word(words, w)) return 0;
  // The Rossow Jacobians are built for the preconditioned equations.
  if (g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH ||
      g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF)
    g_precondition = 1;
  return 1;
}

int global_parse_solve_lines(void*)
{
  if (!option_consume_lines(g_kw_solve, [](const char* line) { return global_parse_solve(line); })) return 0;
  // An index of -1 means that no "-eos" was seen. This is tested after all lines, because any one
  // of them may carry the word.
  if (g_eos_index == -1) return option_error_reason(g_kw_solve, "eos must be declared in the solver");
  // "eos.mcg" answers only with a composition, "eos.table" only to the
  // equilibrium-gas systems: another system would call slots they cannot
  // serve. Both are refused before any state is computed.
  const eos_t* eos = g_eos_index < eos_count() ? eos_get(static_cast<std::uint32_t>(g_eos_index)) : nullptr;
  // global_scan_system_types must have set g_scanned_gas by now: with its initial
  // SYSTEM_GAS_PERFECT, both of these equations of state are refused.
  if (eos_is_mcg(eos) && g_scanned_gas != SYSTEM_GAS_MIXTURE) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "'eos.mcg' with a system that is not multi-component");
    return 0;
  }
  if (eos_is_table(eos) && g_scanned_gas != SYSTEM_GAS_EQUILIBRIUM) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "eos.table without an equilibrium-gas system");
    return 0;
  }
  return 1;
}

std::vector<const char*> global_time_march_keywords()
{
  std::vector<const char*> words;
  for (const auto& entry : kTimeMarches) words.push_back(entry.keyword);
  return words;
}

std::vector<const char*> global_convection_jacobian_keywords()
{
  std::vector<const char*> words;
  for (const auto& entry : kConvectionJacobians) words.push_back(entry.keyword);
  return words;
}

// Nothing here tests whether the run is time-accurate, so the caller has to decide that first.
// Ranks of another solver return 1 with their march unchanged.
int global_solve_time_accurate_march(void*)
{
  if (g_designation != PARALLEL_SOLVER_FV) return 1;
  const int march = system_time_march_to_time_accurate(g_time_march);
  // Compared as an int before the cast, so that the refusal value does not land in g_time_march.
  if (march == TIME_MARCH_REFUSED) {
    log_stderr(LOG_RANK_SOL, LOG_LEVEL_ERR, 3,
               "selected time march method does not support explicit time accurate simulation");
    return 0;
  }
  g_time_march = static_cast<time_march_e>(march);
  return 1;
}
