// The per-cell and per-face work of the multi-component gas on a box of
// hexahedra, against the perfect-gas mean flow on the same box (Release;
// not a test):
//
//   mpiexec -n 1 ./build/bench/bench_mcg_stage <work dir> [blocks per side] [repeats] [inviscid]
//
// World rank 0 writes the box (86^3 = 636056 cells by default); for the
// perfect gas, five-species air and the eleven species with ions, every rank
// reads its zone, builds the laminar system through its constructor
// (least-squares gradients, Venkatakrishnan limiter, second order), fills a
// smooth state at the cell centroids and times over its own cells: the
// expansion (inviscid and with the transport properties), the gradients with
// the limiter, the positivity check of an update, over the faces between
// two non-ghost cells the two second-order face states, and one whole
// residual evaluation as an explicit stage runs it (expansion, ghost
// states, gradients and limiters, face states and fluxes, scatter) with an
// inlet, an outlet, slip walls and symmetry planes around the box. With
// "inviscid" every gas runs its inviscid system (the perfect gas's is the
// mean flow's explicit stage); otherwise the laminar ones, Hasselbacher face
// gradients, where the transport data cover the species. Reported: the
// fastest repeat of the slowest rank, and the zone's storage in bytes per
// cell.
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bc/bc.h"
#include "models/bc_mcg_dispatch.h"
#include "models/bc_mf_dispatch.h"
#include "bench_grid.h"
#include "bench_support.h"
#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/eos_mcg.h"
#include "gas/molecular.h"
#include "models/bc_mcg.h"
#include "models/sys_mcg.h"
#include "models/sys_mcg_expand.h"
#include "models/sys_mcg_freestream.h"
#include "models/sys_mcg_positivity.h"
#include "models/sys_mcg_recon.h"
#include "models/sys_mf.h"
#include "models/sys_mf_diffusive.h"
#include "models/sys_mf_freestream.h"
#include "models/sys_mf_kernels.h"
#include "models/sys_mf_positivity.h"
#include "solver/solver.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"
#include "bench_clock.h"

namespace {

using bench::now;

struct gas_case_t {
  const char* label;
  const char* composition;  // null: the perfect gas
  bool viscous;             // the shipped transport data cover the species
};

// The shipped transport data have no ions: the eleven species run inviscid.
constexpr gas_case_t kCases[] = {
    {"perfect gas", nullptr, true},
    {"mcg 5 species", "N2=0.7, O2=0.1, NO=0.05, N=0.1, O=0.05, ", true},
    {"mcg 11 species",
     "N2=0.6, O2=0.1, NO=0.05, N=0.1, O=0.05, N2+=0.02, O2+=0.02, NO+=0.02, N+=0.02, O+=0.01999, e=0.00001, ", false},
};

constexpr std::int32_t kKinds[6] = {BC_INLET, BC_OUTLET, BC_IMPERMEABLE_WALL, BC_IMPERMEABLE_WALL, BC_SYMMETRY,
                                    BC_SYMMETRY};
std::vector<std::string> options(bool viscous)
{
  std::vector<std::string> o{"-cell.gradient", "least.square.1", "-limiter", "venka.3d"};
  if (viscous) o.insert(o.end(), {"-face.gradient", "hasselbacher"});
  o.push_back(viscous ? "-viscous" : "-inviscid");
  return o;
}

bool g_inviscid = false;  // every gas with its inviscid system

// The conditions' states from the free stream, in every cluster.
bool init_bc_states() { return cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr); }

system_t* setup_perfect(const std::string& prefix)
{
  if (!molecular_parse(unique_next_id(), "air@sutherland", "--molecular -type molecular.sutherland")) return nullptr;
  if (!eos_ideal_gas_parse(unique_next_id(), "air", 0, "--equation.of.state")) return nullptr;
  g_eos_index = 0;
  const bool viscous = !g_inviscid;
  system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                              viscous ? "--system -type ideal.gas.mf.viscous" : "--system -type ideal.gas.mf.inviscid",
                              options(viscous));
  if (!sys) return nullptr;
  bc_mf_install_dispatch(sys);
  if (!bench::read_cluster("bench", prefix) ||
      !ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr))
    return nullptr;
  g_freestream = bc_param_t{};
  g_freestream.p = {1e5, 1};
  g_freestream.T = {290.0, 1};
  g_freestream.velocity_magnitude = {100.0, 1};
  double state[MF_STATE_SIZE] = {};
  return sys_mf_complete_freestream(sys, eos_get(0), state) && init_bc_states() ? sys : nullptr;
}

