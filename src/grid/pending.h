#pragma once
// Grid import services the spine calls before the grid modules are built.
// Each does nothing and succeeds until its module replaces it here.
#include <cstdint>
#include <cstdio>

#include "grid/cluster.h"

int cluster_read(void* unused);
int cluster_split(void* unused);
int cluster_read_parts(void* unused);

// Registers a parsed cluster: name, id, grid prefix, key, type, transform,
// sister-solver prefixes (char*), motion and designation. The stand-in does
// not read the partition file and keeps no material.
cluster_t* cluster_add(std::uint32_t id, const char* name, const char* path, const char* key, int type,
                       const transform_t* transform, const cluster_list_t* load_paths, const movement_t* movement,
                       const ablation_material_t* material, int designation);
