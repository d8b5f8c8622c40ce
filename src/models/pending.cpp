#include "models/pending.h"

#include "core/parallel.h"

namespace {

const char* const kMixtureTypes[] = {"mcg.inviscid", "mcg.viscous", "mcg.tnt", "mcg.sst", "mcg.sa"};

}  // namespace

int sys_uns_compressible_fluid_mcg_help(std::FILE* stream) { return system_type_help_unavailable(stream, kMixtureTypes); }
int sys_uns_compressible_fluid_mcg_plot_names(std::FILE* stream) { return system_type_help_lists_unavailable(stream); }

namespace {

constexpr system_type_t unbuilt(const char* keyword, const char* word, bool wall_functions = true)
{
  return system_type_unbuilt(keyword, PARALLEL_SOLVER_FV,
                             wall_functions ? SYSTEM_PRE_FIRST : SYSTEM_PRE_FIRST_NO_WALL_FUNCTION, word);
}

const system_type_t kTypes[] = {
    unbuilt("mcg.inviscid", "-inviscid"), unbuilt("mcg.viscous", "-viscous"), unbuilt("mcg.tnt", "-tnt"),
    unbuilt("mcg.sst", "-sst"),           unbuilt("mcg.sa", "-sa", false),
};

}  // namespace

std::span<const system_type_t> models_pending_system_types() { return kTypes; }
