// Property-table lookups per distribution, and the making of 400 x 400
// table sets from a perfect gas ("-pT.all": closed forms at every node) and
// from five-species air in chemical equilibrium ("-pT.chemistry", inviscid:
// one equilibrium per node and per accuracy midpoint).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gas/hype_mixture_mcg.h"
#include "chemistry/mcg.h"
#include "core/global.h"

#include "core/unique.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/hype_table.h"
#include "gas/hype_table_create.h"
#include "gas/hype_table_lookup.h"
#include "gas/molecular.h"

namespace {

// Times single table lookups and the making of whole tables. A registries object opens the id, gas
// and table lists on construction and closes them on destruction, so each benchmark works on fresh
// lists. The lookup benchmarks share one function and differ only in the distribution; the
// creation benchmarks open the lists inside the timed loop, so that set-up counts in their times.
struct registries {
  registries()
  {
    unique_init();
    molecular_init();
    eos_init();
    hype_table_init();
    hype_link_init();
  }
  ~registries()
  {
    hype_table_dealloc();
    hype_link_dealloc();
    eos_dealloc();
    molecular_dealloc();
    unique_free();
  }
};

hype_table_t* make_table(const char* distribution)
{
  hype_distribution_t d;
  hype_table_distribution(distribution, &d);
  hype_axis_spec_t axes[2];
  axes[0].name = "p";
  axes[0].n = 400;
  axes[0].min = 1e3;
  axes[0].max = 1e6;
  axes[1].name = "T";
  axes[1].n = 400;
  axes[1].min = 200.0;
  axes[1].max = 6000.0;
  hype_table_t* t = hype_table_init_axes("r.pT", "", axes, "create", d, "");
  // Made-up values, 1.000, 1.001, 1.002 and so on: a lookup needs numbers to interpolate, not a
  // gas.
  for (std::uint32_t i = 0; i < t->nvalues; ++i) t->values[i] = 1.0 + 1e-3 * i;
  return t;
}

void lookup(benchmark::State& state, const char* distribution)
{
  registries r;
  const hype_table_t* t = make_table(distribution);
  // The fixed seed gives every distribution the same points, so their times can be compared.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> p(1e3, 1e6), T(200.0, 6000.0);
  std::vector<double> x(1024), y(1024);
  // Drawn ahead of the timed loop to keep the random generator out of the measurement.
  for (std::size_t k = 0; k < x.size(); ++k) {
    x[k] = p(rng);
    y[k] = T(rng);
  }
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hype_table_interpolate_2d(t, x[k], y[k]));
    // The mask wraps the index because 1024 is a power of two: 1023 + 1 = 1024, and 1024 & 1023 =
    // 0.
    k = (k + 1) & 1023;
  }
}

void BM_lookup_linear(benchmark::State& s) { lookup(s, "linear"); }
void BM_lookup_tanh(benchmark::State& s) { lookup(s, "tanh"); }
void BM_lookup_log(benchmark::State& s) { lookup(s, "log"); }
BENCHMARK(BM_lookup_linear);
BENCHMARK(BM_lookup_tanh);
BENCHMARK(BM_lookup_log);

void BM_create_pT_all_400x400(benchmark::State& state)
{
  for (auto _ : state) {
    registries r;
    molecular_parse(unique_next_id(), "m", "--molecular -name m");
    eos_ideal_gas_parse(unique_next_id(), "air", 0, "--equation.of.state -name air");
    hype_table_request_t q;
    q.text = "--tabulate";
    q.type = "create";
    q.keyword = "-pT.all";
    q.groups = {"-name p -n 400 -min 1e3 -max 1e6 ", "-name T -n 400 -min 200 -max 6000 "};
    q.name = "air";
    q.has_name = true;
    hype_table_run_request(q);
    benchmark::DoNotOptimize(hype_table_run_deferred());
  }
}
BENCHMARK(BM_create_pT_all_400x400)->Unit(benchmark::kMillisecond);

void BM_create_pT_chemistry_air(benchmark::State& state)
{
  // A data directory already set in the environment wins over the built-in one.
  if (!std::getenv("VONTAR_DATA")) setenv("VONTAR_DATA", KAVEX_DATA_DIR, 1);
  const std::string n = std::to_string(state.range(0));
  const std::string dir = std::filesystem::temp_directory_path().string() + "/kavex_bench_tables";
  for (auto _ : state) {
    registries r;
    mcg_init();
    mcg_specie_init();
    mcg_set_switches(mcg_switches_t{1, 0, nullptr});
    mcg_setup_t o;
    o.id = unique_next_id();
    o.name = "air";
    // The fractions sum to 1. NO, N and O start at zero but are listed so that the equilibrium can
    // form them; ns must match the five names.
    o.composition = "N2=0.767, O2=0.233, NO=0, N=0, O=0, ";
    o.ns = 5;
    o.kinetics = MCG_KINETICS_NONE;
    if (!mcg_setup(o)) std::abort();
    // Installed before the request that needs the mixture, and removed below before mcg_dealloc
    // takes away the data behind it.
    hype_mixture_install(hype_mixture_mcg_ops());
    std::filesystem::create_directories(dir);
    hype_table_request_t q;
    q.text = "--tabulate";
    q.type = "create";
    q.keyword = "-pT.chemistry";
    q.groups = {"-name p -n " + n + " -min 1e3 -max 1e6 ", "-name T -n " + n + " -min 300 -max 6000 "};
    q.key = dir;
    hype_table_run_request(q);
    // The flag is the sign that the request completed. It is global, so it is cleared for the next
    // run.
    if (!g_run.finished_early) std::abort();
    g_run.finished_early = 0;
    hype_mixture_install(nullptr);
    mcg_dealloc();
    mcg_specie_dealloc();
  }
  // Removed after the loop, so the deletion is not timed.
  std::filesystem::remove_all(dir);
}
// The argument is the node count per axis: 100 gives 10,000 nodes and 400 gives 160,000, sixteen
// times as many. One iteration each keeps the long runs bounded.
BENCHMARK(BM_create_pT_chemistry_air)->Arg(100)->Arg(400)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
