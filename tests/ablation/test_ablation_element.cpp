// The element integrals of the solid's heat equation on distorted elements
// of every shape, against properties exact for them: conduction rows sum to
// zero, K is symmetric positive semi-definite and gives T K T = int grad T .
// K grad T for a linear T; the heat capacity sums to rho c V / dt (to rho c
// int y dV / dt in axisymmetric runs), the lumped rows are the consistent
// row sums, the tetrahedron's consistent diagonal is twice its off-diagonal;
// the source sums to s V; the grid advection of a linear T under a uniform
// velocity is the source -rho c v . grad T. The Gauss abscissa carries nine
// digits, so the eight-point sums are exact to about 1e-9.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ablation/ablation_element.h"

namespace {

struct shape_case_t {
  const char* name;
  int code;
  std::vector<double> xyz;  // reference element
  double volume;
  double centroid_y;
};

const shape_case_t kShapes[] = {
    {"tetra", FE_SHAPE_TETRA, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, 1.0 / 6, 0.25},
    {"pyramid", FE_SHAPE_PYRAMID, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 0.5, 1}, 1.0 / 3, 0.5},
    {"prism", FE_SHAPE_PRISM, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1}, 0.5, 1.0 / 3},
    {"hexa", FE_SHAPE_HEXA, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}, 1.0, 0.5},
};

// x -> A x + b with det A > 0 and y > 0.
const double kA[9] = {1.2, 0.3, -0.2, 0.1, 0.9, 0.25, -0.3, 0.2, 1.4};
const double kB[3] = {0.5, 2.0, -1.0};
const double kDetA = 1.2 * (0.9 * 1.4 - 0.25 * 0.2) - 0.3 * (0.1 * 1.4 + 0.25 * 0.3) + -0.2 * (0.1 * 0.2 + 0.9 * 0.3);

std::vector<double> mapped(const std::vector<double>& xyz)
{
  std::vector<double> out(xyz.size());
  for (std::size_t n = 0; n < xyz.size() / 3; ++n)
    for (int i = 0; i < 3; ++i)
      out[3 * n + i] = kA[3 * i] * xyz[3 * n] + kA[3 * i + 1] * xyz[3 * n + 1] + kA[3 * i + 2] * xyz[3 * n + 2] + kB[i];
  return out;
}

fe_element_work_t element(const shape_case_t& c, const std::vector<double>& xyz, int axisymmetric)
{
  fe_element_work_t e{};
  EXPECT_EQ(fe_element_values(c.code, xyz.data(), axisymmetric, &e.values), 1);
  e.code = c.code;
  e.nnodes = static_cast<std::uint32_t>(e.values.nnodes);
  return e;
}

bool tetra(const shape_case_t& c) { return c.code == FE_SHAPE_TETRA; }
void conduction(const shape_case_t& c, fe_element_work_t* e, const double k[3])
{
  (tetra(c) ? ablation_conduction_tetra : ablation_conduction_gauss)(e, k);
}
void capacity(const shape_case_t& c, fe_element_work_t* e, double rc, bool lumped)
{
  (tetra(c) ? ablation_capacity_tetra : ablation_capacity_gauss)(e, rc, lumped);
}

double sum_all(const double* m, std::uint32_t n)
{
  double s = 0.0;
  for (std::uint32_t a = 0; a < n; ++a)
    for (std::uint32_t b = 0; b < n; ++b) s += fe_entry(m, a, b);
  return s;
}

TEST(AblationElement, ConductionIsSymmetricSemiDefiniteAndExactForLinearFields)
{
  const double k[3] = {2.0, 0.5, 1.5};
  const double g[3] = {3.0, -1.0, 2.0};  // grad T
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const shape_case_t& c : kShapes) {
    SCOPED_TRACE(c.name);
    const std::vector<double> xyz = mapped(c.xyz);
    fe_element_work_t e = element(c, xyz, 0);
    conduction(c, &e, k);
    const std::uint32_t n = e.nnodes;
    for (std::uint32_t a = 0; a < n; ++a) {
      double row = 0.0;
      for (std::uint32_t b = 0; b < n; ++b) {
        row += fe_entry(e.K, a, b);
        EXPECT_EQ(fe_entry(e.K, a, b), fe_entry(e.K, b, a));
      }
      EXPECT_NEAR(row, 0.0, 1e-12);
    }
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<double> x(n);
      for (double& v : x) v = u(random);
      double q = 0.0;
      for (std::uint32_t a = 0; a < n; ++a)
        for (std::uint32_t b = 0; b < n; ++b) q += x[a] * fe_entry(e.K, a, b) * x[b];
      EXPECT_GE(q, -1e-12);
    }
    std::vector<double> T(n);
    for (std::uint32_t a = 0; a < n; ++a) T[a] = g[0] * xyz[3 * a] + g[1] * xyz[3 * a + 1] + g[2] * xyz[3 * a + 2];
    double energy = 0.0;
    for (std::uint32_t a = 0; a < n; ++a)
      for (std::uint32_t b = 0; b < n; ++b) energy += T[a] * fe_entry(e.K, a, b) * T[b];
    const double V = c.volume * kDetA;
    EXPECT_NEAR(energy, (k[0] * g[0] * g[0] + k[1] * g[1] * g[1] + k[2] * g[2] * g[2]) * V, 1e-8 * energy);
  }
}

