/*
 * Keeps the registered domains in one array in order of addition, so index order is the order of
 * registration. domain_init has to run before the others; domain_defaults prepares the record that
 * a parser fills and domain_add then copies in.
 */
#include "core/domain.h"

#include <cfloat>
#include <cstdlib>

#include "core/global.h"
#include "core/kavex.h"
#include "core/registry_head.h"
#include "core/unique.h"

namespace {

global_array_t g_domains;

}  // namespace

int domain_init()
{
  global_array_setup(&g_domains, sizeof(domain_t), 5);
  return 1;
}

void domain_free()
{
  // The records own their names, so these go first, while the array can still be read.
  for (std::uint32_t i = 0; i < domain_count(); ++i) std::free(domain_get(i)->name);
  global_array_release(&g_domains);
}

std::uint32_t domain_count() { return static_cast<std::uint32_t>(g_domains.count); }

domain_t* domain_get(std::uint32_t index)
{
  if (index >= g_domains.count) return nullptr;
  return static_cast<domain_t*>(global_array_at(&g_domains, index));
}

void domain_defaults(domain_t* domain)
{
  *domain = domain_t{};
  domain->shape = DOMAIN_SHAPE_BOX;
  for (int a = 0; a < 3; ++a) {
    domain->min[a] = -DBL_MAX;
    domain->max[a] = DBL_MAX;
  }
}

domain_t* domain_add(std::uint32_t id, const char* name, const domain_t* parsed)
{
  return registry_append(&g_domains, id, UNIQUE_DOMAIN, name, parsed);
}

int domain_is_point_in_domain(const domain_t* domain, const double point[3])
{
  kavex_assert_msg(domain->shape == DOMAIN_SHAPE_BOX, "domain_is_point_in_domain");
  // Negated, so that a NaN, which fails both comparisons, counts as outside.
  for (int a = 0; a < 3; ++a)
    if (!(point[a] >= domain->min[a] && point[a] <= domain->max[a])) return 0;
  return 1;
}
