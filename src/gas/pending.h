#pragma once
// Gas-property services the spine calls before the gas modules are built.
// Each does nothing and succeeds until its module replaces it here.
#include <cstdio>

int eos_init();
void eos_dealloc();
int eos_print(std::FILE* stream);
int hype_table_init();
void hype_table_dealloc();
int hype_table_print(std::FILE* stream);
int hype_link_init();
void hype_link_dealloc();
int molecular_init();
void molecular_dealloc();

// Help printers of the gas models, called by the help texts.
int eos_ideal_gas_help(std::FILE* stream);
int eos_table_help(std::FILE* stream);
int molecular_help(std::FILE* stream);
int hype_table_help(std::FILE* stream);
