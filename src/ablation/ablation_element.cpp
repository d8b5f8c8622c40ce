/*
 * Builds the dense matrices and load vector of one finite element, and averages nodal values and
 * their gradients over it. Everything works on one fe_element_work_t, whose node count, weights,
 * shape values and derivatives must be filled beforehand; results go to its K, M and f. The tetra
 * variants use closed integrals with the data of point 0, the gauss variants sum over
 * FE_GAUSS_POINTS. Conduction overwrites K and advection subtracts from it, so conduction has to
 * run first. The grid stiffness overwrites K as well, with three rows per node.
 */
#include "ablation/ablation_element.h"

namespace {

constexpr int kTetraNodes = 4;

// Copies the upper triangle into the lower one, so callers need to fill only b >= a. The diagonal
// stays untouched.
void mirror(double* m, std::uint32_t n)
{
  for (std::uint32_t a = 0; a < n; ++a)
    for (std::uint32_t b = a + 1; b < n; ++b) fe_entry(m, b, a) = fe_entry(m, a, b);
}

}  // namespace

// The shape gradients are constant over a linear tetrahedron, so the integral is the integrand
// times the volume. k holds one conductivity per coordinate axis; there are no cross terms.
void ablation_conduction_tetra(fe_element_work_t* e, const double k[3])
{
  const double V = e->values.weight[0];
  const auto& G = e->values.dshape[0];
  for (int a = 0; a < kTetraNodes; ++a)
    for (int b = a; b < kTetraNodes; ++b)
      fe_entry(e->K, a, b) = V * (k[0] * G[a][0] * G[b][0] + k[1] * G[a][1] * G[b][1] + k[2] * G[a][2] * G[b][2]);
  mirror(e->K, kTetraNodes);
}

void ablation_conduction_gauss(fe_element_work_t* e, const double k[3])
{
  const std::uint32_t n = e->nnodes;
  for (std::uint32_t a = 0; a < n; ++a)
    for (std::uint32_t b = a; b < n; ++b) {
      double sum = 0.0;
      for (int g = 0; g < FE_GAUSS_POINTS; ++g) {
        const auto& d = e->values.dshape[g];
        sum += e->values.weight[g] * (k[0] * d[a][0] * d[b][0] + k[1] * d[a][1] * d[b][1] + k[2] * d[a][2] * d[b][2]);
      }
      fe_entry(e->K, a, b) = sum;
    }
  mirror(e->K, n);
}

// The consistent matrix is V/20 times 2 on the diagonal and 1 elsewhere. A row sums to (2 + 1 + 1
// + 1)/20 = 1/4, exactly the lumped diagonal, so both forms hold the same total capacity.
void ablation_capacity_tetra(fe_element_work_t* e, double rho_c_dt, bool lumped)
{
  const double V = e->values.weight[0];
  for (int a = 0; a < kTetraNodes; ++a)
    for (int b = 0; b < kTetraNodes; ++b)
      fe_entry(e->M, a, b) = lumped ? (a == b ? rho_c_dt * V / 4 : 0.0) : rho_c_dt * V * (a == b ? 2.0 : 1.0) / 20;
}

void ablation_capacity_gauss(fe_element_work_t* e, double rho_c_dt, bool lumped)
{
  const std::uint32_t n = e->nnodes;
  const auto& N = e->values.shape;
  const double* W = e->values.weight;
  // Both branches below accumulate, and the lumped one never writes off the diagonal, so the whole
  // block must start at zero.
  for (std::uint32_t a = 0; a < n; ++a)
    for (std::uint32_t b = 0; b < n; ++b) fe_entry(e->M, a, b) = 0.0;
  for (int g = 0; g < FE_GAUSS_POINTS; ++g) {
    double sum = 0.0;
    for (std::uint32_t j = 0; j < n; ++j) sum += N[g][j];
    for (std::uint32_t a = 0; a < n; ++a) {
      if (lumped) {
        // Multiplying by the sum of the shape values puts the consistent matrix's row sum on the
        // diagonal.
        fe_entry(e->M, a, a) += rho_c_dt * W[g] * N[g][a] * sum;
        continue;
      }
      for (std::uint32_t b = a; b < n; ++b) fe_entry(e->M, a, b) += rho_c_dt * W[g] * N[g][a] * N[g][b];
    }
  }
  if (!lumped) mirror(e->M, n);
}

// The velocity varies linearly between the nodes, hence the weights 2/20 and 1/20 per node. For a
// uniform v they add up to 0.1 + 3 * 0.05 = 1/4. The result is not symmetric, so all 16 entries
// are computed.
void ablation_advection_tetra(fe_element_work_t* e, double rho_c, const double (*v)[3])
{
  const double V = e->values.weight[0];
  const auto& G = e->values.dshape[0];
  for (int a = 0; a < kTetraNodes; ++a)
    for (int b = 0; b < kTetraNodes; ++b) {
      double sum = 0.0;
      for (int j = 0; j < kTetraNodes; ++j)
        sum += (j == a ? 0.1 : 0.05) * (v[j][0] * G[b][0] + v[j][1] * G[b][1] + v[j][2] * G[b][2]);
      fe_entry(e->K, a, b) -= rho_c * V * sum;
    }
}

