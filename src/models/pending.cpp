/*
 * Holds the equilibrium-gas type records and two help printers that hand over to the shared
 * messages for unavailable types. The keywords stand both in the help list and in the record
 * table, so the two must change together.
 */
#include "models/pending.h"

#include "core/parallel.h"

namespace {

const char* const kEquilibriumTypes[] = {"eqb.inviscid", "eqb.viscous", "eqb.tnt", "eqb.sst", "eqb.sa"};

}  // namespace

int sys_uns_compressible_fluid_eqb_help(std::FILE* stream)
{
  return system_type_help_unavailable(stream, kEquilibriumTypes);
}
int sys_uns_compressible_fluid_eqb_plot_names(std::FILE* stream) { return system_type_help_lists_unavailable(stream); }

namespace {

// Only eqb.sa passes false for wall_functions and so gets SYSTEM_PRE_FIRST_NO_WALL_FUNCTION.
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
