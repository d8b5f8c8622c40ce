#include "bc/pending.h"

int bc_init() { return 1; }
void bc_free() {}
int bc_print(std::FILE*) { return 1; }
