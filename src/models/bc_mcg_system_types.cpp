/*
 * Keeps the multi-component gas systems as one constant table, whose buildable rows share a
 * constructor, a boundary installer and a march installer, and hands it out as a span.
 */
#include "models/bc_mcg_system_types.h"

#include "core/parallel.h"
#include "models/bc_mcg.h"
#include "models/bc_mcg_dispatch.h"
#include "models/sys_mcg.h"

namespace {

constexpr system_model_ctor_f kCtor = sys_uns_compressible_fluid_mcg_ctor;
constexpr system_install_f kBoundary = bc_mcg_install_dispatch;
constexpr system_install_f kMarch = sys_mcg_install_march_operations;

// The tnt and sst rows end with the type of their partner system and a message about it; the
// laminar rows leave both null.
const system_type_t kTypes[] = {
    {"mcg.inviscid", PARALLEL_SOLVER_FV, SYSTEM_PRE_FIRST, "-inviscid", kCtor, kBoundary, kMarch, nullptr, nullptr,
     nullptr},
    {"mcg.viscous", PARALLEL_SOLVER_FV, SYSTEM_PRE_FIRST, "-viscous", kCtor, kBoundary, kMarch, nullptr, nullptr,
     nullptr},
    {"mcg.tnt", PARALLEL_SOLVER_FV, SYSTEM_PRE_FIRST, "-tnt", kCtor, kBoundary, kMarch, nullptr, "turbulent.kw.tnt",
     "requires subsequent mean-flow tnt model system"},
    {"mcg.sst", PARALLEL_SOLVER_FV, SYSTEM_PRE_FIRST, "-sst", kCtor, kBoundary, kMarch, nullptr, "turbulent.kw.sst",
     "requires subsequent mean-flow sst model system"},
    system_type_unbuilt("mcg.sa", PARALLEL_SOLVER_FV, SYSTEM_PRE_FIRST_NO_WALL_FUNCTION, "-sa",
                        system_type_refuse_spalart_allmaras),
};

}  // namespace

std::span<const system_type_t> bc_mcg_system_types()
{
  // The span views static storage: it stays valid for the whole run.
  return kTypes;
}