void ablation_advection_gauss(fe_element_work_t* e, double rho_c, const double (*v)[3])
{
  const std::uint32_t n = e->nnodes;
  for (int g = 0; g < FE_GAUSS_POINTS; ++g) {
    const auto& N = e->values.shape[g];
    const auto& d = e->values.dshape[g];
    // The nodal velocities are interpolated to the Gauss point before they meet the gradients.
    double vg[3] = {0.0, 0.0, 0.0};
    for (std::uint32_t j = 0; j < n; ++j)
      for (int c = 0; c < 3; ++c) vg[c] += N[j] * v[j][c];
    for (std::uint32_t a = 0; a < n; ++a)
      for (std::uint32_t b = 0; b < n; ++b)
        fe_entry(e->K, a, b) -= rho_c * e->values.weight[g] * N[a] * (vg[0] * d[b][0] + vg[1] * d[b][1] + vg[2] * d[b][2]);
  }
}

void ablation_source_tetra(fe_element_work_t* e, double s)
{
  const double V = e->values.weight[0];
  for (int a = 0; a < kTetraNodes; ++a) e->f[a] = s * V / kTetraNodes;
}

void ablation_source_gauss(fe_element_work_t* e, double s)
{
  for (std::uint32_t a = 0; a < e->nnodes; ++a) {
    double sum = 0.0;
    for (int g = 0; g < FE_GAUSS_POINTS; ++g) sum += e->values.shape[g][a] * e->values.weight[g];
    e->f[a] = s * sum;
  }
}

namespace {

double weight_sum(const fe_element_work_t* e)
{
  double V = 0.0;
  for (int g = 0; g < FE_GAUSS_POINTS; ++g) V += e->values.weight[g];
  return V;
}

}  // namespace

// Volume-weighted mean; on a tetrahedron this is the plain nodal average. Without nodes or with a
// zero weight sum it returns 0.
double ablation_element_mean(const fe_element_work_t* e, const double* v)
{
  const std::uint32_t n = e->nnodes;
  double sum = 0.0;
  if (e->code == FE_SHAPE_TETRA) {
    for (std::uint32_t k = 0; k < n; ++k) sum += v[k];
    return n ? sum / n : 0.0;
  }
  for (int g = 0; g < FE_GAUSS_POINTS; ++g)
    for (std::uint32_t k = 0; k < n; ++k) sum += e->values.weight[g] * e->values.shape[g][k] * v[k];
  const double V = weight_sum(e);
  return V != 0.0 ? sum / V : 0.0;
}

void ablation_element_gradient(const fe_element_work_t* e, const double* v, double grad[3])
{
  const std::uint32_t n = e->nnodes;
  grad[0] = grad[1] = grad[2] = 0.0;
  if (e->code == FE_SHAPE_TETRA) {
    for (std::uint32_t k = 0; k < n; ++k)
      for (int c = 0; c < 3; ++c) grad[c] += v[k] * e->values.dshape[0][k][c];
    return;
  }
  for (int g = 0; g < FE_GAUSS_POINTS; ++g)
    for (std::uint32_t k = 0; k < n; ++k)
      for (int c = 0; c < 3; ++c) grad[c] += e->values.weight[g] * e->values.dshape[g][k][c] * v[k];
  const double V = weight_sum(e);
  for (int c = 0; c < 3; ++c) grad[c] = V != 0.0 ? grad[c] / V : 0.0;
}

void ablation_grid_stiffness(fe_element_work_t* e)
{
  const std::uint32_t n = e->nnodes, rows = 3 * n;
  const int points = e->code == FE_SHAPE_TETRA ? 1 : FE_GAUSS_POINTS;
  for (std::uint32_t i = 0; i < rows; ++i)
    for (std::uint32_t j = 0; j < rows; ++j) fe_entry(e->K, i, j) = 0.0;
  for (int g = 0; g < points; ++g) {
    const double R = e->values.radius[g];
    // A radius of zero or less leaves the weight undivided, which avoids a division by zero.
    const double w = e->values.weight[g] / (R > 0.0 ? R : 1.0);
    const auto& d = e->values.dshape[g];
    for (std::uint32_t a = 0; a < n; ++a)
      for (std::uint32_t b = a; b < n; ++b) {
        const double* ga = d[a];
        const double* gb = d[b];
        const double dot = ga[0] * gb[0] + ga[1] * gb[1] + ga[2] * gb[2];
        for (int k = 0; k < 3; ++k)
          for (int m = 0; m < 3; ++m) {
            // The products first: a diagonal block is then symmetric to the last bit.
            const double p = ga[k] * gb[m], q = ga[m] * gb[k];
            fe_entry(e->K, 3 * a + k, 3 * b + m) +=
                w * (ABLATION_GRID_LAMBDA * p + ABLATION_GRID_MU * (q + (k == m ? dot : 0.0)));
          }
      }
  }
  // Only blocks with b > a are copied, each transposed: entry (0, 5) goes to (5, 0). Diagonal
  // blocks were computed in full above.
  for (std::uint32_t a = 0; a < n; ++a)
    for (std::uint32_t b = a + 1; b < n; ++b)
      for (int k = 0; k < 3; ++k)
        for (int m = 0; m < 3; ++m) fe_entry(e->K, 3 * b + m, 3 * a + k) = fe_entry(e->K, 3 * a + k, 3 * b + m);
}
