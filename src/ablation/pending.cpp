#include "ablation/pending.h"

int ablation_material_init() { return 1; }
void ablation_material_free() {}
