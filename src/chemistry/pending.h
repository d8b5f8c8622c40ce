#pragma once
// Multi-component gas services the spine calls before the mixture modules are
// built. Each does nothing and succeeds until its module replaces it here.
#include <cstdio>

int mcg_init();
void mcg_dealloc();
int mcg_specie_init();
void mcg_specie_dealloc();
int mcg_print(std::FILE* stream);

// Help printer of "--multi.component.gas", called by the help texts.
int mcg_help(std::FILE* stream);
