/*
 * Reads the options the ablation systems share and turns the resulting flags into solver
 * operations. ablation_words_t is a cursor over one line's words; ablation_read_common matches one
 * option at a time, pulls its values from that cursor and leaves words it does not know to the
 * caller. Flags and node sets must be in place before ablation_common_finish, which picks
 * operations from those flags and may point the Jacobi set at another one. Storage requests go
 * into the finite-element tables of the shared g_solver.
 */
#include "ablation/sys_ablation_common.h"

#include <cstdlib>
#include <cstring>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/solver_state.h"
#include "core/log_monitor.h"
#include "core/option_parse.h"
#include "core/output_columns.h"
#include "core/unique.h"
#include "solver/system_petsc.h"
#include "system/sys_uns_fe.h"
#include "zone/zone_fptr.h"
#include "zone/zone_slots.h"
#include "zone/zone_stack.h"

// The vector is held by reference and words are handed out as pointers into it, so it must outlive
// this object and every word taken from it. For the words "-relax", "0.5", "-ablation" end_ is 2
// and the last word is out of reach.
ablation_words_t::ablation_words_t(const char* line, const std::vector<std::string>& args)
    : line_(line), args_(args), end_(!args.empty() && args.back() == "-ablation" ? args.size() - 1 : args.size())
{
}

int ablation_words_t::word(const char** value, const char* missing)
{
  if (at_end()) return option_error_reason(line_, missing);
  *value = next();
  return 1;
}

int ablation_words_t::real(double* value, const char* missing)
{
  const char* w = nullptr;
  if (!word(&w, missing)) return 0;
  if (!option_parse_double(w, value)) return option_error_not_number(line_, w);
  return 1;
}

int ablation_words_t::integer(std::int32_t* value, const char* missing)
{
  const char* w = nullptr;
  if (!word(&w, missing)) return 0;
  long v = 0;
  // Where long has 64 bits, 3000000000 parses but is refused here instead of being cut to 32 bits
  // by the cast below.
  if (!option_parse_long(w, &v) || v < INT32_MIN || v > INT32_MAX) return option_error_not_number(line_, w);
  *value = static_cast<std::int32_t>(v);
  return 1;
}

