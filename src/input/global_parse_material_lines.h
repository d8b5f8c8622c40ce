#pragma once
// The "--material" lines: one ablation material each, with its scalar
// properties, up to three decomposition components and the paths of its
// property tables, registered under its name with its tables loaded.
#include <cstdio>
#include <vector>

// Every "--material" line in list order; a parsed line is removed. 1, or 0
// at the first line that fails (its message printed on every rank).
int global_parse_material_lines(void* unused);
// One line; 1, or 0 after its message.
int global_parse_material_line(const char* line);

// The sub-options of a material line beside "-name" and "-id": its numbers,
// its table paths, "-component" and "-no.pyrolysis"; the help lists them.
std::vector<const char*> global_material_option_words();
