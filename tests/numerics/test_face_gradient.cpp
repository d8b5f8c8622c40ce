#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "numerics/axis.h"
#include "numerics/geom_face_gradient.h"

namespace {

using vec3 = std::array<double, 3>;

vec3 sub(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec3 cross(const vec3& a, const vec3& b)
{
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Restores the axis flags each test may switch off.
class FaceGradient : public testing::Test {
 protected:
  void SetUp() override { saved_ = g_axis_active; }
  void TearDown() override { g_axis_active = saved_; }
  static void switch_off(int axis) { g_axis_active.axis[axis] = 0; }

 private:
  axis_active_t saved_{};
};

// One face set up for the diamond kernel: the face under test is face 1
// (face 0 sits before it in the node list), its nodes are numbered out of
// order, its weights are records wider than six doubles and its cell values
// sit kCellStride doubles apart (as in a block of several variables), so that
// the kernel must follow the ring, the node numbers and both strides. The weights
// are the outward area vectors of the diamond's triangles over the diamond's
// volume, computed here from the geometry.
struct diamond_face {
  static constexpr std::uint32_t kC0 = 2, kC1 = 5, kNodes = 40, kCells = 8;
  static constexpr int kRecordDoubles = 8;
  static constexpr std::uint32_t kCellStride = 3;

  std::vector<std::uint32_t> node_list, first, count;
  std::vector<double> weights;
  std::vector<double> cell_values[2], node_values[2];

  diamond_face(const std::vector<vec3>& ring, const vec3& c0, const vec3& c1)
  {
    const std::uint32_t k = static_cast<std::uint32_t>(ring.size());
    node_list = {0, 1, 2};
    for (std::uint32_t e = 0; e < k; ++e) node_list.push_back(node_number(e));
    first = {0, 3};
    count = {3, k};
    weights.assign(node_list.size() * kRecordDoubles, std::nan(""));

    vec3 f{0, 0, 0};
    for (const vec3& p : ring)
      for (int a = 0; a < 3; ++a) f[a] += p[a] / k;
    // Outward area vectors of the triangles (edge, cell centre), then the
    // volume by the divergence theorem.
    std::vector<vec3> area[2];
    double volume = 0.0;
    for (std::uint32_t e = 0; e < k; ++e) {
      const vec3& a = ring[e];
      const vec3& b = ring[(e + 1) % k];
      for (int side = 0; side < 2; ++side) {
        const vec3& c = side == 0 ? c0 : c1;
        vec3 n = cross(sub(b, a), sub(c, a));
        const vec3 centre = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
        if (dot(n, sub(centre, f)) < 0)
          for (double& x : n) x = -x;
        for (double& x : n) x *= 0.5;
        area[side].push_back(n);
        volume += dot(centre, n) / 3.0;
      }
    }
    for (std::uint32_t e = 0; e < k; ++e)
      for (int a = 0; a < 3; ++a) {
        weights[(3 + e) * kRecordDoubles + a] = area[0][e][a] / volume;
        weights[(3 + e) * kRecordDoubles + 3 + a] = area[1][e][a] / volume;
      }
    for (int v = 0; v < 2; ++v) {
      cell_values[v].assign(kCells * kCellStride, std::nan(""));
      node_values[v].assign(kNodes, std::nan(""));
    }
    ring_ = ring;
    c0_ = c0;
    c1_ = c1;
  }

  // Face 1 as the kernel sees it: its part of the node list and its weights.
  geom_diamond_face_t face() const
  {
    return {node_list.data() + first[1], count[1], weights.data() + first[1] * kRecordDoubles, kRecordDoubles};
  }

  static std::uint32_t node_number(std::uint32_t e) { return 30 - 3 * e; }

  double& cell(int v, std::uint32_t c) { return cell_values[v][c * kCellStride]; }

  // Variable v is the linear field g . x + offset.
  void set_linear(int v, const vec3& g, double offset)
  {
    auto phi = [&](const vec3& x) { return dot(g, x) + offset; };
    cell(v, kC0) = phi(c0_);
    cell(v, kC1) = phi(c1_);
    for (std::uint32_t e = 0; e < ring_.size(); ++e) node_values[v][node_number(e)] = phi(ring_[e]);
  }

  void run(vec3 out[2])
  {
    double* outs[2] = {out[0].data(), out[1].data()};
    const geom_values_t cells[2] = {{cell_values[0].data(), kCellStride}, {cell_values[1].data(), kCellStride}};
    const geom_values_t nodes[2] = {{node_values[0].data(), 1}, {node_values[1].data(), 1}};
    geom_face_diamond_gradient(face(), kC0, kC1, cells, nodes, 2, outs);
  }

  // The same through the form of a fixed number of variables.
  void run_fixed(vec3 out[2])
  {
    double* outs[2] = {out[0].data(), out[1].data()};
    const geom_values_t cells[2] = {{cell_values[0].data(), kCellStride}, {cell_values[1].data(), kCellStride}};
    const geom_values_t nodes[2] = {{node_values[0].data(), 1}, {node_values[1].data(), 1}};
    geom_face_diamond_gradient_of<2>(face(), kC0, kC1, cells, nodes, outs);
  }

  // The same through the form of two variables side by side: both copied
  // into rows of two per cell and per node.
  void run_pair(vec3 out[2])
  {
    std::vector<double> cells(2 * kCells * kCellStride, std::nan("")), nodes(2 * kNodes, std::nan(""));
    for (int v = 0; v < 2; ++v) {
      for (std::uint32_t c = 0; c < kCells; ++c) cells[2 * c * kCellStride + v] = cell_values[v][c * kCellStride];
      for (std::uint32_t n = 0; n < kNodes; ++n) nodes[2 * n + v] = node_values[v][n];
    }
    geom_face_diamond_gradient_pair(face(), kC0, kC1, {cells.data(), 2 * kCellStride}, {nodes.data(), 2},
                                    out[0].data(), out[1].data());
  }

  // Values of no particular form at the face's cells and nodes.
  void set_random(std::mt19937& rng)
  {
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    for (int v = 0; v < 2; ++v) {
      cell(v, kC0) = u(rng);
      cell(v, kC1) = u(rng);
      for (std::uint32_t e = 0; e < ring_.size(); ++e) node_values[v][node_number(e)] = u(rng);
    }
  }

 private:
  std::vector<vec3> ring_;
  vec3 c0_, c1_;
};

struct face_case {
  const char* name;
  std::vector<vec3> ring;
  vec3 c0, c1;
};

const std::vector<face_case>& face_cases()
{
  static const std::vector<face_case> cases = {
      {"triangle", {{0, 0, 0}, {1, 0, 0}, {0.2, 1, 0}}, {0.3, 0.3, -0.7}, {0.5, 0.2, 0.9}},
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0.5, 0.5, -0.5}, {0.5, 0.5, 0.5}},
      {"skewed quadrilateral", {{0, 0, 0}, {2, 0.1, 0}, {1.8, 1.3, 0}, {-0.1, 0.9, 0}}, {1.5, 0.2, -0.4},
       {0.1, 0.9, 1.1}},
      {"warped quadrilateral", {{0, 0, 0}, {1, 0, 0.1}, {1, 1, -0.1}, {0, 1, 0.05}}, {0.4, 0.6, -0.8},
       {0.6, 0.4, 0.7}},
      {"pentagon", {{1, 0, 0}, {0.31, 0.95, 0}, {-0.81, 0.59, 0}, {-0.81, -0.59, 0}, {0.31, -0.95, 0}},
       {0.2, -0.1, -1.0}, {-0.1, 0.3, 1.2}},
  };
  return cases;
}

void expect_vec(const vec3& got, const vec3& want, double tol, const char* what)
{
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], tol) << what << " component " << a;
}

}  // namespace

