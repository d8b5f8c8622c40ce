#include "grid/pending.h"

int cluster_init() { return 1; }
void cluster_free() {}
int cluster_read(void*) { return 1; }
int cluster_split(void*) { return 1; }
int cluster_read_parts(void*) { return 1; }
std::uint32_t cluster_name_count() { return 0; }
const cluster_name_t* cluster_name_entry(std::uint32_t) { return nullptr; }
int cluster_name_set(std::uint32_t, const char*) { return 1; }
int cluster_table(std::FILE*) { return 1; }
