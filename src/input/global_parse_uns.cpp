/*
 * Builds one cluster from each grid line. A line passes through fixed stages that share one
 * cluster_line_t: parse_cluster gathers the words, final_checks settles the id and rejects
 * conflicting options, defaults are filled in, and add_cluster obtains the grid prefix, registers
 * the cluster and attaches its log columns. No cluster is registered until the whole line has been
 * read and checked. Logs, materials and the solvers' in_use flags are looked up while the words
 * are read, so they have to be in place before this pass runs.
 */
#include "input/global_parse_uns.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ablation/ablation_material.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/log_monitor.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "grid/cgns2bin.h"
#include "grid/cluster.h"
#include "grid/convert2metis.h"
#include "grid/str2bin.h"
#include "grid/uns_signature.h"
#include "input/global_main_options.h"
#include "input/global_parse_dof.h"
#include "input/global_save_path.h"
#include "numerics/numutil_affine.h"
#include "solver/solver.h"

namespace {

// Whole-file signatures up to this checksum version, sectioned ones after it.
constexpr double kSerialSignatureVersion = 2.41;
// Radians per degree: an angle of 90 becomes about 1.5708.
constexpr double kDegree = 0.017453292519943;

// The word is what the user types, the label is the column heading, and the code goes unchanged to
// log_add_variable.
struct log_item_t {
  const char* word;
  const char* label;
  int code;
};

// Words are matched whole and with their case, and the codes need not be contiguous. The "dof."
// prefix matters, because global_dof_log_words picks its rows by it. Each member named in
// kLogGroups needs a row here.
constexpr log_item_t kLogItems[] = {
    {"wet.surface", "Wet-Surface", 6},   {"p.center.sum", "PC-SUM", 7},     {"p.center.x", "PC-X", 8},
    {"p.center.y", "PC-Y", 9},           {"p.center.z", "PC-Z", 10},        {"p.center.xFy", "PC-X-FY", 11},
    {"p.center.xFz", "PC-X-FZ", 12},     {"p.center.yFx", "PC-Y-FX", 13},   {"p.center.yFz", "PC-Y-FZ", 14},
    {"p.center.zFx", "PC-Z-FX", 15},     {"p.center.zFy", "PC-Z-FY", 16},   {"cl", "cl", 17},
    {"cd", "cd", 18},                    {"lift", "L", 19},                 {"drag", "D", 20},
    {"cfx", "CFx", 21},                  {"cfy", "CFy", 22},                {"cfz", "CFz", 23},
    {"fx", "Fx", 24},                    {"fy", "Fy", 25},                  {"fz", "Fz", 26},
    {"mx", "Mx", 27},                    {"my", "My", 28},                  {"mz", "Mz", 29},
    {"cmx", "CMx", 30},                  {"cmy", "CMy", 31},                {"cmz", "CMz", 32},
    {"fx.pressure", "Fx.pressure", 33},  {"fy.pressure", "Fy.pressure", 34}, {"fz.pressure", "Fz.pressure", 35},
    {"fx.friction", "Fx.friction", 36},  {"fy.friction", "Fy.friction", 37}, {"fz.friction", "Fz.friction", 38},
    {"mass.flow", "massflow", 39},       {"dof.p", "p", 57},                {"dof.q", "q", 58},
    {"dof.r", "r", 59},                  {"dof.p.dot", "pdot", 60},         {"dof.q.dot", "qdot", 61},
    {"dof.r.dot", "rdot", 62},           {"dof.phi", "phi", 63},            {"dof.theta", "theta", 64},
    {"dof.psi", "psi", 65},              {"dof.u", "u", 66},                {"dof.v", "v", 67},
    {"dof.w", "w", 68},                  {"dof.u.dot", "udot", 69},         {"dof.v.dot", "vdot", 70},
    {"dof.w.dot", "wdot", 71},           {"dof.dx", "dx", 72},              {"dof.dy", "dy", 73},
    {"dof.dz", "dz", 74},                {"dof.origin.of.motion.x", "o.x", 75}, {"dof.origin.of.motion.y", "o.y", 76},
    {"dof.origin.of.motion.z", "o.z", 77}, {"dof.center.of.gravity.x", "cg.x", 78},
    {"dof.center.of.gravity.y", "cg.y", 79}, {"dof.center.of.gravity.z", "cg.z", 80}, {"dof.mass", "mass", 81},
    {"dof.ixx", "Ixx", 82},              {"dof.ixy", "Ixy", 83},            {"dof.ixz", "Ixz", 84},
    {"dof.iyy", "Iyy", 85},              {"dof.iyz", "Iyz", 86},            {"dof.izz", "Izz", 87},
};

}  // namespace

