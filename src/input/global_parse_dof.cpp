/*
 * Reads the "-dof." options of a line into a dof_line_t: time laws and initial values of rotation
 * rates, velocity and acceleration, plus the centre of gravity and the origin.
 * global_dof_line_init comes first, then global_parse_dof_option once per option, each call moving
 * the caller's word position forward. global_dof_complete follows when all options are read,
 * because it copies the points into the records and resolves open end times. Constants and tables
 * end up as the same kind of record, a time span with a start and an end state.
 * global_scan_dof_motion works apart from this, on the raw "--uns" lines.
 */
#include "input/global_parse_dof.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/global_settings.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/option_parse.h"

namespace {

// Radians per degree; rates are stored in radians, so "deg 90" becomes about 1.5708.
constexpr double kDegree = 0.017453292519943;

// Spellings must agree with the comparisons in global_parse_dof_option: this table decides whether
// a word is recognised, that function decides what it does.
const char* const kOptions[] = {
    "-dof.angular.roll.rate.motion", "-dof.angular.pitch.rate.motion", "-dof.angular.yaw.rate.motion",
    "-dof.velocity.motion",          "-dof.acceleration.motion",       "-dof.center.of.gravity",
    "-dof.origin.of.motion",         "-dof.angular.roll.rate.init",    "-dof.angular.pitch.rate.init",
    "-dof.angular.yaw.rate.init",    "-dof.velocity.init",             "-dof.acceleration.init",
};

// At a restart the motion starts anew from the laws instead of continuing the
// saved history; it moves nothing by itself.
const char* const kResetOption = "-dof.reset";

bool motion_option(const char* word)
{
  for (const char* o : kOptions)
    if (std::strcmp(word, o) == 0) return true;
  return false;
}

// Texts that differ between the three rotation axes.
struct axis_texts_t {
  const char* missing_rate;     // the law's value or table directive
  const char* missing_init;     // the initial value
  const char* zero_amplitude;
  const char* missing_amplitude;
  const char* missing_frequency;
  const char* missing_offset;
  const char* expecting_cosine;
};

const axis_texts_t kAxisTexts[3] = {
    {"missing roll rate", "missing roll rate", "zero roll rate cosine amplitude", "missing roll rate cosine amplitude",
     "missing roll rate frequency", "missing roll rate time offset", "expecting roll rate cosine definition"},
    {"missing pitch rate", "missing pitch rate", "zero pitch rate cosine amplitude",
     "missing pitch rate cosine amplitude", "missing pitch rate frequency", "missing pitch rate time offset",
     "expecting pitch rate cosine definition"},
    {"missing yaw rate or time table directive", "missing yaw rate", "zero yaw rate cosine amplitude",
     "missing yaw rate cosine amplitude", "missing yaw rate frequency", "missing yaw rate time offset",
     "expecting yaw rate cosine definition"},
};

struct vector_texts_t {
  const char* first_or_table;
  const char* missing[3];
};

const vector_texts_t kVelocityTexts = {"missing u or time table directive", {"missing u", "missing v", "missing w"}};
const vector_texts_t kAccelerationTexts = {"missing ax or time table directive",
                                           {"missing ax", "missing ay", "missing az"}};

// Returns 0 so that a parser can report and fail in one statement.
int error(const char* line, const char* text)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, line, text);
  return 0;
}

// Reads the words of one option in turn and reports what is missing.
struct cursor_t {
  // line is used for messages only. words is a reference, so the vector has to outlive the cursor.
  const char* line;
  const std::vector<std::string>& words;
  std::size_t pos;

  const char* peek() const { return pos < words.size() ? words[pos].c_str() : nullptr; }
  const char* next() { return pos < words.size() ? words[pos++].c_str() : nullptr; }

  int word(const char** w, const char* missing)
  {
    *w = next();
    return *w ? 1 : error(line, missing);
  }

  int real(double* value, const char* missing)
  {
    const char* w = nullptr;
    if (!word(&w, missing)) return 0;
    return parse_real(w, value);
  }

