/*
 * Three overloads ignore their arguments and succeed; the target pointer type selects one.
 */
#include "core/kernel_forms.h"

success_t system_fptr_dummy_f(zone_worker_t*) { return KAVEX_SUCCESS; }
success_t system_fptr_dummy_f(zone_worker_t*, std::uint32_t, std::uint32_t) { return KAVEX_SUCCESS; }
success_t system_fptr_dummy_f(zone_worker_t*, zone_range_t) { return KAVEX_SUCCESS; }
