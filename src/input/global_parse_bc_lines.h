#pragma once
// The "--bc" lines: one boundary condition per line (its name, kind, the
// values it prescribes, the thermal data of ablating walls, a composition
// and monitor-log columns), registered in the order of the lines.
#include <vector>

// Parses one line and registers the condition; 1, or 0 after the message.
int global_parse_bc(const char* line);
// Every "--bc" line; a parsed line is removed, the first failing one stops
// the pass with 0.
int global_parse_bc_lines(void* unused);

// The sub-options that give a condition a value, and the thermal
// conditions of an ablating wall; the help lists them.
std::vector<const char*> global_bc_value_words();
std::vector<const char*> global_bc_thermal_words();
