/*
 * Turns the words of a system's option line into settings of that system, and marks the storage
 * slots the solver has to provide for it. Defaults go in first because the options overwrite them;
 * a cursor over the words then hands each option to the flow options and from there to the shared
 * ones. The storage requests come last, since they depend on the frozen, Jacobi and linear-solver
 * flags just read and on the run's time march. Functions that can fail return 1 on success and 0
 * on failure, and callers pass the 0 straight up.
 */
#include "system/sys_ctor.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chemistry/mcg.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/log_monitor.h"
#include "core/march.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/unique.h"
#include "system/sys_uns_explicit.h"
#include "zone/zone.h"
#include "zone/zone_fptr.h"

// ---- keyword tables ------------------------------------------------------------------------

namespace {

const sys_keyword_t kRampLaws[] = {{"cfl.linear", 0},      {"cfl.exponential", 1}, {"cfl.tangential", 2},
                                   {"dt.linear", 3},       {"dt.exponential", 4},  {"dt.tangential", 5}};
// Codes 1 to 3 have to stay the least-squares methods, because read_cell_gradient tests that range
// to ask for their stencils.
const sys_keyword_t kCellGradients[] = {{"green.gauss.cell", 0}, {"least.square.1", 1}, {"least.square.1.5", 2},
                                        {"least.square.2", 3},   {"green.gauss.node", 4}};
// Code 1 is the one sys_ctor_request_face_weights looks for.
const sys_keyword_t kFaceGradients[] = {{"hasselbacher", 0}, {"diamond", 1}, {"thin.layer", 2}};
const sys_keyword_t kWallDiagonals[] = {{"normal", 0}, {"implicit.on.noslip", 1}, {"analytic", 2}};
// The code is what gets stored, not the position in the table, so rows can be moved but not
// renumbered. No word maps to code 5.
const sys_keyword_t kLimiters[] = {{"none", 0},     {"1st", 1},    {"mlp.2d", 2},   {"mlp.3d", 3},
                                   {"mlp.norm", 4}, {"mlp.pw", 6}, {"venka.2d", 7}, {"venka.3d", 8}};

}  // namespace

// The result points into the caller's table and lives as long as it does. A null word matches
// nothing, and the first of two equal words wins.
const sys_keyword_t* sys_keyword_find(std::span<const sys_keyword_t> table, const char* word)
{
  for (const sys_keyword_t& k : table)
    if (word && std::strcmp(k.word, word) == 0) return &k;
  return nullptr;
}

// The reverse lookup gives null for a code without a word, so a caller has to test the result
// before printing it.
const char* sys_keyword_of(std::span<const sys_keyword_t> table, std::int32_t code)
{
  for (const sys_keyword_t& k : table)
    if (k.code == code) return k.word;
  return nullptr;
}

std::span<const sys_keyword_t> sys_ramp_laws() { return kRampLaws; }
std::span<const sys_keyword_t> sys_cell_gradients() { return kCellGradients; }
std::span<const sys_keyword_t> sys_face_gradients() { return kFaceGradients; }
std::span<const sys_keyword_t> sys_limiters() { return kLimiters; }
std::span<const sys_keyword_t> sys_wall_diagonals() { return kWallDiagonals; }

// ---- the words of a line -------------------------------------------------------------------

sys_words_t::sys_words_t(const char* line, const std::vector<std::string>& args)
    : line_(line), args_(args), user_(args.empty() ? 0 : args.size() - 1)
{
}

int sys_words_t::word(const char** value, const char* missing)
{
  // On a missing word the output pointer is left as it was.
  if (at_end()) return option_error_reason(line_, missing);
  *value = next();
  return 1;
}

int sys_words_t::real(const char* option, double* value, const char* missing)
{
  const char* w = nullptr;
  if (!word(&w, missing)) return 0;
  if (!option_parse_double(w, value)) return option_error_word(line_, option, "not a number");
  return 1;
}

int sys_words_t::integer(const char* option, std::int32_t* value, const char* missing)
{
  const char* w = nullptr;
  if (!word(&w, missing)) return 0;
  long v = 0;
  // Where long has 64 bits, 3000000000 parses but does not fit the 32-bit target, so the range is
  // checked before the cast. A refused word leaves the target unchanged.
  if (!option_parse_long(w, &v) || v < INT32_MIN || v > INT32_MAX)
    return option_error_word(line_, option, "not an integer");
  *value = static_cast<std::int32_t>(v);
  return 1;
}

