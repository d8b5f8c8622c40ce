/*
 * Keeps the registry of equation-of-state records and does the work that gas models share: reading
 * a line, filling a record and binding it. eos_parse_model reads the line into a parameter array,
 * lets the model list its slot functions, adds the record through eos_add and runs the model's
 * bind hook. eos_bind_system can then supply free-stream values and bind again. The records live
 * in one growing array, so eos_init must run before the first add, and eos_dealloc ends the use of
 * every record. The cell and face helpers fetch a state from per-cell arrays and pass it to a
 * slot.
 */
#include "gas/eos.h"

#include <cstdlib>
#include <cstring>

#include "core/bc_param.h"
#include "core/global.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/unique.h"

namespace {

// eos_add appends here and gives the new record its position in this array as index.
global_array_t g_eos;

// F is deduced from the field, so the cast restores the calling form that eos_pair erased. The
// compiler cannot check the match: a function listed under a slot with other arguments is stored
// all the same, and calling it through the wrong type is undefined behaviour.
template <typename F>
void set_slot(F* field, eos_fn_t fn)
{
  *field = reinterpret_cast<F>(fn);
}

// Stores one slot function into the field of its slot number.
void store_slot(eos_t* e, int slot, eos_fn_t fn)
{
  switch (slot) {
    case EOS_SLOT_P: set_slot(&e->p, fn); break;
    case EOS_SLOT_T: set_slot(&e->T, fn); break;
    case EOS_SLOT_R: set_slot(&e->r, fn); break;
    case EOS_SLOT_C_HV: set_slot(&e->cHV, fn); break;
    case EOS_SLOT_C_RPT: set_slot(&e->cRPT, fn); break;
    case EOS_SLOT_CP: set_slot(&e->cp_fn, fn); break;
    case EOS_SLOT_CONSTANT: set_slot(&e->constant, fn); break;
    case EOS_SLOT_GAMMA: set_slot(&e->gamma_fn, fn); break;
    case EOS_SLOT_E: set_slot(&e->e, fn); break;
    case EOS_SLOT_H_RPE: set_slot(&e->h_rpe, fn); break;
    case EOS_SLOT_P_RC: set_slot(&e->p_rc, fn); break;
    case EOS_SLOT_P_CONS: set_slot(&e->p_cons, fn); break;
    case EOS_SLOT_R_PTR: set_slot(&e->r_pTR, fn); break;
    case EOS_SLOT_C_RPGAMMA: set_slot(&e->c_rpgamma, fn); break;
    case EOS_SLOT_P_RTR: set_slot(&e->p_rTR, fn); break;
    case EOS_SLOT_T_RPR: set_slot(&e->T_rpR, fn); break;
    case EOS_SLOT_EPSILON_E: set_slot(&e->epsilon_E, fn); break;
    case EOS_SLOT_E_EPSILON: set_slot(&e->E_epsilon, fn); break;
    case EOS_SLOT_EPSILON_PT: set_slot(&e->epsilon_pT, fn); break;
    case EOS_SLOT_CP_PT: set_slot(&e->cp_pT, fn); break;
    case EOS_SLOT_P_REPSILON: set_slot(&e->p_repsilon, fn); break;
    case EOS_SLOT_T_REPSILON: set_slot(&e->T_repsilon, fn); break;
    case EOS_SLOT_C_REPSILON: set_slot(&e->c_repsilon, fn); break;
    case EOS_SLOT_NORM_LENGTH: set_slot(&e->norm_length, fn); break;
    case EOS_SLOT_NORM_P: set_slot(&e->norm_p, fn); break;
    case EOS_SLOT_NORM_T: set_slot(&e->norm_T, fn); break;
    case EOS_SLOT_NORM_R: set_slot(&e->norm_r, fn); break;
    case EOS_SLOT_NORM_E: set_slot(&e->norm_e, fn); break;
    case EOS_SLOT_NORM_C: set_slot(&e->norm_c, fn); break;
    case EOS_SLOT_NORM_C2: set_slot(&e->norm_c2, fn); break;
    case EOS_SLOT_NORM_MU: set_slot(&e->norm_mu, fn); break;
    case EOS_SLOT_NORM_RE: set_slot(&e->norm_Re, fn); break;
    case EOS_SLOT_DRDP_T: set_slot(&e->drdp_T, fn); break;
    case EOS_SLOT_DRDT_P: set_slot(&e->drdT_p, fn); break;
    case EOS_SLOT_DHDP_T: set_slot(&e->dhdp_T, fn); break;
    case EOS_SLOT_DHDT_P: set_slot(&e->dhdT_p, fn); break;
    case EOS_SLOT_DHDP_R: set_slot(&e->dhdp_r, fn); break;
    case EOS_SLOT_DHDR_P: set_slot(&e->dhdr_p, fn); break;
    case EOS_SLOT_PARTIAL_DPDR_REPSILON: set_slot(&e->partial_dpdr_repsilon, fn); break;
    case EOS_SLOT_PARTIAL_DPDEPSILON_REPSILON: set_slot(&e->partial_dpdepsilon_repsilon, fn); break;
    case EOS_SLOT_DPDRE_REPSILON: set_slot(&e->dpdre_repsilon, fn); break;
    case EOS_SLOT_DPDR_REPSILONV2: set_slot(&e->dpdr_repsilonV2, fn); break;
    case EOS_SLOT_PARTIAL_DTDR_REPSILON: set_slot(&e->partial_dTdr_repsilon, fn); break;
    case EOS_SLOT_PARTIAL_DTDEPSILON_REPSILON: set_slot(&e->partial_dTdepsilon_repsilon, fn); break;
    // Both eos_add and eos_set run pairs_valid before they reach this switch, so a number from a
    // model's table does not get here. A new slot needs a case above as well as a larger
    // EOS_SLOT_COUNT.
    default: kavex_assert_msg(0, "eos slot number out of range");
  }
}

// Every slot number of a model's table must name one of the 44 slots.
int pairs_valid(const eos_slot_pair_t pairs[EOS_SLOT_COUNT])
{
  for (int i = 0; i < EOS_SLOT_COUNT; ++i)
    if (pairs[i].slot < 0 || pairs[i].slot >= EOS_SLOT_COUNT) return 0;
  return 1;
}

// Takes ownership of own_name and overwrites e->name without freeing it, so a caller that reuses a
// record must clear the old name first. molecular, slot_init and the derived values such as R and
// cp are left untouched.
void fill(eos_t* e, const unique_t* entry, char* own_name, const eos_param_t param[EOS_PARAM_COUNT],
          const eos_slot_pair_t pairs[EOS_SLOT_COUNT], eos_print_f print, eos_bind_f bind)
{
  e->name = own_name;
  e->id = entry->id;
  e->index = entry->index;
  for (int i = 0; i < EOS_PARAM_COUNT; ++i) e->param[i] = param[i];
  e->bind = bind;
  e->print = print;
  // The slot number decides the field, so the order of the pairs in the table does not matter.
  for (int i = 0; i < EOS_SLOT_COUNT; ++i) store_slot(e, pairs[i].slot, pairs[i].fn);
  // On a new record this repeats the memset of eos_add; on a record refilled by eos_set it drops
  // the links set for its previous contents.
  for (auto& link : e->table_link) link = nullptr;
}

}  // namespace

