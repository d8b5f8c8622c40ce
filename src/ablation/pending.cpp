#include "ablation/pending.h"

int ablation_material_init() { return 1; }
void ablation_material_free() {}

ablation_material_t* ablation_material_find(const char*) { return nullptr; }
