/*
 * Ties each perfect-gas mean-flow keyword to the functions that build and equip its system. The
 * rows differ only in their words and, for tnt and sst, in the turbulence system they name.
 */
#include "models/bc_mf_system_types.h"

#include <iterator>

#include "core/parallel.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_mf.h"

namespace {

// Every row points at these three functions, so replacing one here changes all four types at once.
constexpr system_model_ctor_f kCtor = sys_uns_compressible_fluid_mf_ctor;
constexpr system_install_f kBoundary = bc_mf_install_dispatch;
constexpr system_install_f kMarch = sys_mf_install_march_operations;

// The turbulent mean flows need their turbulence system declared on a later
// line.
const system_type_t kTypes[] = {
    {"ideal.gas.mf.inviscid", PARALLEL_SOLVER_FV, SYSTEM_PRE_FIRST, "-inviscid", kCtor, kBoundary, kMarch, nullptr,
     nullptr, nullptr},
    {"ideal.gas.mf.viscous", PARALLEL_SOLVER_FV, SYSTEM_PRE_FIRST, "-viscous", kCtor, kBoundary, kMarch, nullptr,
     nullptr, nullptr},
    {"ideal.gas.mf.tnt", PARALLEL_SOLVER_FV, SYSTEM_PRE_FIRST, "-tnt", kCtor, kBoundary, kMarch, nullptr,
     "turbulent.kw.tnt", "requires subsequent mean-flow tnt model system"},
    {"ideal.gas.mf.sst", PARALLEL_SOLVER_FV, SYSTEM_PRE_FIRST, "-sst", kCtor, kBoundary, kMarch, nullptr,
     "turbulent.kw.sst", "requires subsequent mean-flow sst model system"},
};

}  // namespace

// The span views a table of static storage, so callers may keep it.
std::span<const system_type_t> bc_mf_system_types() { return kTypes; }