  // For a word the caller has already taken, as when it could have been "table.t" instead of a
  // number. *value is written only on success.
  int parse_real(const char* w, double* value) const
  {
    double v = 0.0;
    if (!option_parse_double(w, &v)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, line, w, "not a number");
      return 0;
    }
    *value = v;
    return 1;
  }
};

movement_law_t* append(global_array_t* array, std::int32_t kind)
{
  // Growing may move the records, so a pointer from an earlier append to the same array must not
  // be used after this.
  auto* r = static_cast<movement_law_t*>(global_array_grow(array));
  if (!r) return nullptr;
  // Zeroing makes the unset parts of both states, cosine terms included, start from 0.
  std::memset(r, 0, sizeof(*r));
  r->kind = kind;
  r->t0 = 0;
  r->t1 = -1;  // until the end of the run
  return r;
}

// The unit is a required word, not an optional one: a number in its place, or the end of the line,
// is an error.
int read_unit(cursor_t* c, double* factor)
{
  const char* w = c->next();
  if (w && std::strcmp(w, "deg") == 0) return *factor = kDegree, 1;
  if (w && std::strcmp(w, "rad") == 0) return *factor = 1.0, 1;
  return error(c->line, "wrong rotational rate units");
}

// A table of rows of `width` values (time first), inline up to "table.end"
// or from a file, one row per non-empty line.
int read_table_file(cursor_t* c, const char* name, int width, std::vector<double>* values)
{
  std::string path(name);
  for (char& ch : path)
    if (ch == '?') ch = ' ';  // paths cannot hold blanks in the option language
  std::FILE* f = file_fopen_regular(path.c_str(), "r");
  if (!f) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, file_open_read_message(), path.c_str());
    return 0;
  }
  char buffer[4096];
  int ok = 1;
  while (ok && std::fgets(buffer, sizeof(buffer), f)) {
    // A line that consists of blanks and line ends only is skipped and does not count as a row.
    if (std::strspn(buffer, " \t\r\n") == std::strlen(buffer)) continue;
    // Tabs and line ends become blanks, so that blanks are the only separators left for
    // option_split_words.
    for (char* ch = buffer; *ch; ++ch)
      if (*ch == '\t' || *ch == '\r' || *ch == '\n') *ch = ' ';
    const std::vector<std::string> words = option_split_words(buffer);
    // Room for the widest row, a time and three components; width must not exceed 4.
    double v[4];
    ok = static_cast<int>(words.size()) == width;
    for (int k = 0; ok && k < width; ++k) ok = option_parse_double(words[k].c_str(), &v[k]);
    if (ok) values->insert(values->end(), v, v + width);
  }
  // A read error, a malformed row and a file without rows all end in the same message, after the
  // file is closed.
  ok = ok && !std::ferror(f) && !values->empty();
  std::fclose(f);
  if (!ok) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path.c_str());
  return ok;
}

int read_table(cursor_t* c, int width, std::vector<double>* values, std::string* source)
{
  const char* w = nullptr;
  if (!c->word(&w, "missing table contents or \"file\" directive")) return 0;
  if (std::strcmp(w, "file") == 0) {
    const char* name = nullptr;
    if (!c->word(&name, "missing table filename")) return 0;
    // "table.end" is required behind the file name as well, and is checked before the file is
    // opened.
    const char* end = c->next();
    if (!end || std::strcmp(end, "table.end") != 0) return error(c->line, "missing \"table.end\" directive");
    *source = name;
    return read_table_file(c, name, width, values);
  }
  for (;;) {
    if (std::strcmp(w, "table.end") == 0) break;
    double v = 0;
    if (!c->parse_real(w, &v)) return 0;
    values->push_back(v);
    if (!c->word(&w, "missing table contents or \"table.end\" directive")) return 0;
  }
  // Five numbers at width 2 fail here. An immediate "table.end" passes with no values and is
  // refused later by check_table, which wants two rows.
  if (values->size() % width != 0) return error(c->line, "missing table contents, number of elements muist be even");
  *source = c->words[0];
  return 1;
}

