#include "turbulence/pending.h"

#include "core/parallel.h"

namespace {

const char* const kKOmegaTypes[] = {"turbulent.kw.tnt", "turbulent.kw.sst", "turbulent.kw.sst.sas"};

}  // namespace

int sys_uns_compressible_fluid_trb_kw_help(std::FILE* stream) { return system_type_help_unavailable(stream, kKOmegaTypes); }
int sys_uns_compressible_fluid_trb_kw_help_plot(std::FILE* stream) { return system_type_help_lists_unavailable(stream); }
int sys_uns_compressible_fluid_trb_kw_help_log(std::FILE* stream) { return system_type_help_lists_unavailable(stream); }

namespace {

constexpr int kFv = PARALLEL_SOLVER_FV;

const system_type_t kTypes[] = {
    system_type_unbuilt("turbulent.kw.tnt", kFv, SYSTEM_PRE_NONE, "-tnt"),
    system_type_unbuilt("turbulent.kw.sst", kFv, SYSTEM_PRE_NONE, "-sst"),
    system_type_unbuilt("turbulent.kw.sst.sas", kFv, SYSTEM_PRE_NONE, "-sst.sas"),
};

}  // namespace

std::span<const system_type_t> turbulence_pending_system_types() { return kTypes; }