system_t* setup_mixture(const std::string& prefix, const char* composition, bool viscous)
{
  mcg_init();
  mcg_specie_init();
  mcg_set_switches(mcg_switches_t{2, viscous ? 1 : 0, &g_cy_cutoff});
  mcg_setup_t o;
  o.id = unique_next_id();
  o.name = "air";
  o.composition = composition;
  o.ns = mcg_count_composition(composition);
  o.kinetics = MCG_KINETICS_NONE;
  if (!mcg_setup(o)) return nullptr;
  if (!eos_mcg_parse(unique_next_id(), "gas", -1, "--equation.of.state -name gas -type eos.mcg")) return nullptr;
  g_eos_index = static_cast<std::int32_t>(eos_count() - 1);
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
  system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mcg_ctor,
                              "--system -type mcg", options(viscous));
  if (!sys) return nullptr;
  bc_mcg_install_dispatch(sys);
  sys_mcg_install_march_operations(sys);
  if (!bench::read_cluster("bench", prefix) ||
      !ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr))
    return nullptr;
  g_freestream = bc_param_t{};
  g_freestream.p = {1e5, 1};
  g_freestream.T = {2000.0, 1};
  g_freestream.velocity_magnitude = {1000.0, 1};
  eos_t* eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
  return eos_bind_system(eos, &g_freestream) && sys_mcg_complete_reference(sys, eos, &g_freestream, nullptr, 1) &&
                 init_bc_states()
             ? sys
             : nullptr;
}

zone_worker_t worker_on(zone_t* zone, system_t* sys)
{
  zone_worker_t w{};
  w.zone = zone;
  w.pack = &zone->stack;
  w.system = sys;
  w.kernels = zone_kernel_set_of(zone, sys);
  w.eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
  w.molecular = molecular_count() > 0 ? molecular_get(0) : nullptr;
  w.cluster = cluster_of(parallel_designation(), zone->cluster);
  w.designation = PARALLEL_SOLVER_FV;
  return w;
}

// A smooth hot-air field at centroid x: density, velocity, temperature and
// mass fractions (the first five species vary, the rest keep their share).
void smooth(const double* x, std::uint32_t ns, const double* Y0, double* r, double u[3], double* T, double* Y)
{
  *r = 0.3 + 0.1 * std::sin(3.0 * x[0]) + 0.05 * x[1];
  u[0] = 900.0 + 200.0 * std::cos(2.0 * x[1]);
  u[1] = -40.0 * x[2];
  u[2] = 15.0 * std::cos(x[0]);
  *T = 2000.0 + 800.0 * std::sin(x[0] * x[2]) + 300.0 * x[1];
  double sum = 0.0;
  for (std::uint32_t s = 0; s < ns; ++s) {
    const double wave = s < 5 ? 0.3 * std::sin(2.0 * x[0] + s * x[1] - x[2]) : 0.0;
    Y[s] = Y0[s] * (1.0 + wave);
    sum += Y[s];
  }
  for (std::uint32_t s = 0; s < ns; ++s) Y[s] /= sum;
}

// Every cell (own, halo and ghost) filled and expanded, the gradients and
// limiters of every non-ghost cell formed: what the face states read.
void fill(system_t* sys, const mcg_t* gas)
{
  const std::uint32_t ns = gas ? gas->ns : 0;
  std::vector<double> Y0(ns), Y(ns), q(sys->neq);
  for (std::uint32_t s = 0; s < ns; ++s) Y0[s] = gas->species[s].Y;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone, sys);
    const zone_set_view_t Q = zone_set_view_of(zone, w.kernels, sys->neq, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    const mcg_view_t v = gas ? mcg_view_t::of(&w) : mcg_view_t{};
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      double r, u[3], T;
      smooth(g.of(c) + ZONE_CELL_X, ns, Y0.data(), &r, u, &T, Y.data());
      const double V2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
      double* s = Q.of(c);
      if (gas) {
        for (int a = 0; a < 3; ++a) s[a] = r * u[a];
        s[3] = r * (mcg_e(gas, Y.data(), T) + 0.5 * V2);
        for (std::uint32_t k = 0; k < ns; ++k) s[4 + k] = r * Y[k];
        sys_mcg_expand_one(v, c, s, 0.0, sys->viscous_model != 0);
      } else {
        const double p = r * 287.0 * (T / 8.0);
        s[0] = r;
        for (int a = 0; a < 3; ++a) s[1 + a] = r * u[a] / 3.0;
        s[4] = p / 0.4 + 0.5 * r * V2 / 9.0;
      }
    }
    if (!sys_uns_gradient_least_square_setup(&w) || !sys_uns_limiter_setup(&w)) std::abort();
    const std::uint32_t halo_end = zone->grid.uns.build.idx_last_neig;
    if (gas) {
      if (!sys_mcg_pack_cells_zero(&w, halo_end, zone->ncells - halo_end) || !sys_mcg_pack_cells_2nd(&w, 0, halo_end))
        std::abort();
    } else {
      if (!sys_mf_expand_cells(&w, 0, zone->ncells) || !sys_mf_pack_cells_ghost(&w, halo_end, zone->ncells - halo_end) ||
          !sys_mf_pack_cells_inviscid(&w, 0, halo_end))
        std::abort();
    }
  }
}

