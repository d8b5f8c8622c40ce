// The reconstruction options of the systems and their defaults.
#include "system/sys_uns_reconstruction_options.h"

#include <cstring>

#include "core/global_settings.h"
#include "core/option_parse.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"

namespace {

// Turns the words of a system's option line into its gradient method, limiter kind and limiter
// coefficients, and turns stored methods and kinds back into words for the summaries. Two keyword
// tables serve both directions, so a new method or kind needs one entry here to be readable and
// printable. Defaults must be set before the options are read, since they overwrite the
// coefficients unconditionally.
struct keyword_t {
  const char* word;
  std::int32_t value;
};

constexpr keyword_t kGradients[] = {
    {"green.gauss.cell", GRADIENT_GREEN_GAUSS_CELL}, {"least.square.1", GRADIENT_LEAST_SQUARE_1},
    {"least.square.1.5", GRADIENT_LEAST_SQUARE_1_5}, {"least.square.2", GRADIENT_LEAST_SQUARE_2},
    {"green.gauss.node", GRADIENT_GREEN_GAUSS_NODE},
};

constexpr keyword_t kLimiters[] = {
    {"none", LIMITER_NONE},         {"1st", LIMITER_1ST},           {"mlp.2d", LIMITER_MLP_2D},
    {"mlp.3d", LIMITER_MLP_3D},     {"mlp.norm", LIMITER_MLP_NORM}, {"mlp.pw", LIMITER_MLP_PW},
    {"venka.2d", LIMITER_VENKA_2D}, {"venka.3d", LIMITER_VENKA_3D},
};

// The match is exact and case-sensitive; the result points into the static table, so it stays
// valid, and is null when no entry matches.
template <std::size_t N>
const keyword_t* find(const keyword_t (&table)[N], const char* word)
{
  for (const keyword_t& k : table)
    if (std::strcmp(k.word, word) == 0) return &k;
  return nullptr;
}

template <std::size_t N>
const char* word_of(const keyword_t (&table)[N], int value)
{
  for (const keyword_t& k : table)
    if (k.value == value) return k.word;
  // The parentheses keep a value without an entry apart from the keyword "none", which is
  // LIMITER_NONE.
  return "(none)";
}

// The value of a keyword option: message 4 with `missing` at the end of the
// line, message 5 with `unknown` for a word not in the table.
template <std::size_t N>
int read_keyword(option_reader_t& r, const keyword_t (&table)[N], const char* missing, const char* unknown,
                 std::int32_t* value)
{
  const char* word = nullptr;
  if (!r.word(&word, missing)) return 0;
  const keyword_t* k = find(table, word);
  // Returning before the store leaves *value as it was when the word is unknown.
  if (!k) return option_error_word(r.line(), word, unknown);
  *value = k->value;
  return 1;
}

}  // namespace

void sys_uns_reconstruction_defaults(system_t* system, reconstruction_model_e model)
{
  const double mlp = model == RECONSTRUCTION_K_OMEGA ? 0.5 : 5.0;
  system->limiter.k1 = mlp;
  system->limiter.k2 = mlp;
  system->limiter.venka_k = 5.0;
}

int sys_uns_reconstruction_option(option_reader_t& r, const char* word, system_t* s, int* taken)
{
  *taken = 1;
  if (std::strcmp(word, "-cell.gradient") == 0) {
    if (!read_keyword(r, kGradients, "missing cell gradient", "unknown cell gradient", &s->cell_gradient)) return 0;
    // The range test relies on the least-squares constants being consecutive. The flag is shared
    // by all systems and only raised here, so a later Green-Gauss choice does not lower it.
    if (s->cell_gradient >= GRADIENT_LEAST_SQUARE_1 && s->cell_gradient <= GRADIENT_LEAST_SQUARE_2)
      g_least_squares_gradient = 1;
    return 1;
  }
  if (std::strcmp(word, "-limiter") == 0)
    return read_keyword(r, kLimiters, "missing limiter", "unknown limiter", &s->limiter.kind);
  if (std::strcmp(word, "-mlp.k") == 0) {
    double k = 0.0;
    if (!r.real(&k, "missing mlp k")) return 0;
    // Order matters: "-mlp.k 2 -mlp.k2 3" gives k1 = 2 and k2 = 3, the reverse order gives 2 for
    // both.
    s->limiter.k1 = s->limiter.k2 = k;
    return 1;
  }
  if (std::strcmp(word, "-mlp.k1") == 0) return r.real(&s->limiter.k1, "missing mlp k1");
  if (std::strcmp(word, "-mlp.k2") == 0) return r.real(&s->limiter.k2, "missing mlp k2");
  if (std::strcmp(word, "-venka.k") == 0) return r.real(&s->limiter.venka_k, "missing venka k");
  *taken = 0;
  // A word that belongs to another option is no error, so the caller must look at *taken as well
  // as the result.
  return 1;
}

const char* sys_uns_cell_gradient_keyword(int method)
{
  return word_of(kGradients, method);
}
const char* sys_uns_limiter_keyword(int kind)
{
  return word_of(kLimiters, kind);
}

void sys_uns_reconstruction_free()
{
  sys_uns_gradient_least_square_release();
  sys_uns_limiter_release();
}
