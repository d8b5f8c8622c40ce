// The one face loop over a gas of six cells and three faces whose sides say
// where they came from: which cell's state or reconstruction each flux
// receives per kind of sides, the normal and the grid's normal speed it is
// given, the mass-flux slot, and a side that stops the batch.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "models/face_flux.h"

namespace {

constexpr std::uint32_t kFaces = 3;
// Face f joins cells kCell0[f] and kCell1[f].
constexpr std::uint32_t kCell0[kFaces] = {0, 2, 4};
constexpr std::uint32_t kCell1[kFaces] = {1, 3, 5};
constexpr double kStateOffset = 10.0;   // a cell's state has r = 10 + c
constexpr double kSideOffset = 100.0;   // its reconstruction r = 100 + c
constexpr double kGridSpeed = 3.0;      // v_g = (3, 0, 0) on moving faces

// Face geometry records: face f at x = f, normal (0.6, 0.8, 0).
struct geometry_t {
  std::array<double, ZONE_FACE_GEOMETRY_SLOTS * kFaces> g{};
  geometry_t()
  {
    for (std::uint32_t f = 0; f < kFaces; ++f) {
      double* r = g.data() + ZONE_FACE_GEOMETRY_SLOTS * f;
      r[ZONE_FACE_X] = f;
      r[ZONE_FACE_NX] = 0.6;
      r[ZONE_FACE_NX + 1] = 0.8;
    }
  }
  const double* of(std::uint32_t f) const { return g.data() + ZONE_FACE_GEOMETRY_SLOTS * f; }
};

struct test_faces_t {
  using side_t = flx_mf_state_t;
  static constexpr bool species = false;
  static constexpr bool lanes = false;
  static constexpr bool formed_sides = false;
  geometry_t faces;
  const std::uint32_t* cell_0 = kCell0;
  const std::uint32_t* cell_1 = kCell1;
  double* mass = nullptr;
  std::uint32_t refuse_cell = 99;  // the cell whose side leaves the gas's range

