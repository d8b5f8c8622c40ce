#include "grid/pending.h"

#include "core/log.h"

int cluster_init() { return 1; }
void cluster_free() {}
int cluster_read(void*) { return 1; }
int cluster_split(void*) { return 1; }
int cluster_read_parts(void*) { return 1; }
std::uint32_t cluster_name_count() { return 0; }
const cluster_name_t* cluster_name_entry(std::uint32_t) { return nullptr; }
int cluster_name_set(std::uint32_t, const char*) { return 1; }
int cluster_table(std::FILE*) { return 1; }

namespace {
int unavailable(const char* what)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, what);
  return 0;
}
}  // namespace

int str2bin_convert(const char*, const char*) { return unavailable("STAR-CD grid conversion is not available yet"); }
int cgns2bin_convert(const char*, const char*, const char*, const char*)
{
  return unavailable("CGNS grid conversion is not available yet");
}
int bin_reorder_metis(const char*, long, const char*) { return unavailable("METIS partitioning is not available yet"); }
int bin_reorder_metis_split(const char*, long, long, long)
{
  return unavailable("geometric grid split is not available yet");
}
void metis_help(std::FILE*) {}
