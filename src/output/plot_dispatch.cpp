/*
 * Turns a due plot into files: the plot's format picks the writer for a zone, and the master alone
 * writes the layouts that list zone files. Zone files and layout entries take their names from the
 * same naming function and the same stamp, which is what makes the entries match the files. A
 * staged list, when given, is handed down to every writer; without one, the layout result is
 * agreed between ranks.
 */
#include "output/plot_dispatch.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/bc_param.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "grid/cluster.h"
#include "output/output_file.h"
#include "output/plot.h"
#include "output/plot_cgns.h"
#include "output/plot_fieldview.h"
#include "output/plot_vessa.h"
#include "zone/zone.h"
#include "zone/zone_structured.h"

namespace {

// Takes ownership of a heap-allocated name and frees it once copied; null becomes an empty string.
std::string owned(char* name)
{
  std::string s = name ? name : "";
  std::free(name);
  return s;
}

// A plot that is not sequential gets stamp 0 at every counter, so its later writes reuse the same
// file names.
long stamp(const plot_t* plot, long counter) { return plot->sequential ? counter : 0; }

// The suffix and extension name the zone files being listed, and the suffix also names the
// cluster's layout; the combined pair names the layout over all clusters.
struct layout_kind_t {
  const char* suffix;
  const char* extension;
  const char* combined_name;
  const char* combined_suffix;
};
const layout_kind_t kFieldviewLayouts[] = {{"-grid", "fvuns", "grid", "-grid-combined"},
                                           {"-sol", "fvuns", "grid", "-sol-combined"}};
const layout_kind_t kCgnsLayouts[] = {{"", "cgns", "grid-combined", ""}};

// The part lines of one cluster's layout: zone file names relative to the layout's folder.
std::string part_lines(const plot_t* plot, const cluster_t* cluster, const layout_kind_t& kind, long counter)
{
  // Entries must be relative to the folder the layout itself lies in: the prefix "out/run1-" gives
  // "run1-", "out/" gives an empty string, and a prefix without a slash is used whole.
  const std::size_t slash = plot->prefix.rfind('/');
  const std::string local = slash == std::string::npos ? plot->prefix : plot->prefix.substr(slash + 1);
  std::string lines;
  // Parts are taken as numbered from 0 to count - 1; an entry finds its file only if the zone's
  // own part number, used by plot_zone_file, follows the same numbering.
  for (std::uint64_t i = 0; i < cluster->parts.count; ++i)
    lines += owned(global_zone_file_name(cluster->name, kind.suffix, static_cast<long>(i), local.c_str(), kind.extension,
                                         stamp(plot, counter))) +
             "\n*\n.\n";
  return lines;
}

int write_text(const std::string& path, const std::string& text, output_staged_t* staged)
{
  output_file_t f(path, FILE_ASCII, 4, 8, 0);
  if (!f.ok()) return 0;
  // A failed write is marked on the file instead of returned here, so the caller's result still
  // comes from commit.
  if (!file_write_text(f.stream(), text.c_str())) f.fail();
  return f.commit(staged);
}

int write_layouts(const plot_t* plot, long counter, const layout_kind_t* kinds, std::size_t nkinds,
                  output_staged_t* staged)
{
  int ok = 1;
  for (std::size_t k = 0; k < nkinds; ++k) {
    std::string combined = "FIELDVIEW LAYOUT 1\n";
    for (std::uint32_t c = 0; c < cluster_count(); ++c) {
      const cluster_t* cluster = cluster_cluster(c);
      // Clusters of other kinds get no layout and add no lines to the combined one.
      if (cluster->type != CLUSTER_UNSTRUCTURED) continue;
      const std::string lines = part_lines(plot, cluster, kinds[k], counter);
      const std::string path = owned(global_file_name(cluster->name, kinds[k].suffix, plot->prefix.c_str(), "fvlayout",
                                                      stamp(plot, counter)));
      // The write stands before "&& ok" so that it runs even after an earlier failure; once ok is
      // 0 it stays 0.
      ok = write_text(path, "FIELDVIEW LAYOUT 1\n" + lines, staged) && ok;
      combined += lines;
    }
    // With a single cluster the combined file would only repeat that cluster's layout.
    if (cluster_count() > 1) {
      const std::string path = owned(global_file_name(kinds[k].combined_name, kinds[k].combined_suffix,
                                                      plot->prefix.c_str(), "fvlayout", stamp(plot, counter)));
      ok = write_text(path, combined, staged) && ok;
    }
  }
  return ok;
}

}  // namespace

