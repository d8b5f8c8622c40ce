// Cell orderings against the speed of a face sweep (not a test; Release):
//   mpiexec -n R bench_locality [work directory] [n | box...]
// Builds STAR-CD hexahedral boxes (60^3 and 400x40x40 by default, and 60^3
// with its cells written in a random order, as a careless generator numbers
// them), converts
// and partitions them with the real converter, one part per rank (run it on
// 1 and on 8 ranks), the cells
// of every part kept in the converter's order or ordered for locality,
// reads the zones with the real reader and times a five-variable face loop:
// gather the two cells' values from a cell-blocked array, a Rusanov flux,
// scatter into a cell-blocked residual. Each loop runs over the faces in
// the zone's sweep order and in the order of the face file.
//
// Lines "ordering ..." give, per box, part count and ordering: the faces
// inside parts, their mean and largest |c0 - c1| and the profile of the
// file's numbering, the mean |c0 - c1| of the zones' interior faces, and ns
// per face (the best of the repetitions, summed over the rank's zones,
// largest over the ranks) in both face orders.
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bc/bc.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "grid/bin_reorder.h"
#include "grid/bin_reorder_levels.h"
#include "grid/bin_reorder_snake.h"
#include "grid/cluster.h"
#include "grid/str2bin.h"
#include "grid/uns_bin.h"
#include "solver/solver.h"
#include "star_grid.h"
#include "support/run_command.h"
#include "zone/cluster_read.h"
#include "zone/zone.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"
#include "bench_clock.h"

namespace fs = std::filesystem;

namespace {

constexpr int kVars = 5;
constexpr int kRepeats = 40;
constexpr double kGamma = 1.4;

using bench::now;

// The faces of a zone as the loop reads them: cells and the normal scaled
// by the area, side by side.
struct sweep_t {
  std::vector<std::uint32_t> cell;  // c0, c1 per face
  std::vector<double> normal;       // nx, ny, nz, area per face
};

sweep_t faces_in(const zone_t* zone, bool file_order)
{
  std::vector<std::uint32_t> order(zone->nfaces);
  for (std::uint32_t f = 0; f < zone->nfaces; ++f) order[f] = f;
  if (file_order)
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return zone->stack.face_orig[a] < zone->stack.face_orig[b]; });
  sweep_t s;
  s.cell.reserve(2 * order.size());
  s.normal.reserve(4 * order.size());
  for (std::uint32_t f : order) {
    s.cell.push_back(zone->stack.face_cell_0[f]);
    s.cell.push_back(zone->stack.face_cell_1[f]);
    for (std::uint32_t slot : {ZONE_FACE_NX, ZONE_FACE_NY, ZONE_FACE_NZ, ZONE_FACE_AREA})
      s.normal.push_back(zone->stack.face[slot][f]);
  }
  return s;
}

// Physical flux of one state through the unit normal; the normal speed
// plus the sound speed in *signal.
inline void euler_flux(const double* u, const double* n, double* flux, double* signal)
{
  const double r = 1.0 / u[0];
  const double vx = u[1] * r, vy = u[2] * r, vz = u[3] * r;
  const double p = (kGamma - 1.0) * (u[4] - 0.5 * u[0] * (vx * vx + vy * vy + vz * vz));
  const double vn = vx * n[0] + vy * n[1] + vz * n[2];
  flux[0] = u[0] * vn;
  flux[1] = u[1] * vn + p * n[0];
  flux[2] = u[2] * vn + p * n[1];
  flux[3] = u[3] * vn + p * n[2];
  flux[4] = (u[4] + p) * vn;
  *signal = std::fabs(vn) + std::sqrt(kGamma * p * r);
}

void rusanov_sweep(const sweep_t& s, const double* __restrict state, double* __restrict residual)
{
  const std::size_t nfaces = s.cell.size() / 2;
  for (std::size_t f = 0; f < nfaces; ++f) {
    const std::uint32_t c0 = s.cell[2 * f], c1 = s.cell[2 * f + 1];
    const double* n = &s.normal[4 * f];
    const double* ul = state + kVars * std::size_t(c0);
    const double* ur = state + kVars * std::size_t(c1);
    double fl[kVars], fr[kVars], sl, sr;
    euler_flux(ul, n, fl, &sl);
    euler_flux(ur, n, fr, &sr);
    const double smax = std::max(sl, sr), area = n[3];
    double* rl = residual + kVars * std::size_t(c0);
    double* rr = residual + kVars * std::size_t(c1);
    for (int v = 0; v < kVars; ++v) {
      const double flux = area * (0.5 * (fl[v] + fr[v]) - 0.5 * smax * (ur[v] - ul[v]));
      rl[v] -= flux;
      rr[v] += flux;
    }
  }
}

