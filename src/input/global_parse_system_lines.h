#pragma once
// The "--system" lines: the early scan of their types (gas kind and whether
// transport properties are needed) and the declaration of each system.
#include <cstdint>

// Third option pass: sets g_system_viscous from the last line's type and
// g_system_gas_kind from "eqb"/"mcg" types. Lines stay in place. 1, or 0
// after message 4.
int global_scan_system_types(void* unused);

// Last option pass: declares every "--system" line in order, removing each
// one built. 0 at the first failure (reported on every rank).
int global_parse_system_lines(void* unused);

// One declaration; 1 when the system was built (or nothing was to be built).
int global_parse_system(const char* line);
