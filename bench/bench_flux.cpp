// Nanoseconds per face of the mean-flow face fluxes, one core:
//   ./build/bench/bench_flux
// Each benchmark runs one flux over 4096 faces of random states (subsonic and
// supersonic, arbitrary normals) and reports ns_per_face: the inline
// perfect-gas forms the face loops call, the named kernels that gather a
// face from the zone's slots and call the gas through its record, and the
// laminar diffusive flux; and the HLLC Jacobians, the two-block form against
// the owner-block and neighbour-block forms called in turn. The stage budget is 1.9 us per cell, about three
// faces per cell on hexahedra.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "flux/flx_mf_aufsr.h"
#include "flux/flx_mf_ausm.h"
#include "flux/flx_mf_diff.h"
#include "flux/flx_mf_hllc.h"
#include "flux/jac_mf_hllc.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "system/sys_flow_slots.h"

namespace {

// Every array, zone slot and timing loop is sized from this count, and per_face divides by it, so
// changing it keeps the reported figure per face.
constexpr std::uint32_t kFaces = 4096;

// Holds the same random states in two layouts: plain arrays for the inline forms and zone slots
// for the named kernels, so both kinds of benchmark work on equal input. ctx points at this
// object's own gas and mol, so a copied or moved faces_t would leave ctx pointing at the old one.
struct faces_t {
  eos_t gas;
  molecular_t mol;
  std::vector<flx_mf_state_t> L, R;
  // Doubles per face: 3 for the unit normal, 3 for the grid velocity, 12 for four gradients of
  // three components, 5 for the flux and 50 for two 5 x 5 Jacobian blocks.
  std::vector<double> n, vg, grad, F, J;
  std::vector<flx_mf_diff_face_t> diff;
  std::unique_ptr<zone_pack_record_t> pack;
  // Owns the memory behind the slots in pack. Growing the outer vector moves the inner vectors but
  // keeps their buffers, so pointers already stored in pack stay valid.
  std::vector<std::vector<double>> storage;
  zone_worker_t ctx{};