// Times must increase; a negative last time stands for the end of the run.
int check_table(cursor_t* c, const std::vector<double>& v, int width, const std::string& source, const char* option)
{
  // Two rows are the least that span a segment.
  const std::size_t n = v.size() / width;
  if (n < 2) return error(c->line, "table must contain at least 2 pairs of numbers");
  for (std::size_t i = 1; i < n; ++i) {
    const double t = v[width * i];
    // Times 0, 0.5, -1 are accepted: the last segment then runs from 0.5 to -1, and
    // complete_records replaces the -1 by the end of the run. A negative time in a middle row gets
    // no such exception.
    if (i == n - 1 && t < 0) break;
    // Equal times are refused too, so no segment has zero length; the negated form also catches a
    // NaN.
    if (!(t > v[width * (i - 1)])) {
      // An inline table carries the first word of the line as its source, which is the sign to
      // name the option in the message instead of a file.
      const std::string text = "table: " + (source == c->words[0] ? std::string(option) : source) +
                               ", must be in ascending order";
      return error(c->line, text.c_str());
    }
  }
  return 1;
}

// Writes row i of a table into a state: the rate of an axis, or a vector.
using row_setter_f = void (*)(movement_state_t* s, const double* row, int axis, double factor);

// The setters share one signature so that fill_segment can serve rates and vectors. row[0] is the
// time, hence the values start at row[1]; the vector setters ignore axis and factor.
void set_rate(movement_state_t* s, const double* row, int axis, double factor) { s->omega[axis] = row[1] * factor; }
void set_velocity(movement_state_t* s, const double* row, int, double)
{
  for (int k = 0; k < 3; ++k) s->velocity[k] = row[1 + k];
}
void set_acceleration(movement_state_t* s, const double* row, int, double)
{
  for (int k = 0; k < 3; ++k) s->acceleration[k] = row[1 + k];
}

void fill_segment(movement_law_t* r, const std::vector<double>& v, int width, std::size_t i, row_setter_f set,
                  int axis, double factor)
{
  // Row i gives the start and row i + 1 the end, so neighbouring segments share a row and i + 1
  // must exist.
  r->t0 = v[width * i];
  r->t1 = v[width * (i + 1)];
  set(&r->start, &v[width * i], axis, factor);
  set(&r->end, &v[width * (i + 1)], axis, factor);
}

// N rows give N - 1 segments: the law record already appended takes the
// first, an initial-value record repeats it, the others follow.
int table_to_records(dof_line_t* dof, movement_law_t* first, std::int32_t init_kind, const std::vector<double>& v,
                     int width, row_setter_f set, int axis, double factor)
{
  const std::size_t n = v.size() / width;
  // Copied now, because the appends to laws below may move the record that first points to.
  const std::int32_t kind = first->kind;
  fill_segment(first, v, width, 0, set, axis, factor);
  // This grows inits, not laws, so first is still valid up to here.
  movement_law_t* init = append(&dof->movement.inits, init_kind);
  if (!init) return 0;
  fill_segment(init, v, width, 0, set, axis, factor);
  // Four rows give three segments: i = 0 went into first, and this loop adds i = 1 and i = 2. With
  // two rows it adds nothing.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    movement_law_t* r = append(&dof->movement.laws, kind);
    if (!r) return 0;
    fill_segment(r, v, width, i, set, axis, factor);
  }
  return 1;
}