// The label is written only on a hit, so a caller has to test for -1 before using it. It points to
// a string literal and stays valid for the whole run.
int global_log_item_code(const char* word, const char** label)
{
  for (const log_item_t& item : kLogItems)
    if (std::strcmp(word, item.word) == 0) {
      *label = item.label;
      return item.code;
    }
  return -1;
}

namespace {

struct log_group_t {
  const char* word;
  std::vector<const char*> items;
};

// A member is resolved through find_log_item when a line names its group, and add_cluster then
// dereferences the result, so a member without a row in kLogItems would be a null pointer there.
// The vectors are built at program start, so the table can't be relied on from another file's
// static initialisers.
const log_group_t kLogGroups[] = {
    {"dof.all.angular",
     {"dof.phi", "dof.theta", "dof.psi", "dof.p", "dof.q", "dof.r", "dof.p.dot", "dof.q.dot", "dof.r.dot"}},
    {"dof.all.translational",
     {"dof.dx", "dof.dy", "dof.dz", "dof.u", "dof.v", "dof.w", "dof.u.dot", "dof.v.dot", "dof.w.dot"}},
    {"dof.all.force",
     {"dof.origin.of.motion.x", "dof.origin.of.motion.y", "dof.origin.of.motion.z", "dof.center.of.gravity.x",
      "dof.center.of.gravity.y", "dof.center.of.gravity.z", "dof.mass", "dof.ixx", "dof.ixy", "dof.ixz", "dof.iyy",
      "dof.iyz", "dof.izz"}},
    {"dof.origin.of.motion", {"dof.origin.of.motion.x", "dof.origin.of.motion.y", "dof.origin.of.motion.z"}},
    {"dof.center.of.gravity", {"dof.center.of.gravity.x", "dof.center.of.gravity.y", "dof.center.of.gravity.z"}},
    {"dof.inertia", {"dof.ixx", "dof.ixy", "dof.ixz", "dof.iyy", "dof.iyz", "dof.izz"}},
};

}  // namespace

// Selects the single items by their prefix and appends the group words after them. The pointers
// refer to string literals, so they outlive the returned vector.
std::vector<const char*> global_dof_log_words()
{
  std::vector<const char*> words;
  for (const log_item_t& item : kLogItems)
    if (std::strncmp(item.word, "dof.", 4) == 0) words.push_back(item.word);
  for (const log_group_t& g : kLogGroups) words.push_back(g.word);
  return words;
}

