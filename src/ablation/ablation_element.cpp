#include "ablation/ablation_element.h"

namespace {

constexpr int kTetraNodes = 4;

void mirror(double* m, std::uint32_t n)
{
  for (std::uint32_t a = 0; a < n; ++a)
    for (std::uint32_t b = a + 1; b < n; ++b) fe_entry(m, b, a) = fe_entry(m, a, b);
}

}  // namespace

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
  for (std::uint32_t a = 0; a < n; ++a)
    for (std::uint32_t b = 0; b < n; ++b) fe_entry(e->M, a, b) = 0.0;
  for (int g = 0; g < FE_GAUSS_POINTS; ++g) {
    double sum = 0.0;
    for (std::uint32_t j = 0; j < n; ++j) sum += N[g][j];
    for (std::uint32_t a = 0; a < n; ++a) {
      if (lumped) {
        fe_entry(e->M, a, a) += rho_c_dt * W[g] * N[g][a] * sum;
        continue;
      }
      for (std::uint32_t b = a; b < n; ++b) fe_entry(e->M, a, b) += rho_c_dt * W[g] * N[g][a] * N[g][b];
    }
  }
  if (!lumped) mirror(e->M, n);
}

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
