/*
 * Writes, for each point-cloud object, an ASCII cloud of points where the gradient of a chosen
 * quantity jumps most between neighbouring cells. pcd_output evaluates the criterion per cell,
 * turns gradient differences into one sensor per face, picks a threshold, and gathers the points
 * above it on the master, which writes the file. The criterion functions come from g_criteria and
 * must be registered through pcd_set_criterion beforehand. Gradient exchange, threshold search,
 * gathering and the success flags are collective, so all ranks of the designation must go through
 * the objects in the same order.
 */
#include "output/pcd_output.h"

#include <mpi.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/global.h"
#include "core/log.h"
#include "core/parallel.h"
#include "grid/cluster.h"
#include "output/gather.h"
#include "output/output_file.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

namespace {

pcd_criterion_f g_criteria[6] = {};

const char* criterion_name(int c)
{
  switch (c) {
    case PCD_CRITERION_MACH: return "-mach";
    case PCD_CRITERION_PRESSURE: return "-pressure";
    case PCD_CRITERION_DENSITY: return "-density";
    case PCD_CRITERION_VELOCITY_MAGNITUDE: return "-velocity.magnitude";
    default: return "none";
  }
}

pcd_criterion_f criterion_of(int c) { return c >= 0 && c < 6 ? g_criteria[c] : nullptr; }

// Green-Gauss gradient of the criterion in cell c.
void gradient(const zone_t* zone, std::uint32_t c, const std::vector<double>& phi, double g[3])
{
  // Sums face average times area times outward normal, then divides by the volume; the stored
  // normal points away from face_cell_0, hence the sign. In one dimension with unit area and
  // volume, phi 2 between neighbours 1 and 4 gives 3 - 1.5 = 1.5. phi must hold values for the
  // neighbours too.
  const uns_grid_t& grid = zone->grid.uns;
  const zone_face_geometry_t fg = zone_face_geometry(zone);
  const uns_cell_t& cell = grid.cell.data[c];
  g[0] = g[1] = g[2] = 0.0;
  for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
    const std::uint32_t f = grid.cell_face.data[cell.cell_face_first + k];
    const bool first = zone->stack.face_cell_0[f] == c;
    const std::uint32_t nb = first ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
    const double w = 0.5 * (phi[c] + phi[nb]) * fg.of(f)[ZONE_FACE_AREA] * (first ? 1.0 : -1.0);
    for (int a = 0; a < 3; ++a) g[a] += w * fg.of(f)[ZONE_FACE_NX + a];
  }
  const double v = zone_cell_geometry(zone).of(c)[ZONE_CELL_VOLUME];
  for (int a = 0; a < 3; ++a) g[a] /= v;
}

double allreduce(double value, MPI_Op op)
{
  MPI_Allreduce(MPI_IN_PLACE, &value, 1, MPI_DOUBLE, op, g_designated_comm);
  return value;
}

// The points of one zone above t: x y z spacing decay, as floats.
void zone_points(const zone_t* zone, const std::vector<double>& sensors, double t, bool select_none, const pcd_t& pcd,
                 std::vector<float>* points)
{
  if (select_none) return;
  const zone_cell_geometry_t cg = zone_cell_geometry(zone);
  for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
    // Unscored faces hold -1 and t is positive here, so they never pass.
    if (sensors[f] <= t) continue;
    const double* x0 = cg.of(zone->stack.face_cell_0[f]) + ZONE_CELL_X;
    const double* x1 = cg.of(zone->stack.face_cell_1[f]) + ZONE_CELL_X;
    const double d = std::sqrt((x0[0] - x1[0]) * (x0[0] - x1[0]) + (x0[1] - x1[1]) * (x0[1] - x1[1]) +
                               (x0[2] - x1[2]) * (x0[2] - x1[2]));
    // The point is the midpoint of the two cell centres, not the face centre. A distance of 0.2
    // and a spacing factor of 0.5 give a point spacing of 0.1.
    for (int a = 0; a < 3; ++a) points->push_back(static_cast<float>(0.5 * (x0[a] + x1[a])));
    points->push_back(static_cast<float>(d * pcd.spacing));
    points->push_back(static_cast<float>(pcd.decay));
  }
}

int write_cloud(const std::string& path, const std::vector<float>& all)
{
  output_file_t f(path, FILE_ASCII, 4, 8, 0);
  if (!f.ok()) return 0;
  // Five floats per point, as zone_points appends them; an empty list still gives a file, with
  // POINTS 0.
  const std::size_t n = all.size() / 5;
  int ok = file_printf(f.stream(), 1,
                       "VERSION .7\nFIELDS x y z spacing decay\nSIZE 4 4 4 4 4\nTYPE F F F F F\nCOUNT 1 1 1 1 1\n"
                       "POINTS %ld\nDATA ascii\n",
                       static_cast<long>(n));
  for (std::size_t p = 0; ok && p < n; ++p)
    ok = file_printf(f.stream(), 5, "%e %e %e %e %e\n", all[5 * p], all[5 * p + 1], all[5 * p + 2], all[5 * p + 3],
                     all[5 * p + 4]);
  // file_printf bypasses the class's own bookkeeping, so a failure must be passed on or commit()
  // could rename an incomplete file.
  if (!ok) f.fail();
  return f.commit();
}

}  // namespace

