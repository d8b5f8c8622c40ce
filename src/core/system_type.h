#pragma once
// The system types of "--system": one registry entry per type keyword. An
// entry says where a system of the type stands (its row and the
// declarations it must follow) and how it is made: the model word the
// constructor receives last, the constructor, the installer of its boundary
// dispatch and the installer of the operations that follow the time march;
// a type whose model is not built has no constructor and a refusal instead.
//
// The "--system" parser and the finite-volume loop only call entries: they
// never ask which model a system is. Each layer that builds (or still
// refuses) types exports its list of entries; the program registers every
// layer's list at start-up (app/app_register.cpp), so a lower layer never
// names an upper one. A new type is one entry in its own folder's list.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/system_list.h"

struct system_type_t;

// A model constructor: reads the system's words from the collected words of
// its "--system" line (the line itself only for messages; the type's model
// word comes last), fills the record and requests storage. 1, or 0 after a
// reported error.
using system_model_ctor_f = int (*)(system_t* system, const char* line, const std::vector<std::string>& args);
// Puts a layer's choices into a built system's selectors, hooks and slots.
using system_install_f = void (*)(system_t* system);
// The declaration of a type without a constructor: 1 when the line is
// accepted without making a system, else 0 after its message (every rank).
// Of a type with a constructor it is asked first: -1 then goes on to the
// constructor.
using system_refusal_f = int (*)(const system_type_t* type, const char* line);

// What must be declared before a system of the type.
enum system_precondition_e : int {
  SYSTEM_PRE_NONE = 0,
  SYSTEM_PRE_FIRST = 1,                    // no system yet in the type's row
  SYSTEM_PRE_FIRST_NO_WALL_FUNCTION = 2,   // first, and no wall-function condition declared
  SYSTEM_PRE_AFTER_ANY = 3,                // some system already declared in either row
};

struct system_type_t {
  const char* keyword;
  std::int32_t row;  // PARALLEL_SOLVER_FV or PARALLEL_SOLVER_FE
  system_precondition_e precondition;
  const char* model_word;
  system_model_ctor_f ctor;  // null: not built, the refusal answers
  // Run after the constructor, and again after the march installer (which
  // may replace face selectors the boundary layer owns); null: none.
  system_install_f install_boundary;
  // The operations that follow the time march, once the march of the run is
  // settled and the grid's dimension known; null: the generic update
  // operations alone.
  system_install_f install_march;
  // A type without a constructor: null refuses it with message 12. A type
  // with one: null, or the settings under which its line makes no system.
  system_refusal_f refusal;
  // A type that must be declared on a later "--system" line, and the reason
  // given when it is not; null when none is needed.
  const char* requires_later;
  const char* requires_text;
};

// The entry of a type whose model is not built yet.
constexpr system_type_t system_type_unbuilt(const char* keyword, std::int32_t row, system_precondition_e precondition,
                                            const char* model_word, system_refusal_f refusal = nullptr)
{
  return {keyword, row, precondition, model_word, nullptr, nullptr, nullptr, refusal, nullptr, nullptr};
}

// Enters a layer's entries. An entry already registered is left alone; a
// second entry for a registered keyword is a defect (the program stops).
void system_types_register(std::span<const system_type_t> types);
// The registered entry of a keyword, or null.
const system_type_t* system_type_find(const char* keyword);
// The first registered entry whose constructor is `ctor`, or null.
const system_type_t* system_type_of_ctor(system_model_ctor_f ctor);
// The number of registered entries and the k-th, in registration order.
std::uint32_t system_type_count();
const system_type_t* system_type_at(std::uint32_t k);

// The refusal of a type whose model is not built: message 12 naming it.
int system_type_refuse_unbuilt(const system_type_t* type, const char* line);
// The refusal of the Spalart-Allmaras types: message 4 with the line and
// "Spalart-Allmaras turbulence model not implemented yet (planned for next
// release)".
int system_type_refuse_spalart_allmaras(const system_type_t* type, const char* line);

// 1 when a system of the type can be made in this build: its model is built,
// and so is the model of the type it requires on a later line.
bool system_type_available(const char* keyword);
// The help section of a family of types whose model is not built: one line
// per keyword, saying so. Returns 1.
int system_type_help_unavailable(std::FILE* stream, std::span<const char* const> keywords);
// The line a type's plot and log lists show while its model is not built.
int system_type_help_lists_unavailable(std::FILE* stream);