int sys_words_t::non_negative(const char* option, double* value, const char* missing)
{
  // The value is stored before its sign is tested, so after a failure the target may hold the
  // refused number.
  if (!real(option, value, missing)) return 0;
  if (*value < 0.0) return option_error_word(line_, option, "must not be negative");
  return 1;
}

int sys_words_t::positive(const char* option, double* value, const char* missing)
{
  if (!real(option, value, missing)) return 0;
  // Written as a negated comparison so that zero and a NaN are refused along with negative values.
  if (!(*value > 0.0)) return option_error_word(line_, option, "must be positive");
  return 1;
}

int sys_words_t::keyword(const char* option, std::span<const sys_keyword_t> table, std::int32_t* code,
                         const char* missing, const char* unknown)
{
  const char* w = nullptr;
  if (!word(&w, missing)) return 0;
  const sys_keyword_t* k = sys_keyword_find(table, w);
  // An unknown word leaves the code as it was, so a default set earlier survives.
  if (!k) return option_error_word(line_, option, unknown);
  *code = k->code;
  return 1;
}

// A word that starts with a dash ends the list and is not consumed, so the option loop sees it
// next. In "residual cfl -freeze" two items are returned and then null.
const char* sys_words_t::next_item()
{
  const char* w = peek();
  if (!w || w[0] == '-') return nullptr;
  return next();
}

// ---- the pseudo-time step ramp -------------------------------------------------------------

int sys_ctor_read_ramp(sys_words_t& words, system_ramp_t* ramp)
{
  // The words come as start, steps, law, end: "1 100 cfl.linear 50" gives 100 steps from 1 to 50
  // with law 0. Counting them first guarantees that the law word below exists. The ramp is written
  // only after all checks pass, so a refused line keeps the old one.
  if (words.remaining() < 4) return option_error_reason(words.line(), "missing cfl arguments");
  double start = 0.0, end = 0.0;
  std::int32_t steps = 0;
  if (!words.real("-time.step", &start, "missing cfl arguments")) return 0;
  if (!words.integer("-time.step", &steps, "missing cfl arguments")) return 0;
  const sys_keyword_t* law = sys_keyword_find(kRampLaws, words.next());
  if (!law) return option_error_reason(words.line(), "incorrect CFL slow start function");
  if (!words.real("-time.step", &end, "missing cfl arguments")) return 0;
  // Zero steps: the start value at the first iteration, the end value from
  // the second on.
  if (!(start > 0.0) || !(end > 0.0) || steps < 0)
    return option_error_word(words.line(), "-time.step", "ramp start and end must be positive, its steps not negative");
  *ramp = {steps, start, end, law->code};
  return 1;
}

// Picks only the ramp out of the line and steps over every other word without judging it. A
// "-time.step" with fewer than four words behind it is skipped here, and the full reading of the
// options reports it. If the option occurs twice, the later one stands.
int sys_ctor_ramp_pre_pass(system_t* system, const char* line, const std::vector<std::string>& args)
{
  sys_words_t words(line, args);
  while (!words.at_end()) {
    const char* w = words.next();
    if (std::strcmp(w, "-time.step") != 0 || words.remaining() < 4) continue;
    if (!sys_ctor_read_ramp(words, &system->ramp)) return 0;
  }
  return 1;
}

// ---- plot, table and log items -------------------------------------------------------------