  faces_t()
      : L(kFaces), R(kFaces), n(3 * kFaces), vg(3 * kFaces), grad(12 * kFaces), F(5 * kFaces), J(50 * kFaces), diff(kFaces),
        pack(std::make_unique<zone_pack_record_t>())
  {
    // The clearing must come before the assignments, which fill in only some of the members; the
    // rest stay zero.
    std::memset(&gas, 0, sizeof gas);
    gas.gamma = 1.4;
    gas.R = 287.0;
    // Consistent with the two values above: 1.4 * 287 / 0.4 = 1004.5.
    gas.cp = 1004.5;
    gas.cRPT = eos_ideal_gas_cRPT;
    gas.cHV = eos_ideal_gas_cHV;
    gas.h_rpe = eos_ideal_gas_h_rpe;
    gas.gamma_fn = eos_ideal_gas_gamma;
    std::memset(&mol, 0, sizeof mol);
    mol.cmu[1] = 1.458e-6;
    mol.cmu[2] = 110.4;
    mol.cka[1] = 2.495e-3;
    mol.cka[2] = 194.0;
    mol.mu = molecular_mu_sutherland;
    mol.ka = molecular_ka_sutherland;
    std::memset(pack.get(), 0, sizeof(zone_pack_record_t));
    ctx.eos = &gas;
    ctx.molecular = &mol;
    ctx.pack = pack.get();

    // The fixed seed gives repeated runs of one build the same faces, so their timings can be
    // compared.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Builds a consistent perfect-gas state from density, pressure and a Mach scale. For r = 1.2
    // and p = 1e5, c is about 341.6 and T about 290.4. The scale bounds the x velocity, and half
    // of it bounds the other two, so the speed stays below 1.225 * mach * c: a scale of 0.6 is
    // always subsonic, while 2.0 gives a mix of both regimes.
    const auto make = [&](double r, double mach, double p) {
      const double c = std::sqrt(1.4 * p / r);
      const double v[3] = {mach * c * u(rng), 0.5 * mach * c * u(rng), 0.5 * mach * c * u(rng)};
      const double E = p / (0.4 * r) + 0.5 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      return flx_mf_state_t{r, p, p / (r * 287.0), v[0], v[1], v[2], E, E + p / r, c};
    };
    for (std::uint32_t f = 0; f < kFaces; ++f) {
      // One face in four, 1024 of 4096, draws from the range that can be supersonic.
      const double mach = f % 4 == 0 ? 2.0 : 0.6;
      // Left and right are drawn independently, density from 0.96 to 1.44 and pressure from 0.7e5
      // to 1.3e5, so the faces carry real jumps.
      L[f] = make(1.2 * (1.0 + 0.2 * u(rng)), mach, 1e5 * (1.0 + 0.3 * u(rng)));
      R[f] = make(1.2 * (1.0 + 0.2 * u(rng)), mach, 1e5 * (1.0 + 0.3 * u(rng)));
      double m[3] = {u(rng), u(rng), u(rng)};
      const double l = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
      for (int i = 0; i < 3; ++i) {
        n[3 * f + i] = m[i] / l;
        vg[3 * f + i] = 20.0 * u(rng);
      }
      for (int i = 0; i < 12; ++i) grad[12 * f + i] = 100.0 * u(rng);
      // The velocity is the left state's, not an average of both sides; the two coefficients are
      // the same on all faces.
      diff[f] = {L[f].u, L[f].v, L[f].w, 1.8e-5, 0.026, 0.0, 0.0};
    }
    // The zone slots of the named kernels: faces f and cells 2f, 2f + 1.
    const auto field = [&](std::uint32_t slot, std::uint32_t count) -> zone_field_t& {
      // Adds one zeroed buffer and points the slot at it. The returned reference lies in pack, not
      // in storage, so a later call does not invalidate it.
      storage.emplace_back(count, 0.0);
      pack->cell[slot] = {storage.back().data(), 1};
      return pack->cell[slot];
    };
    for (std::uint32_t k = 0; k < 9; ++k) {
      zone_field_t& a = field(ZONE_SLOT_FACE_LEFT + k, kFaces);
      zone_field_t& b = field(ZONE_SLOT_FACE_RIGHT + k, kFaces);
      for (std::uint32_t f = 0; f < kFaces; ++f) {
        // Reads the state as nine doubles in a row, r, p, T, u, v, w, E, total enthalpy, c, so k =
        // 2 is T. The face slots must be numbered in that same order.
        a[f] = (&L[f].r)[k];
        b[f] = (&R[f].r)[k];
      }
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
      zone_field_t& g = field(ZONE_SLOT_FACE_GRID_U + i, kFaces);
      for (std::uint32_t f = 0; f < kFaces; ++f) g[f] = vg[3 * f + i];
    }
    const std::uint32_t cells[] = {ZONE_SLOT_R, ZONE_SLOT_P, ZONE_SLOT_T, ZONE_SLOT_U, ZONE_SLOT_V, ZONE_SLOT_W, ZONE_SLOT_E};
    for (std::uint32_t slot : cells) {
      zone_field_t& c = field(slot, 2 * kFaces);
      for (std::uint32_t f = 0; f < kFaces; ++f) {
        // Maps a slot to its position in the state. Density is handled on its own; the others
        // count on from pressure, so P gives 1 and T gives 2 as long as their slot numbers are
        // consecutive.
        const std::uint32_t k = slot == ZONE_SLOT_R ? 0 : slot - ZONE_SLOT_P + 1;
        // Each face has two cells of its own, left at 2f and right at 2f + 1; face 3 uses cells 6
        // and 7.
        c[2 * f] = (&L[f].r)[k];
        c[2 * f + 1] = (&R[f].r)[k];
      }
    }
    zone_field_t& mu = field(ZONE_SLOT_FACE_MU, kFaces);
    for (std::uint32_t f = 0; f < kFaces; ++f) mu[f] = 1.8e-5;
    // This slot belongs to pack->face, so the field helper, which fills pack->cell, cannot set it
    // up. It stays zero for all faces.
    storage.emplace_back(kFaces, 0.0);
    pack->face[ZONE_FACE_Z] = {storage.back().data(), 1};
  }
};

faces_t& faces()
{
  // Built once, on the first call, and shared by all benchmarks. Callers fetch it before their
  // timing loop, so construction is not measured.
  static faces_t f;
  return f;
}

void per_face(benchmark::State& state)
{
  // The rate is faces * 1e-9 * iterations / time, and the inversion turns it into nanoseconds per
  // face. An iteration of 40.96 us gives 4.096e-5 / 4.096e-6 = 10.
  state.counters["ns_per_face"] =
      benchmark::Counter(kFaces * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// An inline form over all faces: form(L, R, n, vg, F).
template <class Form>
void run_inline(benchmark::State& state, Form form)
{
  faces_t& d = faces();
  for (auto _ : state) {
    // The form is a template parameter rather than a function pointer, which lets the compiler
    // inline it into this loop.
    for (std::uint32_t f = 0; f < kFaces; ++f) form(d.L[f], d.R[f], &d.n[3 * f], &d.vg[3 * f], &d.F[5 * f]);
    // Makes the compiler treat the fluxes as read, so it cannot drop the stores or the work behind
    // them.
    benchmark::ClobberMemory();
  }
  per_face(state);
}

void run_named(benchmark::State& state, flx_conv_kernel_f kernel)
{
  faces_t& d = faces();
  for (auto _ : state) {
    // The kernel gets only the zone and a face index and is called through a pointer, so gathering
    // the states is part of the measured time.
    for (std::uint32_t f = 0; f < kFaces; ++f) kernel(&d.ctx, f, &d.n[3 * f], &d.F[5 * f]);
    benchmark::ClobberMemory();
  }
  per_face(state);
}

// Must use the same gamma as the states in faces_t, whose energies were built with 1.4.
const flx_ideal_gas_t kGas{1.4, 0.0};
// Read only by the preconditioned HLLC and the AUSM benchmarks.
const flx_mf_settings_t kSettings{3.0 * 23.0 * 23.0, 0.36, {200.0, 0.0, 0.0}, 340.0, 23.0, 23.0};
using S = hllc_speeds_e;

// Grid velocity along the unit normal. The moving-grid benchmarks call it inside the timed loop,
// so its cost is included.
double wn(const double* vg, const double* n) { return vg[0] * n[0] + vg[1] * n[1] + vg[2] * n[2]; }

void BM_hllc_roe(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double*, double* F) {
    flx_mf_hllc<S::roe_einfeldt, false>(kGas, L, R, n, 0.0, 0.0, F);
  });
}
void BM_hllc_roe_dof(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double* vg, double* F) {
    flx_mf_hllc<S::roe_einfeldt, false>(kGas, L, R, n, wn(vg, n), 0.0, F);
  });
}
void BM_hllc_roe_preconditioned(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double*, double* F) {
    flx_mf_hllc<S::roe_einfeldt, true>(kGas, L, R, n, 0.0, kSettings.precondition_eps, F);
  });
}
void BM_hllc_davis(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double*, double* F) {
    flx_mf_hllc<S::davis, false>(kGas, L, R, n, 0.0, 0.0, F);
  });
}
void BM_hllc_davis_dof(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double* vg, double* F) {
    flx_mf_hllc<S::davis, false>(kGas, L, R, n, wn(vg, n), 0.0, F);
  });
}
void BM_hllc_davis_preconditioned(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double*, double* F) {
    flx_mf_hllc<S::davis, true>(kGas, L, R, n, 0.0, kSettings.precondition_eps, F);
  });
}
void BM_ausm(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double*, double* F) {
    // The reference is obtained per face inside the loop and counts towards the time; the moving
    // form also passes the face's grid velocity.
    flx_mf_ausm_up(L, R, n, 0.0, flx_mf_ausm_reference(kSettings), F);
  });
}
void BM_ausm_dof(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double* vg, double* F) {
    flx_mf_ausm_up(L, R, n, wn(vg, n), flx_mf_ausm_reference_dof(kSettings, vg), F);
  });
}
void BM_aufsr(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double*, double* F) {
    flx_mf_aufsr<false>(kGas, L, R, n, 0.0, F);
  });
}
void BM_aufsr_dof(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double* vg, double* F) {
    flx_mf_aufsr<false>(kGas, L, R, n, wn(vg, n), F);
  });
}
void BM_aufsr_plus(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double*, double* F) {
    flx_mf_aufsr<true>(kGas, L, R, n, 0.0, F);
  });
}
void BM_aufsr_plus_dof(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double* vg, double* F) {
    // The moving case of this flux has its own function instead of the template with a nonzero
    // normal speed.
    flx_mf_aufsr_plus_moving(kGas, L, R, n, wn(vg, n), F);
  });
}
void BM_wall(benchmark::State& s)
{
  run_inline(s, [](auto& L, auto& R, const double* n, const double*, double* F) { flx_mf_wall(L, R, n, 0.0, F); });
}
void BM_wall_dof(benchmark::State& s)
{
  run_inline(s,
             [](auto& L, auto& R, const double* n, const double* vg, double* F) { flx_mf_wall(L, R, n, wn(vg, n), F); });
}

