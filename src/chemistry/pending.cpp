#include "chemistry/pending.h"

int mcg_init() { return 1; }
void mcg_dealloc() {}
int mcg_specie_init() { return 1; }
void mcg_specie_dealloc() {}
int mcg_print(std::FILE*) { return 1; }

int mcg_help(std::FILE*) { return 1; }