namespace {

// Null stands for both a missing and an unfound name, so the callers need a single test.
const unique_t* find_object(sys_words_t& words, const char* missing, const char* unknown, std::uint32_t kind)
{
  const char* name = nullptr;
  if (!words.word(&name, missing)) return nullptr;
  return option_find_named(words.line(), name, unknown, kind);
}

int add_group(const sys_plot_group_t& group, const system_t* system, output_column_kind_e kind, std::uint32_t index)
{
  const int owner = static_cast<int>(system->global_index);
  char first[1024];
  // The first column's text already contains the system name through the format, which must take
  // exactly one string, so its name argument is empty. The other two columns have fixed texts and
  // pass the name separately.
  std::snprintf(first, sizeof(first), group.first_format, system->name);
  if (!output_column_add(kind, index, group.codes[0], owner, first, "")) return 0;
  for (int k = 1; k < 3; ++k)
    if (!output_column_add(kind, index, group.codes[k], owner, group.texts[k], system->name)) return 0;
  return 1;
}

// The items of the object's list up to the next option; an unknown keyword
// fails with `unknown`.
int add_species(const sys_plot_items_t& items, const system_t* system, output_column_kind_e kind, std::uint32_t index)
{
  // Without a mixture the loop does not run, so the species keyword adds no column and still
  // succeeds.
  const mcg_t* gas = mcg_get(0);
  for (std::uint32_t s = 0; gas && s < gas->ns; ++s)
    if (!output_column_add(kind, index, items.species_code, static_cast<int>(system->global_index),
                           gas->species[s].name, system->name))
      return 0;
  return 1;
}

int add_items(sys_words_t& words, const system_t* system, const sys_plot_items_t& items, output_column_kind_e kind,
              std::uint32_t index, const char* unknown)
{
  // Each word is tried as the species keyword, then as a group, then as a single item. Groups
  // apply to plots only, so a group keyword in a table line falls through to the single items and
  // fails unless one has the same name. Columns added before a failing word stay in place.
  const bool table = kind == OUTPUT_COLUMN_TABLE;
  while (const char* item = words.next_item()) {
    if (items.species_keyword && std::strcmp(items.species_keyword, item) == 0) {
      if (!add_species(items, system, kind, index)) return 0;
      continue;
    }
    const sys_plot_group_t* group = nullptr;
    for (const sys_plot_group_t& g : items.groups)
      if (!table && std::strcmp(g.keyword, item) == 0) group = &g;
    if (group) {
      if (!add_group(*group, system, kind, index)) return 0;
      continue;
    }
    const sys_plot_item_t* found = nullptr;
    for (const sys_plot_item_t& f : items.items)
      if (std::strcmp(f.keyword, item) == 0) found = &f;
    if (!found) return option_error_word(words.line(), item, unknown);
    // A table prefers its own heading and takes the plot text when the item has none.
    const char* text = table && found->table_text ? found->table_text : found->text;
    if (!output_column_add(kind, index, found->code, static_cast<int>(system->global_index), text, system->name))
      return 0;
  }
  return 1;
}

// One loggable quantity that every system offers. A `global` one belongs to the run: it is added
// once under LOG_RUN with index -1 and no system name, and it is not offered in the single-pass
// march.
struct log_item_t {
  const char* item;
  int width;
  int code;
  const char* label;
  bool global;
};

// Named because the parser compares against it to turn on the system's log_petsc_residual flag.
constexpr int kLogPetscResidual = 90;

const log_item_t kLogItems[] = {
    {"cfl", 2, 5, "CFL", false},
    {"time", 3, 3, "time", false},
    {"dt", 3, 5, "dt", false},
    {"residual", 3, 44, "res", false},
    {"log.residual", 3, 45, "log", false},
    {"orig(res)", 1, 46, "orig(res)", false},
    {"cell(res)", 1, 47, "cell(res)", false},
    {"zone(res)", 1, 48, "zone(res)", false},
    {"minimal.timestep", 3, 49, "minimal.timestep", true},
    {"orig(minimal.timestep)", 1, 50, "orig(minimal.timestep)", true},
    {"cell(minimal.timestep)", 1, 51, "cell(minimal.timestep)", true},
    {"zone(minimal.timestep)", 0, 52, "zone(minimal.timestep)", true},
    {"petsc.residual", 3, kLogPetscResidual, "petsc.res", false},
    {"petsc.iters", 1, 91, "petsc.iters", false},
};

}  // namespace

int sys_ctor_parse_plot(sys_words_t& words, const system_t* system, const sys_plot_items_t& items)
{
  const unique_t* plot = find_object(words, "missing plot name", "unable to find plot", UNIQUE_PLOT);
  return plot && add_items(words, system, items, OUTPUT_COLUMN_PLOT, plot->index, "unknown plot");
}