int parse_rate_law(cursor_t* c, dof_line_t* dof, int axis, const char* option)
{
  static const std::int32_t kLaw[3] = {MOVEMENT_LAW_ROLL_RATE, MOVEMENT_LAW_PITCH_RATE, MOVEMENT_LAW_YAW_RATE};
  static const std::int32_t kInit[3] = {MOVEMENT_INIT_ROLL_RATE, MOVEMENT_INIT_PITCH_RATE, MOVEMENT_INIT_YAW_RATE};
  const axis_texts_t& t = kAxisTexts[axis];
  // The record is appended before the rest is read. A failure further on leaves it in the array,
  // and the caller learns of it only through the 0.
  movement_law_t* r = append(&dof->movement.laws, kLaw[axis]);
  if (!r) return 0;
  double factor = 1;
  if (!read_unit(c, &factor)) return 0;
  const char* w = nullptr;
  if (!c->word(&w, t.missing_rate)) return 0;
  if (std::strcmp(w, "table.t") == 0) {
    std::vector<double> v;
    std::string source;
    if (!read_table(c, 2, &v, &source) || !check_table(c, v, 2, source, option)) return 0;
    // r may have moved while the table grew other arrays: it is still the last law.
    r = static_cast<movement_law_t*>(global_array_at(&dof->movement.laws, dof->movement.laws.count - 1));
    return table_to_records(dof, r, kInit[axis], v, 2, set_rate, axis, factor);
  }
  double rate = 0;
  if (!c->parse_real(w, &rate)) return 0;
  // Start and end are equal, so the rate is constant over the record's time span.
  r->start.omega[axis] = r->end.omega[axis] = rate * factor;
  const char* p = c->peek();
  // The constant may stand alone. A word opening with '-' or '!' is left for the caller; whatever
  // else follows has to be "cos".
  if (!p || p[0] == '-' || p[0] == '!') return 1;
  c->next();
  if (std::strcmp(p, "cos") != 0) return error(c->line, t.expecting_cosine);
  movement_cosine_t cosine{};
  if (!c->real(&cosine.amplitude, t.missing_amplitude)) return 0;
  // The amplitude is a rate and takes the unit factor, while frequency and shift are stored as
  // read. "deg 0 cos 10 2 0" gives an amplitude of about 0.1745.
  cosine.amplitude *= factor;
  // Refuses zero and, through the negation, a NaN; the sign of the amplitude is free.
  if (!(std::fabs(cosine.amplitude) > 0)) return error(c->line, t.zero_amplitude);
  if (!c->real(&cosine.frequency, t.missing_frequency) || !c->real(&cosine.shift, t.missing_offset)) return 0;
  r->start.cosine[axis] = r->end.cosine[axis] = cosine;
  return 1;
}

int parse_vector_law(cursor_t* c, dof_line_t* dof, std::int32_t kind, const char* option)
{
  const bool velocity = kind == MOVEMENT_LAW_VELOCITY;
  const vector_texts_t& t = velocity ? kVelocityTexts : kAccelerationTexts;
  const row_setter_f set = velocity ? set_velocity : set_acceleration;
  if (!append(&dof->movement.laws, kind)) return 0;
  // Looks the record up at each use instead of keeping a pointer that growth of the array could
  // invalidate.
  auto last = [&] {
    return static_cast<movement_law_t*>(global_array_at(&dof->movement.laws, dof->movement.laws.count - 1));
  };
  const char* w = nullptr;
  if (!c->word(&w, t.first_or_table)) return 0;
  if (std::strcmp(w, "table.t") == 0) {
    std::vector<double> v;
    std::string source;
    if (!read_table(c, 4, &v, &source) || !check_table(c, v, 4, source, option)) return 0;
    return table_to_records(dof, last(), velocity ? MOVEMENT_INIT_VELOCITY : MOVEMENT_INIT_ACCELERATION, v, 4, set, 0,
                            1.0);
  }
  // Laid out like a table row with an unused time in front, so the table setters can store the
  // constant as well.
  double row[4] = {0, 0, 0, 0};
  if (!c->parse_real(w, &row[1]) || !c->real(&row[2], t.missing[1]) || !c->real(&row[3], t.missing[2])) return 0;
  set(&last()->start, row, 0, 1.0);
  set(&last()->end, row, 0, 1.0);
  return 1;
}

int parse_rate_init(cursor_t* c, dof_line_t* dof, int axis)
{
  static const std::int32_t kInit[3] = {MOVEMENT_INIT_ROLL_RATE, MOVEMENT_INIT_PITCH_RATE, MOVEMENT_INIT_YAW_RATE};
  double factor = 1, rate = 0;
  // The values are read before the record is appended, so a faulty option adds no initial-value
  // record.
  if (!read_unit(c, &factor) || !c->real(&rate, kAxisTexts[axis].missing_init)) return 0;
  movement_law_t* r = append(&dof->movement.inits, kInit[axis]);
  if (!r) return 0;
  r->start.omega[axis] = r->end.omega[axis] = rate * factor;
  return 1;
}

