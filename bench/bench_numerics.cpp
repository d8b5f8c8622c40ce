// Dense cell solves and face-gradient kernels, per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "numerics/geom_face_gradient.h"
#include "numerics/numutil_dense.h"

namespace {

// A diagonally dominant system; every iteration solves a fresh copy, as the
// point-implicit sweeps do.
struct dense_system {
  std::vector<double> A, b;
  explicit dense_system(std::uint32_t n) : A(n * n), b(n)
  {
    // The fixed seed gives each run of one build the same numbers, so solvers timed at the same n
    // get the same system.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double& x : A) x = u(rng);
    // The shift has to follow the fill, which would overwrite it. For n = 5 a diagonal entry lies
    // between 4 and 6, while the other four of its row add up to at most 4 in magnitude.
    for (std::uint32_t i = 0; i < n; ++i) A[i * n + i] += n;
    for (double& x : b) x = u(rng);
  }
};

void BM_solve_5x5(benchmark::State& state)
{
  const dense_system s(5);
  double A[25], b[5], x[5];
  for (auto _ : state) {
    std::copy(s.A.begin(), s.A.end(), A);
    std::copy(s.b.begin(), s.b.end(), b);
    numutil_solve_5x5(x, A, b);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_solve_5x5);

// With the solver as a template argument, each one gets its own loop. Its signature has no
// separate solution array, hence b is what DoNotOptimize keeps alive.
template <void (*Solve)(std::uint32_t, double*, double*)>
void BM_solve_n(benchmark::State& state)
{
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const dense_system s(n);
  std::vector<double> A(s.A.size()), b(n);
  for (auto _ : state) {
    std::copy(s.A.begin(), s.A.end(), A.begin());
    std::copy(s.b.begin(), s.b.end(), b.begin());
    Solve(n, A.data(), b.data());
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK_TEMPLATE(BM_solve_n, numutil_solve_nxn)->Arg(5)->Arg(12)->Arg(30);
BENCHMARK_TEMPLATE(BM_solve_n, numutil_solve_partial_pivot)->Arg(5)->Arg(12)->Arg(30);
BENCHMARK_TEMPLATE(BM_solve_n, numutil_solve_full_pivot_inplace)->Arg(5)->Arg(12)->Arg(30);

// Five variables (density, three velocities, temperature) on one
// quadrilateral face.
struct gradient_face {
  static constexpr std::uint32_t kVars = 5;
  std::uint32_t ring[4] = {0, 1, 2, 3};
  double weights[4][6];
  double cells[kVars][2], nodes[kVars][4], g[kVars][3];
  geom_values_t cell_values[kVars];
  geom_values_t node_values[kVars];
  double* out[kVars];
  const double* ga[kVars];
  const double* gb[kVars];
  double s[kVars] = {0.1, 0.2, 0.3, 0.4, 0.5};

  // The pointers set here aim at the object's own arrays, so a copied gradient_face would still
  // refer to the original's; the benchmarks construct it in place.
  gradient_face()
  {
    for (int e = 0; e < 4; ++e)
      for (int a = 0; a < 3; ++a) {
        // For e = 2, a = 1 this pair gives weights[2][1] = 0.3 and weights[2][4] = -0.1.
        weights[e][a] = 0.1 * (e + a);
        weights[e][3 + a] = -0.1 * (e - a);
      }
    for (std::uint32_t v = 0; v < kVars; ++v) {
      cells[v][0] = v;
      cells[v][1] = v + 1.0;
      for (int k = 0; k < 4; ++k) nodes[v][k] = v + 0.25 * k;
      cell_values[v] = {cells[v], 1};
      node_values[v] = {nodes[v], 1};
      out[v] = g[v];
      ga[v] = g[v];
      gb[v] = g[v];
    }
  }

  // The result borrows ring and weights and must not outlive this object; the last 6 is the row
  // length of weights.
  geom_diamond_face_t face() const { return {ring, 4, &weights[0][0], 6}; }
};

void BM_face_diamond_gradient(benchmark::State& state)
{
  gradient_face f;
  const geom_diamond_face_t face = f.face();
  for (auto _ : state) {
    geom_face_diamond_gradient(face, 0, 1, f.cell_values, f.node_values, gradient_face::kVars, f.out);
    benchmark::DoNotOptimize(f.g);
  }
}
BENCHMARK(BM_face_diamond_gradient);

void BM_face_normal_scaled(benchmark::State& state)
{
  gradient_face f;
  const double n[3] = {0.6, 0.8, 0.0}, d[3] = {1.0, 1.0, 0.1};
  for (auto _ : state) {
    geom_face_normal_scaled(n, d, gradient_face::kVars, f.s, f.out);
    benchmark::DoNotOptimize(f.g);
  }
}
BENCHMARK(BM_face_normal_scaled);

void BM_plane_project_midpoints(benchmark::State& state)
{
  gradient_face f;
  const double d[3] = {1.0, 1.0, 0.1};
  // The constructor leaves ga and gb pointing at g, which is also the output and starts without
  // values. Zeroed arrays of their own keep the inputs defined and the same in each iteration.
  double g_a[gradient_face::kVars][3] = {}, g_b[gradient_face::kVars][3] = {};
  for (std::uint32_t v = 0; v < gradient_face::kVars; ++v) {
    f.ga[v] = g_a[v];
    f.gb[v] = g_b[v];
  }
  for (auto _ : state) {
    geom_plane_project_midpoints(d, gradient_face::kVars, f.s, f.ga, f.gb, f.out);
    benchmark::DoNotOptimize(f.g);
  }
}
BENCHMARK(BM_plane_project_midpoints);

}  // namespace

// Expands to main, so it stays outside the unnamed namespace.
BENCHMARK_MAIN();
