#pragma once
// The reconstruction options every flow and turbulence system reads from its
// own option line: "-cell.gradient", "-limiter", "-mlp.k", "-mlp.k1",
// "-mlp.k2" and "-venka.k". A model constructor sets its defaults, then hands
// each word of its line to sys_uns_reconstruction_option; a later option
// overrides an earlier one.
#include "core/system_list.h"

class option_reader_t;

enum reconstruction_model_e : int {
  RECONSTRUCTION_FLOW = 0,     // mean flow, multi-component and equilibrium gas
  RECONSTRUCTION_K_OMEGA = 1,  // the k-omega turbulence systems
};

// The limiter coefficients a model starts from: 5.0 each, except k1 = k2 =
// 0.5 for k-omega. The gradient method and the limiter kind keep the values
// the system record was created with (Green-Gauss by nodes, venka.3d).
void sys_uns_reconstruction_defaults(system_t* system, reconstruction_model_e model);

// When `word` (the word the reader returned last) is a reconstruction option,
// reads its value from the reader into the system and sets *taken to 1;
// otherwise sets *taken to 0 and reads nothing. 0 after message 4 (a missing
// value) or 5 (an unknown keyword, a word that is not a number), else 1.
// The least-squares methods set g_least_squares_gradient, so that the grid
// reader builds their stencils.
int sys_uns_reconstruction_option(option_reader_t& reader, const char* word, system_t* system, int* taken);

// The keyword of a gradient method (0 to 4) and of a limiter kind (0 to 8),
// for the system summaries; "(none)" for a kind no keyword selects.
const char* sys_uns_cell_gradient_keyword(int method);
const char* sys_uns_limiter_keyword(int kind);

// Releases what the reconstruction keeps per zone (the least-squares inverses
// and the limiter node records); the global release calls it before the
// zones go.
void sys_uns_reconstruction_free();
