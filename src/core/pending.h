#pragma once
// Runtime services the spine calls before their own modules are built: the
// unique-name registry, monitor logs, small registries and plug-in libraries.
// Each does nothing and succeeds until its module replaces it here.
#include <cstdio>

int unique_init();
void unique_free();
int unique_print(std::FILE* stream, void* unused);

int layout_init();
void layout_free();
int log_init();
void log_free();  // also releases the run-file names
int domain_init();
void domain_free();
int action_init();
void action_free();
int library_init();
void library_free();
int init_registry_init();
void init_registry_free();