using cell_kernel_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t);

// Nanoseconds per own cell of a cell kernel over every zone's own cells.
double time_cells(system_t* sys, cell_kernel_f kernel, int repeats)
{
  std::vector<double> ns;
  std::uint64_t cells = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) cells += zone_zone(z)->grid.uns.build.idx_last_own;
  for (int r = 0; r < repeats; ++r) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w = worker_on(zone_zone(z), sys);
      if (!kernel(&w, 0, zone_zone(z)->grid.uns.build.idx_last_own)) std::abort();
    }
    ns.push_back((now() - t0) * 1e9 / static_cast<double>(cells));
  }
  return bench::slowest(*std::min_element(ns.begin(), ns.end()));
}

// Nanoseconds per own cell of the positivity check of an in-place update by
// a zero increment.
double time_positivity(system_t* sys, system_op_f check, int repeats)
{
  march_stage_t stage{1.0, 0.0, 1.0, 1.0};
  sys->relax.omega = 1.0;
  std::vector<double> ns;
  std::uint64_t cells = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    cells += zone->grid.uns.build.idx_last_own;
    const zone_set_view_t dq = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), sys->neq, ZONE_SET_DQ);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
      for (std::uint32_t k = 0; k < sys->neq; ++k) dq.of(c)[k] = 0.0;
  }
  for (int r = 0; r < repeats; ++r) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w = worker_on(zone_zone(z), sys);
      w.stage = &stage;
      if (!check(&w, {0, zone_zone(z)->grid.uns.build.idx_last_own, 1})) std::abort();
    }
    ns.push_back((now() - t0) * 1e9 / static_cast<double>(cells));
  }
  return bench::slowest(*std::min_element(ns.begin(), ns.end()));
}

// Nanoseconds per face of the two second-order states of every face between
// two non-ghost cells.
double time_face_states(system_t* sys, bool mixture, int repeats, double* checksum)
{
  std::vector<double> ns;
  for (int r = 0; r < repeats; ++r) {
    std::uint64_t faces = 0;
    double sum = 0.0;
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone, sys);
      const std::uint32_t halo_end = zone->grid.uns.build.idx_last_neig;
      const std::uint32_t* c1 = zone->stack.face_cell_1;
      if (mixture) {
        const mcg_face_view_t fv = mcg_face_view_t::of(&w);
        mcg_face_state_t a, b;
        for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
          if (c1[f] >= halo_end) continue;
          sys_mcg_face_states(fv, MCG_FACE_SECOND_ORDER, f, &a, &b);
          sum += a.p + b.T + a.Y[0];
          ++faces;
        }
      } else {
        flx_mf_state_t a, b;
        for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
          if (c1[f] >= halo_end) continue;
          sys_mf_face_states(&w, f, &a, &b);
          sum += a.p + b.T + a.r;
          ++faces;
        }
      }
    }
    ns.push_back((now() - t0) * 1e9 / static_cast<double>(faces));
    *checksum = sum;
  }
  return bench::slowest(*std::min_element(ns.begin(), ns.end()));
}

// Microseconds per own cell of one residual evaluation as an explicit
// stage runs it: the pack task (expansion, ghost states, gradients and
// limiters), then the right-hand side task (face states and fluxes, scatter).
success_t residual(zone_worker_t* w)
{
  const int ok = zone_PACK(w);
  return zone_RHS(w) && ok;
}

