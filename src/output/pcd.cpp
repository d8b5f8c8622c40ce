/*
 * Keeps the list of point-cloud objects and names their output files. The list owns each object
 * through a pointer, so the address pcd_ctor returns stays valid as more are appended, until
 * pcd_init or pcd_free clears the list.
 */
#include "output/pcd.h"

#include <new>
#include <vector>

#include "core/log.h"
#include "core/unique.h"

namespace {

std::vector<std::unique_ptr<pcd_t>> g_pcds;

}  // namespace

int pcd_init()
{
  g_pcds.clear();
  return 1;
}

void pcd_free() { g_pcds.clear(); }

std::uint32_t pcd_count() { return static_cast<std::uint32_t>(g_pcds.size()); }

pcd_t* pcd_get(std::uint32_t index) { return index < g_pcds.size() ? g_pcds[index].get() : nullptr; }

pcd_t* pcd_ctor(std::uint32_t id, const char* name, const char* prefix, int criterion, double power, double k,
                double fraction, double spacing, double decay)
{
  // The count before appending is the new object's position in the list, which pcd_get takes.
  const unique_t* entry = unique_add(id, pcd_count(), UNIQUE_PCD, name);
  if (!entry) return nullptr;
  auto pcd = std::unique_ptr<pcd_t>(new (std::nothrow) pcd_t{});
  if (!pcd) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), sizeof(pcd_t));
    return nullptr;
  }
  pcd->name = entry->name;
  pcd->id = entry->id;
  pcd->idx = entry->index;
  pcd->prefix = prefix;
  pcd->criterion = criterion;
  pcd->power = power;
  pcd->k = k;
  pcd->fraction = fraction;
  pcd->spacing = spacing;
  pcd->decay = decay;
  g_pcds.push_back(std::move(pcd));
  return g_pcds.back().get();
}

std::string pcd_file_name(const pcd_t& pcd, const char* save_path)
{
  std::string name = save_path ? save_path : "";
  name += pcd.prefix;
  // Save path "run/", prefix "out/" and name "adapt" give "run/out/adapt.pcd"; prefix "out/a"
  // gives "run/out/a.pcd".
  if (pcd.prefix.empty() || pcd.prefix.back() == '/') name += pcd.name;
  return name + ".pcd";
}