namespace {

// Null for an unknown word, which parse_log takes as the cue to try the groups.
const log_item_t* find_log_item(const std::string& word)
{
  for (const log_item_t& item : kLogItems)
    if (word == item.word) return &item;
  return nullptr;
}

struct rotation_t {
  const char* word;
  int axis;
  bool degrees;
};

constexpr rotation_t kRotations[] = {{"rotate.x.rad", 0, false}, {"rotate.x.deg", 0, true},
                                     {"rotate.y.rad", 1, false}, {"rotate.y.deg", 1, true},
                                     {"rotate.z.rad", 2, false}, {"rotate.z.deg", 2, true}};

// Starts from the identity and fills the four entries of the turned plane; r is stored row by row
// and the angle is in radians. About x, a is 1 and b is 2, so r[4] and r[8] get c, r[5] gets -s
// and r[7] gets s. About z, a is 0 and b is 1, so r[1] gets -s and r[3] gets s.
void rotate(transform_t* t, int axis, double angle)
{
  const double c = std::cos(angle), s = std::sin(angle);
  double r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;  // the plane turned
  r[3 * a + a] = c;
  r[3 * b + b] = c;
  if (axis == 1) {
    // about y: [c 0 s; 0 1 0; -s 0 c]
    r[3 * 0 + 2] = s;
    r[3 * 2 + 0] = -s;
  } else {
    r[3 * a + b] = -s;
    r[3 * b + a] = s;
  }
  numutil_affine_compose(t, r);
}

// Everything one line yields.
struct cluster_line_t {
  const char* line = nullptr;
  std::string id_text;
  std::string name;
  std::string prefix, starcd, cgns, base, zone, key;
  // These record that an option was given; the conflict checks in final_checks go by them and not
  // by the texts.
  bool has_prefix = false, has_starcd = false, has_cgns = false, has_base = false, has_zone = false;
  // -1 means not given. parse_option accepts only values from 1 up, so a later test for block > 0
  // also answers whether the option was there.
  long block = -1;
  transform_t transform{};
  std::vector<std::string> load_paths;
  int sections = UNS_SIGNATURE_SECTIONS_DEFAULT;
  // Larger than any version a line can name, so a line without "-crc.version" gets the sectioned
  // signature. A value of 2.4 selects the serial one, 2.5 the sectioned one again.
  double crc_version = DBL_MAX;
  // -1 until an option or default_designation chooses the solver side.
  int designation = -1;
  bool motion = false;
  dof_line_t dof;
  ablation_material_t* material = nullptr;
  // Held back until cluster_add has returned, because a log column needs the index of its cluster.
  std::vector<std::pair<log_t*, const log_item_t*>> log_items;
};

// The words of one line, read one after another.
struct cursor_t {
  const char* line;
  // Held by reference: the cursor and the pointers it hands out are valid only while the word list
  // of parse_cluster exists and stays unchanged.
  const std::vector<std::string>& words;
  std::size_t pos;