// A smooth flow field over the cells, by their centroids.
std::vector<double> flow_state(const zone_t* zone)
{
  std::vector<double> u(kVars * std::size_t(zone->ncells));
  for (std::uint32_t c = 0; c < zone->ncells; ++c) {
    const double x = c < zone->grid.uns.build.idx_last_neig ? zone->stack.cell[ZONE_CELL_X][c] : 0.0;
    const double rho = 1.0 + 0.1 * std::sin(3.0 * x), vx = 0.3 + 0.05 * std::cos(2.0 * x), vy = 0.1, vz = -0.05;
    const double p = 1.0 / kGamma;
    double* s = &u[kVars * std::size_t(c)];
    s[0] = rho, s[1] = rho * vx, s[2] = rho * vy, s[3] = rho * vz;
    s[4] = p / (kGamma - 1.0) + 0.5 * rho * (vx * vx + vy * vy + vz * vz);
  }
  return u;
}

// Best times over the repetitions of the sweeps of every zone of the rank,
// in sweep order and in face-file order; the two alternate, so that a busy
// moment of the machine does not favour one.
void time_sweeps(double best[2], std::uint64_t* nfaces)
{
  std::vector<sweep_t> sweeps[2];
  std::vector<std::vector<double>> state, residual;
  *nfaces = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    for (int order = 0; order < 2; ++order) sweeps[order].push_back(faces_in(zone_zone(z), order == 1));
    state.push_back(flow_state(zone_zone(z)));
    residual.emplace_back(state.back().size(), 0.0);
    *nfaces += zone_zone(z)->nfaces;
  }
  best[0] = best[1] = 1e300;
  for (int r = 0; r < kRepeats; ++r)
    for (int order = 0; order < 2; ++order) {
      const double t0 = now();
      for (std::size_t z = 0; z < state.size(); ++z) rusanov_sweep(sweeps[order][z], state[z].data(), residual[z].data());
      best[order] = std::min(best[order], now() - t0);
    }
  double checksum = 0.0;
  for (const auto& res : residual) checksum += res[0];
  if (!std::isfinite(checksum)) std::fprintf(stderr, "residual is not finite\n");
}

// Mean |c0 - c1| of the interior faces of the rank's zones.
double zone_mean_distance()
{
  double sum = 0.0, count = 0.0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    for (std::uint32_t f = 0; f < zone->grid.uns.faces.first_boundary; ++f) {
      sum += std::fabs(double(zone->stack.face_cell_0[f]) - double(zone->stack.face_cell_1[f]));
      count += 1.0;
    }
  }
  double pair[2] = {sum, count};
  MPI_Allreduce(MPI_IN_PLACE, pair, 2, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  return pair[1] > 0 ? pair[0] / pair[1] : 0.0;
}

