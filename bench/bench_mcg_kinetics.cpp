// The per-cell cost of the finite-rate chemistry of five-species air (the
// shipped 17 reactions): the source, the source with its Jacobian (the
// kernel of the PETSc marches) and one time-split integration (with its
// CVODES steps and right-hand sides per cell), over a batch of cells whose
// states vary from 3000 to 6000 K.
// Run from a Release build: ./build/bench/bench_mcg_kinetics
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_kinetics.h"
#include "chemistry/mcg_reactor.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "gas/eos_mcg.h"
#include "system/mcg_kinetics_kernels.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "zone/zone_stack.h"

namespace {

constexpr std::uint32_t kNs = 5, kNeq = 4 + kNs, kCells = 1024;
constexpr std::uint32_t kQ = 1100;

const mcg_t* mixture()
{
  static const mcg_t* gas = [] {
    if (!std::getenv("VONTAR_DATA")) setenv("VONTAR_DATA", KAVEX_DATA_DIR, 1);
    unique_init();
    mcg_init();
    mcg_specie_init();
    mcg_set_switches(mcg_switches_t{2, 0, nullptr});
    mcg_setup_t o;
    o.id = unique_next_id();
    o.name = "air";
    o.composition = "N2=0.767, O2=0.233, NO=0, N=0, O=0, ";
    o.ns = kNs;
    o.kinetics = MCG_KINETICS_LAMINAR;
    o.eqconst = MCG_EQCONST_GIBBS;
    o.react_db = "air5.dat";
    if (!mcg_setup(o)) std::abort();
    return mcg_get(0);
  }();
  return gas;
}

// A zone of kCells cells holding only what the kernels read: the conserved
// set and the expanded slots, each a field of its own array.
struct cells_t {
  zone_t zone{};
  system_t system{};
  kernel_array_set_t kernels{};
  zone_worker_t worker{};
  std::vector<double> q, expanded;
  std::vector<double> out, block;

  cells_t() : q(kCells * kNeq), expanded(std::size_t{1484} * kCells, 0.0), out(kCells * kNeq), block(kCells * kNeq * kNeq)
  {
    const mcg_t* gas = mixture();
    for (std::uint32_t s = 0; s < 1484; ++s) zone.stack.cell[s] = {expanded.data() + std::size_t{s} * kCells, 1};
    for (std::uint32_t k = 0; k < kNeq; ++k) zone.stack.cell[kQ + k] = {q.data() + k, kNeq};
    system.neq = kNeq;
    kernels.t[ZONE_SET_Q] = kQ;
    worker.zone = &zone;
    worker.system = &system;
    worker.kernels = &kernels;
    zone_field_t* f = zone.stack.cell;
    for (std::uint32_t c = 0; c < kCells; ++c) {
      const double x = static_cast<double>(c) / kCells;
      const double rho[kNs] = {0.04 + 0.01 * x, 0.01, 0.003 + 0.002 * x, 0.004, 0.008 - 0.004 * x};
      const double T = 3000.0 + 3000.0 * x;
      double r = 0.0, Y[kNs];
      for (double v : rho) r += v;
      for (std::uint32_t i = 0; i < kNs; ++i) f[ZONE_SLOT_Y + i][c] = Y[i] = rho[i] / r;
      for (std::uint32_t i = 0; i < kNs; ++i) q[c * kNeq + 4 + i] = rho[i];
      q[c * kNeq + 0] = r * 300.0;
      q[c * kNeq + 3] = r * (mcg_e(gas, Y, T) + 0.5 * 300.0 * 300.0);
      f[ZONE_SLOT_R][c] = r;
      f[ZONE_SLOT_U][c] = 300.0;
      f[ZONE_SLOT_T][c] = T;
      f[ZONE_SLOT_P][c] = r * mcg_gas_constant(gas, Y) * T;
    }
    worker.out_cell = out.data();
    worker.out_cell_1 = block.data();
  }
};

void per_cell(benchmark::State& state, double cells)
{
  state.counters["per_cell"] =
      benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_source(benchmark::State& state)
{
  cells_t cells;
  for (auto _ : state) {
    if (!mcg_kinetics_cell_rhs_sorc(&cells.worker, 0, kCells)) std::abort();
    benchmark::DoNotOptimize(cells.out.data());
  }
  per_cell(state, kCells);
}
BENCHMARK(BM_source);

void BM_jacobian(benchmark::State& state)
{
  cells_t cells;
  cells.worker.out_cell = cells.block.data();
  for (auto _ : state) {
    if (!mcg_kinetics_cell_lhs_sorc(&cells.worker, 0, kCells)) std::abort();
    benchmark::DoNotOptimize(cells.block.data());
  }
  per_cell(state, kCells);
}
BENCHMARK(BM_jacobian);

void BM_source_and_jacobian(benchmark::State& state)
{
  cells_t cells;
  for (auto _ : state) {
    if (!mcg_kinetics_cell_sorc_petsc(&cells.worker, 0, kCells)) std::abort();
    benchmark::DoNotOptimize(cells.block.data());
  }
  per_cell(state, kCells);
}
BENCHMARK(BM_source_and_jacobian);

// One integration per cell over dt (range(0) in ns), from the cell's
// composition, T and p; steps and right-hand sides per cell.
void BM_time_split_integration(benchmark::State& state)
{
  cells_t cells;
  const mcg_t* gas = mixture();
  const double dt = static_cast<double>(state.range(0)) * 1e-9;
  const zone_field_t* f = cells.zone.stack.cell;
  constexpr std::uint32_t kSample = 64;
  double steps = 0.0, rhs = 0.0, n = 0.0;
  for (auto _ : state) {
    for (std::uint32_t c = 0; c < kCells; c += kCells / kSample) {
      double Y[kNs], Y_star[kNs];
      for (std::uint32_t i = 0; i < kNs; ++i) Y[i] = f[ZONE_SLOT_Y + i][c];
      int flag = 0;
      mcg_reactor_stats_t stats{};
      if (!cantera_mcg_integrate_ode(gas, Y, Y_star, f[ZONE_SLOT_T][c], f[ZONE_SLOT_P][c], dt, &flag, &stats))
        std::abort();
      steps += static_cast<double>(stats.steps);
      rhs += static_cast<double>(stats.rhs_evals);
      n += 1.0;
      benchmark::DoNotOptimize(Y_star);
    }
  }
  per_cell(state, kSample);
  state.counters["steps"] = steps / n;
  state.counters["rhs"] = rhs / n;
}
BENCHMARK(BM_time_split_integration)->Arg(100)->Arg(10000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
