#pragma once
// The named Jacobian kernels of the multi-component system and the zero
// blocks of module jac. Each gathers its cells from the zone's slots and the
// one mixture (mcg_get(0)) and calls the pure form of jac_mcg_blocks.h.
//
// Blocks are n x n, row-major with stride n, n the context system's number
// of equations (ns + 4, at most 104); rows and columns in the order r u,
// r v, r w, r E, r_1 .. r_ns. n is the unit normal from cell_0 (owner) into
// cell_1 (neighbour); dig is the owner's block, odg the neighbour's. The
// functions allocate nothing and keep no state.
//
// Cell slots read: the density ZONE_SLOT_R, pressure, temperature, velocity,
// total enthalpy and speed of sound of the expanded state, the mass
// fractions ZONE_SLOT_Y + s; the molecular viscosity ZONE_SLOT_MU, the eddy
// viscosity ZONE_SLOT_MU_T and the turbulent kinetic energy ZONE_SLOT_K
// (when the turbulence system keeps it). Face slots: ZONE_SLOT_FACE_MU_T,
// ZONE_SLOT_FACE_K_T, ZONE_SLOT_FACE_MU and the grid velocity
// ZONE_SLOT_FACE_GRID_U; face centroid z from the face geometry.
//
// A block that a kernel does not write is zero: the assembling passes clear
// all n x n entries of every block before the kernels run, so no kernel
// clears a block for them (a 5 x 5 clear would leave n^2 - 25 entries stale).
#include <cstdint>

#include "core/status.h"
#include "flux/jac_mcg_blocks.h"

struct zone_worker_t;

// --- Zero blocks (module jac) ----------------------------------------------------
// The fixed-grid face form; only the block is used. jac_12x12_zero belongs to
// no supported combination: it writes nothing, reports message 9 naming
// itself and returns 0.
void jac_5x5_zero(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3], double A[25]);
success_t jac_12x12_zero(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3],
                         double* A);
void jac_1x2_zero(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3], double A[2]);
void jac_1x1_zero(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3], double A[1]);

// --- Steger-Warming ----------------------------------------------------------------
// block = J^sigma(cell) (jac_mcg_steger_block) with eps = g_steger_eps_lhs.
void jac_mcg_conv_steger_split(int sigma, zone_worker_t* ctx, std::uint32_t cell, double* block, double nx, double ny,
                               double nz, double v_gn);
// dig = J+(cell_0), odg = J-(cell_1); the _dof forms with v_gn = v_g . n of
// the face's grid velocity for both sides. The dig forms do not read cell_1.
void jac_mcg_conv_dig_odg_steger(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3],
                                 double* dig, double* odg);
void jac_mcg_conv_dig_odg_steger_dof(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                     std::uint32_t face, const double n[3], double* dig, double* odg);
void jac_mcg_conv_dig_steger(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3],
                             double* dig);
void jac_mcg_conv_dig_steger_dof(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                                 const double n[3], double* dig);

// --- Slip wall ----------------------------------------------------------------------
// Rows 0-2 = n_i dp/dQ of the owner (fixed wall); the _dof forms also row 3
// = (v_g . n) dp/dQ. The other rows keep what the caller put there; cell_1
// is not read. The one-cell forms compute the same for their cell.
void jac_mcg_conv_wall_dig(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3],
                           double* dig);
void jac_mcg_conv_wall_dig_dof(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                               const double n[3], double* dig);
void jac_mcg_conv_wall_dru_rv_rw_re_rs(zone_worker_t* ctx, std::uint32_t cell, const double n[3], double* block);
void jac_mcg_conv_wall_dru_rv_rw_re_rs_dof(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face,
                                           const double n[3], double* block);

