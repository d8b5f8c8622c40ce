// The per-cell and per-face work of the multi-component gas, per call: a
// thermo slot, the temperature from the internal energy (with its Newton
// steps), Wilke viscosity and conductivity, and the diffusion fluxes, for
// five-species air and the eleven species with ions.
// Run from a Release build: VONTAR_DATA=data ./build/bench/bench_mcg
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "core/unique.h"
#include "gas/eos_mcg.h"

namespace {

constexpr const char* kAir5 = "N2=0.7, O2=0.1, NO=0.05, N=0.1, O=0.05, ";
constexpr const char* kAir11 =
    "N2=0.6, O2=0.1, NO=0.05, N=0.1, O=0.05, N2+=0.02, O2+=0.02, NO+=0.02, N+=0.02, O+=0.01999, e=0.00001, ";

// Builds the one mixture of the process (replacing the previous one).
const mcg_t* mixture(int species)
{
  static int built = 0;
  if (built == species) return mcg_get(0);
  if (!std::getenv("VONTAR_DATA")) setenv("VONTAR_DATA", KAVEX_DATA_DIR, 1);
  unique_free();
  mcg_dealloc();
  mcg_specie_dealloc();
  unique_init();
  mcg_init();
  mcg_specie_init();
  // Ions have no transport data: the eleven-species mixture is inviscid and
  // its transport figures use the five neutral species' fits.
  mcg_set_switches(mcg_switches_t{2, species == 5 ? 1 : 0, nullptr});
  mcg_setup_t o;
  o.id = unique_next_id();
  o.name = "air";
  o.composition = species == 5 ? kAir5 : kAir11;
  o.ns = static_cast<std::uint32_t>(species);
  o.kinetics = MCG_KINETICS_NONE;
  if (!mcg_setup(o)) std::abort();
  built = species;
  return mcg_get(0);
}

std::vector<double> composition(const mcg_t* gas)
{
  std::vector<double> Y(gas->ns);
  for (std::uint32_t i = 0; i < gas->ns; ++i) Y[i] = gas->species[i].Y;
  return Y;
}

void BM_thermo_slot_e(benchmark::State& state)
{
  const mcg_t* gas = mixture(static_cast<int>(state.range(0)));
  std::vector<double> out(gas->ns);
  double T = 2500.0;
  for (auto _ : state) {
    gas->e(gas, T, out.data());
    benchmark::DoNotOptimize(out.data());
    T += 1e-9;
  }
}
BENCHMARK(BM_thermo_slot_e)->Arg(5)->Arg(11);

void BM_mixture_cp(benchmark::State& state)
{
  const mcg_t* gas = mixture(static_cast<int>(state.range(0)));
  const std::vector<double> Y = composition(gas);
  double T = 2500.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mcg_cp(gas, Y.data(), T));
    T += 1e-9;
  }
}
BENCHMARK(BM_mixture_cp)->Arg(5)->Arg(11);

// T from e at 2500 K, starting from the free-stream temperature (288 K).
void BM_T_from_e(benchmark::State& state)
{
  const mcg_t* gas = mixture(static_cast<int>(state.range(0)));
  const std::vector<double> Y = composition(gas);
  const double e = mcg_e(gas, Y.data(), 2500.0);
  std::uint64_t steps = 0;
  for (auto _ : state) benchmark::DoNotOptimize(eos_mcg_T_from_e_counted(Y.data(), e, &steps));
  state.counters["newton_steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_T_from_e)->Arg(5)->Arg(11);

void BM_wilke_mu(benchmark::State& state)
{
  const mcg_t* gas = mixture(5);
  const std::vector<double> Y = composition(gas);
  for (auto _ : state) benchmark::DoNotOptimize(gas->mu(gas, Y.data(), 2500.0, 1e5));
}
BENCHMARK(BM_wilke_mu);

void BM_wilke_ka(benchmark::State& state)
{
  const mcg_t* gas = mixture(5);
  const std::vector<double> Y = composition(gas);
  for (auto _ : state) benchmark::DoNotOptimize(gas->ka(gas, Y.data(), 2500.0, 1e5));
}
BENCHMARK(BM_wilke_ka);

void BM_diffusion_fluxes(benchmark::State& state)
{
  const mcg_t* gas = mixture(5);
  const std::vector<double> Y = composition(gas);
  double G[5][3], J[5][3], q[3];
  const double grad_T[3] = {1.0, 0.0, 0.0};
  for (int i = 0; i < 5; ++i)
    for (int a = 0; a < 3; ++a) G[i][a] = 0.1 * (i + 1) - 0.05 * a;
  const double mu = gas->mu(gas, Y.data(), 2500.0, 1e5);
  for (auto _ : state) {
    gas->diffusion_fluxes(gas, Y.data(), G, grad_T, q, J, 2500.0, 1e5, mu, 0.0, 0.2);
    benchmark::DoNotOptimize(q);
    benchmark::DoNotOptimize(J);
  }
}
BENCHMARK(BM_diffusion_fluxes);

}  // namespace

BENCHMARK_MAIN();