int eos_init()
{
  global_array_setup(&g_eos, sizeof(eos_t), 5);
  return 1;
}

int eos_count() { return static_cast<int>(g_eos.count); }

eos_t* eos_get(std::uint32_t i)
{
  // The index is unsigned, so one comparison also catches a negative int: -1 arrives as
  // 4294967295.
  kavex_assert(i < g_eos.count);
  return static_cast<eos_t*>(global_array_at(&g_eos, i));
}

eos_t* eos_add(std::uint32_t id, const char* name, const eos_param_t param[EOS_PARAM_COUNT],
               const eos_slot_pair_t pairs[EOS_SLOT_COUNT], eos_print_f print, eos_bind_f bind)
{
  // A bad table is checked before anything is registered, so that a failed
  // add leaves neither a name nor a half-filled record behind.
  if (!pairs_valid(pairs)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
    return nullptr;
  }
  // The count is read before the array grows, so it equals the position the new record will take:
  // with two records present the index is 2, and eos_get(2) then returns this one.
  const unique_t* entry = unique_add(id, static_cast<std::uint32_t>(eos_count()), UNIQUE_EOS, "%s", name);
  if (!entry) return nullptr;
  char* own_name = strdup(entry->name);
  // The array grows only once the name copy exists. A failed copy therefore leaves no counted
  // record without a name, which eos_print would otherwise visit.
  auto* e = own_name ? static_cast<eos_t*>(global_array_grow(&g_eos)) : nullptr;
  if (!e) {
    if (!own_name)
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::strlen(entry->name) + 1);
    // Both failures share this cleanup, since free accepts null. Removing the name undoes
    // unique_add, so the same name can be tried again.
    std::free(own_name);
    unique_remove(name);
    return nullptr;
  }
  std::memset(e, 0, sizeof *e);
  // Zero would be a valid transport model index, so the cleared record must be set to "none"
  // explicitly.
  e->molecular = -1;
  fill(e, entry, own_name, param, pairs, print, bind);
  return e;
}

