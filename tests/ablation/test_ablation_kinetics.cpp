// The pieces of the decomposing solid and of its moving grid, against
// exact values: the Arrhenius rate and its derivative (a finite-difference
// Jacobian), nothing below the reaction temperature or at the char density;
// the mixture between the virgin (beta = 1) and the charred (beta = 0)
// solid; the element mean and gradient of node fields (exact for linear
// fields: the gas mass flux -lambda grad P of a linear pressure); and the
// pseudo-elastic stiffness of every element shape, which is symmetric,
// positive semi-definite with exactly six zero eigenvalues (the rigid
// motions, which it annihilates), and integrates the strain energy of a
// linear displacement exactly. The help texts of the decomposition and gas
// systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ablation/ablation_element.h"
#include "ablation/ablation_material.h"
#include "ablation/sys_ablation_decomposition.h"
#include "ablation/sys_ablation_gas.h"

namespace {

ablation_component_t component(double psi)
{
  ablation_component_t c{};
  c.defined = 1;
  c.rv = 1200.0;
  c.rc = 800.0;
  c.A = 50.0;
  c.T = 8000.0;
  c.T_react = 400.0;
  c.psi = psi;
  c.gamma = 0.6;
  c.decomposing = 1;
  return c;
}

TEST(DecompositionRate, ArrheniusLawAndItsDerivative)
{
  for (double psi : {1.0, 2.5, 0.7}) {
    SCOPED_TRACE(psi);
    const ablation_component_t c = component(psi);
    for (double rho : {1200.0, 1000.0, 801.0})
      for (double T : {500.0, 1200.0}) {
        const ablation_rate_t r = ablation_decomposition_rate(c, rho, T);
        const double exact = -c.A * c.rv * std::pow((rho - c.rc) / c.rv, psi) * std::exp(-c.T / T);
        EXPECT_NEAR(r.S, exact, 1e-12 * std::fabs(exact));
        const double h = 1e-4;
        const double fd =
            (ablation_decomposition_rate(c, rho + h, T).S - ablation_decomposition_rate(c, rho - h, T).S) / (2 * h);
        EXPECT_NEAR(r.dS, fd, 1e-6 * std::fabs(fd) + 1e-12);
      }
  }
}

TEST(DecompositionRate, NothingBelowTheReactionTemperatureOrTheCharDensity)
{
  const ablation_component_t c = component(1.5);
  struct no_rate_case {
    const char* name;
    double rho, T;
  };
  const no_rate_case cases[] = {
      {"at T_react", 1200.0, 400.0}, {"below T_react", 1200.0, 300.0}, {"at rc", 800.0, 2000.0},
      {"below rc", 700.0, 2000.0},
  };
  for (const no_rate_case& k : cases) {
    SCOPED_TRACE(k.name);
    const ablation_rate_t r = ablation_decomposition_rate(c, k.rho, k.T);
    EXPECT_EQ(r.S, 0.0);
    EXPECT_EQ(r.dS, 0.0);
  }
  // A temperature that is not a number reaches the rate: the run sees it.
  EXPECT_TRUE(std::isnan(ablation_decomposition_rate(c, 1100.0, std::nan("")).S));
}

// A material whose solid tables give kx = ky = kz = k and cp at every T.
struct mixture_material {
  ablation_material_t m;
  mixture_material()
  {
    m.n_components = 1;
    m.components[0] = component(1.0);
    m.porosity_virgin = 0.1, m.porosity_char = 0.4;
    m.perm_virgin = 1e-12, m.perm_char = 5e-11;
    m.rho_virgin = ablation_material_virgin_density(&m);
    m.rho_char = ablation_material_char_density(&m);
    solid(&m.tables.virgin_table, 0.5, 1500.0);
    solid(&m.tables.char_table, 2.0, 900.0);
  }
  static void solid(eos_ablation_table_solid_t* t, double k, double cp)
  {
    const int n = 2;
    std::shared_ptr<double[]> v(new double[8 * n]);
    const double rows[2][8] = {{100, cp, 0, k, k, k, 0, 0}, {4000, cp, 0, k, k, k, 0, 0}};
    for (int c = 0; c < 8; ++c)
      for (int r = 0; r < n; ++r) v[c * n + r] = rows[r][c];
    t->values = v;
    t->n = n;
  }
};

TEST(DecompositionMixture, VirginAndCharEndsAndTheMiddle)
{
  const mixture_material x;
  const ablation_material_t& m = x.m;
  EXPECT_DOUBLE_EQ(m.rho_virgin, 0.6 * 1200 * 0.9);
  EXPECT_DOUBLE_EQ(m.rho_char, 0.6 * 800 * 0.6);
  struct end_case {
    const char* name;
    double rho_s, beta;
  };
  const end_case cases[] = {{"virgin", m.rho_virgin, 1.0}, {"char", m.rho_char, 0.0},
                            {"middle", 0.5 * (m.rho_virgin + m.rho_char), 0.5}};
  for (const end_case& c : cases) {
    SCOPED_TRACE(c.name);
    const ablation_mixture_t mix = ablation_decomposition_mixture(&m, c.rho_s, 900.0);
    const double b = c.beta;
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(mix.k[a], b * 0.5 + (1 - b) * 2.0, 1e-12);
    EXPECT_NEAR(mix.rho_cp, b * m.rho_virgin * 1500 + (1 - b) * m.rho_char * 900, 1e-6);
    EXPECT_NEAR(mix.permeability, b * 1e-12 + (1 - b) * 5e-11, 1e-24);
    EXPECT_NEAR(mix.porosity, b * 0.1 + (1 - b) * 0.4, 1e-14);
  }
}

// ---- elements -------------------------------------------------------------------------------------

struct shape_case_t {
  const char* name;
  int code;
  std::vector<double> xyz;
};

const shape_case_t kShapes[] = {
    {"tetra", FE_SHAPE_TETRA, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"collapsed tetra", FE_SHAPE_TETRA_COLLAPSED, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"pyramid", FE_SHAPE_PYRAMID, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 0.5, 1}},
    {"prism", FE_SHAPE_PRISM, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1}},
    {"hexa", FE_SHAPE_HEXA, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}},
};

