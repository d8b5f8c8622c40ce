#pragma once
// Ablation services the spine calls before the ablation modules are built.
int ablation_material_init();
void ablation_material_free();

// The ablation material of that name, or null; none exist until the material
// options are built.
struct ablation_material_t;
ablation_material_t* ablation_material_find(const char* name);