// Refills an existing record in place, so pointers to it stay valid. The bind hook is stored but
// not called: values derived from the parameters keep their old state until the caller binds the
// record.
int eos_set(eos_t* eos, const unique_t* entry, const eos_param_t param[EOS_PARAM_COUNT],
            const eos_slot_pair_t pairs[EOS_SLOT_COUNT], eos_print_f print, eos_bind_f bind)
{
  if (!pairs_valid(pairs)) return 0;
  // The new name is copied before the old one is freed, so running out of memory leaves the record
  // as it was.
  char* own_name = strdup(entry->name);
  if (!own_name) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::strlen(entry->name) + 1);
    return 0;
  }
  eos_clear_string(&eos->name);
  fill(eos, entry, own_name, param, pairs, print, bind);
  return 1;
}

void eos_help_name(std::FILE* f)
{
  std::fprintf(f, "%s $name\n", "-name");
  std::fprintf(f, "\tSets the name of the equation of state (EOS).\n");
}

void eos_help_reference_values(std::FILE* f, double length, double p, double T)
{
  std::fprintf(f, "%s #Length\n", "-ref.length");
  std::fprintf(f, "\tSets reference length; for Reynolds evaluation; default is: %lf\n", length);
  std::fprintf(f, "%s #p\n", "-ref.p");
  std::fprintf(f, "\tSets reference pressure; for normalization factor evaluation; default is: %lf\n", p);
  std::fprintf(f, "%s #T\n", "-ref.T");
  std::fprintf(f, "\tSets reference Temperature; for normalization factor evaluation; default is: %lf\n", T);
}

int eos_print(std::FILE* stream)
{
  // Other ranks skip the table and still report success.
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  log_section(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, "EOS");
  for (int i = 0; i < eos_count(); ++i) {
    eos_t* e = eos_get(static_cast<std::uint32_t>(i));
    log_fprintf(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, 80, static_cast<long>(i + 1), e->name, static_cast<long>(e->id));
    e->print(e, stream);
  }
  return 1;
}

namespace {

// Values no gas can have: c_v = R / (gamma - 1) needs gamma above 1, and the
// gas constant and the reference values divide. Null when the value is
// possible.
const char* impossible_value(int entry, double value)
{
  // The tests are written as "greater than" so that NaN fails them too. A gamma of exactly 1 is
  // refused because cp = R * gamma / (gamma - 1) would divide by zero. Entries without a case,
  // such as the formation enthalpy, may take any sign.
  switch (entry) {
    case EOS_PARAM_GAMMA: return value > 1.0 ? nullptr : "the ratio of specific heats must be greater than 1";
    case EOS_PARAM_R: return value > 0.0 ? nullptr : "the gas constant must be positive";
    case EOS_PARAM_REF_LENGTH:
    case EOS_PARAM_REF_T:
    case EOS_PARAM_REF_P: return value > 0.0 ? nullptr : "a reference value must be positive";
    default: return nullptr;
  }
}

}  // namespace

// Words are taken as key and value in turn. Values go straight into param, so after a failure the
// array may be partly changed and should be discarded. When a key is repeated, the later value
// wins.
int eos_read_model_line(const char* line, const eos_line_key_t* keys, std::size_t key_count,
                        eos_param_t param[EOS_PARAM_COUNT])
{
  option_reader_t in(line);
  if (!in.check_not_empty()) return 0;
  while (const char* word = in.next()) {
    const eos_line_key_t* key = nullptr;
    for (std::size_t k = 0; k < key_count && !key; ++k)
      if (std::strcmp(word, keys[k].key) == 0) key = &keys[k];
    if (!key) return in.garbage(word);
    // The value must still be consumed, or it would be taken for the next key: in "-name air
    // -gamma 1.3" the word "air" would be reported as garbage.
    if (key->entry < 0) {
      const char* skipped = nullptr;
      if (!in.word(&skipped, key->missing)) return 0;
    } else {
      if (!in.real(&param[key->entry].value, key->missing)) return 0;
      if (const char* reason = impossible_value(key->entry, param[key->entry].value))
        return option_error_word(in.line(), in.current(), reason);
      // Marks the value as the user's own, which stops eos_bind_system from replacing it.
      param[key->entry].given = 1;
    }
  }
  return 1;
}

