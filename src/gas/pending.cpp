/*
 * The int functions return 1, so callers that test the result carry on.
 */
#include "gas/pending.h"

int hype_table_init() { return 1; }
void hype_table_dealloc() {}
int hype_table_print(std::FILE*) { return 1; }
int hype_link_init() { return 1; }
void hype_link_dealloc() {}

int eos_table_help(std::FILE*) { return 1; }
int hype_table_help(std::FILE*) { return 1; }