TEST(AblationElement, HeatCapacitySumsToTheElementsHeatCapacity)
{
  const double rc = 2.5e6 / 0.1;
  for (const int axisymmetric : {0, 1})
    for (const shape_case_t& c : kShapes) {
      SCOPED_TRACE(std::string(c.name) + (axisymmetric ? " axisymmetric" : ""));
      const std::vector<double> xyz = mapped(c.xyz);
      fe_element_work_t consistent = element(c, xyz, axisymmetric), lumped = element(c, xyz, axisymmetric);
      capacity(c, &consistent, rc, false);
      capacity(c, &lumped, rc, true);
      const double V = c.volume * kDetA;
      // int y dV over the mapped element: y is affine, so it is V times y at
      // the mapped centroid of volume.
      const double vol_centroid_y = kA[3] * (c.code == FE_SHAPE_PYRAMID ? 0.5 : c.code == FE_SHAPE_HEXA ? 0.5
                                                                              : c.code == FE_SHAPE_PRISM ? 1.0 / 3
                                                                                                         : 0.25) +
                                    kA[4] * c.centroid_y +
                                    kA[5] * (c.code == FE_SHAPE_PYRAMID ? 0.25 : c.code == FE_SHAPE_HEXA ? 0.5
                                                                           : c.code == FE_SHAPE_PRISM ? 0.5
                                                                                                      : 0.25) +
                                    kB[1];
      const double want = rc * V * (axisymmetric ? vol_centroid_y : 1.0);
      EXPECT_NEAR(sum_all(consistent.M, consistent.nnodes), want, 1e-8 * want);
      EXPECT_NEAR(sum_all(lumped.M, lumped.nnodes), want, 1e-8 * want);
      for (std::uint32_t a = 0; a < consistent.nnodes; ++a) {
        double row = 0.0;
        for (std::uint32_t b = 0; b < consistent.nnodes; ++b) {
          row += fe_entry(consistent.M, a, b);
          if (a != b) EXPECT_EQ(fe_entry(lumped.M, a, b), 0.0);
          EXPECT_EQ(fe_entry(consistent.M, a, b), fe_entry(consistent.M, b, a));
        }
        if (!tetra(c) || !axisymmetric) EXPECT_NEAR(fe_entry(lumped.M, a, a), row, 1e-12 * want);
      }
      if (tetra(c)) {
        EXPECT_NEAR(fe_entry(consistent.M, 0, 0), 2 * fe_entry(consistent.M, 0, 1), 1e-12 * want);
        EXPECT_NEAR(fe_entry(lumped.M, 2, 2), want / 4, 1e-12 * want);
      }
    }
}

TEST(AblationElement, SourceAndAdvection)
{
  const double s = 7.0e5, rc = 3.0e6;
  const double v[3] = {0.2, -0.1, 0.05}, g[3] = {4.0, 1.0, -2.0};
  for (const shape_case_t& c : kShapes) {
    SCOPED_TRACE(c.name);
    const std::vector<double> xyz = mapped(c.xyz);
    fe_element_work_t e = element(c, xyz, 0);
    (tetra(c) ? ablation_source_tetra : ablation_source_gauss)(&e, s);
    double total = 0.0;
    for (std::uint32_t a = 0; a < e.nnodes; ++a) total += e.f[a];
    EXPECT_NEAR(total, s * c.volume * kDetA, 1e-8 * s);

    // Uniform grid velocity, linear T: the advection rows are the source
    // -rho c v . grad T distributed by int N_a.
    double nodes_v[8][3];
    for (std::uint32_t j = 0; j < e.nnodes; ++j)
      for (int d = 0; d < 3; ++d) nodes_v[j][d] = v[d];
    (tetra(c) ? ablation_advection_tetra : ablation_advection_gauss)(&e, rc, nodes_v);
    fe_element_work_t ref = element(c, xyz, 0);
    const double vg = v[0] * g[0] + v[1] * g[1] + v[2] * g[2];
    (tetra(c) ? ablation_source_tetra : ablation_source_gauss)(&ref, -rc * vg);
    for (std::uint32_t a = 0; a < e.nnodes; ++a) {
      double row = 0.0;
      for (std::uint32_t b = 0; b < e.nnodes; ++b)
        row += fe_entry(e.K, a, b) * (g[0] * xyz[3 * b] + g[1] * xyz[3 * b + 1] + g[2] * xyz[3 * b + 2]);
      EXPECT_NEAR(row, ref.f[a], 1e-9 * std::fabs(rc * vg));
    }
  }
}

}  // namespace