TEST_F(FaceGradient, DiamondIsExactForLinearFields)
{
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  for (const auto& c : face_cases()) {
    diamond_face face(c.ring, c.c0, c.c1);
    const vec3 g0 = {u(rng), u(rng), u(rng)}, g1 = {u(rng), u(rng), u(rng)};
    face.set_linear(0, g0, 4.0);
    face.set_linear(1, g1, -2.5);
    vec3 out[2];
    face.run(out);
    expect_vec(out[0], g0, 1e-12, c.name);
    expect_vec(out[1], g1, 1e-12, c.name);
  }
}

TEST_F(FaceGradient, DiamondOfAConstantFieldIsZero)
{
  for (const auto& c : face_cases()) {
    diamond_face face(c.ring, c.c0, c.c1);
    face.set_linear(0, {0, 0, 0}, 7.0);
    face.set_linear(1, {0, 0, 0}, -1.0);
    vec3 out[2];
    face.run(out);
    expect_vec(out[0], {0, 0, 0}, 1e-13, c.name);
  }
}

TEST_F(FaceGradient, AveragedAndCorrectedIsExactForLinearFields)
{
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int trial = 0; trial < 50; ++trial) {
    const vec3 g = {u(rng), u(rng), u(rng)}, d = {u(rng), u(rng), u(rng)}, e = {u(rng), u(rng), u(rng)};
    // Cell gradients wrong by opposite errors still average to g.
    const vec3 ga = {g[0] + e[0], g[1] + e[1], g[2] + e[2]}, gb = {g[0] - e[0], g[1] - e[1], g[2] - e[2]};
    const double s = dot(g, d);
    const double* pa = ga.data();
    const double* pb = gb.data();
    vec3 out;
    double* po = out.data();
    geom_plane_project_midpoints(d.data(), 1, &s, &pa, &pb, &po);
    expect_vec(out, g, 1e-12, "linear");
  }
}