int eos_parse_model(std::uint32_t id, const char* name, std::int32_t molecular, const char* line,
                    const eos_line_key_t* keys, std::size_t key_count, eos_param_t param[EOS_PARAM_COUNT],
                    eos_slot_init_f slots, eos_print_f print, eos_bind_f bind, const char* module)
{
  // The line is read completely before anything is registered, so a faulty line adds no record.
  if (!eos_read_model_line(line, keys, key_count, param)) return 0;
  eos_slot_pair_t pairs[EOS_SLOT_COUNT];
  slots(pairs);
  eos_t* e = eos_add(id, name, param, pairs, print, bind);
  if (!e) {
    std::printf("problem with creating new eos line file %s, line %d\n", module, __LINE__);
    return 0;
  }
  e->slot_init = slots;
  // The transport model must be set before the bind call, because a hook may read it to derive its
  // reference viscosity.
  e->molecular = molecular;
  // There is no free stream at this point, so a hook must accept null and work from the line's
  // values and the defaults.
  return bind(e, nullptr);
}

// Free-stream values replace only what the line left open: with "-ref.p 50000" the pressure stays
// 50000 while an unset temperature follows the free stream. The given flags are not changed, so a
// later call with another free stream takes effect as well. The hook runs last because it derives
// its factors from these entries.
int eos_bind_system(eos_t* eos, const bc_param_t* freestream)
{
  eos_param_t* param = eos->param;
  if (!param[EOS_PARAM_REF_P].given) param[EOS_PARAM_REF_P].value = freestream->p.value;
  if (!param[EOS_PARAM_REF_T].given) param[EOS_PARAM_REF_T].value = freestream->T.value;
  if (!param[EOS_PARAM_REF_MACH].given) param[EOS_PARAM_REF_MACH].value = freestream->reference_mach.value;
  if (!param[EOS_PARAM_REF_LENGTH].given) param[EOS_PARAM_REF_LENGTH].value = freestream->reference_longitudinal.value;
  return eos->bind(eos, freestream);
}

void eos_dealloc()
{
  // The names are separate allocations reached through the records, so they go before the array
  // itself.
  for (int i = 0; i < eos_count(); ++i) eos_clear_string(&eos_get(static_cast<std::uint32_t>(i))->name);
  global_array_release(&g_eos);
}

// Leaves the pointer null, so clearing the same string twice does no harm.
void eos_clear_string(char** p)
{
  if (*p) std::free(*p);
  *p = nullptr;
}

// k is per unit mass and comes from the caller; the PHYS_VALUE_RK array is not read here.
double eos_cell_p_cons(const eos_t* eos, double* const* values, uint_t cell, double k)
{
  return eos->p_cons(eos, values[PHYS_VALUE_R][cell], values[PHYS_VALUE_RU][cell], values[PHYS_VALUE_RV][cell],
                     values[PHYS_VALUE_RW][cell], values[PHYS_VALUE_RE][cell], k);
}

double eos_cell_cp(const eos_t* eos, double* const* values, uint_t cell)
{
  return eos->cp_fn(eos, values[PHYS_VALUE_R][cell], values[PHYS_VALUE_P][cell], values[PHYS_VALUE_T][cell]);
}

// Averages density, pressure and temperature first and evaluates cp once, rather than averaging
// two cp values. Cells at 300 K and 320 K give cp at 310 K.
double eos_face_cp(const eos_t* eos, double* const* values, uint_t cell0, uint_t cell1)
{
  const double* r = values[PHYS_VALUE_R];
  const double* p = values[PHYS_VALUE_P];
  const double* T = values[PHYS_VALUE_T];
  return eos->cp_fn(eos, 0.5 * (r[cell0] + r[cell1]), 0.5 * (p[cell0] + p[cell1]), 0.5 * (T[cell0] + T[cell1]));
}