int sys_ctor_parse_table(sys_words_t& words, const system_t* system, const sys_plot_items_t& items)
{
  const unique_t* table = find_object(words, "missing table name", "unable to find table", UNIQUE_TABLE);
  return table && add_items(words, system, items, OUTPUT_COLUMN_TABLE, table->index, items.unknown_table);
}

int sys_ctor_parse_log(sys_words_t& words, system_t* system, std::span<const sys_log_item_t> logs)
{
  const unique_t* entry = find_object(words, "missing log name", "unable to find log", UNIQUE_LOG);
  if (!entry) return 0;
  log_t* log = log_get(entry->index);
  // The time march must be known before this runs, because it decides whether the minimal.timestep
  // items exist at all. In the single-pass march they end as an unknown log unless the system
  // lists the same word itself.
  const bool single_pass = system_time_march_is_petsc_single_pass(g_time_march);
  while (const char* item = words.next_item()) {
    const log_item_t* found = nullptr;
    for (const log_item_t& l : kLogItems)
      if (std::strcmp(l.item, item) == 0 && !(l.global && single_pass)) found = &l;
    // The system's own items are searched only when the shared table has no match, so a shared
    // word cannot be redefined by a system.
    const sys_log_item_t* own = nullptr;
    for (const sys_log_item_t& l : logs)
      if (!found && std::strcmp(l.item, item) == 0) own = &l;
    if (own) {
      if (!log_add_variable(log, own->width, own->code, LOG_SYSTEM, static_cast<int>(system->global_index),
                            own->label, system->name))
        return 0;
      continue;
    }
    if (!found) return option_error_word(words.line(), item, "unknown log");
    // Asking for the item also switches on the run-wide flag for it, and nothing here switches it
    // off again.
    if (found->global) g_log_minimal_timestep = 1;
    if (found->code == kLogPetscResidual) system->log_petsc_residual = 1;
    const int ok = found->global
                       ? log_add_variable(log, found->width, found->code, LOG_RUN, -1, found->label, "")
                       : log_add_variable(log, found->width, found->code, LOG_SYSTEM,
                                          static_cast<int>(system->global_index), found->label, system->name);
    if (!ok) return 0;
  }
  return 1;
}

// ---- the options every flow system shares --------------------------------------------------

namespace {

int read_relax_adaptive(sys_words_t& words, system_t* system)
{
  double a = 0.0, b = 0.0;
  std::int32_t orders = 0;
  // All three numbers are read and checked before the system is touched. With "0.1 1.0 3" a is
  // 0.1, b is 1.0 and orders is 3, and only then is adaptive set.
  const char* missing = "missing adaptive relax parameters";
  if (!words.real("-relax.adaptive", &a, missing) || !words.real("-relax.adaptive", &b, missing) ||
      !words.integer("-relax.adaptive", &orders, missing))
    return 0;
  if (orders < 1)
    return option_error_reason(words.line(), "adaptive relax e_t should be a positive integer (orders of magnitude)");
  system->relax.a = a;
  system->relax.b = b;
  system->relax.orders = orders;
  system->relax.adaptive = 1;
  return 1;
}

int read_cell_gradient(sys_words_t& words, const char* option, system_t* system)
{
  if (!words.keyword(option, kCellGradients, &system->cell_gradient, "missing cell gradient", "unknown cell gradient"))
    return 0;
  // The least-squares methods need their stencils from the grid reader.
  if (system->cell_gradient >= 1 && system->cell_gradient <= 3) g_least_squares_gradient = 1;
  return 1;
}

int read_damp(sys_words_t& words, const char* option, system_t* system)
{
  double d = 0.0;
  if (!words.real(option, &d, "missing sor")) return 0;
  // Both factors are overwritten, so the order on the line matters. "-damp 0.5 -damp.diffusion
  // 0.2" leaves 0.5 and 0.2, while the reverse order leaves 0.5 for both.
  system->damp_convection = system->damp_diffusion = d;
  return 1;
}

int read_mlp_k(sys_words_t& words, const char* option, system_t* system)
{
  double k = 0.0;
  if (!words.non_negative(option, &k, "missing mlp k")) return 0;
  // As with the damping, this replaces both constants, so a separate k1 or k2 has to follow it on
  // the line to take effect.
  system->limiter.k1 = system->limiter.k2 = k;
  return 1;
}

}  // namespace

