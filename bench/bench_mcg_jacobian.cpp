// Microseconds per face of the multi-component Jacobian blocks: the
// Steger-Warming owner and neighbour blocks, and the viscous (laminar and
// k-omega) owner and neighbour blocks, for five-species air and eleven
// species with ions; the equilibrium gas's Steger-Warming pair beside them.
// Faces run over 4096 cells of varied states, so the gathers are not all
// cached. Run from a Release build: ./build/bench/bench_mcg_jacobian
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "bench_mcg_mixture.h"
#include "flux/jac_eqb.h"
#include "flux/jac_mcg.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone.h"

namespace {

// Times the flux Jacobian blocks face by face over synthetic cells instead of a real grid. Each
// benchmark builds one zone_slots_t before its timed loop, then hands the context in it to the
// kernels with an owner f and a neighbour (f * 7 + 1) % kCells. Since 6f + 1 is odd and kCells is
// even, the two cells of a face never coincide. Both blocks go through DoNotOptimize, so the calls
// cannot be dropped as dead work.
constexpr std::uint32_t kCells = 4096;
using bench_mcg::mixture;

// Cell and face slots of kCells cells of varied states, one system record.
struct zone_slots_t {
  // ctx keeps raw pointers to this record and to the member sys, so the object must stay where it
  // was constructed while ctx is in use.
  std::unique_ptr<zone_pack_record_t> pack = std::make_unique<zone_pack_record_t>();
  std::vector<std::vector<double>> storage;
  system_t sys{};
  zone_worker_t ctx{};

  // Allocates an array on first use and returns the same field afterwards. The field points into
  // the inner vector's heap buffer, which stays put when storage itself grows.
  zone_field_t& slot(zone_field_t& f)
  {
    if (!f) {
      storage.emplace_back(kCells, 0.0);
      f = {storage.back().data(), 1};
    }
    return f;
  }
  zone_field_t& cell(std::uint32_t s) { return slot(pack->cell[s]); }