void BM_named_hllc_roe(benchmark::State& s) { run_named(s, flx_mf_conv_hllc_roe); }
void BM_named_hllc_roe_dof(benchmark::State& s) { run_named(s, flx_mf_conv_hllc_roe_dof); }
void BM_named_ausm(benchmark::State& s) { run_named(s, flx_mf_conv_ausm); }
void BM_named_aufsr(benchmark::State& s) { run_named(s, flx_mf_conv_aufsr); }

void BM_laminar(benchmark::State& state)
{
  faces_t& d = faces();
  for (auto _ : state) {
    for (std::uint32_t f = 0; f < kFaces; ++f) {
      // Four gradients lie back to back, three components each, and are passed as separate
      // pointers.
      const double* g = &d.grad[12 * f];
      flx_mf_diff(d.diff[f], g, g + 3, g + 6, g + 9, &d.n[3 * f], FLX_AXIS_MASK_3D, &d.F[5 * f]);
    }
    benchmark::ClobberMemory();
  }
  per_face(state);
}

void BM_named_laminar(benchmark::State& state)
{
  faces_t& d = faces();
  const double offset[3] = {0, 0, 0};
  for (auto _ : state) {
    for (std::uint32_t f = 0; f < kFaces; ++f) {
      const double* g = &d.grad[12 * f];
      // Takes the cell pair 2f and 2f + 1 laid out in faces_t, with a zero offset; the returned
      // value is marked as used.
      benchmark::DoNotOptimize(
          flx_mf_diff_laminar(&d.ctx, 2 * f, 2 * f + 1, f, g, g + 3, g + 6, g + 9, &d.n[3 * f], offset, &d.F[5 * f]));
    }
    benchmark::ClobberMemory();
  }
  per_face(state);
}

