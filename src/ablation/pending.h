#pragma once
// Ablation services the spine calls before the ablation modules are built.
int ablation_material_init();
void ablation_material_free();