TEST_F(FaceGradient, AveragedAndCorrectedReplacesOnlyTheComponentAlongD)
{
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int trial = 0; trial < 50; ++trial) {
    const vec3 ga = {u(rng), u(rng), u(rng)}, gb = {u(rng), u(rng), u(rng)}, d = {u(rng), u(rng), u(rng)};
    const double s = u(rng);
    const double* pa = ga.data();
    const double* pb = gb.data();
    vec3 out;
    double* po = out.data();
    geom_plane_project_midpoints(d.data(), 1, &s, &pa, &pb, &po);
    const vec3 m = {(ga[0] + gb[0]) / 2, (ga[1] + gb[1]) / 2, (ga[2] + gb[2]) / 2};
    EXPECT_NEAR(dot(out, d), s, 1e-12);                             // the difference quotient along d
    expect_vec(cross(sub(out, m), d), {0, 0, 0}, 1e-12, "normal");  // the rest is the mean gradient
  }
}

TEST_F(FaceGradient, ThinLayerScalesTheNormalByTheDifferenceQuotient)
{
  const vec3 n = {0.6, 0.8, 0.0};
  const vec3 d = {1.5, 0.5, 0.3};  // n . d = 1.3
  const vec3 minus_d = {-1.5, -0.5, -0.3};
  const double s[2] = {2.6, -1.3};
  vec3 out[2], flipped[2];
  double* po[2] = {out[0].data(), out[1].data()};
  double* pf[2] = {flipped[0].data(), flipped[1].data()};
  geom_face_normal_scaled(n.data(), d.data(), 2, s, po);
  geom_face_normal_scaled(n.data(), minus_d.data(), 2, s, pf);
  expect_vec(out[0], {1.2, 1.6, 0.0}, 1e-15, "first");
  expect_vec(out[1], {-0.6, -0.8, 0.0}, 1e-15, "second");
  for (int i = 0; i < 2; ++i) expect_vec(flipped[i], out[i], 0.0, "antiparallel d");

  // A linear field whose gradient lies along the normal, across an
  // orthogonal face pair: exact.
  const vec3 g = {1.8, 2.4, 0.0}, along = {0.9, 1.2, 0.0};
  const double ds = dot(g, along);
  geom_face_normal_scaled(n.data(), along.data(), 1, &ds, po);
  expect_vec(out[0], g, 1e-14, "linear");
}