// --- Viscous -----------------------------------------------------------------------
// The thin-layer blocks of jac_mcg_viscous_block at the face state of cell_0
// and cell_1: face means of r, p, T, u and Y; the face's stored molecular
// viscosity (ZONE_SLOT_FACE_MU of the context's face) and the mixture's conductivity,
// species enthalpies, heat capacities and diffusivities there; the face
// gradients grad_u, grad_v, grad_w and grad_rs (row s: the gradient of the
// partial density r_s) as the kernel formed them; N = n / d with d the
// guarded distance of jac_thin_layer_weights. dig: P = -N at cell_0; odg:
// P = +N at cell_1 (both take N with the same sign).
//
// Turbulent forms: mu_e = mu_f + mu_t and kappa_e = kappa_f + kappa_t of the
// given face, De_s = D_s + mu_t / (r_f Sc_t,s), and -2/3 r_f K_f in the
// normal stresses (k-omega: K_f the mean of the cells' k; Spalart-Allmaras:
// none); jac_mcg_diff_dig_trb takes mu_t, kappa_t and K as given. With all
// three zero every form gives the laminar block.
void jac_mcg_diff_dig_laminar(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                              const double grad_u[3], const double grad_v[3], const double grad_w[3], double Nx,
                              double Ny, double Nz, const double (*grad_rs)[3], const double n[3], double* dig);
void jac_mcg_diff_odg_laminar(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                              const double grad_u[3], const double grad_v[3], const double grad_w[3], double Nx,
                              double Ny, double Nz, const double (*grad_rs)[3], const double n[3], double* odg);
#define KAVEX_JAC_MCG_DIFF_TRB(SIDE, MODEL)                                                                     \
  void jac_mcg_diff_##SIDE##_##MODEL(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,           \
                                     std::uint32_t face, const double grad_u[3], const double grad_v[3],        \
                                     const double grad_w[3], double Nx, double Ny, double Nz,                   \
                                     const double (*grad_rs)[3], const double n[3], double* block);
KAVEX_JAC_MCG_DIFF_TRB(dig, trb_kw)
KAVEX_JAC_MCG_DIFF_TRB(odg, trb_kw)
KAVEX_JAC_MCG_DIFF_TRB(dig, trb_dnu)
KAVEX_JAC_MCG_DIFF_TRB(odg, trb_dnu)
#undef KAVEX_JAC_MCG_DIFF_TRB
void jac_mcg_diff_dig_trb(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double grad_u[3],
                          const double grad_v[3], const double grad_w[3], double Nx, double Ny, double Nz,
                          double mu_t, double kappa_t, double K, const double (*grad_rs)[3], const double n[3],
                          double* dig);
// Both blocks from one evaluation of the face state and transport: the same
// values as the dig and odg forms called one after the other.
void jac_mcg_diff_dig_odg_laminar(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                  const double grad_u[3], const double grad_v[3], const double grad_w[3], double Nx,
                                  double Ny, double Nz, const double (*grad_rs)[3], const double n[3], double* dig,
                                  double* odg);
void jac_mcg_diff_dig_odg_trb_kw(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                                 const double grad_u[3], const double grad_v[3], const double grad_w[3], double Nx,
                                 double Ny, double Nz, const double (*grad_rs)[3], const double n[3], double* dig,
                                 double* odg);
// Both blocks of the turbulent form with the face's mu_t, kappa_t and K as
// given (jac_mcg_diff_dig_trb's values), from one evaluation.
void jac_mcg_diff_dig_odg_trb(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                              const double grad_u[3], const double grad_v[3], const double grad_w[3], double Nx,
                              double Ny, double Nz, double mu_t, double kappa_t, double K,
                              const double (*grad_rs)[3], const double n[3], double* dig, double* odg);
void jac_mcg_diff_dig_odg_trb_dnu(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                  std::uint32_t face, const double grad_u[3], const double grad_v[3],
                                  const double grad_w[3], double Nx, double Ny, double Nz,
                                  const double (*grad_rs)[3], const double n[3], double* dig, double* odg);

// --- Axisymmetric source ----------------------------------------------------------
// Row 2 of d(p - 4/3 mu_e w / r_c)/dQ (jac_mcg_axi_row), mu_e = 0, mu or
// mu + mu_t of the cell, r_c its centroid's z; the other rows are not
// touched. The calling kernel scales the row by -1/omega.
void jac_mcg_axi_sorc_inviscid(zone_worker_t* ctx, std::uint32_t cell, double* block);
void jac_mcg_axi_sorc_laminar(zone_worker_t* ctx, std::uint32_t cell, double* block);
void jac_mcg_axi_sorc_trb(zone_worker_t* ctx, std::uint32_t cell, double* block);