// Success and recognition are reported apart. An option that is not shared gives 1 with `taken`
// false, so the caller must look at `taken` first and may then try the word elsewhere or refuse
// it.
int sys_ctor_common_option(sys_words_t& words, const char* option, system_t* system, const sys_plot_items_t& items,
                           bool* taken)
{
  *taken = true;
  const auto is = [option](const char* name) { return std::strcmp(option, name) == 0; };
  const char* w = option;
  if (is("-time.step")) return sys_ctor_read_ramp(words, &system->ramp);
  // The assignment yields 1, which doubles as the success result; the two flags below work the
  // same way.
  if (is("-freeze")) return system->frozen = 1;
  if (is("-implicit.jacobi")) return system->implicit_jacobi = 1;
  if (is("-test.linear.solver")) return system->test_linear_solver = 1;
  if (is("-cell.gradient")) return read_cell_gradient(words, w, system);
  if (is("-face.gradient"))
    return words.keyword(w, kFaceGradients, &system->face_gradient, "missing face gradient", "unknown face gradient");
  if (is("-limiter")) return words.keyword(w, kLimiters, &system->limiter.kind, "missing limiter", "unknown limiter");
  if (is("-damp")) return read_damp(words, w, system);
  if (is("-damp.convection")) return words.real(w, &system->damp_convection, "missing sor");
  if (is("-damp.diffusion")) return words.real(w, &system->damp_diffusion, "missing sor");
  if (is("-relax")) {
    // The factor is already stored when the test fails, so a 0 from here must stop the set-up.
    if (!words.real(w, &system->relax.omega, "missing relax parameter")) return 0;
    return system->relax.omega > 0.0 ? 1 : option_error_word(words.line(), w, "must be above 0");
  }
  if (is("-relax.adaptive")) return read_relax_adaptive(words, system);
  if (is("-iteration.convergence")) {
    // The decades the residual falls by: a positive value would be met at once.
    if (!words.real(w, &system->convergence, "missing convergence")) return 0;
    return system->convergence <= 0.0 ? 1 : option_error_word(words.line(), w, "must not be above 0");
  }
  if (is("-mlp.k")) return read_mlp_k(words, w, system);
  if (is("-mlp.k1")) return words.non_negative(w, &system->limiter.k1, "missing mlp k1");
  if (is("-mlp.k2")) return words.non_negative(w, &system->limiter.k2, "missing mlp k2");
  if (is("-venka.k")) return words.non_negative(w, &system->limiter.venka_k, "missing venka k");
  if (is("-plot")) return sys_ctor_parse_plot(words, system, items);
  if (is("-table")) return sys_ctor_parse_table(words, system, items);
  if (is("-log")) return sys_ctor_parse_log(words, system, items.logs);
  *taken = false;
  return 1;
}

namespace {

int flow_option(sys_words_t& words, const char* w, system_t* system, std::span<const sys_keyword_t> models,
                const sys_plot_items_t& items)
{
  // A model word met among the options is accepted and has no effect, since the model has already
  // been chosen by the time the options are walked.
  if (sys_keyword_find(models, w)) return 1;
  if (std::strcmp(w, "-convection.noslip.diagonal") == 0)
    return words.keyword(w, sys_wall_diagonals(), &system->model.flow.wall_convection_diagonal,
                         "missing wall convection diagonal estimation method",
                         "unknown wall convection diagonal estimation method");
  if (std::strcmp(w, "-rossow.delta") == 0) return words.real(w, &system->model.flow.rossow_delta, "missing delta");
  bool taken = false;
  const int ok = sys_ctor_common_option(words, w, system, items, &taken);
  // A recognised option passes on its own result, so a bad value is not reported a second time as
  // an unknown token.
  if (taken) return ok;
  return option_error_word(words.line(), w, "unknown token");
}

}  // namespace