void pcd_set_criterion(int criterion, pcd_criterion_f value)
{
  if (criterion >= 0 && criterion < 6) g_criteria[criterion] = value;
}

int pcd_check_criteria()
{
  int ok = 1;
  for (std::uint32_t i = 0; i < pcd_count(); ++i) {
    const pcd_t* p = pcd_get(i);
    if (criterion_of(p->criterion)) continue;
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, p->name.c_str(), criterion_name(p->criterion),
               "criterion of a model that is not built");
    ok = 0;
  }
  return ok;
}

namespace {

// Gradients by cluster cell number of the own cells next to another rank's
// cells: a halo cell's face list in this zone is incomplete, so its
// gradient comes from the rank that owns it. Collective.
std::unordered_map<std::uint32_t, std::array<double, 3>> halo_gradients(
    const std::vector<const zone_t*>& zones, const std::vector<std::vector<double>>& phis)
{
  std::vector<double> mine;  // orig, gx, gy, gz per cell
  for (std::size_t z = 0; z < zones.size(); ++z) {
    const zone_t* zone = zones[z];
    const uns_grid_t& grid = zone->grid.uns;
    for (std::uint32_t c = 0; c < grid.build.idx_last_own; ++c) {
      const uns_cell_t& cell = grid.cell.data[c];
      bool border = false;
      for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
        const std::uint32_t f = grid.cell_face.data[cell.cell_face_first + k];
        const std::uint32_t nb = zone->stack.face_cell_0[f] == c ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
        // Indices from idx_last_own up to idx_last_neig are halo copies of real cells; those from
        // idx_last_neig on are not real and need no exchange.
        border = border || (nb >= grid.build.idx_last_own && nb < grid.build.idx_last_neig);
      }
      if (!border) continue;
      double g[3];
      gradient(zone, c, phis[z], g);
      // The cell number travels as a double, which holds any 32-bit integer exactly.
      mine.insert(mine.end(), {static_cast<double>(cell.orig), g[0], g[1], g[2]});
    }
  }
  const int nranks = mpi_designated_comm_size();
  int count = static_cast<int>(mine.size());
  std::vector<int> counts(nranks), offsets(nranks);
  MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, g_designated_comm);
  // Counts are in doubles, four per cell: 8, 0 and 4 give offsets 0, 8 and 8 and a total of 12.
  for (int r = 1; r < nranks; ++r) offsets[r] = offsets[r - 1] + counts[r - 1];
  std::vector<double> all(static_cast<std::size_t>(offsets[nranks - 1]) + counts[nranks - 1]);
  MPI_Allgatherv(mine.data(), count, MPI_DOUBLE, all.data(), counts.data(), offsets.data(), MPI_DOUBLE,
                 g_designated_comm);
  std::unordered_map<std::uint32_t, std::array<double, 3>> by_orig;
  for (std::size_t i = 0; i + 3 < all.size(); i += 4)
    by_orig[static_cast<std::uint32_t>(all[i])] = {all[i + 1], all[i + 2], all[i + 3]};
  return by_orig;
}

std::vector<double> zone_sensors(const zone_t* zone, const pcd_t& pcd, const std::vector<double>& phi,
                                 const std::unordered_map<std::uint32_t, std::array<double, 3>>& halo)
{
  const uns_grid_t& grid = zone->grid.uns;
  // -1 marks a face as not scored; pcd_threshold leaves such faces out of its total.
  std::vector<double> sensors(zone->nfaces, -1.0);
  const zone_cell_geometry_t cg = zone_cell_geometry(zone);
  const std::uint32_t nown = grid.build.idx_last_own, nreal = grid.build.idx_last_neig;
  for (std::uint32_t c = 0; c < nown; ++c) {
    double gc[3];
    gradient(zone, c, phi, gc);
    const uns_cell_t& cell = grid.cell.data[c];
    for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
      const std::uint32_t f = grid.cell_face.data[cell.cell_face_first + k];
      const std::uint32_t nb = zone->stack.face_cell_0[f] == c ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
      // Between two real cells, scored by the one with the lower cluster
      // number: once over all ranks, so every scored face weighs 1.
      if (nb >= nreal || cell.orig > grid.cell.data[nb].orig) continue;
      double gnb[3], d[3];
      if (nb < nown) {
        gradient(zone, nb, phi, gnb);
      } else {
        const auto it = halo.find(grid.cell.data[nb].orig);
        if (it == halo.end()) continue;
        for (int a = 0; a < 3; ++a) gnb[a] = it->second[a];
      }
      for (int a = 0; a < 3; ++a) d[a] = cg.of(nb)[ZONE_CELL_X + a] - cg.of(c)[ZONE_CELL_X + a];
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      const double change = (gnb[0] - gc[0]) * d[0] + (gnb[1] - gc[1]) * d[1] + (gnb[2] - gc[2]) * d[2];
      // Length 0.1 along x, power 1, k 2 and an x gradient rising from 3 to 8 give change 0.5 and
      // sensor 0.1 * 2 * 0.5 = 0.1.
      sensors[f] = std::max(sensors[f], std::pow(length, pcd.power) * pcd.k * std::abs(change));
    }
  }
  return sensors;
}

}  // namespace

