/*
 * Parses the "--table", "--plot" and "--pcd" lines into output objects. The three kinds follow one
 * path: a line struct starts with the defaults, a read function handles one word and its values,
 * option_object_finish settles the id, a check looks for file name collisions, and a constructor
 * registers the object. An object is registered before the next line is parsed, so of two
 * colliding lines the later one is refused. Collisions are looked for within one kind only.
 */
#include "input/global_parse_output_lines.h"

#include <cstring>
#include <string>

#include "core/global.h"
#include "core/option_parse.h"
#include "input/global_main_options.h"
#include "input/option_object.h"
#include "output/pcd.h"
#include "output/plot.h"
#include "output/table.h"
#include "core/bc_list.h"

namespace {

struct keyword_code_t {
  const char* keyword;
  int code;
};

const keyword_code_t kPlotFormats[] = {
    {"-fvuns", PLOT_FORMAT_FVUNS}, {"-cgns", PLOT_FORMAT_CGNS}, {"-vessa", PLOT_FORMAT_VESSA}};

const keyword_code_t kPcdCriteria[] = {{"-mach", PCD_CRITERION_MACH},
                                       {"-pressure", PCD_CRITERION_PRESSURE},
                                       {"-density", PCD_CRITERION_DENSITY},
                                       {"-velocity.magnitude", PCD_CRITERION_VELOCITY_MAGNITUDE}};

// Null for a word outside the table is no error; the callers then go on to their other keywords.
const keyword_code_t* find_code(const keyword_code_t* table, std::size_t n, const char* word)
{
  for (std::size_t i = 0; i < n; ++i)
    if (std::strcmp(table[i].keyword, word) == 0) return &table[i];
  return nullptr;
}

// Message 5 naming the new object and the one whose files it would overwrite.
int refuse_collision(const char* line, const std::string& name, const char* kind, const std::string& other)
{
  const std::string text = "writes the same files as the " + std::string(kind) + " '" + other + "'";
  return option_error_word(line, name.c_str(), text.c_str());
}

// Values a plot keeps when its line does not mention them: written at interval 1, not sequential,
// without neighbours, in the fvuns format.
struct plot_line_t {
  option_object_t object;
  std::int32_t interval = 1;
  int sequential = 0;
  int include_neig = 0;
  int format = PLOT_FORMAT_FVUNS;
};

int read_plot_word(option_reader_t& words, const char* w, plot_line_t* plot)
{
  const int head = option_object_word(words, w, &plot->object, true);
  // Common object words end here, whether read (1) or failed (0); a negative result passes the
  // word on.
  if (head >= 0) return head;
  if (std::strcmp(w, "-interval") == 0) {
    if (!words.int32(&plot->interval, "missing interval")) return 0;
    // Zero and negative intervals stop the line here, before plot_ctor is called.
    if (plot->interval <= 0) return option_error_reason(words.line(), "interval must be greater than zero");
    return 1;
  }
  if (std::strcmp(w, "-sequential") == 0 || std::strcmp(w, "-overwrite") == 0) {
    // The two keywords are opposites on one flag, so the later one on the line wins.
    plot->sequential = std::strcmp(w, "-sequential") == 0;
    return 1;
  }
  if (std::strcmp(w, "-include.neig") == 0) {
    plot->include_neig = 1;
    return 1;
  }
  if (const keyword_code_t* f = find_code(kPlotFormats, std::size(kPlotFormats), w)) {
    plot->format = f->code;
    return 1;
  }
  return words.garbage(w);
}

// Plots of one format write their files under prefix + cluster name, so two
// plots of one format and one prefix overwrite each other.
int check_plot_names(const char* line, const plot_line_t& plot)
{
  for (std::uint32_t i = 0; i < plot_count(); ++i) {
    const plot_t* other = plot_get(i);
    // Both must match: a "-cgns" and a "-fvuns" plot may share a prefix, two "-cgns" plots may
    // not.
    if (other->format == plot.format && other->prefix == plot.object.prefix)
      return refuse_collision(line, plot.object.name, "plot", other->name);
  }
  return 1;
}

int parse_plot_line(const char* line)
{
  option_reader_t words(line);
  if (!words.check_not_empty()) return 0;
  plot_line_t plot;
  while (const char* w = words.next())
    if (!read_plot_word(words, w, &plot)) return 0;
  std::uint32_t id = 0;
  if (!option_object_finish(line, plot.object, &id)) return 0;
  if (!check_plot_names(line, plot)) return 0;
  // The constructor's null becomes 0, which ends the pass over the lines.
  return plot_ctor(id, plot.object.name.c_str(), plot.object.prefix.c_str(), plot.interval, plot.sequential,
                   plot.include_neig, plot.format) != nullptr;
}

struct pcd_line_t {
  option_object_t object;
  // PCD_CRITERION_NONE marks a line that named no criterion, which parse_pcd_line refuses. Of
  // several criteria on one line the last is kept.
  int criterion = PCD_CRITERION_NONE;
  double power = 2.0;
  double k = 1.0;
  // Holds PCD_NO_FRACTION until "-percentage" is read, so the constructor can tell that none was
  // given.
  double fraction = PCD_NO_FRACTION;
  double spacing = 0.5;
  double decay = 0.9;
};

int read_pcd_word(option_reader_t& words, const char* w, pcd_line_t* pcd)
{
  const int head = option_object_word(words, w, &pcd->object, true);
  if (head >= 0) return head;
  if (const keyword_code_t* c = find_code(kPcdCriteria, std::size(kPcdCriteria), w)) {
    pcd->criterion = c->code;
    return 1;
  }
  if (std::strcmp(w, "-power") == 0) return words.real(&pcd->power, "missing p");
  if (std::strcmp(w, "-k") == 0) return words.real(&pcd->k, "missing k");
  if (std::strcmp(w, "-percentage") == 0) {
    double percent = 0.0;
    if (!words.real(&percent, "missing percentage")) return 0;
    // The line gives percent and the object a fraction: 25 becomes 0.25.
    pcd->fraction = percent / 100.0;
    return 1;
  }
  if (std::strcmp(w, "-spacing") == 0) return words.real(&pcd->spacing, "missing spacing");
  if (std::strcmp(w, "-decay") == 0) return words.real(&pcd->decay, "missing decay");
  return words.garbage(w);
}

int check_pcd_names(const char* line, const pcd_line_t& pcd)
{
  // A bare pcd_t with just name and prefix is enough to ask pcd_file_name for the name this object
  // would use. Going through the same function as for the registered objects keeps the test in
  // step with the naming rule.
  pcd_t probe{};
  probe.name = pcd.object.name;
  probe.prefix = pcd.object.prefix;
  // The second argument is the same empty text on both sides, so only the parts that come from the
  // objects can differ.
  const std::string mine = pcd_file_name(probe, "");
  for (std::uint32_t i = 0; i < pcd_count(); ++i)
    if (pcd_file_name(*pcd_get(i), "") == mine) return refuse_collision(line, pcd.object.name, "pcd", pcd_get(i)->name);
  return 1;
}

int parse_pcd_line(const char* line)
{
  option_reader_t words(line);
  if (!words.check_not_empty()) return 0;
  pcd_line_t pcd;
  while (const char* w = words.next())
    if (!read_pcd_word(words, w, &pcd)) return 0;
  // Checked before option_object_finish, so a missing criterion is reported ahead of a fault in
  // the name or id.
  if (pcd.criterion == PCD_CRITERION_NONE) return option_error_reason(line, "missing pcd criteria");
  std::uint32_t id = 0;
  if (!option_object_finish(line, pcd.object, &id)) return 0;
  if (!check_pcd_names(line, pcd)) return 0;
  return pcd_ctor(id, pcd.object.name.c_str(), pcd.object.prefix.c_str(), pcd.criterion, pcd.power, pcd.k,
                  pcd.fraction, pcd.spacing, pcd.decay) != nullptr;
}

struct table_line_t {
  option_object_t object;
  std::int32_t interval = 1;
  int sequential = 0;
  int horizontal = 0;
  double point[3] = {0, 0, 0};
  double vector[3] = {0, 0, 0};
  // Stays 65535 for "-ray", the method that names no boundary condition.
  std::uint16_t bc = 65535;
  int method = TABLE_NONE;
};

// Reads x, y and z in that order and stops at the first that fails. The reference to an array of
// three makes the compiler refuse a message list of another length.
int read_triple(option_reader_t& words, double* v, const char* const (&missing)[3])
{
  for (int a = 0; a < 3; ++a)
    if (!words.real(&v[a], missing[a])) return 0;
  return 1;
}

// Stores the position of the named condition in the boundary condition list, so the conditions
// must have been declared before the table lines are parsed.
int read_bc(option_reader_t& words, std::uint16_t* bc)
{
  const char* w = nullptr;
  if (!words.word(&w, "missing bc")) return 0;
  for (std::uint32_t b = 0; b < bc_count(); ++b)
    if (std::strcmp(bc_get(b)->name, w) == 0) {
      *bc = static_cast<std::uint16_t>(b);
      return 1;
    }
  return option_error_reason(words.line(), "unknown bc");
}

int read_table_word(option_reader_t& words, const char* w, table_line_t* t)
{
  static const char* const kRayPoint[3] = {"missing ray-point x", "missing ray-point y", "missing ray-point z"};
  static const char* const kRayVector[3] = {"missing ray-vector x", "missing ray-vector y", "missing ray-vector z"};
  static const char* const kPlanePoint[3] = {"missing plane-point x", "missing plane-point y", "missing plane-point z"};
  static const char* const kPlaneNormal[3] = {"missing plane-normal x", "missing plane-normal y",
                                              "missing plane-normal z"};
  const int head = option_object_word(words, w, &t->object, true);
  if (head >= 0) return head;
  if (std::strcmp(w, "-interval") == 0) {
    if (!words.int32(&t->interval, "missing interval")) return 0;
    if (t->interval <= 0) return option_error_reason(words.line(), "interval must be greater than zero");
    return 1;
  }
  if (std::strcmp(w, "-sequential") == 0 || std::strcmp(w, "-overwrite") == 0) {
    t->sequential = std::strcmp(w, "-sequential") == 0;
    return 1;
  }
  if (std::strcmp(w, "-horizontal") == 0 || std::strcmp(w, "-vertical") == 0) {
    t->horizontal = std::strcmp(w, "-horizontal") == 0;
    return 1;
  }
  if (std::strcmp(w, "-ray") == 0) {
    t->method = TABLE_RAY;
    // && runs left to right, which fixes the order of the values on the line: the point's three
    // numbers, then the vector's.
    return read_triple(words, t->point, kRayPoint) && read_triple(words, t->vector, kRayVector);
  }
  if (std::strcmp(w, "-plane.bc") == 0) {
    t->method = TABLE_PLANE_BC;
    // "-plane.bc 0 0 0 1 0 0 wall" gives point {0,0,0}, normal {1,0,0} and the index of "wall".
    // The normal shares the field that "-ray" uses for its direction; method tells which one is
    // meant.
    return read_triple(words, t->point, kPlanePoint) && read_triple(words, t->vector, kPlaneNormal) &&
           read_bc(words, &t->bc);
  }
  if (std::strcmp(w, "-bc") == 0) {
    t->method = TABLE_BC;
    return read_bc(words, &t->bc);
  }
  return words.garbage(w);
}

int parse_table_line(const char* line)
{
  option_reader_t words(line);
  if (!words.check_not_empty()) return 0;
  table_line_t t;
  while (const char* w = words.next())
    if (!read_table_word(words, w, &t)) return 0;
  std::uint32_t id = 0;
  if (!option_object_finish(line, t.object, &id)) return 0;
  // A table needs one of "-ray", "-plane.bc" or "-bc"; with several on a line the last sets the
  // method.
  if (t.method == TABLE_NONE) return option_error_reason(line, "missing table method");
  // As for point clouds, a probe with name and prefix yields the file name to compare, with the
  // same second argument on both sides.
  output_table_t probe{};
  probe.name = t.object.name;
  probe.prefix = t.object.prefix;
  // Tables of one file name would overwrite each other's output.
  for (std::uint32_t i = 0; i < table_count(); ++i)
    if (table_file_name(*table_get(i), 0) == table_file_name(probe, 0))
      return refuse_collision(line, t.object.name, "table", table_get(i)->name);
  return system_table_ctor(id, t.object.name.c_str(), t.object.prefix.c_str(), t.interval, t.sequential, t.horizontal,
                           t.point, t.vector, t.bc, t.method) != nullptr;
}

}  // namespace

// The cast-free lambda hands the parser's 1 or 0 straight on, so the first refused line ends the
// pass with 0.
int global_parse_table_lines(void*)
{
  return option_consume_lines(g_kw_table, [](const char* line) { return parse_table_line(line); });
}

int global_parse_plot_lines(void*)
{
  return option_consume_lines(g_kw_plot, [](const char* line) { return parse_plot_line(line); });
}

int global_parse_pcd_lines(void*)
{
  return option_consume_lines(g_kw_pcd, [](const char* line) { return parse_pcd_line(line); });
}
