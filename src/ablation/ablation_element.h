#pragma once
// The element integrals of the heat equation of the solid, on the values of
// one element (zone/fe.h): closed forms for the linear tetrahedron, the
// eight-point Gauss rule of the element values for the other shapes. Each
// writes (or adds to) an element matrix or load of fe_element_work_t for all
// its nodes at once; entry (a, b) at fe_entry(m, a, b).
//
//   conduction  K_ab = int K grad N_a . grad N_b              (K = diag(kx, ky, kz))
//   capacity    M_ab = (rho c / dt) int N_a N_b               consistent
//               M_aa = (rho c / dt) int N_a                   lumped (row sums), M_ab = 0 else
//   advection   K_ab -= rho c int N_a (v . grad N_b), v = sum_j N_j v_j (grid velocity of the nodes)
//   source      f_a = s int N_a
//
// The integrals carry the element weights, so with the axisymmetric switch
// they are integrals over the volume of revolution per radian.
#include "zone/fe.h"

void ablation_conduction_tetra(fe_element_work_t* e, const double k[3]);
void ablation_conduction_gauss(fe_element_work_t* e, const double k[3]);
void ablation_capacity_tetra(fe_element_work_t* e, double rho_c_dt, bool lumped);
void ablation_capacity_gauss(fe_element_work_t* e, double rho_c_dt, bool lumped);
// v: the grid velocity of each element node (x, y, z).
void ablation_advection_tetra(fe_element_work_t* e, double rho_c, const double (*v)[3]);
void ablation_advection_gauss(fe_element_work_t* e, double rho_c, const double (*v)[3]);
void ablation_source_tetra(fe_element_work_t* e, double s);
void ablation_source_gauss(fe_element_work_t* e, double s);

// The volume-weighted mean over the element of a field given at its nodes,
// (1/V) int sum_k N_k v_k (the node mean on a tetrahedron), and the volume
// mean of its gradient, (1/V) int sum_k v_k grad N_k (the constant gradient
// on a tetrahedron). V is the sum of the element's weights.
double ablation_element_mean(const fe_element_work_t* e, const double* v);
void ablation_element_gradient(const fe_element_work_t* e, const double* v, double grad[3]);

// The pseudo-elastic stiffness of the grid movement: small-strain linear
// elasticity with the Lame constants lambda = 25/13, mu = 5/13, integrated
// with the weights over the radius factor (a plane or three-dimensional
// solid also in axisymmetric runs). Entry (3 a + k, 3 b + m) of K, for the
// displacement component m of node b in the force component k of node a:
// sum_g (W_g / R_g) (lambda a_k b_m + mu a_m b_k + mu delta_km a . b), with
// a and b the gradients of N_a and N_b at g.
inline constexpr double ABLATION_GRID_LAMBDA = 25.0 / 13.0;
inline constexpr double ABLATION_GRID_MU = 5.0 / 13.0;
void ablation_grid_stiffness(fe_element_work_t* e);
