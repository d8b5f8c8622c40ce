#pragma once
// The named Jacobian kernels of the equilibrium-gas system (besides the HLLC
// family of jac_eqb_hllc.h): Steger-Warming and Rusanov, the pressure wall,
// viscous, axisymmetric, analytic and matrix-free forms. Each gathers its
// cells from the zone's slots, reads the gas through the context's records
// and calls the pure form of jac_eqb_blocks.h.
//
// Cell slots read: the density ZONE_SLOT_R, the expanded state ZONE_SLOT_P
// to ZONE_SLOT_C, the pressure derivatives P_r and P_e the expansion stores
// after it; the molecular viscosity ZONE_SLOT_MU, the eddy viscosity
// ZONE_SLOT_MU_T, the turbulent kinetic energy ZONE_SLOT_K; the centroid's
// z. Face slots: ZONE_SLOT_FACE_MU_T, ZONE_SLOT_FACE_K_T, ZONE_SLOT_FACE_MU;
// the face centroid's z.
//
// Blocks are 5 x 5 (jac_eqb_blocks.h); n is the unit normal from cell_0
// (owner) into cell_1 (neighbour), dig the owner's block, odg the
// neighbour's. The combinations the system does not support keep their
// names: called, they report message 9 naming their module and themselves
// and return 0, leaving whatever they computed before; the system's kernel
// selectors refuse at set-up every option that would reach one.
#include <cstdint>

#include "core/status.h"
#include "flux/jac_eqb_blocks.h"
#include "system/sys_eqb_slots.h"
#include "zone/zone_slots.h"

struct zone_worker_t;

enum : std::uint32_t {
  JAC_EQB_CELL_P_R = ZONE_SLOT_DPDR,   // dp/dr with r u, r v, r w and r E held
  JAC_EQB_CELL_P_E = ZONE_SLOT_DPDRE,  // dp/d(r E) with r, r u, r v and r w held
};

// --- Steger-Warming (module jac_eqb_steger) -------------------------------------------
// block = J^sigma(cell) (jac_eqb_steger_block), eps = g_steger_eps_lhs.
void jac_eqb_conv_steger_split(int sigma, zone_worker_t* ctx, std::uint32_t cell, double block[25], double nx,
                               double ny, double nz);
// dig = J+(cell_0), odg = J-(cell_1).
success_t jac_eqb_conv_dig_odg_steger(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                      const double n[3], double dig[25], double odg[25]);
// The wall entry: the pressure-wall block of cell_0.
success_t jac_eqb_conv_wall_dig_steger_r_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell_0,
                                                     std::uint32_t cell_1, const double n[3], double dig[25]);
// Unsupported: the wall entry of "steger.mod" fills the pressure-wall block
// first; the others write nothing.
success_t jac_eqb_conv_wall_dig_steger_mod_r_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell_0,
                                                         std::uint32_t cell_1, const double n[3], double dig[25]);
success_t jac_eqb_conv_dig_steger(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3],
                                  double A[25]);
success_t jac_eqb_conv_dig_steger_mod(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                      const double n[3], double A[25]);
success_t jac_eqb_conv_odg_steger(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3],
                                  double A[25]);
success_t jac_eqb_conv_odg_steger_mod(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                      const double n[3], double A[25]);
success_t jac_eqb_conv_dig_odg_steger_mod(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                          const double n[3], double dig[25], double odg[25]);

// --- Rusanov (module jac_eqb_rusanov), unsupported ---------------------------------------
// The wall entry fills the pressure-wall block before its report.
success_t jac_eqb_conv_wall_dig_rusanov_r_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell_0,
                                                      std::uint32_t cell_1, const double n[3], double dig[25]);
success_t jac_eqb_conv_wall_rusanov_dr_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell, const double n[3],
                                                   double A[25]);
success_t jac_eqb_conv_dig_rusanov(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3],
                                   double A[25]);
success_t jac_eqb_conv_odg_rusanov(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, const double n[3],
                                   double A[25]);
success_t jac_eqb_conv_dig_odg_rusanov(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                       const double n[3], double dig[25], double odg[25]);

// --- Pressure wall -----------------------------------------------------------------------
// All 25 entries (jac_eqb_wall_block) of cell_0 (cell_1 is not read) or of
// the one cell.
success_t jac_eqb_conv_wall_dig_r_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                                              const double n[3], double dig[25]);
void jac_eqb_conv_wall_pressure_dr_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell, const double n[3],
                                               double A[25]);

