#pragma once
// The named Jacobian kernels of the mean-flow system (besides the HLLC family
// of jac_mf_hllc.h): analytic, matrix-free, axisymmetric, viscous (conservative
// and primitive), low-Mach, slip-wall and van Leer blocks and the increment
// maps. Each gathers its cells from the context's zone slots (ZONE_SLOT_R
// and the expanded state ZONE_SLOT_P to ZONE_SLOT_C; the face viscosities
// from ZONE_SLOT_FACE_MU_T and the grid velocity ZONE_SLOT_FACE_GRID_U),
// reads the gas from the context's record and calls the pure form of
// jac_mf_blocks.h.
//
// The calling forms are those of jac_mf_hllc.h: cell_0 is the cell of the
// row being built, cell_1 the other cell of the face, n the unit normal out
// of cell_0; dig is the block of cell_0, odg that of cell_1. Kernels return
// 1; the unsupported combinations report message 9, write nothing and return 0.
#include <cstdint>

#include "flux/jac_mf_blocks.h"
#include "flux/jac_mf_hllc.h"

// --- Analytic flux Jacobian (formation enthalpy included) --------------------
// At cell_a (or cell_b for the _2 forms); the _dof forms subtract the grid
// normal speed v_n from the diagonal.
void jac_mf_conv_analytic_dr_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell_a, std::uint32_t cell_b,
                                         const double n[3], double A[25]);
void jac_mf_conv_analytic_dr_ru_rv_rw_re_dof(zone_worker_t* ctx, std::uint32_t cell_a, std::uint32_t cell_b,
                                             const double n[3], double A[25], double v_n);
void jac_mf_conv_analytic_dr_ru_rv_rw_re_2(zone_worker_t* ctx, std::uint32_t cell_a, std::uint32_t cell_b,
                                           const double n[3], double A[25]);
void jac_mf_conv_analytic_dr_ru_rv_rw_re_dof_2(zone_worker_t* ctx, std::uint32_t cell_a, std::uint32_t cell_b,
                                               const double n[3], double A[25], double v_n);
void jac_mf_conv_analytic_cell_dr_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell, const double n[3],
                                              double A[25]);
void jac_mf_conv_analytic_cell_dr_ru_rv_rw_re_dof(zone_worker_t* ctx, std::uint32_t cell, const double n[3],
                                                  double A[25], double v_n);

// --- Matrix-free terms ---------------------------------------------------------
// Diffusive spectral radius of the context's face (ctx->face):
// (mu_f [+ mu_t]) / (rho_f d_n), d_n = max(|n . (x_1 - x_0)|, 0.1 |x_1 - x_0|).
double jac_mf_analytic_diff_eig_inviscid(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                         const double n[3]);
double jac_mf_analytic_diff_eig_laminar(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                        const double n[3]);
double jac_mf_analytic_diff_eig_trb(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                    const double n[3]);
// The radius of the context system's viscous model (0 inviscid, 1 laminar,
// otherwise turbulent).
double jac_mf_diffusive_spectral_radius(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                        const double n[3]);
double jac_mf_analytic_conv_eig(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3]);
// Euler flux of a cell's expanded state (relative to the face's grid velocity
// in the _dof form), of a conserved vector, and the pressure-only wall flux.
void jac_mf_conv_physical_flux(zone_worker_t* ctx, std::uint32_t face, std::uint32_t cell, const double n[3],
                               double F[5]);
void jac_mf_conv_physical_flux_dof(zone_worker_t* ctx, std::uint32_t face, std::uint32_t cell, const double n[3],
                                   double F[5]);
void jac_mf_conv_flux_r_ru_rv_rw_re(zone_worker_t* ctx, const double Q[5], const double n[3], double F[5]);
void jac_mf_conv_wall_flux_r_ru_rv_rw_re(zone_worker_t* ctx, const double Q[5], const double n[3], double F[5]);
// Interior face: dig = lambda_c + 2 nu (five times), odg = F(Q_1 + dQ_1) -
// lambda dQ_1 with Q and the Jacobi increment of cell_1 from the context's
// variable sets. The outputs are 5-vectors, not blocks.
success_t jac_mf_conv_dig_odg_matrixfree(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                         const double n[3], double dig[5], double odg[5]);
success_t jac_mf_conv_dig_odg_matrixfree_dof(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                             std::uint32_t face, const double n[3], double dig[5], double odg[5]);
// One-block matrix-free forms do not exist: message 9, nothing written, 0.
success_t jac_mf_conv_dig_matrixfree(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                     const double n[3], double A[25]);
success_t jac_mf_conv_odg_matrixfree(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                     const double n[3], double A[25]);

// --- Axisymmetric source row ---------------------------------------------------
// The entries rho, rho u, rho w, rho E of row 3 of d(p - 4/3 mu_e w / r_c)/dQ
// (the caller scales the row by -1 / r_c); the other entries stay.
void jac_mf_axi_sorc_inviscid(zone_worker_t* ctx, std::uint32_t cell, double A[25]);
void jac_mf_axi_sorc_laminar(zone_worker_t* ctx, std::uint32_t cell, double A[25]);
void jac_mf_axi_sorc_trb(zone_worker_t* ctx, std::uint32_t cell, double A[25]);

// --- Viscous blocks, conservative ------------------------------------------------
// Gradient sensitivity toward cell_1 W (cell_0: -W). The conductivity is the
// residual's: ka(rho_f, p_f, T_f, mu_f) + kappa_t.
void jac_mf_diff_dig_laminar(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double grad_u[3],
                             const double grad_v[3], const double grad_w[3], const double W[3], const double n[3],
                             double A[25]);