namespace {

struct log_item_t {
  const char* keyword;
  int width;
  int code;
  const char* label;
};

const log_item_t kLogItems[] = {
    {"time", LOG_WIDTH_21, 3, "time"},
    {"dt", LOG_WIDTH_21, 5, "dt"},
    {"residual", LOG_WIDTH_21, 44, "res"},
    {"log.residual", LOG_WIDTH_21, 45, "log"},
    {"petsc.residual", LOG_WIDTH_21, 90, "petsc.res"},
    {"petsc.iters", LOG_WIDTH_9, 91, "petsc.iters"},
};

// The named object of a kind after "-table", "-plot" or "-log".
const unique_t* object_of(ablation_words_t& words, std::uint32_t kind, const char* missing, const char* unknown)
{
  const char* name = nullptr;
  if (!words.word(&name, missing)) return nullptr;
  const unique_t* entry = unique_find_name(name);
  // A name that belongs to another kind of object counts as unknown, because callers use the
  // entry's index as an index of the kind they asked for.
  if (!entry || entry->kind != kind) {
    option_error_word(words.line(), unknown, name);
    return nullptr;
  }
  return entry;
}

// The items of "-table" or "-plot", up to the next option: every entry of
// the item's keyword.
int read_items(ablation_words_t& words, const system_t* system, output_column_kind_e kind,
               std::span<const ablation_item_t> items, std::span<const ablation_item_t> plot_only)
{
  const bool plot = kind == OUTPUT_COLUMN_PLOT;
  const unique_t* object = plot ? object_of(words, UNIQUE_PLOT, "missing plot name", "unable to find plot")
                                : object_of(words, UNIQUE_TABLE, "missing table name", "unable to find table");
  if (!object) return 0;
  while (const char* item = words.peek()) {
    // The option word is peeked at but not consumed, so the caller's loop reads it next. An item
    // can therefore not begin with a dash.
    if (item[0] == '-') break;
    words.next();
    bool found = false;
    // Plot-only items may have a null table label, so for a table the second list is replaced by
    // an empty one and those keywords end as unknown.
    for (std::span<const ablation_item_t> list : {items, plot ? plot_only : std::span<const ablation_item_t>{}})
      for (const ablation_item_t& i : list) {
        if (std::strcmp(i.keyword, item) != 0) continue;
        // The search goes on after a match, which is how one keyword adds several columns.
        found = true;
        if (!output_column_add(kind, object->index, i.code, static_cast<int>(system->global_index),
                               plot ? i.plot_label : i.table_label, system->name))
          return 0;
      }
    if (!found) return option_error_word(words.line(), item, "unknown plot");
  }
  return 1;
}

int read_log(ablation_words_t& words, system_t* system)
{
  const unique_t* object = object_of(words, UNIQUE_LOG, "missing log name", "unable to find log");
  if (!object) return 0;
  log_t* log = log_get(object->index);
  while (const char* item = words.peek()) {
    if (item[0] == '-') break;
    words.next();
    const log_item_t* found = nullptr;
    for (const log_item_t& l : kLogItems)
      if (std::strcmp(l.keyword, item) == 0) found = &l;
    if (!found) return option_error_word(words.line(), item, "unknown log");
    // This quantity also needs a flag on the system; the other log items need just the variable
    // added below.
    if (found->code == 90) system->log_petsc_residual = 1;
    if (!log_add_variable(log, found->width, found->code, LOG_SYSTEM, static_cast<int>(system->global_index),
                          found->label, system->name))
      return 0;
  }
  return 1;
}

int read_relax_adaptive(ablation_words_t& words, system_t* system)
{
  const char* missing = "missing adaptive relax parameters";
  // Counting first means a short line such as "0.5 x" is reported as missing parameters, not as a
  // bad number.
  if (words.remaining() < 3) return option_error_reason(words.line(), missing);
  double a = 0.0, b = 0.0;
  std::int32_t orders = 0;
  // The values go to locals, so a bad third word leaves the system's relaxation settings as they
  // were.
  if (!words.real(&a, missing) || !words.real(&b, missing) || !words.integer(&orders, missing)) return 0;
  if (orders < 1)
    return option_error_reason(words.line(), "adaptive relax e_t should be a positive integer (orders of magnitude)");
  system->relax.a = a;
  system->relax.b = b;
  system->relax.orders = orders;
  system->relax.adaptive = 1;
  return 1;
}

}  // namespace

int ablation_read_common(ablation_words_t& words, const char* w, system_t* system,
                         std::span<const ablation_item_t> items, bool outputs, std::span<const ablation_item_t> plot_only)
{
  const auto is = [w](const char* option) { return std::strcmp(w, option) == 0; };
  // The assigned value 1 doubles as the "read" result, here and in the next two options.
  if (is("-freeze")) return system->frozen = 1;
  if (is("-implicit.jacobi")) return system->implicit_jacobi = 1;
  if (is("-test.linear.solver")) return system->test_linear_solver = 1;
  if (is("-damp")) {
    double d = 0.0;
    if (!words.real(&d, "missing sor")) return 0;
    // One value serves both convection and diffusion; there is no option here to set them apart.
    system->damp_convection = system->damp_diffusion = d;
    return 1;
  }
  if (is("-relax")) return words.real(&system->relax.omega, "missing relax parameter");
  if (is("-relax.adaptive")) return read_relax_adaptive(words, system);
  if (is("-iteration.convergence")) return words.real(&system->convergence, "missing convergence");
  if (is("-log")) return read_log(words, system);
  // With outputs false neither test matches and control falls to the -1 below, which hands the
  // word back to the caller.
  if (outputs && is("-table")) return read_items(words, system, OUTPUT_COLUMN_TABLE, items, plot_only);
  if (outputs && is("-plot")) return read_items(words, system, OUTPUT_COLUMN_PLOT, items, plot_only);
  return -1;
}