int sys_flow_read_options(system_t* system, const char* line, const std::vector<std::string>& args,
                          std::span<const sys_keyword_t> models, const sys_plot_items_t& items)
{
  sys_words_t words(line, args);
  // The model is settled before any option is read, and a line without a known one fails at once.
  // Its code replaces the -1 from the flow defaults.
  const sys_keyword_t* model = sys_keyword_find(models, words.model_word());
  if (!model) return option_error_reason(line, "missing system type");
  system->viscous_model = model->code;
  while (!words.at_end())
    if (!flow_option(words, words.next(), system, models, items)) return 0;
  return 1;
}

// ---- storage requests ----------------------------------------------------------------------

void sys_ctor_request(std::int32_t* table, int first, int count, std::int32_t mark)
{
  // Covers first up to but not including first + count, and replaces whatever mark a slot had
  // before.
  for (int k = first; k < first + count; ++k) table[k] = mark;
}

int sys_ctor_append_exchange(int first, int count)
{
  solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
  for (int k = first; k < first + count; ++k) {
    // The capacity is not stored but follows from the count, growing in steps of 50. At count 49
    // the entry still fits, and at count 50 the list grows to 100. Code that appends to this list
    // in another way would have to keep the same steps.
    if (x.count[0] % 50 == 0) {
      void* grown = std::realloc(x.index[0], (x.count[0] + 50) * sizeof(std::uint32_t));
      // The old list is still valid when realloc fails, and since the pointer and count are
      // untouched, the entries appended so far remain usable.
      if (!grown) {
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
                   (x.count[0] + 50) * sizeof(std::uint32_t));
        return 0;
      }
      x.index[0] = static_cast<std::uint32_t*>(grown);
    }
    x.index[0][x.count[0]++] = static_cast<std::uint32_t>(k);
  }
  return 1;
}

void sys_ctor_carry_riders(system_t* frozen_flow)
{
  // The frozen variant must already be in the selection table, because it is copied here over the
  // normal convective face entry.
  frozen_flow->select.face[FPTR_FACE_RHS_CONV] = frozen_flow->select.face_conv_frozen;
  sys_uns_install_local_dt(frozen_flow);
}

void sys_ctor_request_geometry(solver_t* solver)
{
  // The + 1 makes the range include the volume slot itself. It relies on the slots from X to the
  // volume being numbered without gaps.
  sys_ctor_request(solver->cell_slots, ZONE_CELL_X, ZONE_CELL_VOLUME - ZONE_CELL_X + 1, -2);
  sys_ctor_request(solver->cell_slots, ZONE_CELL_VOLUME_WEIGHT, 1, -2);
  // The face slots past the geometry belong to the systems that request them.
  sys_ctor_request(solver->face_slots, 0, ZONE_FACE_GEOMETRY_SLOTS, -2);
}

void sys_ctor_request_face_weights(const system_t* system)
{
  constexpr std::int32_t kInviscid = 0;
  // Both the face gradient and the model code come from the option line, so this has to run after
  // it is read. An inviscid system does not raise the flag even with the diamond gradient.
  if (system->face_gradient == 1 && system->viscous_model != kInviscid) g_solver.solver[PARALLEL_SOLVER_FV].diamond = 1;
}

