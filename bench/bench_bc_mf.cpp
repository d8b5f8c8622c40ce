// Nanoseconds per face of the mean-flow ghost states, one core:
//   ./build/bench/bench_bc_mf
// Each benchmark runs the batch kernel of one boundary kind over 4096 faces
// of one condition with random interior states and normals, reading the
// expanded values and writing the ghost's expanded and packed values.
#include <benchmark/benchmark.h>

#include <random>

#include "../tests/models/bc_mf_fixture.h"

namespace {

constexpr std::uint32_t kFaces = 4096;

struct faces_t {
  eos_t gas = bc_test::ideal_gas();
  bc_test::zone_fixture_t zone{&gas, kFaces};

  faces_t()
  {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (std::uint32_t f = 0; f < kFaces; ++f) {
      double n[3] = {d(rng), d(rng), d(rng)};
      const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (double& x : n) x /= l;
      zone.set_normal(f, n);
      const double u[3] = {300 * d(rng), 300 * d(rng), 300 * d(rng)};
      zone.set_cell(f, bc_test::state(gas, 1.0 + 0.2 * d(rng), u, 1e5 * (1.0 + 0.3 * d(rng))));
    }
    const double ue[3] = {-150.0, 20.0, 0.0};
    zone.set_bc(bc_test::state(gas, 1.2, ue, 1.1e5));
  }
};

void run(benchmark::State& st, zone_kernel_f kernel)
{
  static faces_t faces;
  for (auto _ : st) {
    const success_t ok = kernel(&faces.zone.worker, 0, kFaces);
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  st.counters["ns_per_face"] =
      benchmark::Counter(double(st.iterations()) * kFaces, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(run, noslip_isothermic, bc_mf_noslip_isothermic_faces);
BENCHMARK_CAPTURE(run, impermeable_adiabatic, bc_mf_impermeable_adiabatic_faces);
BENCHMARK_CAPTURE(run, riemann, bc_mf_riemann_faces);
BENCHMARK_CAPTURE(run, turkel, bc_mf_turkel_faces);
BENCHMARK_CAPTURE(run, inout, bc_mf_inout_faces);
BENCHMARK_CAPTURE(run, stagnation_inlet, bc_mf_stagnation_inlet_faces);
BENCHMARK_CAPTURE(run, symmetry_moving, bc_mf_symmetry_dof_faces);
BENCHMARK_CAPTURE(run, extrap, bc_mf_extrap_faces);
BENCHMARK_MAIN();