  // At the end of the line this returns null and leaves pos alone, so calling it again is
  // harmless.
  const char* next() { return pos < words.size() ? words[pos++].c_str() : nullptr; }
  const char* peek() const { return pos < words.size() ? words[pos].c_str() : nullptr; }
  int word(std::string* value, const char* missing)
  {
    const char* w = next();
    if (!w) return option_error_reason(line, missing);
    *value = w;
    return 1;
  }
  int real(double* value, const char* missing)
  {
    const char* w = next();
    if (!w) return option_error_reason(line, missing);
    if (!option_parse_double(w, value)) return option_error_not_number(line, w);
    return 1;
  }
  int integer(long* value, const char* missing)
  {
    const char* w = next();
    if (!w) return option_error_reason(line, missing);
    if (!option_parse_long(w, value)) return option_error_not_number(line, w);
    return 1;
  }
};

// On failure v may be partly filled, so callers touch the transform only after all three numbers
// were read.
int parse_vector(cursor_t* r, double v[3], const char* const missing[3])
{
  for (int k = 0; k < 3; ++k)
    if (!r->real(&v[k], missing[k])) return 0;
  return 1;
}

// Reads the log's name, then items up to the end of the line or the next word that starts with
// '-', which stays unread for parse_cluster. For "-log run cl dof.inertia -id 4" it queues cl and
// the six inertia components, seven entries in all, and stops at "-id". A name without items is
// accepted and queues nothing.
int parse_log(cursor_t* r, cluster_line_t* c)
{
  const char* name = r->next();
  if (!name) return option_error_reason(c->line, "missing log name");
  const unique_t* u = unique_find_name(name);
  // The lookup covers objects of other kinds too, so a name that exists but belongs to something
  // else is refused like an unknown one.
  if (!u || u->kind != UNIQUE_LOG) return option_error_word(c->line, "unable to find log", name);
  log_t* log = log_get(u->index);
  while (const char* item = r->peek()) {
    if (item[0] == '-') break;
    r->next();
    if (const log_item_t* single = find_log_item(item)) {
      c->log_items.push_back({log, single});
      continue;
    }
    bool group_found = false;
    for (const log_group_t& g : kLogGroups)
      if (std::strcmp(g.word, item) == 0) {
        for (const char* member : g.items) c->log_items.push_back({log, find_log_item(member)});
        group_found = true;
      }
    if (!group_found) return option_error_word(c->line, item, "unknown log item");
  }
  return 1;
}

// Refuses a side whose solver has no system, so an explicit choice can't leave the cluster with an
// idle solver; default_designation makes no such promise when neither solver is in use.
int designation_option(cluster_line_t* c, int designation)
{
  if (!g_solver.solver[designation].in_use)
    return option_error_reason(c->line, designation == PARALLEL_SOLVER_FV ? "no system for finite volume solver"
                                                                          : "no system for finite elements solver");
  c->designation = designation;
  return 1;
}

// Handles one option whose word has already been read; its values follow at the cursor. Repeating
// a single-valued option keeps the last value, while "-pelto.prefix" and "-log" accumulate. The
// transform options are composed in the order they appear, so swapping "-offset" and
// "rotate.z.deg" can place the grid elsewhere.
int parse_option(cursor_t* r, const std::string& w, cluster_line_t* c)
{
  std::string value;
  if (w == "-id") return r->word(&c->id_text, "missing id");
  // Only steps over the value, since parse_cluster has taken the name beforehand.
  if (w == "-name") return r->word(&value, "missing name");
  // The comma operator sets the flag first and then returns the result of reading the value, so a
  // missing prefix still fails the line.
  if (w == "-prefix") return c->has_prefix = true, r->word(&c->prefix, "missing prefix");
  if (w == "-prefix.starcd") return c->has_starcd = true, r->word(&c->starcd, "missing starcd prefix");
  if (w == "-block") {
    if (!r->integer(&c->block, "missing starcd block")) return 0;
    // The upper bound keeps the cast to int in grid_prefix lossless.
    if (c->block <= 0 || c->block > INT32_MAX) return option_error_reason(c->line, "starcd block must be at least 1");
    return 1;
  }
  if (w == "-prefix.cgns") return c->has_cgns = true, r->word(&c->cgns, "missing cgns prefix");
  if (w == "-base") return c->has_base = true, r->word(&c->base, "missing cgns base");
  if (w == "-zone") return c->has_zone = true, r->word(&c->zone, "missing cgns zone");
  if (w == "-key") return r->word(&c->key, "missing key");
  if (w == "-offset") {
    static const char* const missing[3] = {"missing offset X", "missing offset Y", "missing offset Z"};
    double d[3];
    if (!parse_vector(r, d, missing)) return 0;
    numutil_affine_translate(&c->transform, d);
    return 1;
  }
  if (w == "-scale") {
    static const char* const missing[3] = {"missing scale X", "missing scale Y", "missing scale Z"};
    double s[3];
    if (!parse_vector(r, s, missing)) return 0;
    numutil_affine_scale(&c->transform, s);
    return 1;
  }
  // These words have no leading dash, so a rotation placed straight after the items of a "-log" is
  // taken for an unknown log item; another option has to stand between them.
  for (const rotation_t& rot : kRotations)
    if (w == rot.word) {
      double angle;
      if (!r->real(&angle, "missing angle")) return 0;
      rotate(&c->transform, rot.axis, rot.degrees ? angle * kDegree : angle);
      return 1;
    }
  if (w == "-pelto.prefix") {
    if (!r->word(&value, "missing load path")) return 0;
    c->load_paths.push_back(value);
    return 1;
  }
  if (w == "-crc.sections") {
    const char* text = r->next();
    if (!text) return option_error_reason(c->line, "missing crc threads");
    if (!uns_signature_parse_sections(text, &c->sections)) return option_error_not_number(c->line, text);
    return 1;
  }
  if (w == "-crc.version") return r->real(&c->crc_version, "missing crc version");
  if (w == "-finite.volume") return designation_option(c, PARALLEL_SOLVER_FV);
  if (w == "-finite.elements") return designation_option(c, PARALLEL_SOLVER_FE);
  if (w == "-log") return parse_log(r, c);
  if (w == "-material") {
    if (!r->word(&value, "missing material name")) return 0;
    c->material = ablation_material_find(value.c_str());
    if (!c->material) return option_error_word(c->line, value.c_str(), "material not found");
    return 1;
  }
  // The name of a registered object passes without any effect, and other leftovers are errors. The
  // test comes last so that an object named like an option can't hide that option.
  if (unique_find_name(w.c_str())) return 1;
  return option_error_garbage(c->line, w.c_str());
}

// Runs after the whole line is read, since these rules tie together options that may come in any
// order. The first broken rule ends the line with its own message.
int final_checks(cluster_line_t* c, std::uint32_t* id)
{
  const char* line = c->line;
  if (!c->id_text.empty()) {
    // Zero is a valid id and INT32_MAX the largest. A free id is drawn only when the line names
    // none.
    long value;
    if (!option_parse_long(c->id_text.c_str(), &value) || value < 0 || value > INT32_MAX)
      return option_error_not_number(line, c->id_text.c_str());
    if (unique_find_id(static_cast<std::uint32_t>(value)))
      return option_error_word(line, c->id_text.c_str(), "already been used");
    *id = static_cast<std::uint32_t>(value);
  } else {
    *id = unique_next_id();
  }
  if (c->name.empty()) return option_error_reason(line, "missing name");
  if (!c->has_prefix && !c->has_starcd && !c->has_cgns) return option_error_reason(line, "missing prefix");
  char text[128];
  // Each row joins two flags with the option names for the message. Together with the test above,
  // this leaves exactly one grid source, which grid_prefix depends on. With all three given, only
  // the clash of "-prefix" and "-prefix.starcd" is reported.
  const std::pair<std::pair<bool, bool>, std::pair<const char*, const char*>> pairs[] = {
      {{c->has_prefix, c->has_starcd}, {"-prefix", "-prefix.starcd"}},
      {{c->has_prefix, c->has_cgns}, {"-prefix", "-prefix.cgns"}},
      {{c->has_starcd, c->has_cgns}, {"-prefix.starcd", "-prefix.cgns"}}};
  for (const auto& [given, names] : pairs)
    if (given.first && given.second) {
      std::snprintf(text, sizeof text, "%s and %s can't be specified together", names.first, names.second);
      return option_error_reason(line, text);
    }
  if (c->block > 0 && !c->has_starcd) {
    std::snprintf(text, sizeof text, "can't use %s without %s", "-block", "-prefix.starcd");
    return option_error_reason(line, text);
  }
  if ((c->has_base || c->has_zone) && !c->has_cgns) {
    std::snprintf(text, sizeof text, "can't use %s or %s without %s", "-base", "-zone", "-prefix.cgns");
    return option_error_reason(line, text);
  }
  if (unique_find_name(c->name.c_str())) return option_error_word(line, c->name.c_str(), "already been used");
  // The name and the selectors become parts of cache paths.
  if (c->has_starcd || c->has_cgns) {
    for (const std::string* part : {&c->name, &c->base, &c->zone}) {
      // Base and zone are optional, so empty ones are skipped; the name is known to be set by now.
      if (part != &c->name && part->empty()) continue;
      if (!convert2metis_valid_component(part->c_str()))
        return option_error_word(line, part->c_str(), "not a valid name for a grid cache");
    }
  }
  return 1;
}

// The default side is the same on every rank: the finite-volume solver when
// it has systems, else the finite-element solver when it has.
int default_designation()
{
  if (g_solver.solver[PARALLEL_SOLVER_FV].in_use) return PARALLEL_SOLVER_FV;
  if (g_solver.solver[PARALLEL_SOLVER_FE].in_use) return PARALLEL_SOLVER_FE;
  return PARALLEL_SOLVER_FV;
}

// The folder of a save or load prefix, or null for none: the cache keeps
// its files under their own names in the folder the prefix writes into.
struct path_folder_t {
  // Owns the text, so the pointer from get() lasts as long as the object. grid_prefix keeps both
  // folders as locals for that reason: they have to survive the conversion call.
  std::string text;
  explicit path_folder_t(const char* prefix) : text(global_path_folder(prefix)) {}
  const char* get() const { return text.empty() ? nullptr : text.c_str(); }
};

// Returns the prefix of the grid files as a heap string that add_cluster frees, or null on
// failure. A plain "-prefix" is only copied, while the other two sources go through
// convert2metis_full with the part count, a converter, its selectors and a signature function. A
// '?' in a path becomes a blank, which lets a single word of the line name a path with blanks in
// it.
char* grid_prefix(cluster_line_t* c, std::uint32_t id)
{
  const int parts = global_parts_count_of(c->designation);
  const path_folder_t save(global_save_path()), load(global_load_path());
  const bool serial = c->crc_version <= kSerialSignatureVersion;
  if (c->has_starcd) {
    global_replace_char(c->starcd.data(), '?', ' ');
    char block[32];
    // Filled only when a block was given; otherwise null is passed below and the buffer is never
    // read.
    if (c->block > 0) std::snprintf(block, sizeof block, "%d", static_cast<int>(c->block));
    return convert2metis_full(id, c->starcd.c_str(), c->name.c_str(), save.get(), load.get(), parts,
                              "", str2bin_convert_block, c->block > 0 ? block : nullptr, nullptr,
                              serial ? uns_signature_star_serial : uns_signature_star, c->sections, "star-cd");
  }
  if (c->has_cgns) {
    global_replace_char(c->cgns.data(), '?', ' ');
    return convert2metis_full(id, c->cgns.c_str(), c->name.c_str(), save.get(), load.get(), parts,
                              "", cgns2bin_convert_block_zone, c->has_base ? c->base.c_str() : nullptr,
                              c->has_zone ? c->zone.c_str() : nullptr,
                              serial ? uns_signature_cgns_serial : uns_signature_cgns, c->sections, "CGNS");
  }
  global_replace_char(c->prefix.data(), '?', ' ');
  return strdup(c->prefix.c_str());
}

// The order of steps is fixed: cluster_add needs the finished prefix, and the log columns need the
// index that cluster_add assigns.
int add_cluster(cluster_line_t* c, std::uint32_t id, int kind)
{
  char* prefix = grid_prefix(c, id);
  if (!prefix) return 0;
  cluster_list_t paths{};
  std::vector<char*> texts;
  // These pointers lead into the strings of load_paths, which must not change while paths is in
  // use.
  for (std::string& p : c->load_paths) texts.push_back(p.data());
  paths.capacity = paths.count = texts.size();
  paths.data = texts.data();
  cluster_t* cluster = cluster_add(id, c->name.c_str(), prefix, c->key.c_str(), kind, &c->transform, &paths,
                                   &c->dof.movement, c->material, c->designation);
  std::free(prefix);
  if (!cluster) return 0;
  // The grid it was converted from: a restart saved on another rank count
  // finds that conversion's numbering beside it.
  const std::string& source = c->has_starcd ? c->starcd : c->cgns;
  // grid_prefix has already replaced each '?' in place, so the stored source is the path as it was
  // opened for conversion.
  if ((c->has_starcd || c->has_cgns) && !(cluster->source = strdup(source.c_str()))) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), source.size() + 1);
    return 0;
  }
  const int index = static_cast<int>(cluster->index);
  for (const auto& [log, item] : c->log_items)
    if (!log_add_variable(log, 3, item->code, LOG_CLUSTER, index, item->label, c->name.c_str())) return 0;
  // The motion is checked against settings of the run, so those need their final values before the
  // grid lines are parsed.
  if (cluster->movement.ismovement)
    return global_dof_check_moving(c->line, g_dual_time, g_convection_jacobian, g_precondition,
                                   g_wall_distance_method != WALL_DISTANCE_NONE);
  return 1;
}

