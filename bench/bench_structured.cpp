// The structured mean-flow system against the unstructured one on the same
// hexahedra (Release; not a test):
//
//   mpiexec -n 1 ./build/bench/bench_structured <work dir> [cells per side] [repeats]
//
// A box of N x N x N hexahedra (100 by default), spacing 1/40, with a
// riemann inflow, an outlet, slip walls and symmetry planes, and a smooth
// first-order HLLC field. Timed on one rank, fastest of the repeats:
//   - the structured metrics (cell centres, face vectors, volumes, ghosts);
//   - one first-order residual of each system: expansion, ghost states, face
//     fluxes and their scatter, the explicit increment (the structured
//     stages in a row; the unstructured pack and right-hand side tasks);
//   - the local time steps of each;
// and the storage of each in bytes per cell (the zone's stack, plus the
// structured records and face states, or the unstructured grid records).
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bc/bc.h"
#include "models/bc_mf_dispatch.h"
#include "bench_grid.h"
#include "bench_support.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/sys_mf.h"
#include "models/sys_mf_freestream.h"
#include "models/sys_mf_kernels.h"
#include "structured/p3d.h"
#include "structured/str_grid.h"
#include "structured/str_zone.h"
#include "structured/sys_str.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "bench_clock.h"

namespace {

using bench::now;

// Runs the same box through two solvers in turn, each between its own start_case and stop_case,
// because both fill the same process-wide lists and settings. Each run builds its zone, writes the
// state of state_at into the conserved set, expands it, and only then times its stages through
// best_ns. The timed lambdas return a success flag, so a failed stage aborts the program instead
// of yielding a time. Each run hands back a figures_t, and main prints the two side by side.
constexpr double kSpacing = 1.0 / 40.0;

// The best of `repeats` runs of `run`, in nanoseconds per entity.
template <class Run>
double best_ns(int repeats, double entities, Run&& run)
{
  // Larger than any real time, so the first run replaces it; with zero repeats it is returned as
  // it stands.
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const double t0 = now();
    if (!run()) std::abort();
    // Seconds become nanoseconds and are shared over the entities: 0.05 s over 1,000,000 cells
    // gives 50 ns per cell. The minimum is kept because disturbances from the machine only add
    // time.
    best = std::min(best, (now() - t0) * 1e9 / entities);
  }
  return best;
}

// Lists, gas, settings and the six conditions of the box.
int start_case()
{
  // Must come first: it sets up the unique ids that the parse calls below draw from, and the
  // condition list that bc_pending_add fills.
  bench::start_finite_volume_lists();
  molecular_init();
  eos_init();
  if (!molecular_parse(unique_next_id(), "air@sutherland", "--molecular -type molecular.sutherland") ||
      !eos_ideal_gas_parse(unique_next_id(), "air", 0, "--equation.of.state"))
    return 0;
  // The same entry that free_stream_and_states fetches with eos_get(0).
  g_eos_index = 0;
  g_spatial_order = 1;
  g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
  g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
  g_time_march = TIME_MARCH_EXPLICIT_EULER;
  // Paired by position with grid_fixture::kPatches, so the order here decides which patch gets
  // which condition.
  const std::int32_t kinds[6] = {BC_RIEMANN, BC_OUTLET, BC_IMPERMEABLE_WALL, BC_IMPERMEABLE_WALL, BC_SYMMETRY,
                                 BC_SYMMETRY};
  for (int k = 0; k < 6; ++k)
    if (!bc_pending_add(grid_fixture::kPatches[k], kinds[k])) return 0;
  // Reset as a whole, so the second run starts from the same free stream as the first.
  g_freestream = bc_param_t{};
  g_freestream.p = {1e5, 1};
  g_freestream.T = {290.0, 1};
  g_freestream.velocity_magnitude = {100.0, 1};
  return 1;
}

// Takes down what start_case built, so the next run can start over in the same process. Zones were
// the last of the lists to be set up and go first; the unique ids came first and go last.
void stop_case()
{
  zone_free();
  eos_dealloc();
  molecular_dealloc();
  cluster_free();
  system_free();
  bc_free();
  solver_free();
  unique_free();
}

// A smooth subsonic state at x.
void state_at(const double* x, double* q)
{
  // The waves are small enough to keep density within 1.08 to 1.32, u within 90 to 110 and
  // pressure within 5 percent of 1e5, so no cell gets an unphysical state.
  const double r = 1.2 * (1.0 + 0.1 * std::sin(3.0 * x[0])), u = 100.0 + 10.0 * std::cos(2.0 * x[1]);
  const double p = 1e5 * (1.0 + 0.05 * std::sin(x[2]));
  q[0] = r, q[1] = r * u, q[2] = 0.1 * r, q[3] = -0.2 * r;
  // Total energy per volume, with 0.4 as gamma - 1 and 0.05 = 0.1^2 + 0.2^2 from the two small
  // velocity components set above. At the origin r = 1.2, u = 110 and p = 1e5 give 250000 + 0.6 *
  // 12100.05 = 257260.03.
  q[4] = p / 0.4 + 0.5 * r * (u * u + 0.05);
}

