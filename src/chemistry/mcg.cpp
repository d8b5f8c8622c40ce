/*
 * Keeps mixtures and species in two file-wide growable arrays and handles their lookup, removal
 * and release. Each record owns its heap members, which are freed before the record is dropped or
 * its array released. Name lookups and case-insensitive comparisons complete the set.
 */
#include "chemistry/mcg.h"

#include <cstdlib>
#include <cstring>

#include "core/global.h"

namespace {

global_array_t g_mixtures{sizeof(mcg_t), 0, 0, 1, nullptr};
global_array_t g_species{sizeof(mcg_specie_t), 0, 0, 5, nullptr};

// Nulling the pointer after the free makes a repeated release harmless, since free accepts null.
void free_text(char** p)
{
  std::free(*p);
  *p = nullptr;
}

template <typename T>
void free_array(T** p)
{
  std::free(*p);
  *p = nullptr;
}

// Removes element i of a registry, moving the following ones down.
void remove_at(global_array_t* a, std::uint64_t i)
{
  char* base = static_cast<char*>(a->data);
  // Requires i < count, or the unsigned length wraps. Removing element 1 of 4 moves two records
  // down; pointers to later records then refer to the wrong one.
  std::memmove(base + i * a->elem_size, base + (i + 1) * a->elem_size, (a->count - i - 1) * a->elem_size);
  --a->count;
}

}  // namespace

int mcg_init()
{
  global_array_setup(&g_mixtures, sizeof(mcg_t), 1);
  return 1;
}

std::uint32_t mcg_count() { return static_cast<std::uint32_t>(g_mixtures.count); }

mcg_t* mcg_get(std::uint32_t index)
{
  if (index >= g_mixtures.count) return nullptr;
  return static_cast<mcg_t*>(global_array_at(&g_mixtures, index));
}

mcg_t* mcg_grow() { return static_cast<mcg_t*>(global_array_grow(&g_mixtures)); }

// Releases what the mixture owns but not its species, whose storage belongs to the species
// registry. The record itself stays in place.
void mcg_free_mixture(mcg_t* gas)
{
  free_text(&gas->name);
  free_text(&gas->key);
  free_text(&gas->thrm_db);
  free_text(&gas->trns_db);
  free_text(&gas->react_db);
  free_text(&gas->cantera_db);
  free_array(&gas->elements);
  free_text(&gas->composition);
  // The arrays inside each reaction must go before the reaction array that holds their pointers.
  for (std::uint32_t r = 0; r < gas->nr && gas->reactions; ++r) {
    mcg_reaction_t& reaction = gas->reactions[r];
    free_array(&reaction.nu_r);
    free_array(&reaction.nu_p);
    free_array(&reaction.eff);
    free_array(&reaction.order);
  }
  free_array(&gas->reactions);
  // Zero counts keep later loops from walking the freed arrays.
  gas->nr = 0;
  gas->ne = 0;
}

void mcg_remove(std::uint32_t index)
{
  mcg_t* gas = mcg_get(index);
  if (!gas) return;
  mcg_free_mixture(gas);
  remove_at(&g_mixtures, index);
}

void mcg_dealloc()
{
  // Freeing a mixture's members leaves the registry count alone, so the loop reaches every record.
  for (std::uint32_t i = 0; i < mcg_count(); ++i) mcg_free_mixture(mcg_get(i));
  global_array_release(&g_mixtures);
}

int mcg_specie_init()
{
  global_array_setup(&g_species, sizeof(mcg_specie_t), 5);
  return 1;
}

std::uint32_t mcg_specie_count() { return static_cast<std::uint32_t>(g_species.count); }

mcg_specie_t* mcg_specie_get(std::uint32_t index)
{
  if (index >= g_species.count) return nullptr;
  return static_cast<mcg_specie_t*>(global_array_at(&g_species, index));
}

mcg_specie_t* mcg_specie_grow()
{
  return static_cast<mcg_specie_t*>(global_array_grow(&g_species));
}

void mcg_free_specie(mcg_specie_t* s)
{
  free_text(&s->name);
  free_array(&s->wilke_sqrt);
  free_array(&s->wilke_qrt);
  free_array(&s->wilke_den);
  free_array(&s->atoms);
}

void mcg_specie_remove(std::uint32_t index)
{
  mcg_specie_t* s = mcg_specie_get(index);
  // An index outside the registry is ignored.
  if (!s) return;
  mcg_free_specie(s);
  remove_at(&g_species, index);
}

void mcg_specie_dealloc()
{
  for (std::uint32_t i = 0; i < mcg_specie_count(); ++i) mcg_free_specie(mcg_specie_get(i));
  global_array_release(&g_species);
}

std::uint32_t mcg_find_specie(const mcg_t* gas, const char* name)
{
  if (!gas || !name || !gas->species) return MCG_NONE;
  for (std::uint32_t i = 0; i < gas->ns; ++i)
    if (gas->species[i].name && std::strcmp(gas->species[i].name, name) == 0) return i;
  return MCG_NONE;
}

std::uint32_t mcg_find_element(const char* name, const mcg_t* gas)
{
  if (!gas || !name) return MCG_NONE;
  for (std::uint32_t i = 0; i < gas->ne; ++i)
    if (std::strncmp(gas->elements[i].name, name, 4) == 0) return i;
  return MCG_NONE;
}

// Species come from the registry by index, not from a mixture, so count must not exceed the
// registry's size or f is handed null.
void mcg_species_apply(double* out, std::uint32_t count, double (*f)(const mcg_specie_t* s, double x), double x)
{
  for (std::uint32_t i = 0; i < count; ++i) out[i] = f(mcg_specie_get(i), x);
}

char mcg_toupper(char c) { return static_cast<unsigned char>(c) > 0x60 ? static_cast<char>(c - 0x20) : c; }

// Returns 0 for a match and 1 for any difference; the result gives no ordering, so it cannot be
// used for sorting.
int mcg_strncasecmp(const char* a, const char* b, std::size_t n)
{
  for (std::size_t i = 0; i < n; ++i) {
    if (mcg_toupper(a[i]) != mcg_toupper(b[i])) return 1;
    // Both strings end here, as the characters have just compared equal.
    if (a[i] == '\0') return 0;
  }
  return 0;
}

int mcg_strcasecmp(const char* a, const char* b)
{
  // Counting b's terminator makes a longer a differ: "H2O" against "H2" returns 1 at index 2.
  const std::size_t n = std::strlen(b) + 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == '\0' && b[i] == '\0') return 0;
    if (a[i] == '\0' || b[i] == '\0') return 1;
    if (mcg_toupper(a[i]) != mcg_toupper(b[i])) return 1;
  }
  return 0;
}