  explicit zone_slots_t(const mcg_t* gas)
  {
    // slot() takes a non-empty field as already allocated, so the record must be zero before the
    // first cell() call.
    std::memset(pack.get(), 0, sizeof(zone_pack_record_t));
    storage.reserve(64 + (gas ? gas->ns : 0));
    const std::uint32_t ns = gas ? gas->ns : 0;
    std::vector<double> Y(ns);
    for (std::uint32_t s = 0; s < ns; ++s) Y[s] = gas->species[s].Y;
    for (std::uint32_t c = 0; c < kCells; ++c) {
      // The periods 97, 31, 13 and 7 are distinct primes whose product exceeds kCells, so no two
      // cells share a state. T runs from 1500 to 3420 and p from 2.0e4 to 3.5e4; the composition
      // is the same everywhere.
      const double T = 1500.0 + (c % 97) * 20.0, p = 2.0e4 + (c % 31) * 500.0;
      const double u[3] = {300.0 + (c % 13) * 40.0, -50.0 + (c % 7) * 15.0, 20.0};
      const double R = gas ? mcg_gas_constant(gas, Y.data()) : 287.0;
      const double g = gas ? mcg_gamma(gas, Y.data(), T) : 1.4;
      const double r = p / (R * T);
      // Without a mixture the internal energy is p / ((1.4 - 1) r), consistent with the g and R
      // chosen above.
      const double E = (gas ? mcg_e(gas, Y.data(), T) : p / (0.4 * r)) + 0.5 * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      cell(ZONE_SLOT_R)[c] = r;
      cell(ZONE_SLOT_P)[c] = p;
      cell(ZONE_SLOT_T)[c] = T;
      for (int i = 0; i < 3; ++i) cell(ZONE_SLOT_U + i)[c] = u[i];
      cell(ZONE_SLOT_E)[c] = E;
      cell(ZONE_SLOT_H)[c] = E + p / r;
      cell(ZONE_SLOT_C)[c] = std::sqrt(g * p / r);
      // Derivatives of p = 0.4 (rE - r|u|^2 / 2) with respect to r at fixed momentum, and below it
      // to rE; they are filled for mixtures too.
      cell(JAC_EQB_CELL_P_R)[c] = 0.2 * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      cell(JAC_EQB_CELL_P_E)[c] = 0.4;
      cell(ZONE_SLOT_K)[c] = 500.0 + c % 11;
      for (std::uint32_t s = 0; s < ns; ++s) cell(ZONE_SLOT_Y + s)[c] = Y[s];
      cell(ZONE_SLOT_FACE_MU)[c] = 6e-5;
      cell(ZONE_SLOT_FACE_MU_T)[c] = 3e-4;
      cell(ZONE_SLOT_FACE_K_T)[c] = 0.4;
    }
    // The array has to exist before the loop indexes it; its kCells entries cover every f the
    // benchmarks use.
    slot(pack->face[ZONE_FACE_Z]);
    for (std::uint32_t c = 0; c < kCells; ++c) pack->face[ZONE_FACE_Z][c] = 1.0;
    sys.neq = ns + 4;
    ctx.pack = pack.get();
    ctx.system = &sys;
  }
};

// Unit length: 0.64 + 0.1296 + 0.2304 = 1.
const double kNormal[3] = {0.8, 0.36, 0.48};

void BM_mcg_steger_dig_odg(benchmark::State& state)
{
  const mcg_t* gas = mixture(static_cast<int>(state.range(0)));
  zone_slots_t z(gas);
  const std::uint32_t n = gas->ns + 4;
  // Square blocks of ns + 4 rows: 81 entries for five species, 225 for eleven.
  std::vector<double> dig(n * n), odg(n * n);
  std::uint32_t f = 0;
  for (auto _ : state) {
    jac_mcg_conv_dig_odg_steger(&z.ctx, f, (f * 7 + 1) % kCells, kNormal, dig.data(), odg.data());
    benchmark::DoNotOptimize(dig.data());
    benchmark::DoNotOptimize(odg.data());
    f = (f + 1) % kCells;
  }
  state.SetLabel("us per face: both blocks");
}
BENCHMARK(BM_mcg_steger_dig_odg)->Arg(5)->Arg(11)->Unit(benchmark::kMicrosecond);

// Fused picks one call that fills both blocks over two separate calls; Turbulent has an effect
// only together with Fused.
template <bool Fused, bool Turbulent>
void viscous(benchmark::State& state)
{
  const mcg_t* gas = mixture(static_cast<int>(state.range(0)));
  zone_slots_t z(gas);
  const std::uint32_t ns = gas->ns, n = ns + 4;
  std::vector<double> dig(n * n), odg(n * n);
  const double gu[3] = {2e4, -3e3, 1.5e3}, gv[3] = {-4e3, 1.2e4, 2.5e3}, gw[3] = {3e3, -1e3, -8e3};
  std::vector<double> gs(3 * ns);
  // One row of three components per species, viewed below as g[s][l]; for s = 1, l = 2 the value
  // is 0.2 - 0.1 = 0.1.
  for (std::uint32_t s = 0; s < ns; ++s)
    for (int l = 0; l < 3; ++l) gs[3 * s + l] = 0.1 * (s + 1) - 0.05 * l;
  const auto* g = reinterpret_cast<const double(*)[3]>(gs.data());
  // kNormal scaled by 100, so both describe the same direction.
  const double N[3] = {80.0, 36.0, 48.0};
  std::uint32_t f = 0;
  for (auto _ : state) {
    const std::uint32_t c0 = f, c1 = (f * 7 + 1) % kCells;
    // The laminar calls take no face index as an argument, so only the context carries it to them.
    z.ctx.face = f;
    if constexpr (Fused && Turbulent) {
      jac_mcg_diff_dig_odg_trb_kw(&z.ctx, c0, c1, f, gu, gv, gw, N[0], N[1], N[2], g, kNormal, dig.data(), odg.data());
    } else if constexpr (Fused) {
      jac_mcg_diff_dig_odg_laminar(&z.ctx, c0, c1, gu, gv, gw, N[0], N[1], N[2], g, kNormal, dig.data(), odg.data());
    } else {
      jac_mcg_diff_dig_laminar(&z.ctx, c0, c1, gu, gv, gw, N[0], N[1], N[2], g, kNormal, dig.data());
      jac_mcg_diff_odg_laminar(&z.ctx, c0, c1, gu, gv, gw, N[0], N[1], N[2], g, kNormal, odg.data());
    }
    benchmark::DoNotOptimize(dig.data());
    benchmark::DoNotOptimize(odg.data());
    f = (f + 1) % kCells;
  }
  state.SetLabel("us per face: both blocks");
}
void BM_mcg_viscous_laminar_dig_then_odg(benchmark::State& state) { viscous<false, false>(state); }
void BM_mcg_viscous_laminar_dig_odg(benchmark::State& state) { viscous<true, false>(state); }
void BM_mcg_viscous_kw_dig_odg(benchmark::State& state) { viscous<true, true>(state); }
BENCHMARK(BM_mcg_viscous_laminar_dig_then_odg)->Arg(5)->Arg(11)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mcg_viscous_laminar_dig_odg)->Arg(5)->Arg(11)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mcg_viscous_kw_dig_odg)->Arg(5)->Arg(11)->Unit(benchmark::kMicrosecond);

void BM_eqb_steger_dig_odg(benchmark::State& state)
{
  // A null gas selects the constant 287.0 and 1.4 branches and leaves out the species slots.
  zone_slots_t z(nullptr);
  double dig[25], odg[25];
  std::uint32_t f = 0;
  for (auto _ : state) {
    (void)jac_eqb_conv_dig_odg_steger(&z.ctx, f, (f * 7 + 1) % kCells, kNormal, dig, odg);
    benchmark::DoNotOptimize(dig);
    benchmark::DoNotOptimize(odg);
    f = (f + 1) % kCells;
  }
  state.SetLabel("us per face: both blocks");
}
BENCHMARK(BM_eqb_steger_dig_odg)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
