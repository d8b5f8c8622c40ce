#pragma once
// The ablation layer's part in the program's start-up and shutdown: its
// registries, and the hooks through which the layers below reach the
// systems of the solid (the finite-element run's wall files and checks, the
// plot items of the solid, whether a cluster's material decomposes).
// Set-up of the registries (materials, the energy system's settings); 1.
int ablation_init();
// Releases the materials, the default tables and the wall files.
void ablation_free();
// Installs the hooks into the solver, output and system layers.
void ablation_register();
