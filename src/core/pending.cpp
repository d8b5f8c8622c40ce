/*
 * Placeholders that keep no state and report success; only log_free does work, passing on to
 * log_free_run_file_names.
 */
#include "core/pending.h"

#include "core/log.h"

int unique_init() { return 1; }
void unique_free() {}
// Writes nothing and reads neither argument.
int unique_print(std::FILE*, void*) { return 1; }

int layout_init() { return 1; }
void layout_free() {}
int log_init() { return 1; }
void log_free() { log_free_run_file_names(); }
int domain_init() { return 1; }
void domain_free() {}
int action_init() { return 1; }
void action_free() {}
int library_init() { return 1; }
void library_free() {}
int init_registry_init() { return 1; }
void init_registry_free() {}
