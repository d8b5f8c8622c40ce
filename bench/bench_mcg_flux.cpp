// Nanoseconds per face of the multi-component face fluxes, one core, for
// five-species air and eleven species with ions: AUSM+-up, AUSM-DV,
// Steger-Warming, the wall flux, the laminar diffusive flux (Wilke mixing,
// O(ns^2) per face: conductivity and species diffusion at the face state)
// and the wall-function flux. Each runs over 4096 faces of varied states.
// Run from a Release build: ./build/bench/bench_mcg_flux
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_mcg_mixture.h"
#include "flux/flx_mcg_conv.h"
#include "flux/flx_mcg_diff.h"

namespace {

// Every array of the face set is sized from this count, and the reported time per face is scaled
// by it, so it can change in this one place.
constexpr std::uint32_t kFaces = 4096;

// Flat arrays hold the per-face data at fixed strides: ns for YL, YR and Yf, 3 for n, 12 for grad,
// 3 ns for grad_rs and 4 + ns for F. The members gas and ns must stay declared first, since the
// later sizes are computed from ns.
struct faces_t {
  const mcg_t* gas;
  std::uint32_t ns;
  std::vector<flx_mf_state_t> L, R;
  std::vector<double> YL, YR, Yf, n, grad, grad_rs, F;

