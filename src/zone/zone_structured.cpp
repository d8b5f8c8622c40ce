/*
 * Routes the storage, release, metrics and extent of a structured zone through one shared table of
 * function pointers. A null entry makes its call end in message 12 and 0, except release, which
 * then merely clears the pointer.
 */
#include "zone/zone_structured.h"

#include <string>

#include "core/log.h"
#include "zone/zone.h"

namespace {

zone_structured_ops_t g_ops{};

}  // namespace

void zone_structured_install(const zone_structured_ops_t& ops) { g_ops = ops; }

int zone_structured_refuse(const char* what)
{
  const std::string text = std::string(what) + " of structured zones";
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, text.c_str());
  return 0;
}

int zone_structured_create(zone_t* zone)
{
  // Cleared first, so a refused create leaves null and not a stale pointer.
  zone->str = nullptr;
  return g_ops.create ? g_ops.create(zone) : zone_structured_refuse("the storage");
}

void zone_structured_release(zone_t* zone)
{
  if (zone->str && g_ops.release) g_ops.release(zone);
  zone->str = nullptr;
}

success_t zone_structured_geometry(zone_t* zone)
{
  return g_ops.geometry ? g_ops.geometry(zone) : zone_structured_refuse("the geometry");
}

success_t zone_structured_bounds(const zone_t* zone, double lo[3], double hi[3])
{
  return g_ops.bounds ? g_ops.bounds(zone, lo, hi) : zone_structured_refuse("the extent");
}