  static constexpr std::uint32_t components() { return 5; }
  void cell(std::uint32_t c, side_t* s) const { *s = side_t{kStateOffset + c, 1.0, 1.0, 0, 0, 0, 1.0, 1.0, 1.0}; }
  bool side(std::uint32_t c, std::uint32_t, const double*, side_t* s, bool* formed) const
  {
    *formed = false;
    *s = side_t{kSideOffset + c, 1.0, 1.0, 0, 0, 0, 1.0, 1.0, 1.0};
    return c != refuse_cell;
  }
  void grid_velocity(std::uint32_t, const double*, double v_g[3]) const
  {
    v_g[0] = kGridSpeed, v_g[1] = 0.0, v_g[2] = 0.0;
  }
  static double mass_of(const double* F) { return -F[0]; }
};

test_faces_t g_faces;

struct test_gas_t {
  template <face_sides_e, bool, class Body>
  static success_t bind(const zone_worker_t*, Body body)
  {
    return body(g_faces);
  }
};

// F = (r of L, r of R, n_x, w_n, v_g,x).
struct sides_flux_t {
  static sides_flux_t of(const zone_worker_t*) { return {}; }
  template <bool Moving, class Faces>
  void apply(const Faces&, const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double* v_g,
             double w_n, double F[5]) const
  {
    F[0] = L.r, F[1] = R.r, F[2] = n[0], F[3] = w_n, F[4] = v_g[0];
  }
};

struct run_t {
  success_t done;
  std::vector<double> out;
};

template <face_sides_e Sides, bool Moving>
run_t run(std::uint32_t first = 0, std::uint32_t count = kFaces)
{
  run_t r{0, std::vector<double>(5 * kFaces, -1.0)};
  zone_worker_t w{};
  w.out_cell = r.out.data();
  r.done = face_flux<test_gas_t, sides_flux_t, Sides, Moving>(&w, first, count);
  return r;
}

TEST(FaceFlux, EachKindOfSidesHandsTheFluxItsStates)
{
  g_faces = test_faces_t{};
  struct case_t {
    const char* what;
    run_t run;
    double left_offset, right_offset;
    bool left_is_cell_1, right_is_cell_1;
  };
  const case_t cases[] = {
      {"cells", run<face_sides_e::cells, false>(), kStateOffset, kStateOffset, false, true},
      {"reconstructed", run<face_sides_e::reconstructed, false>(), kSideOffset, kSideOffset, false, true},
      // The ghost is the first cell: both sides are the second cell's.
      {"symmetry ghost 0", run<face_sides_e::symmetry_ghost0, false>(), kSideOffset, kSideOffset, true, true},
      {"symmetry ghost 1", run<face_sides_e::symmetry_ghost1, false>(), kSideOffset, kSideOffset, false, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.run.done, 1);
    for (std::uint32_t f = 0; f < kFaces; ++f) {
      const double* F = c.run.out.data() + 5 * f;
      EXPECT_EQ(F[0], c.left_offset + (c.left_is_cell_1 ? kCell1[f] : kCell0[f])) << f;
      EXPECT_EQ(F[1], c.right_offset + (c.right_is_cell_1 ? kCell1[f] : kCell0[f])) << f;
      EXPECT_EQ(F[2], 0.6) << f;
      EXPECT_EQ(F[3], 0.0) << f;  // fixed faces: no grid speed
    }
  }
}

TEST(FaceFlux, MovingFacesTakeTheGridsNormalSpeed)
{
  g_faces = test_faces_t{};
  const run_t r = run<face_sides_e::cells, true>();
  EXPECT_EQ(r.done, 1);
  for (std::uint32_t f = 0; f < kFaces; ++f) {
    EXPECT_DOUBLE_EQ(r.out[5 * f + 3], kGridSpeed * 0.6) << f;
    EXPECT_EQ(r.out[5 * f + 4], kGridSpeed) << f;
  }
}

TEST(FaceFlux, TheMassSlotTakesEachFacesMassFluxWhereOneIsKept)
{
  std::vector<double> mass(kFaces, 7.0);
  g_faces = test_faces_t{};
  g_faces.mass = mass.data();
  // A batch of the last two faces writes their blocks from the first.
  const run_t r = run<face_sides_e::cells, false>(1, 2);
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(mass[0], 7.0);
  EXPECT_EQ(mass[1], -(kStateOffset + kCell0[1]));
  EXPECT_EQ(mass[2], -(kStateOffset + kCell0[2]));
  EXPECT_EQ(r.out[0], kStateOffset + kCell0[1]);
  EXPECT_EQ(r.out[5], kStateOffset + kCell0[2]);
  EXPECT_EQ(r.out[10], -1.0);  // beyond the batch
}

TEST(FaceFlux, ASideOutOfRangeStopsTheBatchThere)
{
  g_faces = test_faces_t{};
  g_faces.refuse_cell = kCell1[1];
  const run_t r = run<face_sides_e::reconstructed, false>();
  EXPECT_EQ(r.done, 0);
  EXPECT_EQ(r.out[0], kSideOffset + kCell0[0]);  // the face before it
  EXPECT_EQ(r.out[10], -1.0);                    // none after it
}

TEST(FaceFlux, PairsTakeTheCopiedStatesAndEachFacesNormal)
{
  const flx_mf_state_t left[2] = {{1, 1, 1, 0, 0, 0, 1, 1, 1}, {2, 1, 1, 0, 0, 0, 1, 1, 1}};
  const flx_mf_state_t right[2] = {{3, 1, 1, 0, 0, 0, 1, 1, 1}, {4, 1, 1, 0, 0, 0, 1, 1, 1}};
  const double normals[2][3] = {{1, 0, 0}, {0.5, 0.5, 0}};
  double out[10];
  face_flux_pairs(sides_flux_t{}, left, right, [&](std::uint32_t f) { return normals[f]; }, 0, 2, out);
  const double expected[10] = {1, 3, 1, 0, 0, 2, 4, 0.5, 0, 0};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(out[k], expected[k]) << k;
}

}  // namespace