int parse_cluster(const char* line, int kind, cluster_line_t* c)
{
  c->line = line;
  const std::vector<std::string> words = option_split_words(line);
  if (words.empty()) return option_error(line);
  // The name is fetched in a pass of its own; with several "-name" options the last one wins.
  for (std::size_t i = 1; i < words.size(); ++i)
    if (words[i] == "-name") {
      if (i + 1 >= words.size()) return option_error_reason(line, "missing name");
      c->name = words[++i];
    }
  // The transform options compose onto what is already there, so the identity has to be set before
  // the first of them is read.
  numutil_affine_identity(&c->transform);
  // Set before the options are read, so that "-crc.sections" on the line overrides the default.
  if (!uns_signature_default_sections(&c->sections))
    return option_error_word(line, std::getenv("KAVEX_CRC_THREADS"), "KAVEX_CRC_THREADS is not a number");

  cursor_t r{line, words, 1};
  while (const char* w = r.peek()) {
    // Tested before next() is called, because global_parse_dof_option receives the cursor's
    // position and advances it itself. Other words are consumed here and passed to parse_option.
    if (global_dof_is_option(w)) {
      if (!global_parse_dof_option(line, words, &r.pos, &c->dof)) return 0;
      c->motion = true;
      continue;
    }
    r.next();
    if (!parse_option(&r, w, c)) return 0;
  }
  std::uint32_t id = 0;
  if (!final_checks(c, &id)) return 0;
  if (c->designation < 0) c->designation = default_designation();
  // Waits until the loop has read every motion option of the line, and is skipped for a line
  // without any.
  if (c->motion) global_dof_complete(&c->dof, g_steps, g_dt);
  return add_cluster(c, id, kind);
}

}  // namespace

void global_replace_char(char* text, char from, char to)
{
  // A null text is accepted and left alone.
  for (; text && *text; ++text)
    if (*text == from) *text = to;
}

// A designation outside the valid range falls back to the world size. With g_mimik_parts at 8, a
// group of one gives 8 and a group of four gives 4; with it unset, an empty group still gives 1,
// so callers can count on at least one part.
int global_parts_count_of(int designation)
{
  const int size = designation >= 0 && designation < PARALLEL_MAX ? g_comm_size[designation] : g_world_size;
  if (size <= 1 && g_mimik_parts > 0) return g_mimik_parts;
  return size < 1 ? 1 : size;
}

int global_parts_count() { return global_parts_count_of(parallel_designation()); }

// Initialising and freeing the motion data here encloses every return path of parse_cluster, so
// the parser can leave at any error without cleaning up.
int global_parse_cluster(const char* line, int kind)
{
  cluster_line_t c;
  global_dof_line_init(&c.dof);
  const int ok = parse_cluster(line, kind, &c);
  global_dof_line_free(&c.dof);
  return ok;
}

int global_parse_uns_lines(void*)
{
  return option_consume_lines(g_kw_uns, [](const char* line) { return global_parse_cluster(line, 2); });
}