void jac_mf_diff_odg_laminar(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double grad_u[3],
                             const double grad_v[3], const double grad_w[3], const double W[3], const double n[3],
                             double A[25]);
#define KAVEX_JAC_DIFF_TRB(SIDE, MODEL)                                                                          \
  void jac_mf_diff_##SIDE##_##MODEL(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,             \
                                    std::uint32_t face, const double grad_u[3], const double grad_v[3],          \
                                    const double grad_w[3], const double W[3], const double n[3], double A[25]);
KAVEX_JAC_DIFF_TRB(dig, trb_kw)
KAVEX_JAC_DIFF_TRB(odg, trb_kw)
KAVEX_JAC_DIFF_TRB(dig, trb_dnu)
KAVEX_JAC_DIFF_TRB(odg, trb_dnu)
#undef KAVEX_JAC_DIFF_TRB
// The owner and neighbour blocks with the eddy viscosity, turbulent
// conductivity and turbulent kinetic energy given.
void jac_mf_diff_dig_trb(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                         const double grad_u[3], const double grad_v[3], const double grad_w[3], const double W[3],
                         double mu_t, double kappa_t, double k, const double n[3], double A[25]);
void jac_mf_diff_odg_trb(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                         const double grad_u[3], const double grad_v[3], const double grad_w[3], const double W[3],
                         double mu_t, double kappa_t, double k, const double n[3], double A[25]);

// --- Viscous blocks, primitive ------------------------------------------------------
// d = |n . (x_1 - x_0)| as the face kernel guards it; grad_T is not read.
#define KAVEX_JAC_DIFF_PRIM_LAMINAR(KIND)                                                                        \
  void jac_mf_diff_dig_laminar_##KIND(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,           \
                                      const double grad_u[3], const double grad_v[3], const double grad_w[3],    \
                                      double d, const double grad_T[3], const double n[3], int work_switch,      \
                                      double A[25]);                                                             \
  void jac_mf_diff_odg_laminar_##KIND(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,           \
                                      const double grad_u[3], const double grad_v[3], const double grad_w[3],    \
                                      double d, const double grad_T[3], const double n[3], double A[25]);
#define KAVEX_JAC_DIFF_PRIM_TRB(MODEL, KIND)                                                                     \
  void jac_mf_diff_dig_##MODEL##_##KIND(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,         \
                                        std::uint32_t face, const double grad_u[3], const double grad_v[3],      \
                                        const double grad_w[3], double d, const double grad_T[3],                \
                                        const double n[3], int work_switch, double A[25]);                       \
  void jac_mf_diff_odg_##MODEL##_##KIND(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,         \
                                        std::uint32_t face, const double grad_u[3], const double grad_v[3],      \
                                        const double grad_w[3], double d, const double grad_T[3],                \
                                        const double n[3], double A[25]);
KAVEX_JAC_DIFF_PRIM_LAMINAR(rossow_lowmach)
KAVEX_JAC_DIFF_PRIM_LAMINAR(rossow_lowmach_pelto)
KAVEX_JAC_DIFF_PRIM_TRB(trb_kw, rossow_lowmach)
KAVEX_JAC_DIFF_PRIM_TRB(trb_kw, rossow_lowmach_pelto)
KAVEX_JAC_DIFF_PRIM_TRB(trb_dnu, rossow_lowmach)
KAVEX_JAC_DIFF_PRIM_TRB(trb_dnu, rossow_lowmach_pelto)
#undef KAVEX_JAC_DIFF_PRIM_LAMINAR
#undef KAVEX_JAC_DIFF_PRIM_TRB

// --- Increment maps ------------------------------------------------------------------
void jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p(zone_worker_t* ctx, const double Q[5], double dq[5]);
void jac_mf_dq_r_u_v_w_p_to_r_ru_rv_rw_re(zone_worker_t* ctx, const double Q[5], double dq[5]);

// --- Low-Mach convective blocks (primitive) ------------------------------------------
// dig = C(cell_0) + D, odg = C(cell_1) - D; delta = the system's model.flow.rossow_delta,
// the reference Mach number jac_mf_rossow_reference_mach of U_ref (the
// preconditioning's cut-off, "-reference.velocity").
success_t jac_mf_conv_dig_rossow_lowmach(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                         const double n[3], double A[25]);
success_t jac_mf_conv_odg_rossow_lowmach(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                         const double n[3], double A[25]);
success_t jac_mf_conv_dig_odg_rossow_lowmach(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                             const double n[3], double dig[25], double odg[25]);
void jac_mf_conv_central_r_u_v_w_p(zone_worker_t* ctx, std::uint32_t cell, const double n[3], double A[25]);
void jac_mf_conv_rossow_lowmach_dissipation(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                            const double n[3], double A[25]);

// --- Slip walls -----------------------------------------------------------------------
success_t jac_mf_conv_wall_dig_r_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                             const double n[3], double A[25]);
success_t jac_mf_conv_wall_dig_r_ru_rv_rw_re_dof(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                                 std::uint32_t face, const double n[3], double A[25]);
success_t jac_mf_conv_wall_dig_r_u_v_w_p(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                         const double n[3], double A[25]);

// --- Van Leer ---------------------------------------------------------------------------
success_t jac_mf_conv_dig_vanleer(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3],
                                  double A[25]);
success_t jac_mf_conv_odg_vanleer(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3],
                                  double A[25]);
success_t jac_mf_conv_dig_odg_vanleer(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                      const double n[3], double dig[25], double odg[25]);