// The reference element moved by an affine map and a non-affine bend, so
// that the Gauss weights differ point to point.
std::vector<double> distorted(const std::vector<double>& xyz)
{
  std::vector<double> out(xyz.size());
  for (std::size_t n = 0; n < xyz.size() / 3; ++n) {
    const double x = xyz[3 * n], y = xyz[3 * n + 1], z = xyz[3 * n + 2];
    out[3 * n] = 1.2 * x + 0.3 * y - 0.2 * z + 0.05 * x * y + 0.5;
    out[3 * n + 1] = 0.1 * x + 0.9 * y + 0.25 * z - 0.04 * y * z + 2.0;
    out[3 * n + 2] = -0.3 * x + 0.2 * y + 1.4 * z + 0.03 * x * z - 1.0;
  }
  return out;
}

fe_element_work_t element(const shape_case_t& c, const std::vector<double>& xyz)
{
  fe_element_work_t e{};
  EXPECT_EQ(fe_element_values(c.code, xyz.data(), 0, &e.values), 1);
  e.code = c.code;
  e.nnodes = static_cast<std::uint32_t>(e.values.nnodes);
  return e;
}

// Eigenvalues of a symmetric matrix by cyclic Jacobi rotations.
std::vector<double> eigenvalues(std::vector<double> a, int n)
{
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) off += a[p * n + q] * a[p * n + q];
    if (off < 1e-30) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        if (std::fabs(a[p * n + q]) < 1e-300) continue;
        const double theta = (a[q * n + q] - a[p * n + p]) / (2 * a[p * n + q]);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = a[k * n + p], akq = a[k * n + q];
          a[k * n + p] = c * akp - s * akq;
          a[k * n + q] = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = a[p * n + k], aqk = a[q * n + k];
          a[p * n + k] = c * apk - s * aqk;
          a[q * n + k] = s * apk + c * aqk;
        }
      }
  }
  std::vector<double> d(n);
  for (int i = 0; i < n; ++i) d[i] = a[i * n + i];
  std::sort(d.begin(), d.end());
  return d;
}

