/*
 * Turns each "--bc" line into one registered boundary condition. parse_bc_line reads the words in
 * turn into a local bc_line_t, and bc_add is called only after the whole line has been read and
 * checked. read_word offers a word to one reader after another, and the reader that knows it also
 * consumes the values behind it. Log columns found on the way are kept aside and bound last, since
 * they need the index and name of the finished condition. Readers return 1 when done and 0 after a
 * message; a negative result means the word belongs to another reader.
 */
#include "input/global_parse_bc_lines.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bc/bc.h"
#include "core/log_monitor.h"
#include "core/option_parse.h"
#include "core/unique.h"
#include "input/global_main_options.h"
#include "input/global_parse_composition.h"
#include "input/global_parse_uns.h"
#include "input/option_object.h"

namespace {

// The sub-options that store one real into a pair and mark it given.
struct value_option_t {
  const char* keyword;
  // A pointer to member picks the pair inside the bc_param_t that read_value is given, so one
  // function serves the whole table.
  bc_value_t bc_param_t::*field;
  const char* missing;
  option_range_e range;  // a pressure or temperature > 0 (every state built from it needs it), a Mach number,
                         // a speed or a turbulence level >= 0 (the direction is -alpha and -beta)
};

// A new row reaches the parser and the help together, as global_bc_value_words walks the same
// table. option_object_word is asked first, so a keyword it already takes would never get here.
const value_option_t kValues[] = {
    {"-p", &bc_param_t::p, "missing free-stream pressure", OPTION_POSITIVE},
    {"-mass.flow", &bc_param_t::mass_flow, "missing mass flux value", OPTION_ANY},
    {"-relax", &bc_param_t::relax, "missing mass flux value", OPTION_ANY},
    {"-reference.pressure", &bc_param_t::reference_pressure, "missing mean-flow reference pressure", OPTION_ANY},
    {"-T", &bc_param_t::T, "missing free-stream temperature", OPTION_POSITIVE},
    {"-Mach", &bc_param_t::mach, "missing free-stream mach", OPTION_NOT_NEGATIVE},
    {"-velocity.magnitude", &bc_param_t::velocity_magnitude, "missing free-stream velocity magnitude",
     OPTION_NOT_NEGATIVE},
    {"-u", &bc_param_t::u, "missing free-stream u-velocity", OPTION_ANY},
    {"-v", &bc_param_t::v, "missing free-stream v-velocity", OPTION_ANY},
    {"-w", &bc_param_t::w, "missing free-stream w-velocity", OPTION_ANY},
    {"-alpha", &bc_param_t::alpha, "missing free-stream alpha", OPTION_ANY},
    {"-beta", &bc_param_t::beta, "missing free-stream beta", OPTION_ANY},
    {"-trb.intensity", &bc_param_t::trb_intensity, "missing turbulence intensity", OPTION_NOT_NEGATIVE},
    {"-trb.dnu", &bc_param_t::trb_dnu, "missing turbulence intensity", OPTION_NOT_NEGATIVE},
    {"-trb.mt", &bc_param_t::trb_mt, "missing turbulence viscosity", OPTION_NOT_NEGATIVE},
    {"-Hr", &bc_param_t::Hr, "missing recovery enthalpy value", OPTION_ANY},
    {"-lambda", &bc_param_t::lambda, "missing blowing correction value", OPTION_ANY},
    {"-T.inf", &bc_param_t::T_inf, "missing blowing correction value", OPTION_POSITIVE},
    {"-Pg", &bc_param_t::Pg, "missing pressure value", OPTION_NOT_NEGATIVE},
    {"-node_x", &bc_param_t::node_x, "missing displacement value", OPTION_ANY},
    {"-node_y", &bc_param_t::node_y, "missing displacement value", OPTION_ANY},
    {"-node_z", &bc_param_t::node_z, "missing displacement value", OPTION_ANY},
};

const value_option_t* find_value(const char* word)
{
  // Whole words are compared, so "-T" and "-T.inf" are told apart whatever their order in the
  // table.
  for (const value_option_t& o : kValues)
    if (std::strcmp(word, o.keyword) == 0) return &o;
  return nullptr;
}

// One item of "-log", held back until the condition exists. label is the pointer that
// global_log_item_code set; the text is not copied here.
struct log_column_t {
  log_t* log;
  int code;
  const char* label;
};

// Everything gathered from one line. param has no defaults of its own here and must go through
// bc_param_init before the first word is read.
struct bc_line_t {
  option_object_t object;
  std::string type;
  // Separates a line without "-type" ("missing type") from one whose word names no kind ("bad bc
  // type").
  bool has_type = false;
  int wall_distance = -1;  // -1: the kind's default
  bc_param_t param;
  std::vector<log_column_t> columns;
};

int read_value(option_reader_t& words, const value_option_t& o, bc_param_t* p)
{
  double x = 0.0;
  // The range is checked before the store, so a refused value leaves the field as it was. A
  // sub-option given twice keeps its last value.
  if (!words.real(&x, o.missing) || !option_check_range(words.line(), o.keyword, x, o.range)) return 0;
  p->*o.field = bc_value_t{x, 1};
  return 1;
}

int read_path(option_reader_t& words, bc_param_t* p, const char* missing)
{
  const char* path = nullptr;
  if (!words.word(&path, missing)) return 0;
  // A path exactly as long as the buffer is refused too, because the terminating zero needs a
  // byte; snprintf would cut it without a message.
  if (std::strlen(path) >= sizeof p->wall_file)
    return option_error_reason(words.line(), "file path too long (at most 4095 characters)");
  // The block has one wall_file, shared by the temperature, flux and Robin files, so the last path
  // on the line is the one kept.
  std::snprintf(p->wall_file, sizeof p->wall_file, "%s", path);
  p->from_file = 1;
  return 1;
}

int read_resistance(option_reader_t& words, bc_value_t* field, bool mark_given)
{
  char missing[96];
  // The message quotes the value the field holds before this word, so it is built at each call.
  std::snprintf(missing, sizeof missing, "no thermal resistance value given, set R = %lf", field->value);
  double x = 0.0;
  if (!words.real(&x, missing)) return 0;
  field->value = x;
  // "-R.Pg" marks its pair as given, while "-R.Ts" stores the number alone.
  if (mark_given) field->given = 1;
  return 1;
}

// The words read_thermal reads.
constexpr const char* kThermalWords[] = {"-Ts",     "-Ts.from.file", "-qs",   "-qs.from.file", "-robin",
                                         "-robin.from.file", "-rad.eq", "-conv", "-R.Ts", "-R.Pg", "-cy.eq"};

// The thermal conditions of an ablating wall; 1 read, 0 failed, -1 not one.
int read_thermal(option_reader_t& words, const char* w, bc_param_t* p)
{
  // thermal_mode holds a single condition, so a later one replaces an earlier one, except for
  // "-rad.eq" after "-conv". The values of a replaced condition stay in the block: "-Ts 300 -qs 5"
  // ends in BC_THERMAL_QS with Ts still marked as given.
  const std::string o = w;
  double x = 0.0;
  if (o == "-Ts") {
    if (!words.real(&x, "missing boundary temperature") || !option_check_range(words.line(), w, x, OPTION_POSITIVE))
      return 0;
    p->Ts = bc_value_t{x, 1};
    p->thermal_mode = BC_THERMAL_TS;
  } else if (o == "-Ts.from.file") {
    if (!read_path(words, p, "missing heat flux file path")) return 0;
    // Only the mark is set; Ts.value keeps its content, and from_file with wall_file says where
    // the data is.
    p->Ts.given = 1;
    p->thermal_mode = BC_THERMAL_TS_FILE;
  } else if (o == "-qs") {
    if (!words.real(&x, "no flux value given, sets flux qs = 0")) return 0;
    p->qs = bc_value_t{x, 1};
    p->thermal_mode = BC_THERMAL_QS;
  } else if (o == "-qs.from.file") {
    if (!read_path(words, p, "missing heat flux file path")) return 0;
    p->qs.given = 1;
    p->thermal_mode = BC_THERMAL_QS_FILE;
  } else if (o == "-robin" || o == "-robin.from.file") {
    if (!words.real(&x, "missing A in bc: A * T + kappa * grad(T) = g") ||
        !option_check_range(words.line(), w, x, OPTION_NOT_NEGATIVE))
      return 0;
    // The Robin condition borrows the pairs of the simpler ones: A goes to Ts.value without
    // touching its mark, g to qs. "-robin 2 300" gives Ts.value 2 and qs 300.
    p->Ts.value = x;
    if (o == "-robin") {
      if (!words.real(&x, "missing g in bc: A * T + kappa * grad(T) = g")) return 0;
      p->qs = bc_value_t{x, 1};
      p->thermal_mode = BC_THERMAL_ROBIN;
    } else {
      // In the file form A still stands on the line, and the path takes the place of g.
      if (!read_path(words, p, "missing temperature heat flux file path")) return 0;
      p->qs.given = 1;
      p->thermal_mode = BC_THERMAL_ROBIN_FILE;
    }
  } else if (o == "-rad.eq") {
    if (!words.real(&x, "missing emissivity value")) return 0;
    // The negated form also refuses a NaN, for which both comparisons are false.
    if (!(x >= 0.0 && x <= 1.0)) return option_error_reason(words.line(), "emissivity values should between 0-1");
    p->emissivity = bc_value_t{x, 1};
    // Convection wins in either order: "-conv 50 -rad.eq 0.8" and "-rad.eq 0.8 -conv 50" both end
    // in BC_THERMAL_CONV with the emissivity stored.
    if (p->thermal_mode != BC_THERMAL_CONV) p->thermal_mode = BC_THERMAL_RAD_EQ;
  } else if (o == "-conv") {
    if (!words.real(&x, "missing conv coefficient value") || !option_check_range(words.line(), w, x, OPTION_NOT_NEGATIVE))
      return 0;
    p->conv = bc_value_t{x, 1};
    p->thermal_mode = BC_THERMAL_CONV;
  } else if (o == "-R.Ts") {
    return read_resistance(words, &p->R_Ts, false);
  } else if (o == "-R.Pg") {
    return read_resistance(words, &p->R_Pg, true);
  } else if (o == "-cy.eq") {
    p->cy_eq = 1;
  } else {
    return -1;
  }
  return 1;
}

// "-log" name and its items, up to the next sub-option.
int read_log(option_reader_t& words, bc_line_t* bc)
{
  const char* name = nullptr;
  if (!words.word(&name, "missing log var")) return 0;
  const unique_t* entry = unique_find_name(name);
  // A name registered for something other than a log is refused like an unknown one.
  if (!entry || entry->kind != UNIQUE_LOG) return option_error_word(words.line(), "unable to find log", name);
  log_t* log = log_get(entry->index);
  while (const char* item = words.peek()) {
    // The word was only peeked at, so the next sub-option is still there for the loop in
    // parse_bc_line. A log name without items adds no columns.
    if (item[0] == '-') break;
    words.next();
    const char* label = nullptr;
    const int code = global_log_item_code(item, &label);
    if (code < LOG_FORCE_FIRST || code > 39) return words.garbage(item);
    bc->columns.push_back(log_column_t{log, code, label});
  }
  return 1;
}

int read_word(option_reader_t& words, const char* w, bc_line_t* bc)
{
  const int head = option_object_word(words, w, &bc->object, false);
  if (head >= 0) return head;
  if (const value_option_t* o = find_value(w)) return read_value(words, *o, &bc->param);
  const int thermal = read_thermal(words, w, &bc->param);
  if (thermal >= 0) return thermal;
  const std::string o = w;
  if (o == "-type") {
    bc->has_type = true;
    return words.word(&bc->type, "missing type");
  }
  if (o == "-wall.distance" || o == "-no.wall.distance") {
    // The later of the two switches wins, and either one overrides the default of the kind.
    bc->wall_distance = o == "-wall.distance" ? 1 : 0;
    return 1;
  }
  if (o == "-composition") return global_parse_composition(words.line(), words, &bc->param);
  if (o == "-log") return read_log(words, bc);
  return words.garbage(w);
}

int parse_bc_line(const char* line)
{
  option_reader_t words(line);
  if (!words.check_not_empty()) return 0;
  bc_line_t bc;
  bc_param_init(&bc.param);
  while (const char* w = words.next())
    if (!read_word(words, w, &bc)) return 0;
  std::uint32_t id = 0;
  if (!option_object_finish(line, bc.object, &id)) return 0;
  if (!bc.has_type) return option_error_reason(line, "missing type");
  const bc_kind_row_t* kind = bc_kind_of_keyword(bc.type);
  if (!kind) return option_error_reason(line, "bad bc type");
  // Tested after the whole line is read, so "-p" and "-T" may stand before or after "-type".
  if (kind->type == BC_STAGNATION_INLET && (bc.param.p.given != 1 || bc.param.T.given != 1))
    return option_error_word(line, "Both stagnation pressure and temperature must be specified when using",
                             "stagnation.inlet");
  // Without a switch the row of the kind decides: a kind with wall_distance set gets 1, and the
  // same kind with "-no.wall.distance" gets 0.
  const int wall_distance = bc.wall_distance >= 0 ? bc.wall_distance : kind->wall_distance ? 1 : 0;
  const bc_t* added = bc_add(id, bc.object.name.c_str(), kind->type, wall_distance, &bc.param);
  if (!added) return 0;
  // The columns are bound once the condition exists, so they carry its name
  // and index wherever "-log" stood on the line.
  for (const log_column_t& c : bc.columns)
    if (!log_add_variable(c.log, LOG_WIDTH_21, c.code, LOG_BC, static_cast<int>(added->index), c.label,
                          added->name))
      return 0;
  return 1;
}

}  // namespace

int global_parse_bc(const char* line) { return parse_bc_line(line); }

std::vector<const char*> global_bc_value_words()
{
  // The pointers refer to string literals, so they stay valid after the vector is gone.
  std::vector<const char*> words;
  for (const value_option_t& o : kValues) words.push_back(o.keyword);
  return words;
}

std::vector<const char*> global_bc_thermal_words() { return {std::begin(kThermalWords), std::end(kThermalWords)}; }

int global_parse_bc_lines(void*)
{
  return option_consume_lines(g_kw_bc, [](const char* line) { return parse_bc_line(line); });
}