// The HLLC Jacobians: both blocks of every face, in one call or in two.
const jac_mf_gas_t kJacGas{1.4, 1.4, 0.0};

template <hllc_speeds_e Speeds, bool Moving, bool TwoBlock>
void BM_jac_hllc(benchmark::State& state)
{
  faces_t& d = faces();
  for (auto _ : state) {
    for (std::uint32_t f = 0; f < kFaces; ++f) {
      const double* n = &d.n[3 * f];
      const double v_n = Moving ? wn(&d.vg[3 * f], n) : 0.0;
      double* A1 = &d.J[50 * f];
      double* A2 = A1 + 25;
      if constexpr (TwoBlock) {
        jac_mf_hllc<Speeds, false, true, true>(kGas, d.L[f], d.R[f], n, v_n, 0.0, kJacGas, A1, A2);
      } else {
        // The last two template flags select the blocks to compute; the block left out gets a null
        // pointer.
        jac_mf_hllc<Speeds, false, true, false>(kGas, d.L[f], d.R[f], n, v_n, 0.0, kJacGas, A1, nullptr);
        jac_mf_hllc<Speeds, false, false, true>(kGas, d.L[f], d.R[f], n, v_n, 0.0, kJacGas, nullptr, A2);
      }
    }
    benchmark::ClobberMemory();
  }
  per_face(state);
}

