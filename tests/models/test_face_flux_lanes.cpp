// The perfect gas's HLLC faces in lanes (models/face_flux_lanes.h): the AVX2
// form (fours) and the baseline form (pairs) against the point flux of each
// face, bit for bit, on a table of face states that reaches every region of
// the fan, for both wave-speed estimates, plain and preconditioned, fixed and
// moving faces, with the cells' own sides and with reconstructed sides.
//
// The file is built twice: with the build's flags, and without optimisation
// (test_models_face_flux_lanes_O0), where nothing is inlined that is not
// forced: a four-lane value passed to or returned from a function outside
// the AVX2 form crosses a call between code that passes it in a register and
// code that passes it in memory, and its lanes come back as garbage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "models/face_flux_lanes.h"
#include "models/face_fluxes.h"

namespace {

constexpr double kGamma = 1.4, kR = 287.0, kFormation = 2.5e4;

// One face: the two sides' r, p and velocity, the unit normal and the grid's
// normal speed.
struct face_case_t {
  const char* name;
  double r[2], p[2], v[2][3];
  double n[3];
  double w_n;
};

const double kOblique = 1.0 / std::sqrt(3.0);

const std::vector<face_case_t> kFaceCases = {
    {"Sod tube", {1.0, 0.125}, {1e5, 1e4}, {{0, 0, 0}, {0, 0, 0}}, {1, 0, 0}, 0.0},
    {"supersonic to the right", {1.2, 1.1}, {1e5, 0.9e5}, {{800, 10, 0}, {780, 0, 5}}, {1, 0, 0}, 0.0},
    {"supersonic to the left", {1.2, 1.1}, {1e5, 0.9e5}, {{-800, 0, 0}, {-780, 3, 0}}, {1, 0, 0}, 0.0},
    {"two colliding streams", {1.2, 1.2}, {1e5, 1e5}, {{300, 0, 0}, {-300, 0, 0}}, {0, 1, 0}, 0.0},
    {"two receding streams", {1.2, 1.2}, {1e5, 1e5}, {{-300, 0, 0}, {300, 0, 0}}, {-1, 0, 0}, 0.0},
    {"contact at rest", {1.2, 0.3}, {1e5, 1e5}, {{0, 0, 0}, {0, 0, 0}}, {0.6, 0.8, 0}, 0.0},
    {"shear layer", {1.2, 1.2}, {1e5, 1e5}, {{0, 200, 0}, {0, -200, 50}}, {kOblique, kOblique, kOblique}, 0.0},
    {"left star region", {1.0, 0.5}, {2e5, 1e5}, {{60, 0, 0}, {40, 0, 0}}, {1, 0, 0}, 0.0},
    {"right star region", {0.5, 1.0}, {1e5, 2e5}, {{-60, 0, 0}, {-40, 0, 0}}, {1, 0, 0}, 0.0},
    {"low Mach stream", {1.2, 1.2}, {1e5, 1e5 + 0.3}, {{1.0, 0.2, 0}, {1.01, 0.2, 0}}, {1, 0, 0}, 0.0},
    {"pressure jump at rest", {1.4, 1.2}, {1.2e5, 1e5}, {{0, 0, 0}, {0, 0, 0}}, {0, 0, 1}, 0.0},
    {"hypersonic shock", {0.01, 0.06}, {1e3, 9e4}, {{3000, 0, 0}, {500, 0, 0}}, {1, 0, 0}, 0.0},
    {"near vacuum", {1e-8, 1e-7}, {1e-3, 2e-2}, {{100, 0, 0}, {-50, 0, 0}}, {0.8, 0, 0.6}, 0.0},
    {"moving face, fixed gas", {1.2, 1.1}, {1e5, 0.95e5}, {{0, 0, 0}, {0, 0, 0}}, {1, 0, 0}, 120.0},
    {"moving face with the stream", {1.0, 0.9}, {1e5, 0.8e5}, {{150, 20, 0}, {140, 0, 0}}, {0.6, 0.8, 0}, 130.0},
    {"moving face, supersonic past it", {1.2, 1.2}, {1e5, 1e5}, {{-400, 0, 0}, {-400, 0, 0}}, {1, 0, 0}, 500.0},
    {"moving face, colliding", {1.2, 1.0}, {1e5, 1.2e5}, {{200, 0, 0}, {-200, 0, 0}}, {kOblique, -kOblique, kOblique},
     -80.0},
};

double energy_of(double r, double p, const double v[3])
{
  return p / (r * (kGamma - 1.0)) + kFormation + 0.5 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The faces' sides in a block, the last face repeated up to the block's end.
face_flux_blocks::block_t block_of(const std::vector<face_case_t>& faces)
{
  face_flux_blocks::block_t k{};
  for (std::uint32_t i = 0; i < face_flux_blocks::kBlock; ++i) {
    const face_case_t& c = faces[std::min<std::size_t>(i, faces.size() - 1)];
    for (int s = 0; s < 2; ++s) {
      k.r[s][i] = c.r[s], k.p[s][i] = c.p[s], k.u[s][i] = c.v[s][0], k.v[s][i] = c.v[s][1], k.w[s][i] = c.v[s][2];
      k.E[s][i] = energy_of(c.r[s], c.p[s], c.v[s]);
    }
    for (int a = 0; a < 3; ++a) k.n[a][i] = c.n[a];
    k.w_n[i] = c.w_n;
    k.kept[i] = false;
  }
  return k;
}

struct no_species_faces_t {
  static constexpr bool species = false;
};

// The point flux of one face: the cells' own sides (the flux forms c and H),
// or reconstructed sides that the gas completes.
template <class Flux, face_sides_e Sides>
void point_flux(const Flux& flux, const mf_face::ideal_gas_t& gas, const face_case_t& c, double F[5])
{
  flx_mf_state_t side[2];
  for (int s = 0; s < 2; ++s) {
    if constexpr (Sides == face_sides_e::cells) {
      const double nan = std::nan("");
      side[s] = {c.r[s], c.p[s], 0.0, c.v[s][0], c.v[s][1], c.v[s][2], energy_of(c.r[s], c.p[s], c.v[s]), nan, nan};
    } else {
      const double q[5] = {c.r[s], c.p[s], c.v[s][0], c.v[s][1], c.v[s][2]};
      ASSERT_TRUE(mf_face::formed_side(gas, q, &side[s]));
    }
  }
  if constexpr (Sides == face_sides_e::cells) {
    const double v_g[3] = {c.w_n * c.n[0], c.w_n * c.n[1], c.w_n * c.n[2]};
    flux.template apply<true>(no_species_faces_t{}, side[0], side[1], c.n, v_g, c.w_n, F);
  } else {
    flux.apply_formed(side[0], side[1], c.n, c.w_n, F);
  }
}

template <class Flux, face_sides_e Sides>
__attribute__((target("avx2"))) void fluxes_in_fours(const Flux& flux, const mf_face::ideal_gas_t& gas,
                                                      std::uint32_t count, const face_flux_blocks::block_t& k,
                                                      double* out)
{
  face_flux_blocks::flux_lanes<lanes::four_t, Sides>(flux, gas, count, k, out);
}

template <class Flux, face_sides_e Sides>
void fluxes_in_pairs(const Flux& flux, const mf_face::ideal_gas_t& gas, std::uint32_t count,
                     const face_flux_blocks::block_t& k, double* out)
{
  face_flux_blocks::flux_lanes<lanes::pair_t, Sides>(flux, gas, count, k, out);
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class Flux, face_sides_e Sides>
void expect_lanes_equal_point_fluxes(const char* what)
{
  SCOPED_TRACE(std::string(what) + (Sides == face_sides_e::cells ? ", cells' sides" : ", reconstructed sides"));
  const Flux flux{{kGamma, kFormation}, Flux::preconditioned ? 3.0 * 12.0 * 12.0 : 0.0};
  const mf_face::ideal_gas_t gas{kR, kGamma, kFormation};
  // The preconditioned HLLC has no moving form.
  std::vector<face_case_t> faces;
  for (const face_case_t& c : kFaceCases)
    if (!(Flux::preconditioned && c.w_n != 0.0)) faces.push_back(c);
  const face_flux_blocks::block_t k = block_of(faces);
  std::vector<double> want(5 * faces.size());
  for (std::size_t f = 0; f < faces.size(); ++f) point_flux<Flux, Sides>(flux, gas, faces[f], &want[5 * f]);
  for (bool four : {true, false}) {
    if (four && !__builtin_cpu_supports("avx2")) continue;
    SCOPED_TRACE(four ? "fours (AVX2)" : "pairs");
    // Every count up to the table's length: the last lanes are padding.
    for (std::uint32_t count = 1; count <= faces.size(); ++count) {
      std::vector<double> got(5 * std::size_t{count}, -1.0);
      if (four)
        fluxes_in_fours<Flux, Sides>(flux, gas, count, k, got.data());
      else
        fluxes_in_pairs<Flux, Sides>(flux, gas, count, k, got.data());
      for (std::uint32_t i = 0; i < 5 * count; ++i)
        ASSERT_TRUE(std::isfinite(want[i]) && same_bits(got[i], want[i]))
            << faces[i / 5].name << ", component " << i % 5 << " of " << count << " faces: " << got[i] << " vs "
            << want[i];
    }
  }
}

template <class Flux>
void expect_both_sides(const char* what)
{
  expect_lanes_equal_point_fluxes<Flux, face_sides_e::cells>(what);
  expect_lanes_equal_point_fluxes<Flux, face_sides_e::reconstructed>(what);
}

TEST(FaceFluxLanes, EqualThePointFluxBitForBitOnATableOfFaceStates)
{
  __builtin_cpu_init();
  expect_both_sides<face_fluxes::hllc<hllc_speeds_e::roe_einfeldt, false>>("Roe-Einfeldt");
  expect_both_sides<face_fluxes::hllc<hllc_speeds_e::davis, false>>("Davis");
  expect_both_sides<face_fluxes::hllc<hllc_speeds_e::roe_einfeldt, true>>("Roe-Einfeldt, preconditioned");
  expect_both_sides<face_fluxes::hllc<hllc_speeds_e::davis, true>>("Davis, preconditioned");
}

// The table reaches every region of the fan (else the lanes' choice of
// region would go unchecked).
TEST(FaceFluxLanes, TheTableReachesEveryRegionOfTheFan)
{
  const flx_ideal_gas_t gas{kGamma, kFormation};
  bool seen[4] = {};
  for (const face_case_t& c : kFaceCases) {
    flx_mf_state_t side[2];
    for (int s = 0; s < 2; ++s)
      side[s] = {c.r[s], c.p[s], 0.0, c.v[s][0], c.v[s][1], c.v[s][2], energy_of(c.r[s], c.p[s], c.v[s]), 0.0, 0.0};
    for (hllc_speeds_e speeds : {hllc_speeds_e::roe_einfeldt, hllc_speeds_e::davis}) {
      const hllc_signal_t s =
          speeds == hllc_speeds_e::davis
              ? hllc_signal_of_states<hllc_speeds_e::davis, false>(gas, side[0], side[1], c.n, c.w_n, 0.0)
              : hllc_signal_of_states<hllc_speeds_e::roe_einfeldt, false>(gas, side[0], side[1], c.n, c.w_n, 0.0);
      seen[static_cast<int>(hllc_region(s))] = true;
    }
  }
  for (int region = 0; region < 4; ++region) EXPECT_TRUE(seen[region]) << "region " << region;
}

}  // namespace