double time_residual(int repeats)
{
  std::vector<double> ns;
  std::uint64_t cells = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) cells += zone_interior_cells(zone_zone(z));
  for (int r = 0; r < repeats; ++r) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = now();
    if (!zone_worker_run("residual", __FILE__, __LINE__, PARALLEL_SOLVER_FV, residual, nullptr)) std::abort();
    ns.push_back((now() - t0) * 1e9 / static_cast<double>(cells));
  }
  return bench::slowest(*std::min_element(ns.begin(), ns.end()));
}

void release()
{
  sys_uns_gradient_least_square_release();
  sys_uns_limiter_release();
  zone_free();
  cluster_free();
  bc_free();
  system_free();
  eos_dealloc();
  molecular_dealloc();
  mcg_dealloc();
  mcg_specie_dealloc();
  unique_free();
}

void run_case(const gas_case_t& gas_case, const std::string& prefix, std::uint32_t ncells, int repeats)
{
  bench::start_finite_volume_lists();
  molecular_init();
  eos_init();
  g_spatial_order = 2;
  for (int k = 0; k < 6; ++k) bc_pending_add(grid_fixture::kPatches[k], kKinds[k]);
  const bool mixture = gas_case.composition != nullptr;
  const bool viscous = gas_case.viscous && !g_inviscid;
  system_t* sys = mixture ? setup_mixture(prefix, gas_case.composition, viscous) : setup_perfect(prefix);
  if (!sys) {
    std::fprintf(stderr, "bench_mcg_stage: set-up of %s failed\n", gas_case.label);
    std::exit(1);
  }
  const mcg_t* gas = mixture ? mcg_get(0) : nullptr;
  fill(sys, gas);
  const double bytes = bench::slowest(zone_bytes_per_cell(zone_zone(0)));
  const double expand = time_cells(sys, mixture ? sys_mcg_expand_cells_inviscid : sys_mf_expand_cells, repeats);
  const double expand_viscous =
      viscous ? time_cells(sys, mixture ? sys_mcg_expand_cells_viscous : sys_mf_expand_cells_viscous, repeats)
                       : 0.0;
  const double pack = time_cells(sys, mixture ? sys_mcg_pack_cells_2nd : sys_mf_pack_cells_inviscid, repeats);
  const double positivity = time_positivity(
      sys, mixture ? sys_uns_compressible_fluid_mcg_cell_positivity : sys_uns_compressible_fluid_mf_cell_positivity,
      repeats);
  double checksum = 0.0;
  const double faces = time_face_states(sys, mixture, repeats, &checksum);
  const double stage = time_residual(repeats);
  if (g_world_rank == 0) {
    std::printf("%s, neq %u, %s: %u hexahedra, %d ranks (checksum %.6e)\n", gas_case.label, sys->neq,
                viscous ? "laminar" : "inviscid", ncells, g_world_size, checksum);
    std::printf("  zone storage                          %10.0f bytes/cell\n", bytes);
    std::printf("  expansion                             %10.3f us/cell\n", expand * 1e-3);
    if (viscous)
      std::printf("  expansion with transport properties   %10.3f us/cell\n", expand_viscous * 1e-3);
    std::printf("  gradients + limiter (ls.1, venka.3d)  %10.3f us/cell\n", pack * 1e-3);
    std::printf("  positivity of an update               %10.3f us/cell\n", positivity * 1e-3);
    std::printf("  second-order face states              %10.1f ns/face\n", faces);
    std::printf("  residual evaluation (one stage)       %10.3f us/cell\n", stage * 1e-3);
  }
  release();
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_mcg_stage <work dir> [blocks per side] [repeats] [inviscid]\n");
    return 2;
  }
  if (!parallel_init(&argc, &argv)) return 1;
  if (!std::getenv("VONTAR_DATA")) setenv("VONTAR_DATA", KAVEX_DATA_DIR, 1);
  const std::string prefix = std::string(argv[1]) + "/hexa";
  const int n = argc > 2 ? std::atoi(argv[2]) : 86;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
  g_inviscid = argc > 4 && std::string(argv[4]) == "inviscid";
  const std::uint32_t ncells = bench::write_box("bench_mcg_stage", argv[1], prefix, n, n, n, {n / 40.0, n / 40.0, n / 40.0});
  if (ncells == 0) {
    parallel_finalize();
    return 1;
  }
  for (const gas_case_t& c : kCases) run_case(c, prefix, ncells, repeats);
  parallel_finalize();
  return 0;
}
