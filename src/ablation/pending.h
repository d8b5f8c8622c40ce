#pragma once
// Ablation services the spine calls before the ablation modules are built.
#include <span>

#include "core/system_type.h"

int ablation_material_init();
void ablation_material_free();

// The ablation material of that name, or null; none exist until the material
// options are built.
struct ablation_material_t;
ablation_material_t* ablation_material_find(const char* name);

// The ablation system types, refused with message 12 until their models are
// built; "ablation.grid.movement" without recession is accepted as the
// coupling on the flow ranks (which the finite-volume set-up refuses).
std::span<const system_type_t> ablation_pending_system_types();