void sys_ctor_request_sets(solver_t* solver, system_t* system, std::uint32_t neq, const sys_set_slots_t& slots)
{
  std::int32_t* cells = solver->cell_slots;
  const auto n = static_cast<int>(neq);
  sys_ctor_request(cells, slots.q, n);
  system->neq = neq;
  system->first_slot = slots.q;
  system->sets[SYSTEM_SET_Q] = slots.q;
  system->node_slot = SOLVER_NODE_SLOTS;
  // In dual time a frozen system keeps its time levels too (they equal its
  // state), which the steps shift, save and load as any other system's.
  if (g_dual_time) {
    sys_ctor_request(cells, slots.dt0, n);
    sys_ctor_request(cells, slots.dt1, n);
  }
  // A frozen system in a run without dual time keeps the unset markers for both levels. An
  // unfrozen one gets their positions in any run, but only dual time requests the slots above.
  if (g_dual_time || !system->frozen) {
    system->sets[SYSTEM_SET_DT0] = slots.dt0;
    system->sets[SYSTEM_SET_DT1] = slots.dt1;
  }
  // A frozen system is not advanced, so it needs no time step, residual or update storage.
  if (system->frozen) return;
  sys_ctor_request(cells, slots.time_step, 1);
  // The single-pass march gets the local time step but none of the sets below, whose entries keep
  // their defaults.
  if (!system_time_march_is_petsc_single_pass(g_time_march)) {
    sys_ctor_request(cells, slots.rhs, n);
    system->sets[SYSTEM_SET_RHS] = slots.rhs;
    if (system->test_linear_solver) {
      sys_ctor_request(cells, slots.linres, n);
      system->sets[SYSTEM_SET_LINRES] = slots.linres;
    }
    sys_ctor_request(cells, slots.dq, n);
    system->sets[SYSTEM_SET_DQ] = slots.dq;
    if (system->implicit_jacobi) {
      sys_ctor_request(cells, slots.jacobi, n);
      system->sets[SYSTEM_SET_JACOBI] = slots.jacobi;
    } else {
      // Without its own storage the Jacobi set shares that of the update: each entry holds the
      // number of the matching dq slot in place of a request mark. With dq at 40 and jacobi at 60,
      // entry 62 becomes 42. The set index below points at dq to match.
      for (int k = 0; k < n; ++k) cells[slots.jacobi + k] = slots.dq + k;
      system->sets[SYSTEM_SET_JACOBI] = slots.dq;
    }
    // The position is recorded for every march that gets this far, but the slots are requested
    // only for one that keeps its start state.
    system->sets[SYSTEM_SET_RKN] = slots.rkn;
    if (system_time_march_keeps_start_state(g_time_march)) sys_ctor_request(cells, slots.rkn, n);
  }
}

int sys_ctor_request_gradient_group(solver_t* solver, int first, int count)
{
  const bool single_pass = system_time_march_is_petsc_single_pass(g_time_march);
  std::int32_t* table = solver->cell_slots;
  // Several systems may ask for the same gradients. Testing the first slot stands for the whole
  // group, so a group must always be requested with the same bounds. Without this test its slots
  // would enter the exchange list twice.
  if (table[first] != SLOT_UNSET) return 1;
  sys_ctor_request(table, first, count);
  // The single-pass march does not put the gradients on the exchange list, so there the request
  // cannot fail.
  return single_pass ? 1 : sys_ctor_append_exchange(first, count);
}

// Has to run before the options are read, because it clears the flags that "-freeze",
// "-implicit.jacobi" and "-test.linear.solver" set.
void sys_ctor_defaults(system_t* system)
{
  g_solver.solver[PARALLEL_SOLVER_FV].in_use = 1;
  system->relax_map_slot = SOLVER_CELL_SLOTS;
  system->frozen = system->implicit_jacobi = system->test_linear_solver = 0;
  system->limiter.venka_k = 5.0;
  // The slot count is one past the last slot index, so it marks a set that has no storage yet.
  for (auto& s : system->sets) s = SOLVER_CELL_SLOTS;
}

void sys_ctor_flow_defaults(system_t* system)
{
  sys_ctor_defaults(system);
  // No model has this code, so it stands for a choice not yet made.
  system->viscous_model = -1;
  // Code 2 is "analytic" in the wall diagonal table.
  system->model.flow.wall_convection_diagonal = 2;
  system->model.flow.energy_component = 4;  // r, r u, r v, r w, r E
  system->limiter.k1 = system->limiter.k2 = 5.0;
}

// Returns 0 so that a check can report and fail in one statement.
int sys_ctor_refuse(const char* what)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, what);
  return 0;
}

int sys_ctor_check_march_sweeps()
{
  // Depends on the time march alone, so unlike the next check it does not need the system's
  // options.
  if (g_time_march == TIME_MARCH_IMPLICIT_LGS || g_time_march == TIME_MARCH_IMPLICIT_DDADI)
    return sys_ctor_refuse("implicit.lgs and implicit.ddadi time marches (they make no sweep)");
  return 1;
}

int sys_ctor_check_single_pass_relaxation(const system_t* system)
{
  // Meaningful only after the option line is read, since that is where relax.adaptive becomes 1.
  if (system_time_march_is_petsc_single_pass(g_time_march) && system->relax.adaptive == 1)
    return sys_ctor_refuse("-relax.adaptive with the implicit.sp.petsc time march");
  return 1;
}