// Shared by both runs and called once the zone geometry exists. The free stream is completed from
// the gas before the boundary states and the zone are initialised; the first failing step ends the
// chain and gives 0.
int free_stream_and_states(system_t* sys, zone_worker_t* w)
{
  double state[MF_STATE_SIZE] = {};
  if (!sys_mf_complete_freestream(sys, eos_get(0), state)) return 0;
  return cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr) &&
         cluster_initialize_freestream(w);
}

// Times are in ns per cell and storage in bytes per cell. The unstructured run leaves metrics and
// the three parts at zero.
struct figures_t {
  double metrics = 0, residual = 0, dt = 0, bytes = 0;
  double expansion = 0, ghosts = 0, faces = 0;  // parts of the structured residual
};

// Builds the block in memory and calls the stages directly on one worker, where unstructured()
// goes through grid files and the task runner.
figures_t structured(int n, int repeats)
{
  figures_t out;
  if (!start_case()) std::abort();
  system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_str_compressible_fluid_mf_ctor,
                              "--system -type structured", {});
  cluster_t* c = cluster_register(PARALLEL_SOLVER_FV);
  if (!sys || !c) std::abort();
  c->type = CLUSTER_STRUCTURED;
  const std::uint32_t z = zone_new(c->position, 0, 0);
  if (z == ZONE_NONE) std::abort();
  zone_t* zone = zone_zone(z);
  std::vector<p3d_point_t> nodes;
  // i runs fastest, so node (i, j, k) lies at i + (n + 1) * (j + (n + 1) * k). A side of n cells
  // needs n + 1 nodes: n = 100 gives 101^3 = 1,030,301.
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) nodes.push_back({kSpacing * i, kSpacing * j, kSpacing * k});
  if (!str_grid_set_block(zone->str, n + 1, n + 1, n + 1, nodes.data())) std::abort();
  nodes = {};
  str_zone_adopt_block(zone);
  const std::int32_t sides[6] = {0, 1, 2, 3, 4, 5};
  str_zone_set_sides(zone, sides);
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  if (!zone_alloc_stack(&w)) std::abort();
  // Interior cells only: every structured time is divided by this count, although some stages also
  // sweep the ghosts.
  const double cells = static_cast<double>(str_grid_interior_cells(zone->str));
  out.metrics = best_ns(repeats, cells, [&] { return str_grid_metrics(nullptr, zone->str, 0); });
  // The pointer carries the flag value itself, not an address.
  w.user = reinterpret_cast<void*>(static_cast<std::uintptr_t>(ZONE_GEOM_ALL));
  if (!zone_geom(&w) || !free_stream_and_states(sys, &w)) std::abort();
  // The stages are called without the task runner, so the worker gets its system and kernel set by
  // hand.
  w.system = sys;
  w.kernels = zone_kernel_set_of(zone, sys);
  if (!sys_str_zone_setup(&w)) std::abort();
  const zone_set_view_t q = zone_set_view(&w, ZONE_SET_Q);
  for (std::uint32_t k = 0; k < zone->ncells; ++k) state_at(&zone->str->cells[k].x, q.of(k));
  sys->ramp_value = 1.0;
  // Interior cells come first in the numbering, so they form a prefix of the full range that also
  // holds the ghosts.
  const zone_range_t all{0, zone->ncells, 1}, own{0, static_cast<std::uint32_t>(cells), 1};
  // An untimed pass, so that expanded states and local time steps are in place before the first
  // timed increment.
  if (!sys_str_cell_expand_all(&w) || !sys->ops[FPTR_SYSTEM_CELL_DT](&w, all)) std::abort();
  out.residual = best_ns(repeats, cells, [&] {
    int ok = sys_str_cell_expand_all(&w) && sys_str_face_boundary(&w);
    // The residual is initialised before the face stage scatters into it. Each call stands to the
    // left of && ok, so it runs even after an earlier failure, and that failure still reaches
    // best_ns.
    ok = sys->ops[FPTR_SYSTEM_CELL_INIT_RHS](&w, all) && ok;
    ok = sys->ops[FPTR_SYSTEM_FACE_RHS](&w, all) && ok;
    ok = sys->ops[FPTR_SYSTEM_CELL_RHS](&w, own) && ok;
    return sys->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ](&w, own) && ok;
  });
  out.dt = best_ns(repeats, cells, [&] { return sys->ops[FPTR_SYSTEM_CELL_DT](&w, all); });
  // The parts are timed again on their own. They need not add up to the residual, which also holds
  // the initialisation, the cell terms and the increment.
  out.expansion = best_ns(repeats, cells, [&] { return sys_str_cell_expand_all(&w); });
  out.ghosts = best_ns(repeats, cells, [&] { return sys_str_face_boundary(&w); });
  out.faces = best_ns(repeats, cells, [&] { return sys->ops[FPTR_SYSTEM_FACE_RHS](&w, all); });
  const str_grid_t& g = *zone->str;
  double records = static_cast<double>(g.nodes.count * sizeof(str_node_t) + g.cells.count * sizeof(str_cell_t));
  for (int d = 0; d < 3; ++d)
    records += static_cast<double>(g.faces[d].count) * (sizeof(str_face_t) + 2 * sizeof(flx_mf_state_t));
  // The stack figure is per stored cell, ghosts included, and is rescaled to interior cells: 600
  // bytes with 110 stored and 100 interior cells become 660.
  out.bytes = zone_bytes_per_cell(zone) * zone->ncells / cells + records / cells;
  stop_case();
  return out;
}