std::vector<std::vector<double>> pcd_sensors(const pcd_t& pcd, pcd_criterion_f criterion)
{
  std::vector<const zone_t*> zones;
  std::vector<std::vector<double>> phis;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    if (zone->grid_kind != CLUSTER_UNSTRUCTURED) continue;
    zones.push_back(zone);
    // Sized for all cells of the zone, halo included, because gradient reads the neighbours'
    // values.
    phis.emplace_back(zone->ncells);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) phis.back()[c] = criterion(zone, c);
  }
  // Collective, so a rank without an unstructured zone must come here too.
  const auto halo = halo_gradients(zones, phis);
  std::vector<std::vector<double>> sensors;
  for (std::size_t z = 0; z < zones.size(); ++z) sensors.push_back(zone_sensors(zones[z], pcd, phis[z], halo));
  return sensors;
}

double pcd_threshold(const std::vector<std::vector<double>>& sensors, double fraction)
{
  // The extreme start values leave the reductions unaffected by a rank with no scored face.
  double lo = DBL_MAX, hi = -DBL_MAX, total = 0.0;
  for (const auto& zone : sensors)
    for (double s : zone)
      if (s >= 0.0) lo = std::min(lo, s), hi = std::max(hi, s), total += 1.0;
  lo = allreduce(lo, MPI_MIN);
  hi = allreduce(hi, MPI_MAX);
  total = allreduce(total, MPI_SUM);
  if (total == 0.0) return 0.0;
  // All ranks bisect from the same reduced numbers, so they call the reduction equally often.
  // Sensors 1, 2, 3, 4 with fraction 0.5 stop at t = 2.5, where 2 of 4 lie above.
  return pcd_bisect_threshold(lo, hi, total, fraction, [&sensors](double t) {
    double above = 0.0;
    for (const auto& zone : sensors)
      for (double s : zone) above += s > t ? 1.0 : 0.0;
    return allreduce(above, MPI_SUM);
  });
}

int pcd_output()
{
  for (std::uint32_t i = 0; i < pcd_count(); ++i) {
    const pcd_t& pcd = *pcd_get(i);
    const pcd_criterion_f criterion = criterion_of(pcd.criterion);
    // Agreed before the collective work: a rank without the function would otherwise leave the
    // others waiting in a reduction.
    if (!mpi_and_reduce_own(criterion != nullptr)) {
      pcd_check_criteria();
      return 0;
    }
    const std::string path = pcd_file_name(pcd, global_save_path());
    log_stdout(LOG_RANK_SOL, LOG_LEVEL_INF, 172, pcd.name.c_str(), path.c_str());
    const std::vector<std::vector<double>> sensors = pcd_sensors(pcd, criterion);
    double t = 1.0;  // without a share: the raw sensors above 1
    bool none = false;
    // PCD_NO_FRACTION lies outside 0..1, so t stays 1.
    if (pcd.fraction >= 0.0 && pcd.fraction <= 1.0) {
      t = pcd_threshold(sensors, pcd.fraction);
      // When the sensors are all 0 the threshold is 0 and nothing is selected; the negated test
      // also catches NaN.
      none = !(t > 0.0);
    }
    std::vector<float> mine;
    // sensors holds unstructured zones only, so s advances separately from z.
    std::size_t s = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      if (zone_zone(z)->grid_kind == CLUSTER_UNSTRUCTURED) zone_points(zone_zone(z), sensors[s++], t, none, pcd, &mine);
    std::vector<float> all;
    int ok = output_gather_on_master(mine, MPI_FLOAT, &all);
    if (ok && parallel_is_mstr()) ok = write_cloud(path, all);
    // Agreed, because only the master knows whether the write succeeded; a failure ends the loop
    // before the later objects.
    if (!mpi_and_reduce_own(ok)) return 0;
  }
  return 1;
}
