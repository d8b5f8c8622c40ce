#pragma once
// The boundary-condition module: set-up and release of the registry
// (core/bc_list.h), the "Boundary Conditions" start-up section and the
// boundary-kind bits of the flag words.
#include <cstdint>
#include <cstdio>

#include "core/bc_list.h"

// Empties the registry; 1.
int bc_init();
// Releases every record; the registry is empty afterwards.
void bc_free();
// The "Boundary Conditions" section on the master rank: per condition its
// number, name, id and kind, "wall distance" when its faces count as walls,
// each given value ("trb.intensity [%]" in per cent) and its composition.
int bc_print(std::FILE* stream);
// The text the section shows for a kind; null outside the kinds.
const char* bc_type_name(std::int32_t type);

// Bits 0-21 of a flag word (bytes 0, 1 and the low six bits of byte 2) hold
// the boundary kinds of a ghost cell, face or node.
inline constexpr std::uint64_t BC_FLAGS_MASK = 0x3FFFFFull;
// ORs the kind bits of src into dst; every other bit of dst stays.
void bc_flags_merge(std::uint8_t* dst, const std::uint8_t* src);
// Clears the kind bits; every other bit stays.
void bc_flags_clear(std::uint8_t* flags);