template <bool TwoBlock>
void BM_named_jac_hllc_roe(benchmark::State& state)
{
  faces_t& d = faces();
  // Gathers the kernels' return values and is marked as used after the loop, so the results are
  // not discarded.
  int ok = 1;
  for (auto _ : state) {
    for (std::uint32_t f = 0; f < kFaces; ++f) {
      double* A1 = &d.J[50 * f];
      if constexpr (TwoBlock) {
        ok &= jac_mf_conv_dig_odg_hllc_roe(&d.ctx, 2 * f, 2 * f + 1, &d.n[3 * f], A1, A1 + 25);
      } else {
        ok &= jac_mf_conv_dig_hllc_roe(&d.ctx, 2 * f, 2 * f + 1, &d.n[3 * f], A1);
        ok &= jac_mf_conv_odg_hllc_roe(&d.ctx, 2 * f, 2 * f + 1, &d.n[3 * f], A1 + 25);
      }
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(ok);
  per_face(state);
}

// Template arguments are speeds, moving grid, two blocks. The explicit names pair each "dig_odg"
// run with its "dig_plus_odg" counterpart.
BENCHMARK(BM_jac_hllc<S::roe_einfeldt, false, true>)->Name("BM_jac_hllc_roe_dig_odg");
BENCHMARK(BM_jac_hllc<S::roe_einfeldt, false, false>)->Name("BM_jac_hllc_roe_dig_plus_odg");
BENCHMARK(BM_jac_hllc<S::davis, false, true>)->Name("BM_jac_hllc_davis_dig_odg");
BENCHMARK(BM_jac_hllc<S::davis, false, false>)->Name("BM_jac_hllc_davis_dig_plus_odg");
BENCHMARK(BM_jac_hllc<S::roe_einfeldt, true, true>)->Name("BM_jac_hllc_roe_dof_dig_odg");
BENCHMARK(BM_jac_hllc<S::roe_einfeldt, true, false>)->Name("BM_jac_hllc_roe_dof_dig_plus_odg");
BENCHMARK(BM_named_jac_hllc_roe<true>)->Name("BM_named_jac_hllc_roe_dig_odg");
BENCHMARK(BM_named_jac_hllc_roe<false>)->Name("BM_named_jac_hllc_roe_dig_plus_odg");

BENCHMARK(BM_hllc_roe);
BENCHMARK(BM_hllc_roe_dof);
BENCHMARK(BM_hllc_roe_preconditioned);
BENCHMARK(BM_hllc_davis);
BENCHMARK(BM_hllc_davis_dof);
BENCHMARK(BM_hllc_davis_preconditioned);
BENCHMARK(BM_ausm);
BENCHMARK(BM_ausm_dof);
BENCHMARK(BM_aufsr);
BENCHMARK(BM_aufsr_dof);
BENCHMARK(BM_aufsr_plus);
BENCHMARK(BM_aufsr_plus_dof);
BENCHMARK(BM_wall);
BENCHMARK(BM_wall_dof);
BENCHMARK(BM_named_hllc_roe);
BENCHMARK(BM_named_hllc_roe_dof);
BENCHMARK(BM_named_ausm);
BENCHMARK(BM_named_aufsr);
BENCHMARK(BM_laminar);
BENCHMARK(BM_named_laminar);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