// --- Viscous -----------------------------------------------------------------------------
// The thin-layer blocks of jac_eqb_viscous_block at the face means of p, T
// and u of cell_0 and cell_1: the face's stored molecular viscosity
// (ZONE_SLOT_FACE_MU of the context's face), the molecular model's conductivity at the mean p
// and T, the face gradients as the kernel formed them and N = n / d with d
// the guarded distance of jac_thin_layer_weights. dig: P = -N at cell_0;
// odg: P = +N at cell_1 (both take N with the same sign). Turbulent forms:
// mu_f + mu_t and kappa + kappa_t of the given face; k-omega also
// -2/3 r_f k_f in the normal stresses and k_f in the temperature derivative
// (the cells' means); jac_eqb_diff_dig_trb takes mu_t, kappa_t and k as given.
void jac_eqb_diff_dig_laminar(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                              const double grad_u[3], const double grad_v[3], const double grad_w[3], double Nx,
                              double Ny, double Nz, const double n[3], double dig[25]);
void jac_eqb_diff_odg_laminar(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,
                              const double grad_u[3], const double grad_v[3], const double grad_w[3], double Nx,
                              double Ny, double Nz, const double n[3], double odg[25]);
#define KAVEX_JAC_EQB_DIFF_TRB(SIDE, MODEL)                                                                     \
  void jac_eqb_diff_##SIDE##_##MODEL(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,           \
                                     std::uint32_t face, const double grad_u[3], const double grad_v[3],        \
                                     const double grad_w[3], double Nx, double Ny, double Nz, const double n[3], \
                                     double block[25]);
KAVEX_JAC_EQB_DIFF_TRB(dig, trb_kw)
KAVEX_JAC_EQB_DIFF_TRB(odg, trb_kw)
KAVEX_JAC_EQB_DIFF_TRB(dig, trb_dnu)
KAVEX_JAC_EQB_DIFF_TRB(odg, trb_dnu)
#undef KAVEX_JAC_EQB_DIFF_TRB
void jac_eqb_diff_dig_trb(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                          const double grad_u[3], const double grad_v[3], const double grad_w[3], double Nx,
                          double Ny, double Nz, double mu_t, double kappa_t, double k, const double n[3],
                          double dig[25]);
void jac_eqb_diff_odg_trb(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                          const double grad_u[3], const double grad_v[3], const double grad_w[3], double Nx,
                          double Ny, double Nz, double mu_t, double kappa_t, double k, const double n[3],
                          double odg[25]);
// dT/dQ (jac_eqb_temperature_row) of the state (r, e, u, v, w, k).
void jac_eqb_dTdU(const eos_t* eos, double out[5], double r, double e, double u, double v, double w, double k);

// --- Axisymmetric source ------------------------------------------------------------------
// Row 3 of d(p - 4/3 mu_e w / r_c)/dQ (jac_eqb_axi_row), mu_e = 0, mu or
// mu + mu_t of the cell; the other rows are not touched. The calling kernel
// scales the row by -1/omega.
void jac_eqb_axi_sorc_inviscid(zone_worker_t* ctx, std::uint32_t cell, double A[25]);
void jac_eqb_axi_sorc_laminar(zone_worker_t* ctx, std::uint32_t cell, double A[25]);
void jac_eqb_axi_sorc_trb(zone_worker_t* ctx, std::uint32_t cell, double A[25]);

// --- Analytic flux Jacobian (module jac_eqb_analytic), unsupported -------------------------
// The perfect-gas Euler block (jac_mf_euler_block) with the gas's gamma at
// the cell, all 25 entries written, then the report. A tabulated gas has no
// ratio of specific heats: the report at once, the block not written.
success_t jac_eqb_conv_analytic_dr_ru_rv_rw_re(zone_worker_t* ctx, std::uint32_t cell, const double n[3],
                                               double A[25]);

// --- Matrix-free helpers (module jac_eqb_matrixfree) ---------------------------------------
// The diffusive spectral radius: 0 inviscid. The viscous ones are not
// supported: they evaluate the molecular viscosity at the cells' mean state,
// report, and return NaN.
double jac_eqb_analytic_diff_eig_inviscid(zone_worker_t* ctx, std::uint32_t cell_i, std::uint32_t cell_j);
double jac_eqb_analytic_diff_eig_laminar(zone_worker_t* ctx, std::uint32_t cell_i, std::uint32_t cell_j);
double jac_eqb_analytic_diff_eig_trb(zone_worker_t* ctx, std::uint32_t cell_i, std::uint32_t cell_j);
// The Euler flux of a cell's state (jac_eqb_physical_flux); the face is not read.
void jac_eqb_conv_physical_flux(zone_worker_t* ctx, std::uint32_t face, std::uint32_t cell, const double n[3],
                                double F[5]);

// Report of an unsupported combination: message 9 with the module and the
// function; 0.
success_t jac_eqb_unsupported(const char* module, const char* function);

// Whether the gas answers its ratio of specific heats (a closed-form gas; a
// tabulated one has none), which the analytic and HLLC forms read.
bool jac_eqb_gas_has_gamma(const eos_t* eos);
