#include "gas/pending.h"

int eos_init() { return 1; }
void eos_dealloc() {}
int eos_print(std::FILE*) { return 1; }
int hype_table_init() { return 1; }
void hype_table_dealloc() {}
int hype_table_print(std::FILE*) { return 1; }
int hype_link_init() { return 1; }
void hype_link_dealloc() {}
int molecular_init() { return 1; }
void molecular_dealloc() {}

int eos_ideal_gas_help(std::FILE*) { return 1; }
int eos_table_help(std::FILE*) { return 1; }
int molecular_help(std::FILE*) { return 1; }
int hype_table_help(std::FILE*) { return 1; }
