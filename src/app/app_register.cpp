#include "app/app_register.h"

#include <iterator>

#include "ablation/ablation_register.h"
#include "ablation/ablation_system_types.h"
#include "bc/bc.h"
#include "chemistry/mcg.h"
#include "core/action.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/init_registry.h"
#include "core/layout.h"
#include "core/library.h"
#include "core/log.h"
#include "core/log_monitor.h"
#include "core/global_settings.h"
#include "core/output_hooks.h"
#include "core/system_type.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "gas/hype_table.h"
#include "grid/cluster.h"
#include "models/bc_eqb_system.h"
#include "models/bc_mcg_system_types.h"
#include "models/bc_mf_system_types.h"
#include "numerics/numutil_util.h"
#include "output/pcd.h"
#include "output/pcd_output.h"
#include "output/restart.h"
#include "output/plot.h"
#include "output/plot_value.h"
#include "output/table.h"
#include "solver/solver.h"
#include "solver/solver_outputs.h"
#include "structured/str_zone.h"
#include "system/sys_uns_reconstruction_options.h"
#include "turbulence/sys_trb_sa.h"
#include "turbulence/sys_trb_kw.h"
#include "turbulence/trb_implicit.h"
#include "zone/var.h"
#include "zone/vertex.h"
#include "zone/zone.h"

namespace {

struct subsystem_t {
  const char* name;
  global_init_f init;
  global_release_f release;
};

// Set-up order: lists that others name come first.
const subsystem_t kSubsystems[] = {
    {"unique", unique_init, unique_free},
    {"cluster", cluster_init, cluster_free},
    {"layout", layout_init, layout_free},
    {"log", log_init, log_free},
    {"system_table", system_table_init, system_table_free},
    {"plot", plot_init, plot_free},
    {"pcd", pcd_init, pcd_free},
    {"bc", bc_init, bc_free},
    {"var", var_init, var_free},
    {"domain", domain_init, domain_free},
    {"vertex", vertex_init, vertex_free},
    {"action", action_init, action_free},
    {"library", library_init, library_free},
    {"system", system_init, system_free},
    {"eos", eos_init, eos_dealloc},
    {"hype_table", hype_table_init, hype_table_dealloc},
    {"hype_link", hype_link_init, hype_link_dealloc},
    {"mcg", mcg_init, mcg_dealloc},
    {"mcg_specie", mcg_specie_init, mcg_specie_dealloc},
    {"ablation_material", ablation_init, ablation_free},
    {"init_registry", init_registry_init, init_registry_free},
    {"molecular", molecular_init, molecular_dealloc},
    {"zone", zone_init, zone_free},
    {"solver", solver_init, solver_free},
    // The per-zone least-squares inverses and limiter node records.
    {"reconstruction", nullptr, sys_uns_reconstruction_free},
    // The toolkit prepares nothing at set-up (the start-up checks it before).
    {"numutil", nullptr, numutil_release},
    // The stored operators of the turbulence systems' implicit stages.
    {"turbulence", nullptr, trb_implicit_release},
};

// Release order: the solver, the turbulence operators it used and the zones
// before the lists they point into,
// the plug-in libraries after every list that may hold their functions, and
// the unique-name registry after every named object.
const char* const kReleaseOrder[] = {
    "solver", "turbulence", "reconstruction", "zone", "eos", "hype_table", "hype_link", "mcg", "mcg_specie", "ablation_material",
    "molecular", "cluster", "system", "layout", "bc", "log", "system_table", "plot", "pcd", "var", "domain", "vertex",
    "action", "init_registry", "library", "unique", "numutil",
};

}  // namespace

namespace {

// The loop's plot and table services, forwarded to the output layer; a run
// that declares neither has nothing to bind or write.
bool has_plots_or_tables() { return plot_count() != 0 || table_count() != 0; }

int bind_plots_and_tables() { return !has_plots_or_tables() || output_bind(g_moving_grid, g_spatial_order); }

int plots_or_tables_read_residual()
{
  for (std::uint32_t p = 0; p < plot_count(); ++p)
    for (const plot_variable_t& item : plot_get(p)->variables)
      if (plot_item_reads_residual(item)) return 1;
  for (std::uint32_t t = 0; t < table_count(); ++t)
    for (const plot_variable_t& item : table_get(t)->columns)
      if (plot_item_reads_residual(item)) return 1;
  return 0;
}

int print_plots_and_tables(long counter, int plot_pending, int table_pending)
{
  if (!has_plots_or_tables()) return 1;
  output_request_t request{counter, plot_pending, table_pending};
  return output_print_and_table(&request);
}

}  // namespace

void app_register_subsystems()
{
  for (const subsystem_t& s : kSubsystems) global_register(s.name, s.init, s.release);
  global_release_order(kReleaseOrder, std::size(kReleaseOrder));
  // The "--system" types of every layer that builds or still refuses some.
  for (const auto types : {bc_mf_system_types(), bc_mcg_system_types(), bc_eqb_system_types(),
                           turbulence_system_types(), turbulence_sa_system_types(), ablation_system_types()})
    system_types_register(types);
  solver_services_t services{};
  services.load_restart = solver_restart_load;
  services.save_restart = solver_restart_save;
  services.bind_outputs = bind_plots_and_tables;
  services.print_and_table = print_plots_and_tables;
  services.outputs_read_residual = plots_or_tables_read_residual;
  services.point_clouds = pcd_output;
  services.save_restart_fe = solver_restart_save_fe;
  services.load_restart_fe = solver_restart_load_fe;
  solver_bind_services(services);
  str_zone_install();
  ablation_register();
}