void ablation_claim_element_geometry()
{
  // The entries are set to fixed values, so several systems may call this in any order with the
  // same result.
  solver_t& fe = g_solver.solver[PARALLEL_SOLVER_FE];
  for (std::uint32_t k : {ZONE_CELL_X, ZONE_CELL_Y, ZONE_CELL_Z, ZONE_CELL_VOLUME, ZONE_CELL_VOLUME_WEIGHT})
    fe.cell_slots[k] = -2;
  for (std::uint32_t k = 0; k < ZONE_FACE_GEOMETRY_SLOTS; ++k) fe.face_slots[k] = -2;
}

int ablation_exchange_node_slot(std::uint32_t slot)
{
  solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FE];
  for (std::uint64_t k = 0; k < x.count[0]; ++k)
    if (x.index[0][k] == slot) return 1;
  // The capacity is not stored but implied by the count: the array grows by 50 entries whenever
  // the count is a multiple of 50. At count 0 room is made for 50, at count 50 for 100. Code that
  // appends by another growth rule would break this.
  if (x.count[0] % 50 == 0) {
    void* grown = std::realloc(x.index[0], (x.count[0] + 50) * sizeof(std::uint32_t));
    if (!grown) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
                 (x.count[0] + 50) * sizeof(std::uint32_t));
      return 0;
    }
    // The pointer is replaced after the check, because a failed realloc returns null and leaves
    // the old block in place.
    x.index[0] = static_cast<std::uint32_t*>(grown);
  }
  x.index[0][x.count[0]++] = slot;
  return 1;
}

void ablation_common_finish(system_t* system)
{
  const bool jacobi = system->implicit_jacobi == 1;
  system->select.node[FPTR_NODE_COPY_GAUSS_TO_JACOBI] = jacobi ? system_node_select_copy_gauss_to_jacobi : nullptr;
  // Without the separate Jacobi storage both set numbers name the same fields, so a reader of the
  // Jacobi set sees the DQ values directly and no copy kernel is selected above.
  if (!jacobi) system->sets[SYSTEM_NODE_SET_JACOBI] = system->sets[SYSTEM_NODE_SET_DQ];
  if (system->test_linear_solver == 1) system->ops[FPTR_SYSTEM_NODE_SUM_LINRES] = system_node_linres;
  // The forward update is installed when the time march has no Runge-Kutta kind; otherwise the
  // slot is left as it was.
  if (system_time_march_rk_kind(g_time_march) == 0) system->ops[FPTR_SYSTEM_NODE_FORWARD_DQ] = system_node_forward;
}

void ablation_help_head(std::FILE* stream, const char* type)
{
  std::fputs("#########################################\n", stream);
  std::fputs("The following options are explicitly for:\n", stream);
  std::fprintf(stream, "\t%s\n", type);
  std::fprintf(stream, "%s [plot-option]...\n", "-plot");
  std::fputs("\twhere the plot options are:\n", stream);
}

void ablation_install_fe_solve(system_t* s, bool petsc)
{
  // Each slot is written in both cases, so calling this again with the other choice leaves no
  // operation of the former one behind.
  system_op_f* ops = s->ops;
  ops[FPTR_SYSTEM_NODE_CALC_RESIDUAL] = petsc ? SYSTEM_OP_NONE : sys_uns_node_residual_norm;
  ops[FPTR_SYSTEM_PETSC_ALLOC] = petsc ? system_petsc_alloc_finite_elements : SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_PETSC_DEALLOC] = petsc ? static_cast<system_op_f>(system_petsc_dealloc) : SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_FE_ASSEMBLE] = petsc ? sys_uns_fe_petsc_assemble : SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_GET_SOLUTION] = petsc ? sys_uns_fe_petsc_get_solution : SYSTEM_OP_NONE;
  s->model.fe.petsc = petsc ? 1 : 0;
}
