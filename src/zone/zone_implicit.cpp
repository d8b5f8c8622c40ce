/*
 * Makes, sizes and releases the implicit record that hangs off a system's kernel-array set. Only
 * the scratch is allocated here; the other arrays start empty.
 */
#include "zone/zone_implicit.h"

#include <algorithm>
#include <new>

#include "core/log.h"
#include "zone/zone.h"

namespace {

// The assembly's scratch per side: about this many doubles, however large n.
constexpr std::size_t kScratchDoubles = 16384;

template <typename T>
std::size_t bytes_of(const std::vector<T>& v)
{
  return v.capacity() * sizeof(T);
}

}  // namespace

zone_implicit_t* zone_implicit_of(kernel_array_set_t* set, std::uint32_t n)
{
  // A different n discards the whole record with its assembled blocks, so pointers taken from the
  // old one no longer hold.
  if (set->implicit && set->implicit->n == n) return set->implicit;
  zone_implicit_release(set);
  const std::size_t block = std::size_t{n} * n;
  // For n = 5 a block has 25 doubles and a chunk is 655; a block larger than the scratch target
  // still gets a chunk of 1.
  const std::size_t chunk = std::max<std::size_t>(1, kScratchDoubles / std::max<std::size_t>(block, 1));
  try {
    auto* record = new zone_implicit_t;
    record->n = n;
    record->chunk = static_cast<std::uint32_t>(chunk);
    // Attached before the resizes, so that the handler can free a half-built record through the
    // set.
    set->implicit = record;
    record->scratch_0.resize(chunk * block);
    record->scratch_1.resize(chunk * block);
  } catch (const std::bad_alloc&) {
    zone_implicit_release(set);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               2 * chunk * block * sizeof(double));
    return nullptr;
  }
  return set->implicit;
}

void zone_implicit_release(kernel_array_set_t* set)
{
  delete set->implicit;
  set->implicit = nullptr;
}

std::size_t zone_implicit_bytes(const zone_implicit_t* r)
{
  if (!r) return 0;
  return sizeof(*r) + bytes_of(r->diag) + bytes_of(r->factor) + bytes_of(r->pivot) + bytes_of(r->off) +
         bytes_of(r->diag_vector) + bytes_of(r->sides) + bytes_of(r->scratch_0) + bytes_of(r->scratch_1);
}