TEST(GridStiffness, SymmetricSemiDefiniteWithTheSixRigidMotionsAsKernel)
{
  for (const shape_case_t& c : kShapes) {
    SCOPED_TRACE(c.name);
    const std::vector<double> xyz = distorted(c.xyz);
    fe_element_work_t e = element(c, xyz);
    ablation_grid_stiffness(&e);
    const int n = static_cast<int>(3 * e.nnodes);
    std::vector<double> K(n * n);
    double scale = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        K[i * n + j] = fe_entry(e.K, i, j);
        scale = std::max(scale, std::fabs(K[i * n + j]));
        EXPECT_EQ(fe_entry(e.K, i, j), fe_entry(e.K, j, i));
      }
    const std::vector<double> d = eigenvalues(K, n);
    for (int i = 0; i < 6; ++i) EXPECT_LT(std::fabs(d[i]), 1e-9 * scale) << i;
    EXPECT_GT(d[6], 1e-4 * scale);
    // Translations and infinitesimal rotations u = w x (x - x0) give no force.
    const double motions[6][6] = {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
                                  {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};
    for (const auto& mo : motions) {
      std::vector<double> u(n);
      for (std::uint32_t a = 0; a < e.nnodes; ++a) {
        const double* x = &xyz[3 * a];
        const double w[3] = {mo[3], mo[4], mo[5]};
        u[3 * a] = mo[0] + w[1] * x[2] - w[2] * x[1];
        u[3 * a + 1] = mo[1] + w[2] * x[0] - w[0] * x[2];
        u[3 * a + 2] = mo[2] + w[0] * x[1] - w[1] * x[0];
      }
      for (int i = 0; i < n; ++i) {
        double f = 0.0;
        for (int j = 0; j < n; ++j) f += K[i * n + j] * u[j];
        EXPECT_NEAR(f, 0.0, 1e-9 * scale) << i;
      }
    }
  }
}

// u = G x: the strain energy u^T K u is int (lambda tr(e)^2 + 2 mu e:e) dV
// with e the symmetric part of G, exact for every shape.
TEST(GridStiffness, StrainEnergyOfALinearDisplacementIsExact)
{
  const double G[3][3] = {{0.3, -0.2, 0.1}, {0.4, -0.1, 0.25}, {-0.15, 0.2, 0.05}};
  double eps[3][3], tr = 0.0, ee = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) eps[i][j] = 0.5 * (G[i][j] + G[j][i]);
  for (int i = 0; i < 3; ++i) tr += eps[i][i];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ee += eps[i][j] * eps[i][j];
  const double density = ABLATION_GRID_LAMBDA * tr * tr + 2 * ABLATION_GRID_MU * ee;
  for (const shape_case_t& c : kShapes) {
    SCOPED_TRACE(c.name);
    const std::vector<double> xyz = distorted(c.xyz);
    fe_element_work_t e = element(c, xyz);
    ablation_grid_stiffness(&e);
    double V = 0.0;
    for (double w : e.values.weight) V += w;
    const std::uint32_t n = 3 * e.nnodes;
    std::vector<double> u(n);
    for (std::uint32_t a = 0; a < e.nnodes; ++a)
      for (int i = 0; i < 3; ++i) u[3 * a + i] = G[i][0] * xyz[3 * a] + G[i][1] * xyz[3 * a + 1] + G[i][2] * xyz[3 * a + 2];
    double energy = 0.0;
    for (std::uint32_t i = 0; i < n; ++i)
      for (std::uint32_t j = 0; j < n; ++j) energy += u[i] * fe_entry(e.K, i, j) * u[j];
    EXPECT_NEAR(energy, density * V, 1e-8 * density * V);
  }
}

