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

// Converters of the converter modes. Until the grid conversion is built each
// reports that it is not available and fails, so that a conversion asked for
// never ends as a success.
int str2bin_convert(const char* input_prefix, const char* output_prefix);
int cgns2bin_convert(const char* input_prefix, const char* output_prefix, const char* base, const char* zone);
int bin_reorder_metis(const char* prefix, long parts, const char* line);
int bin_reorder_metis_split(const char* prefix, long x_splits, long y_splits, long z_splits);

// Help of the METIS options (the "Metis Options" help section).
void metis_help(std::FILE* stream);
