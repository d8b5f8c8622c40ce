#pragma once
// Text dumps of a zone's grid for debugging.
#include <cstdint>
#include <cstdio>

#include "zone/zone.h"

void uns_zone_dump(std::FILE* file, const char* title, const zone_t* zone);
void uns_zone_dump_cell(std::FILE* file, const zone_t* zone, std::uint32_t cell);