  explicit faces_t(int species)
      : gas(bench_mcg::mixture(species)), ns(gas->ns), L(kFaces), R(kFaces), YL(kFaces * ns), YR(kFaces * ns),
        Yf(kFaces * ns), n(3 * kFaces), grad(12 * kFaces), grad_rs(3 * kFaces * ns), F((4 + ns) * kFaces)
  {
    std::vector<double> Y(ns);
    for (std::uint32_t s = 0; s < ns; ++s) Y[s] = gas->species[s].Y;
    for (std::uint32_t f = 0; f < kFaces; ++f) {
      for (int side = 0; side < 2; ++side) {
        // The two sides get different states, so no face has a zero jump: face 0 has 1500 K and
        // 20000 Pa on the left, 2980 K and 20800 Pa on the right.
        const double T = 1500.0 + ((f + 37 * side) % 97) * 40.0, p = 2.0e4 + ((f + side) % 31) * 800.0;
        const double V[3] = {((f % 13) - 6.0) * 300.0, ((f % 7) - 3.0) * 80.0, 20.0 * side};
        double* y = (side ? YR.data() : YL.data()) + f * ns;
        // The factor runs from 1.00/1.02 to 1.04/1.02, so each fraction stays within about 2 % of
        // the mixture's own.
        for (std::uint32_t s = 0; s < ns; ++s) y[s] = Y[s] * (1.0 + 0.01 * ((f + s) % 5)) / 1.02;
        // Density follows from p, T and this side's own composition, which keeps the energy,
        // enthalpy and sound speed below consistent with one another.
        const double r = p / (mcg_gas_constant(gas, y) * T);
        const double E = mcg_e(gas, y, T) + 0.5 * (V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
        (side ? R : L)[f] = {r, p, T, V[0], V[1], V[2], E, E + p / r, std::sqrt(mcg_gamma(gas, y, T) * p / r)};
      }
      for (std::uint32_t s = 0; s < ns; ++s) Yf[f * ns + s] = 0.5 * (YL[f * ns + s] + YR[f * ns + s]);
      const double a = 0.37 * f, b = 0.11 * f;
      // Two angles give a normal of unit length for every f, in varied directions.
      n[3 * f] = std::cos(a) * std::cos(b), n[3 * f + 1] = std::sin(a) * std::cos(b), n[3 * f + 2] = std::sin(b);
      for (int k = 0; k < 12; ++k) grad[12 * f + k] = 100.0 * std::sin(0.3 * f + k);
      for (std::uint32_t k = 0; k < 3 * ns; ++k) grad_rs[3 * ns * f + k] = 0.01 * std::cos(0.7 * f + k);
    }
  }
  flx_mcg_side_t left(std::uint32_t f) const { return {L[f], YL.data() + f * ns}; }
  flx_mcg_side_t right(std::uint32_t f) const { return {R[f], YR.data() + f * ns}; }
  // Face f owns 4 + ns values: with 11 species, face 2 starts at 30.
  double* out(std::uint32_t f) { return F.data() + (4 + ns) * f; }
};

// Keeps one set at a time, so repeated calls for a species cost nothing. Asking for another
// species deletes the old set and leaves earlier references dangling.
faces_t& faces(int species)
{
  static faces_t* cached = nullptr;
  static int cached_species = 0;
  if (cached_species != species) {
    delete cached;
    cached = new faces_t(species);
    cached_species = species;
  }
  return *cached;
}

template <class Flux>
void run(benchmark::State& state, Flux flux)
{
  // Fetched before the timed loop, so building the states is not measured.
  faces_t& x = faces(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (std::uint32_t f = 0; f < kFaces; ++f) flux(x, f);
    benchmark::DoNotOptimize(x.F.data());
  }
  // The rate is faces times 1e-9 per second, and inverting it gives nanoseconds per face: a sweep
  // of 409.6 us gives 0.01, hence 100 ns.
  state.counters["ns_per_face"] =
      benchmark::Counter(kFaces * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const flx_ausm_reference_t kReference{0.25, 0.0};

void BM_AusmUp(benchmark::State& s)
{
  run(s, [](faces_t& x, std::uint32_t f) {
    flx_mcg_ausm_up(x.left(f), x.right(f), x.ns, &x.n[3 * f], 0.0, kReference, x.out(f));
  });
}
void BM_AusmDv(benchmark::State& s)
{
  run(s, [](faces_t& x, std::uint32_t f) { flx_mcg_ausm_dv(x.left(f), x.right(f), x.ns, &x.n[3 * f], 0.0, x.out(f)); });
}
void BM_Steger(benchmark::State& s)
{
  run(s,
      [](faces_t& x, std::uint32_t f) { flx_mcg_steger(x.left(f), x.right(f), x.ns, &x.n[3 * f], 0.0, 0.05, x.out(f)); });
}
void BM_Wall(benchmark::State& s)
{
  // Takes only the two pressures, without the compositions.
  run(s, [](faces_t& x, std::uint32_t f) { flx_mcg_wall(x.L[f].p, x.R[f].p, x.ns, &x.n[3 * f], 0.0, x.out(f)); });
}

// The face state of a viscous face as a kernel forms it: means of the two
// sides, the mixture's density and viscosity there.
flx_mcg_diff_face_t viscous_face(const faces_t& x, std::uint32_t f)
{
  flx_mcg_diff_face_t d{};
  const flx_mf_state_t &l = x.L[f], &r = x.R[f];
  d.u[0] = 0.5 * (l.u + r.u), d.u[1] = 0.5 * (l.v + r.v), d.u[2] = 0.5 * (l.w + r.w);
  d.p = 0.5 * (l.p + r.p), d.T = 0.5 * (l.T + r.T);
  d.Y = x.Yf.data() + f * x.ns;
  // Needs Y, p and T set above.
  d.r = flx_mcg_density(x.gas, d.Y, d.p, d.T);
  d.mu = x.gas->mu(x.gas, d.Y, d.T, d.p);
  return d;
}

void BM_Laminar(benchmark::State& s)
{
  run(s, [](faces_t& x, std::uint32_t f) {
    // Formed inside the timed loop, so the mixture viscosity counts towards the figure.
    const flx_mcg_diff_face_t d = viscous_face(x, f);
    const double* g = &x.grad[12 * f];
    // Views the flat species gradients as ns rows of three.
    flx_mcg_diff(x.gas, d, g, g + 3, g + 6, g + 9, reinterpret_cast<const double(*)[3]>(&x.grad_rs[3 * x.ns * f]),
                 &x.n[3 * f], FLX_AXIS_MASK_3D, x.out(f));
  });
}

void BM_WallFunction(benchmark::State& s)
{
  run(s, [](faces_t& x, std::uint32_t f) {
    const flx_mcg_diff_face_t d = viscous_face(x, f);
    flx_mf_wall_face_t w{};
    // The conductivity is evaluated per face here, and so is timed too.
    w.tau_w = 10.0, w.lambda = x.gas->ka(x.gas, d.Y, d.T, d.p), w.k_t = 0.01;
    w.t[0] = x.L[f].u, w.t[1] = x.L[f].v;
    flx_mcg_diff_wall_function(x.gas, d, w, &x.grad[12 * f + 9],
                               reinterpret_cast<const double(*)[3]>(&x.grad_rs[3 * x.ns * f]), &x.n[3 * f],
                               flx_wall_energy_e::shear_work, x.out(f));
  });
}

}  // namespace

// Registered per kernel, so the species count alternates between 5 and 11 and the face set is
// rebuilt at each switch, outside the timing.
BENCHMARK(BM_AusmUp)->Arg(5)->Arg(11);
BENCHMARK(BM_AusmDv)->Arg(5)->Arg(11);
BENCHMARK(BM_Steger)->Arg(5)->Arg(11);
BENCHMARK(BM_Wall)->Arg(5)->Arg(11);
BENCHMARK(BM_Laminar)->Arg(5)->Arg(11);
BENCHMARK(BM_WallFunction)->Arg(5)->Arg(11);
BENCHMARK_MAIN();
