/*
 * Adapts mixture 0 to the operation table in kOps. Each solver or property call copies the
 * caller's hype_state_t into a temporary mcg_state_t, runs the mixture function on it and copies
 * the results back, so nothing is kept here between calls. The caller's state therefore carries
 * everything from one call to the next.
 */
#include "gas/hype_mixture_mcg.h"

#include "chemistry/mcg.h"
#include "chemistry/mcg_equilibrium.h"
#include "core/log.h"
#include "core/unique.h"
#include "gas/hype_table.h"

namespace {

const mcg_t* gas() { return mcg_get(0); }

// The mixture's working state carries what the table filler keeps between
// the calls of one node.
mcg_state_t to_mcg(const hype_state_t* s)
{
  // Fields not listed below start at zero. Y is passed as a pointer, so the solvers write straight
  // into the caller's array; from_mcg() has no Y to copy back.
  mcg_state_t m{};
  m.ns = gas()->ns;
  m.ne = gas()->ne;
  m.M = s->M;
  m.R = s->R;
  m.cv = s->cv;
  m.cp = s->cp;
  m.r = s->r;
  m.p = s->p;
  m.Y = s->Y;
  m.e = s->e;
  m.T = s->T;
  m.c = s->c;
  m.mu = s->mu;
  m.ka = s->ka;
  m.dTdr = s->dTdr;
  m.dTde = s->dTdepsilon;
  m.dpdr = s->dpdr;
  m.dpde = s->dpdepsilon;
  return m;
}

void from_mcg(const mcg_state_t& m, hype_state_t* s)
{
  s->M = m.M;
  s->R = m.R;
  s->cv = m.cv;
  s->cp = m.cp;
  s->r = m.r;
  s->p = m.p;
  s->e = m.e;
  s->T = m.T;
  s->c = m.c;
  s->mu = m.mu;
  s->ka = m.ka;
  s->dTdr = m.dTdr;
  s->dTdepsilon = m.dTde;
  s->dpdr = m.dpdr;
  s->dpdepsilon = m.dpde;
}

int present() { return gas() ? 1 : 0; }
std::uint32_t species_count() { return gas() ? gas()->ns : 0; }
// Needs an existing mixture and i below species_count(); neither is tested here.
const char* species_name(std::uint32_t i) { return gas()->species[i].name; }
const char* composition() { return gas()->composition ? gas()->composition : ""; }

int equilibrium_pT(hype_state_t* s, double p, double T)
{
  mcg_state_t m = to_mcg(s);
  const int ok = mcg_equilibrium_pT(gas(), &m, p, T);
  // The requested p and T are stored, and the state copied back, even when the solver returns 0.
  m.p = p;
  m.T = T;
  from_mcg(m, s);
  return ok;
}

int equilibrium_re(hype_state_t* s, double r, double e)
{
  mcg_state_t m = to_mcg(s);
  const int ok = mcg_equilibrium_re(gas(), &m, r, e);
  m.r = r;
  m.e = e;
  from_mcg(m, s);
  return ok;
}

int evaluate(hype_state_t* s, int kind)
{
  using callback_f = void (*)(const mcg_t*, mcg_state_t*);
  // Indexed by kind, so the order must follow hype_table_kind. Kinds 10 and 11 do nothing because
  // kinds 8 and 9 already fill dT/dr and dT/depsilon.
  static constexpr callback_f kByKind[HYPE_KIND_COUNT] = {
      mcg_state_mu, mcg_state_ka, mcg_state_cp, mcg_state_r, mcg_state_e, mcg_state_p,
      mcg_state_none, mcg_state_c, mcg_state_derivatives_r, mcg_state_derivatives_e, mcg_state_none, mcg_state_none,
  };
  if (kind < 0 || kind >= HYPE_KIND_COUNT) return 0;
  if ((kind == HYPE_MU_PT || kind == HYPE_KA_PT) && (!gas()->mu || !gas()->ka)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, gas()->name, "viscous tables need the transport of the gas mixture");
    return 0;
  }
  mcg_state_t m = to_mcg(s);
  kByKind[kind](gas(), &m);
  from_mcg(m, s);
  return 1;
}

// Every mixture and species leaves, names included; the one mixture
// "mcg_fluid" holds the species and fractions of the stored composition.
int rebuild(const char* key, const char* text, std::uint32_t pairs)
{
  // Species go from the last index down. Names leave the registry first, because they are read
  // from the record that the next call removes.
  while (mcg_specie_count() > 0) {
    const std::uint32_t last = mcg_specie_count() - 1;
    unique_remove(mcg_specie_get(last)->name);
    mcg_specie_remove(last);
  }
  while (mcg_count() > 0) {
    unique_remove(mcg_get(0)->name);
    mcg_remove(0);
  }
  mcg_t* g = mcg_ctor(unique_next_id(), "mcg_fluid", key, pairs, mcg_print, text);
  if (!g) return 0;
  g->ne = 0;
  return 1;
}

const hype_mixture_ops_t kOps = {present, species_count, species_name, composition, equilibrium_pT, equilibrium_re,
                                 evaluate, rebuild};

}  // namespace

const hype_mixture_ops_t* hype_mixture_mcg_ops() { return &kOps; }
