#pragma once
// Domains: boxes of space to which an initial state is applied. The systems'
// cell initialisation walks them in index order, so where boxes overlap the
// domain added last decides.
#include <cstdint>

struct init_registry_t;

enum : std::int32_t { DOMAIN_SHAPE_BOX = 0 };

struct domain_t {
  char* name;  // own copy of the registered name
  std::uint32_t id;
  std::uint32_t index;
  std::int32_t shape;           // DOMAIN_SHAPE_BOX, the only shape
  init_registry_t* init;        // the state named by "-init", or null
  double min[3];                // lower bounds of the box
  double max[3];                // upper bounds of the box
};

int domain_init();
void domain_free();
std::uint32_t domain_count();
// Valid until the next addition.
domain_t* domain_get(std::uint32_t index);

// A box without bounds (every bound at the largest finite double) and
// without a state: the start of a parsed domain.
void domain_defaults(domain_t* domain);

// Registers the name (kind UNIQUE_DOMAIN), appends a copy of the parsed
// record and sets its head; null after the registry or the allocation
// reported why.
domain_t* domain_add(std::uint32_t id, const char* name, const domain_t* parsed);

// 1 when the point lies in the closed box (a NaN coordinate is outside).
int domain_is_point_in_domain(const domain_t* domain, const double point[3]);
