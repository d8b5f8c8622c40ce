#pragma once
// The registry of the declared systems of equations: their creation from a
// "--system" line, passes over the systems of a designation, the "SYSTEM"
// summary and the release at shutdown. The records themselves and their
// lists by designation are core's (core/system_list.h): the zones and the
// kernels read them.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/status.h"
#include "core/system_list.h"
#include "core/system_type.h"
#include "solver/system_petsc.h"  // system_petsc_help, for the help texts

struct zone_worker_t;

// Creates a system of a registered type in the type's row with the record
// defaults, registers its name (kind UNIQUE_SYSTEM), runs the type's
// constructor, enters the system in the lists and runs the type's boundary
// installer. Null after a reported error (a duplicate name, a failed
// constructor); the record then is gone. Records never move: a pointer
// stays valid until system_free.
system_t* system_ctor(std::uint32_t id, const char* name, const system_type_t* type, const char* line,
                      const std::vector<std::string>& args);
// The same from a bare constructor in row `row`: the system takes the
// registered type of that constructor (null when none names it), and its
// boundary installer is left to the caller.
system_t* system_ctor(std::uint32_t id, const char* name, int row, system_model_ctor_f ctor, const char* line,
                      const std::vector<std::string>& args);

// The operations that follow the time march, for a system whose march is
// settled: its type's march installer (the generic update operations for a
// type without one), then its boundary installer.
void system_install_march(system_t* system);

int system_init();
void system_free();

// Runs callback for every system of list `designation`, in list order,
// with one zeroed context (designation, user argument, the solve options'
// equation of state and its molecular model) that is not cleared between
// systems. A failure does not stop the walk; the first one records the
// caller's file and line in the failure trace. Collective over the rank's
// own designation: the AND of every rank's result.
using system_pass_f = success_t (*)(zone_worker_t* w, system_t* system);
success_t system_pass(const char* file, long line, int designation, system_pass_f callback, void* user);

// The "SYSTEM" summary (designated master only): message 98 per system,
// then the model's own lines. Returns 1.
int system_print_summary(std::FILE* stream);