int read_zones(const std::string& prefix)
{
  unique_init();
  solver_init();
  system_init();
  bc_init();
  cluster_init();
  zone_init();
  for (const char* name : {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"}) bc_pending_add(name, 0);
  transform_t t;
  numutil_affine_identity(&t);
  int ok = cluster_add(1, "bench", prefix.c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr, nullptr,
                       PARALLEL_SOLVER_FV) != nullptr;
  ok = ok && parallel_run_world_mstr_first(cluster_read, nullptr) && parallel_run_world_all(cluster_split, nullptr) &&
       parallel_run_world_all(cluster_read_parts, nullptr) &&
       ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
       ZONE_WORKER_RUN(g_designation, zone_geom, reinterpret_cast<void*>(std::uintptr_t{ZONE_GEOM_ALL}));
  return ok;
}

void release_zones()
{
  zone_free();
  cluster_free();
  bc_free();
  system_free();
  unique_free();
}

struct ordering_t {
  const char* name;
  bin_locality_e method;  // inside the parts
  int whole;              // 0, or a whole-grid ordering applied after (one part only): 1 snake, 2 levels
};

const ordering_t kOrderings[] = {
    {"kept (stable by part)", BIN_LOCALITY_KEEP, 0},
    {"reverse Cuthill-McKee", BIN_LOCALITY_RCM, 0},
    {"snake walk in parts", BIN_LOCALITY_SNAKE, 0},
    {"whole-grid snake", BIN_LOCALITY_KEEP, 1},
    {"bisection levels 12", BIN_LOCALITY_KEEP, 2},
};

void copy_set(const std::string& from, const std::string& to)
{
  for (const char* s : {UNS_SUFFIX_VRT, UNS_SUFFIX_CEL, UNS_SUFFIX_BND, UNS_SUFFIX_NAM, UNS_SUFFIX_FAC, UNS_SUFFIX_ADJ,
                        UNS_SUFFIX_CNV})
    fs::copy_file(uns_path(from, s), uns_path(to, s), fs::copy_options::overwrite_existing);
}

// World rank 0 partitions a copy of the converted base; its file figures.
int prepare(const std::string& base, const std::string& prefix, int nparts, const ordering_t& o,
            bin_locality_stats_t* stats)
{
  int ok = 1;
  if (g_world_rank == 0) {
    copy_set(base, prefix);
    ok = bin_reorder_metis(prefix.c_str(), nparts, "", o.method);
    if (ok && o.whole == 1) ok = bin_reorder_snake(prefix.c_str());
    if (ok && o.whole == 2) ok = bin_reorder_levels(prefix.c_str(), 12);
    std::uint32_t ncells = 0, nbnd = 0, nnodes = 0, nfaces = 0;
    bin_cell_graph_t graph;
    ok = ok && uns_read_bin_counts(prefix.c_str(), &ncells, &nbnd, &nnodes, &nfaces) &&
         bin_reorder_read_cell_graph(prefix.c_str(), ncells, &graph);
    // ".rnk+32": the part count, then the first cell of every part.
    const std::string rnk = kavex_test::read_file(prefix + ".rnk+32");
    std::vector<std::uint32_t> starts(rnk.size() >= 8 ? rnk.size() / 4 - 1 : 0);
    if (!starts.empty()) std::memcpy(starts.data(), rnk.data() + 4, 4 * starts.size());
    if (ok) *stats = bin_reorder_locality_stats(graph, starts);
  }
  MPI_Bcast(&ok, 1, MPI_INT, 0, MPI_COMM_WORLD);
  return ok;
}

struct box_t {
  int nx, ny, nz;
  bool shuffled;  // cells written in a random order
};

int run_box(const std::string& dir, const box_t& box)
{
  const std::string name = std::to_string(box.nx) + "x" + std::to_string(box.ny) + "x" + std::to_string(box.nz) +
                           (box.shuffled ? "-shuffled" : "");
  const std::string star = dir + "/star" + name, base = dir + "/base" + name;
  int ok = 1;
  if (g_world_rank == 0) {
    const star_test::grid_t grid = star_test::box(box.nx, box.ny, box.nz, star_test::shape_e::hexa);
    star_test::write(box.shuffled ? star_test::shuffle_cells(grid, 1) : grid, star);
    ok = str2bin_convert(star.c_str(), base.c_str());
  }
  MPI_Bcast(&ok, 1, MPI_INT, 0, MPI_COMM_WORLD);
  if (!ok) return 0;
  // One part per rank, as a run partitions its grid.
  const int nparts = g_world_size;
  {
    for (const ordering_t& o : kOrderings) {
      if (o.whole != 0 && nparts != 1) continue;
      const std::string prefix = dir + "/g" + name + "_" + std::to_string(nparts);
      bin_locality_stats_t stats{};
      if (!prepare(base, prefix, nparts, o, &stats)) return 0;
      if (!read_zones(prefix)) return 0;
      const double zone_distance = zone_mean_distance();
      double ns[2];
      std::uint64_t nfaces = 0;
      time_sweeps(ns, &nfaces);
      for (double& t : ns) t = nfaces ? 1e9 * t / double(nfaces) : 0.0;
      MPI_Allreduce(MPI_IN_PLACE, ns, 2, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
      release_zones();
      if (g_world_rank == 0)
        std::printf("ordering %-20s parts %d ranks %d %-22s faces-in-parts %9llu mean|c0-c1| %9.1f band %8u "
                    "profile %12llu zone-mean %9.1f ns/face sweep-order %6.2f file-order %6.2f\n",
                    name.c_str(), nparts, g_world_size, o.name, static_cast<unsigned long long>(stats.faces),
                    stats.mean_distance, stats.bandwidth, static_cast<unsigned long long>(stats.profile),
                    zone_distance, ns[0], ns[1]);
      std::fflush(stdout);
    }
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv)
{
  if (!parallel_init(&argc, &argv)) return 1;
  for (int r = 0; r < g_world_size; ++r) parallel_set_rank_designation(r, PARALLEL_SOLVER_FV);
  parallel_split();
  char dir[4096] = {0};
  if (g_world_rank == 0)
    std::snprintf(dir, sizeof dir, "%s", argc > 1 ? argv[1] : kavex_test::make_temp_dir("bench_locality").c_str());
  MPI_Bcast(dir, sizeof dir, MPI_CHAR, 0, MPI_COMM_WORLD);
  std::vector<box_t> boxes = {{60, 60, 60, false}, {400, 40, 40, false}, {60, 60, 60, true}};
  if (argc > 2) boxes = {{std::atoi(argv[2]), std::atoi(argv[2]), std::atoi(argv[2]), false}};
  int ok = 1;
  for (const box_t& b : boxes) ok = ok && run_box(dir, b);
  if (g_world_rank == 0 && argc <= 1) fs::remove_all(dir);
  parallel_finalize();
  return ok ? 0 : 1;
}
