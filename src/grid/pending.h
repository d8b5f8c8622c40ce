#pragma once
// Grid import services the spine calls before the grid modules are built.
// Each does nothing and succeeds until its module replaces it here.
#include <cstdint>
#include <cstdio>

inline constexpr int CLUSTER_NAME_LENGTH = 4097;

struct cluster_name_t {
  std::uint32_t id;
  char name[CLUSTER_NAME_LENGTH];
};

int cluster_init();
void cluster_free();
int cluster_read(void* unused);
int cluster_split(void* unused);
int cluster_read_parts(void* unused);
std::uint32_t cluster_name_count();
const cluster_name_t* cluster_name_entry(std::uint32_t index);
int cluster_name_set(std::uint32_t id, const char* name);
int cluster_table(std::FILE* stream);