std::string plot_zone_file(const plot_t* plot, const char* cluster, const char* suffix, unsigned part,
                           const char* extension, long counter)
{
  return owned(global_zone_file_name(cluster, suffix, part, plot->prefix.c_str(), extension, stamp(plot, counter)));
}

int sys_uns_zone_plot(const zone_worker_t* worker, const plot_t* plot, long counter, output_staged_t* staged)
{
  const zone_t* zone = worker->zone;
  if (zone->grid_kind == CLUSTER_STRUCTURED) return zone_structured_refuse("plots");
  // A zone of any other kind has nothing to write here, which counts as success.
  if (zone->grid_kind != CLUSTER_UNSTRUCTURED) return 1;
  const char* cluster = cluster_cluster(zone->cluster)->name;
  switch (plot->format) {
    case PLOT_FORMAT_FVUNS: {
      // Both results are stored before they are combined: a direct && between the calls would skip
      // the solution file once the grid file had failed.
      const int grid = uns_fvuns_grid_write(plot_zone_file(plot, cluster, "-grid", zone->part, "fvuns", counter), zone,
                                            plot->include_neig, staged);
      const int solution =
          uns_fvuns_solution_write(worker, plot, plot_zone_file(plot, cluster, "-sol", zone->part, "fvuns", counter),
                                   g_freestream.mach.value, g_freestream.alpha.value, staged);
      return grid && solution;
    }
    case PLOT_FORMAT_CGNS: {
      // With g_steps at 0, counter 50 is stored as time 50.0; with g_steps above 0 the time is the
      // solver's dualtime and the counter is kept beside it.
      const bool time_accurate = g_steps > 0;
      const plot_moment_t moment{counter, time_accurate ? g_solver.report.dualtime : static_cast<double>(counter),
                                 time_accurate};
      return uns_cgns_write(worker, plot, plot_zone_file(plot, cluster, "", zone->part, "cgns", counter),
                            plot->include_neig, staged, moment);
    }
    case PLOT_FORMAT_VESSA: {
      const int grid = uns_vessa_grid_write(plot_zone_file(plot, cluster, "-grid", zone->part, "vessa", counter), zone,
                                            plot->include_neig, staged);
      const int solution = uns_vessa_solution_write(
          worker, plot, plot_zone_file(plot, cluster, "-sol", zone->part, "vessa", counter), staged);
      return grid && solution;
    }
    default:
      // The two IBLANK formats have no case above, so they would end here too.
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, plot->name.c_str(), "plot format without a writer");
      return 0;
  }
}

int plot_layouts_write(const plot_t* plot, long counter, output_staged_t* staged)
{
  int ok = 1;
  // Ranks other than the master keep ok at 1 and so do not affect the agreed result. The VESSA
  // format matches neither test and gets no layout.
  if (parallel_is_mstr()) {
    if (plot->format == PLOT_FORMAT_FVUNS) ok = write_layouts(plot, counter, kFieldviewLayouts, 2, staged);
    if (plot->format == PLOT_FORMAT_CGNS) ok = write_layouts(plot, counter, kCgnsLayouts, 1, staged);
  }
  // The reduction is collective, so it stands outside the master's block where every rank reaches
  // it. All ranks must therefore agree on whether they pass a staged list, or some would wait for
  // the others.
  return staged ? ok : mpi_and_reduce_own(ok);
}