// Centre lines in or near the face plane: the divisor is 0.1 |d| once |n . d|
// falls below it, so the gradient stays finite and continuous at the switch.
TEST_F(FaceGradient, ThinLayerDivisorIsFlooredAtATenthOfTheCentreDistance)
{
  const vec3 n = {0.0, 0.0, 1.0};
  struct row_t {
    vec3 d;
    double divisor;
  };
  const row_t rows[] = {
      {{2.0, 0.0, 0.0}, 0.2},                 // in the plane: n . d = 0
      {{3.0, 0.0, 4.0}, 4.0},                 // ordinary: |n . d| = 4 > 0.5
      {{1.0, 0.0, -0.05}, 0.1 * std::sqrt(1.0025)},  // below the floor, either side
      {{0.0, 0.99, 0.11}, 0.11},              // just above the floor: |n . d| wins
  };
  for (const row_t& r : rows) {
    const double s = 3.0;
    vec3 out;
    double* po = out.data();
    geom_face_normal_scaled(n.data(), r.d.data(), 1, &s, &po);
    expect_vec(out, {0.0, 0.0, s / r.divisor}, 1e-12 * s / r.divisor, "floored divisor");
    EXPECT_TRUE(std::isfinite(out[2]));
  }
}

TEST_F(FaceGradient, SwitchedOffAxisIsExactlyZeroWhateverTheInput)
{
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  for (int axis = 0; axis < 3; ++axis) {
    SetUp();
    switch_off(axis);
    const vec3 n = {0.3, 0.4, 0.866}, d = {1, 1, 1};
    const double s[2] = {inf, nan};
    vec3 out[2];
    double* po[2] = {out[0].data(), out[1].data()};
    geom_face_normal_scaled(n.data(), d.data(), 2, s, po);
    EXPECT_EQ(out[0][axis], 0.0);
    EXPECT_EQ(out[1][axis], 0.0);

    const vec3 ga = {nan, nan, nan}, gb = {1, 2, 3};
    const double* pa[1] = {ga.data()};
    const double* pb[1] = {gb.data()};
    geom_plane_project_midpoints(d.data(), 1, s, pa, pb, po);
    EXPECT_EQ(out[0][axis], 0.0);

    const auto& c = face_cases()[2];
    diamond_face face(c.ring, c.c0, c.c1);
    face.set_linear(0, {1, 2, 3}, 0.0);
    face.set_linear(1, {1, 2, 3}, 0.0);
    face.cell(1, diamond_face::kC0) = inf;
    face.run(out);
    EXPECT_EQ(out[0][axis], 0.0);
    EXPECT_EQ(out[1][axis], 0.0);
    for (int a = 0; a < 3; ++a) {
      if (a == axis) continue;
      EXPECT_NEAR(out[0][a], a + 1.0, 1e-12);
    }
    TearDown();
  }
}

TEST_F(FaceGradient, NothingIsWrittenForNoVariables)
{
  vec3 out = {5, 5, 5};
  double* po = out.data();
  const vec3 n = {1, 0, 0};
  geom_face_normal_scaled(n.data(), n.data(), 0, nullptr, &po);
  geom_plane_project_midpoints(n.data(), 0, nullptr, nullptr, nullptr, &po);
  const auto& c = face_cases()[0];
  diamond_face face(c.ring, c.c0, c.c1);
  geom_face_diamond_gradient(face.face(), 0, 1, nullptr, nullptr, 0, &po);
  expect_vec(out, {5, 5, 5}, 0.0, "untouched");
}

// The inline form of a fixed number of variables, and the form of two
// variables side by side, sum the same terms in the same order as the
// general one: the same gradients bit for bit, on every face shape, with
// every axis on or one switched off.
TEST_F(FaceGradient, FixedCountDiamondEqualsTheGeneralOneBitForBit)
{
  std::mt19937 rng(7);
  for (int off = -1; off < 3; ++off) {
    SetUp();
    if (off >= 0) switch_off(off);
    for (const auto& c : face_cases()) {
      diamond_face face(c.ring, c.c0, c.c1);
      for (int trial = 0; trial < 20; ++trial) {
        face.set_random(rng);
        vec3 general[2], fixed[2], pair[2];
        face.run(general);
        face.run_fixed(fixed);
        face.run_pair(pair);
        for (int v = 0; v < 2; ++v)
          for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(fixed[v][a]), std::bit_cast<std::uint64_t>(general[v][a])) << c.name;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(pair[v][a]), std::bit_cast<std::uint64_t>(general[v][a])) << c.name;
          }
      }
    }
    TearDown();
  }
}