figures_t unstructured(const std::string& dir, int n, int repeats)
{
  figures_t out;
  const std::string prefix = dir + "/box";
  if (!start_case()) std::abort();
  // The extent n * kSpacing matches the structured nodes: 100 cells give 2.5 per side.
  if (bench::write_box("bench_structured", dir, prefix, n, n, n, {n * kSpacing, n * kSpacing, n * kSpacing}) == 0)
    std::abort();
  system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                              "--system -type ideal.gas.mf.inviscid", {"-inviscid"});
  if (!sys) std::abort();
  // Installed before zone_initialize_flags_and_funcs below makes the kernel choice for the zone.
  bc_mf_install_dispatch(sys);
  if (!bench::read_cluster("bench", prefix) ||
      !ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr))
    std::abort();
  zone_t* zone = zone_zone(0);
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  if (!free_stream_and_states(sys, &w)) std::abort();
  w.system = sys;
  w.kernels = zone_kernel_set_of(zone, sys);
  const zone_set_view_t q = zone_set_view(&w, ZONE_SET_Q);
  const zone_cell_geometry_t g = zone_cell_geometry(zone);
  for (std::uint32_t k = 0; k < zone->ncells; ++k) state_at(g.of(k) + ZONE_CELL_X, q.of(k));
  if (!sys_mf_expand_cells(&w, 0, zone->ncells)) std::abort();
  sys->ramp_value = 1.0;
  const double cells = static_cast<double>(zone_interior_cells(zone));
  out.residual = best_ns(repeats, cells, [] {
    // The pack task runs before the right-hand side that follows it, and the second task runs even
    // if the first fails.
    const int ok = ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr);
    return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr) && ok;
  });
  out.dt = best_ns(repeats, cells, [] { return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr); });
  out.bytes = zone_bytes_per_cell(zone);
  stop_case();
  return out;
}

}  // namespace

int main(int argc, char** argv)
{
  // Checked before parallel_init, so this exit has nothing to finalize.
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_structured <work dir> [cells per side] [repeats]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  const int n = argc > 2 ? std::atoi(argv[2]) : 100;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
  str_zone_install();
  const figures_t s = structured(n, repeats);
  const figures_t u = unstructured(argv[1], n, repeats);
  if (g_world_rank == 0) {
    std::printf("box of %d^3 hexahedra, first order, HLLC, one rank, best of %d\n", n, repeats);
    std::printf("  structured metrics                       %8.1f ns/cell\n", s.metrics);
    std::printf("  first-order residual   structured        %8.1f ns/cell\n", s.residual);
    // Structured over unstructured, so below 1 the structured system is faster: 40 against 100 ns
    // prints 0.40.
    std::printf("                         unstructured      %8.1f ns/cell   (ratio %.2f)\n", u.residual,
                s.residual / u.residual);
    std::printf("    structured expansion %.1f, ghost states %.1f, face copy, fluxes and scatter %.1f ns/cell\n",
                s.expansion, s.ghosts, s.faces);
    std::printf("  local time step        structured        %8.1f ns/cell\n", s.dt);
    std::printf("                         unstructured      %8.1f ns/cell\n", u.dt);
    std::printf("  storage                structured        %8.0f bytes/cell\n", s.bytes);
    std::printf("                         unstructured      %8.0f bytes/cell\n", u.bytes);
  }
  parallel_finalize();
  return 0;
}