TEST(ElementFields, MeanAndGradientOfALinearFieldAreExact)
{
  const double g[3] = {2.0e4, -3.0e4, 1.0e4}, p0 = 1e5;
  for (const shape_case_t& c : kShapes) {
    SCOPED_TRACE(c.name);
    const std::vector<double> xyz = distorted(c.xyz);
    const fe_element_work_t e = element(c, xyz);
    double p[8], centre[3] = {0, 0, 0}, V = 0.0;
    for (std::uint32_t a = 0; a < e.nnodes; ++a) p[a] = p0 + g[0] * xyz[3 * a] + g[1] * xyz[3 * a + 1] + g[2] * xyz[3 * a + 2];
    double grad[3];
    ablation_element_gradient(&e, p, grad);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(grad[i], g[i], 1e-7 * std::fabs(g[i]));
    // The volume-weighted mean of a linear field is its value at the centroid.
    for (int gp = 0; gp < FE_GAUSS_POINTS; ++gp) V += e.values.weight[gp];
    for (int i = 0; i < 3; ++i) {
      double xi[8];
      for (std::uint32_t a = 0; a < e.nnodes; ++a) xi[a] = xyz[3 * a + i];
      centre[i] = ablation_element_mean(&e, xi);
    }
    EXPECT_NEAR(ablation_element_mean(&e, p), p0 + g[0] * centre[0] + g[1] * centre[1] + g[2] * centre[2], 1e-6);
    // The Darcy flux of a uniform mobility: m = -lambda grad P.
    const double lambda = 3e-8;
    double l[8];
    for (std::uint32_t a = 0; a < e.nnodes; ++a) l[a] = lambda;
    EXPECT_NEAR(ablation_element_mean(&e, l), lambda, 1e-9 * lambda);
  }
}

// What a printer writes.
std::string printed(int (*print)(std::FILE*))
{
  std::FILE* f = std::tmpfile();
  if (!f) return {};
  EXPECT_EQ(print(f), 1);
  std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text;
}

TEST(AblationHelp, TheSystemsPrintTheirOptionsAndPlotItems)
{
  const std::string head = "#########################################\nThe following options are explicitly for:\n";
  const std::string plot = "-plot [plot-option]...\n\twhere the plot options are:\n";
  EXPECT_EQ(printed(sys_uns_ablation_decomposition_help),
            head + "\tablation.decomposition\n" + plot +
                "rs\n\tAdds the solid component densities [K] to the fvuns plot file\n"
                "mc\n\tAdds the normal char flow rate [kg / m^2 / s] to the fvuns plot file\n");
  EXPECT_EQ(printed(sys_uns_ablation_gas_typeI_help),
            head + "\tablation.gas\n" + plot +
                "Pg\n\tAdds the gas pressure [Pa] to the fvuns plot file\n"
                "mg.x\n\tAdds the x component gas flow rate [kg / m^2 / s] to the fvuns plot file\n"
                "mg.y\n\tAdds the y component gas flow rate [kg / m^2 / s] to the fvuns plot file\n"
                "mg.z\n\tAdds the z component gas flow rate [kg / m^2 / s] to the fvuns plot file\n"
                "hg\n\tAdds the gas enthalpy [J / kg] to the fvuns plot file\n");
  const std::string rs = printed(sys_uns_ablation_decomposition_help_plot), pg = printed(sys_uns_ablation_gas_typeI_help_plot);
  EXPECT_EQ(rs.rfind("<rs>", 0), 0u) << rs;
  EXPECT_NE(rs.find("\tdensity [kg/m^3]\n"), std::string::npos) << rs;
  EXPECT_EQ(pg.rfind("<Pg>", 0), 0u) << pg;
  EXPECT_NE(pg.find("\tgas flow rate [kg/(m^2 * s)]\n"), std::string::npos) << pg;
}

}  // namespace
