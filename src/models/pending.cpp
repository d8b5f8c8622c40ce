#include "models/pending.h"

#include "core/parallel.h"

int sys_uns_compressible_fluid_eqb_help(std::FILE*) { return 1; }
int sys_uns_compressible_fluid_eqb_plot_names(std::FILE*) { return 1; }

namespace {

constexpr system_type_t unbuilt(const char* keyword, const char* word, bool wall_functions = true)
{
  return system_type_unbuilt(keyword, PARALLEL_SOLVER_FV,
                             wall_functions ? SYSTEM_PRE_FIRST : SYSTEM_PRE_FIRST_NO_WALL_FUNCTION, word);
}

const system_type_t kTypes[] = {
    unbuilt("eqb.inviscid", "-inviscid"), unbuilt("eqb.viscous", "-viscous"), unbuilt("eqb.tnt", "-tnt"),
    unbuilt("eqb.sst", "-sst"),           unbuilt("eqb.sa", "-sa", false),
};

}  // namespace

std::span<const system_type_t> models_pending_system_types() { return kTypes; }