int parse_vector_init(cursor_t* c, dof_line_t* dof, std::int32_t kind)
{
  const bool velocity = kind == MOVEMENT_INIT_VELOCITY;
  const vector_texts_t& t = velocity ? kVelocityTexts : kAccelerationTexts;
  double row[4] = {0, 0, 0, 0};
  for (int k = 0; k < 3; ++k)
    if (!c->real(&row[1 + k], t.missing[k])) return 0;
  movement_law_t* r = append(&dof->movement.inits, kind);
  if (!r) return 0;
  // Both ends get the same vector. The record keeps t1 = -1 from append until global_dof_complete
  // sets it.
  const row_setter_f set = velocity ? set_velocity : set_acceleration;
  set(&r->start, row, 0, 1.0);
  set(&r->end, row, 0, 1.0);
  return 1;
}

int parse_point(cursor_t* c, double p[3], const char* const missing[3])
{
  // Read into a local first, so a failure at the second or third coordinate leaves the point
  // unchanged.
  double v[3];
  for (int k = 0; k < 3; ++k)
    if (!c->real(&v[k], missing[k])) return 0;
  std::memcpy(p, v, sizeof(v));
  return 1;
}

void complete_records(global_array_t* a, const dof_line_t* dof, double end_of_run)
{
  for (std::uint64_t i = 0; i < a->count; ++i) {
    auto* r = static_cast<movement_law_t*>(global_array_at(a, i));
    // Negative means open-ended, either from append or from a last table row below 0; to_run_end
    // records that the time was derived.
    if (r->t1 < 0) {
      r->t1 = end_of_run;
      r->to_run_end = 1;
    }
    for (movement_state_t* s : {&r->start, &r->end}) {
      // Done here rather than while parsing, so the two point options may stand anywhere among the
      // laws.
      std::memcpy(s->origin, dof->origin, sizeof(dof->origin));
      std::memcpy(s->cg, dof->cg, sizeof(dof->cg));
    }
  }
}

}  // namespace

void global_dof_line_init(dof_line_t* dof)
{
  // Forgets whatever the arrays held, so a line already in use must go through
  // global_dof_line_free first.
  std::memset(dof, 0, sizeof(*dof));
  global_array_setup(&dof->movement.laws, sizeof(movement_law_t), 1);
  global_array_setup(&dof->movement.inits, sizeof(movement_law_t), 1);
  dof->movement.ismovement = LG_FALSE;
  // With the vector part at 0 this is the identity rotation.
  for (auto& s : dof->movement.states) s.quaternion[3] = 1.0;
}

void global_dof_line_free(dof_line_t* dof) { movement_free(&dof->movement); }

// The reset word is recognised as an option here, yet global_dof_line_has_motion does not count it
// as motion.
int global_dof_is_option(const char* word) { return motion_option(word) || std::strcmp(word, kResetOption) == 0; }

int global_dof_line_has_motion(const char* line)
{
  // strtok_r writes into its input, so it works on a copy.
  std::string copy(line);
  char* save = nullptr;
  char* w = strtok_r(copy.data(), " \t\r\n", &save);
  // The first word, the main option, is skipped; a blank line gives a null w and ends the loop at
  // once.
  while (w && (w = strtok_r(nullptr, " \t\r\n", &save)))
    if (motion_option(w)) return 1;
  return 0;
}

// One moving cluster is enough to need moving-grid kernels, whatever the
// other lines say.
int global_scan_dof_motion(void*)
{
  int moving = 0;
  for (const char* line : option_lines_of("--uns")) moving = moving || global_dof_line_has_motion(line);
  // Written in both cases, so a run without moving lines resets the flag to 0.
  g_moving_grid = moving;
  return 1;
}

