/*
 * Stands in for the Spalart-Allmaras models: the help printers pass their stream to shared helpers
 * that report the types as unavailable, and the type entries carry a shared refusing function.
 */
#include "turbulence/pending.h"

#include "core/parallel.h"

namespace {

// The same three names head the entries of kTypes; keep both lists in step.
const char* const kSpalartAllmarasTypes[] = {"ideal.gas.mf.sa", "turbulent.sa", "turbulent.sa.comp"};

}  // namespace

int sys_uns_compressible_fluid_trb_dnu_help(std::FILE* stream)
{
  return system_type_help_unavailable(stream, kSpalartAllmarasTypes);
}
int sys_uns_compressible_fluid_trb_dnu_help_plot(std::FILE* stream) { return system_type_help_lists_unavailable(stream); }
int sys_uns_compressible_fluid_trb_dnu_help_log(std::FILE* stream) { return system_type_help_lists_unavailable(stream); }

namespace {

constexpr int kFv = PARALLEL_SOLVER_FV;

const system_type_t kTypes[] = {
    system_type_unbuilt("ideal.gas.mf.sa", kFv, SYSTEM_PRE_FIRST_NO_WALL_FUNCTION, "-sa", system_type_refuse_spalart_allmaras),
    system_type_unbuilt("turbulent.sa", kFv, SYSTEM_PRE_NONE, "-sa", system_type_refuse_spalart_allmaras),
    system_type_unbuilt("turbulent.sa.comp", kFv, SYSTEM_PRE_NONE, "-sa.comp", system_type_refuse_spalart_allmaras),
};

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const system_type_t> turbulence_pending_system_types() { return kTypes; }
