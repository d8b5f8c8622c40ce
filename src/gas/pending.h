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
