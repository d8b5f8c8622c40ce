#pragma once
// The "--system" lines: the early scan of their types (gas kind and whether
// transport properties are needed) and the declaration of each system.
#include <cstdint>

#include "core/system_model.h"

// The gas of the declared system types as the scan found it: the option
// passes that run before the systems exist (the gas and the solve options)
// read it; the systems' own blocks say it afterwards.
extern system_gas_e g_scanned_gas;

// Third option pass: sets g_system_viscous from the last line's type and
// g_scanned_gas from "eqb"/"mcg" types. Lines stay in place. 1, or 0
// after message 4.
int global_scan_system_types(void* unused);

// Last option pass: declares every "--system" line in order, removing each
// one built. 0 at the first failure (reported on every rank).
int global_parse_system_lines(void* unused);

// One declaration; 1 when the system was built (or nothing was to be built).
int global_parse_system(const char* line);