int global_parse_dof_option(const char* line, const std::vector<std::string>& words, std::size_t* pos,
                            dof_line_t* dof)
{
  // The cursor starts at the option word itself, on a copy of the position: *pos moves past the
  // option's last word only on success and stays put after an error.
  cursor_t c{line, words, *pos};
  const char* option = c.next();
  // The three branches for the points and the reset clear moves, so alone they do not mark the
  // line as moving.
  int ok = 0, moves = 1;
  static const char* const kCgMissing[3] = {"missing motion centre of gravity X", "missing motion centre of gravity Y",
                                            "missing motion centre of gravity Z"};
  static const char* const kOriginMissing[3] = {"missing origin of motion X", "missing origin of motion Y",
                                                "missing origin of motion Z"};
  if (!option) return error(line, "missing motion option");
  const std::string o(option);
  if (o == "-dof.angular.roll.rate.motion") ok = parse_rate_law(&c, dof, 0, option);
  else if (o == "-dof.angular.pitch.rate.motion") ok = parse_rate_law(&c, dof, 1, option);
  else if (o == "-dof.angular.yaw.rate.motion") ok = parse_rate_law(&c, dof, 2, option);
  else if (o == "-dof.velocity.motion") ok = parse_vector_law(&c, dof, MOVEMENT_LAW_VELOCITY, option);
  else if (o == "-dof.acceleration.motion") ok = parse_vector_law(&c, dof, MOVEMENT_LAW_ACCELERATION, option);
  else if (o == "-dof.angular.roll.rate.init") ok = parse_rate_init(&c, dof, 0);
  else if (o == "-dof.angular.pitch.rate.init") ok = parse_rate_init(&c, dof, 1);
  else if (o == "-dof.angular.yaw.rate.init") ok = parse_rate_init(&c, dof, 2);
  else if (o == "-dof.velocity.init") ok = parse_vector_init(&c, dof, MOVEMENT_INIT_VELOCITY);
  else if (o == "-dof.acceleration.init") ok = parse_vector_init(&c, dof, MOVEMENT_INIT_ACCELERATION);
  else if (o == "-dof.center.of.gravity") ok = parse_point(&c, dof->cg, kCgMissing), moves = 0;
  else if (o == "-dof.origin.of.motion") ok = parse_point(&c, dof->origin, kOriginMissing), moves = 0;
  else if (o == kResetOption) ok = 1, moves = 0, dof->movement.restart_anew = 1;
  else {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, line, option, "unknown motion option");
    return 0;
  }
  if (!ok) return 0;
  // Set but never cleared here, so one moving option is enough whatever follows it.
  if (moves) dof->movement.ismovement = LG_TRUE;
  *pos = c.pos;
  return 1;
}

void global_dof_complete(dof_line_t* dof, long steps, double dt)
{
  // A line that only gives points or the reset is left as it is.
  if (!dof->movement.ismovement) return;
  // One step beyond the last: 100 steps of 0.01 give 1.01, so an open-ended record still covers
  // time 1.0.
  const double end_of_run = static_cast<double>(steps + 1) * dt;
  complete_records(&dof->movement.inits, dof, end_of_run);
  complete_records(&dof->movement.laws, dof, end_of_run);
  movement_state_t* s = &dof->movement.states[0];
  // The quaternion set at initialisation is only a start value; the attitude is now set from the
  // three angles.
  movement_set_attitude(s, s->angles[0], s->angles[1], s->angles[2]);
  movement_set_attitude_rate(s);
}

int global_dof_check_moving(const char* line, int dual_time, int convection_jacobian, int precondition,
                            int wall_distance_selected)
{
  // The tests run in this order and the first that fails is the only one reported.
  if (!dual_time) return error(line, "grid movement requires dual time");
  // Values 2 to 5 are refused, both ends included; 0, 1 and anything from 6 up pass.
  if (convection_jacobian >= 2 && convection_jacobian <= 5)
    return error(line, "grid movement not supported with selected convection jacobians");
  if (precondition == 1) return error(line, "grid movement not supported with preconditioning");
  if (wall_distance_selected)
    return error(line, "grid movement not supported with schemes that reqiure wall distance");
  return 1;
}
