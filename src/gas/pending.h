#pragma once
// Property-table services the spine calls before the table modules are built.
// Each does nothing and succeeds until its module replaces it here.
#include <cstdio>

int hype_table_init();
void hype_table_dealloc();
int hype_table_print(std::FILE* stream);
int hype_link_init();
void hype_link_dealloc();

// Help printers of the models still to come, called by the help texts.
int eos_table_help(std::FILE* stream);
int hype_table_help(std::FILE* stream);
