#pragma once
// The HLLC Jacobians of the equilibrium gas (module jac_eqb_hllc) and the
// derivatives of its star states. None is supported by the system: its
// kernel selectors refuse "hllc.roe" and "hllc.davis" at set-up. Called
// directly, each follows the HLLC case split of the face's signal speeds
// (hllc.h) and ends in the report of message 9 of whichever function the
// split reaches; it returns 0, and the blocks written before the report stay:
//   S_L > 0:                 owner block = the analytic block of the owner
//                            (jac_eqb_conv_analytic_dr_ru_rv_rw_re, which
//                            reports), neighbour block 0;
//   S_M > 0 or S_R >= 0:     star region: the contact-speed derivative of the
//                            first block's side reports; no block is written;
//   otherwise:               owner block 0, neighbour block = the analytic
//                            block of the neighbour.
// A function whose block the split sets to zero and that reaches no other
// report reports itself. Blocks are produced owner first. On a tabulated
// gas (no ratio of specific heats, no speed of sound of H and |V|^2) each
// reports itself at once and writes no block.
#include <cstdint>

#include "core/status.h"
#include "flux/hllc.h"
#include "flux/jac_eqb_blocks.h"

struct zone_worker_t;

// The region of the case split.
enum class jac_eqb_hllc_region_e { left, star, right };

inline jac_eqb_hllc_region_e jac_eqb_hllc_region(const hllc_signal_t& s)
{
  if (s.s_left > 0.0) return jac_eqb_hllc_region_e::left;
  if (s.s_contact > 0.0 || s.s_right >= 0.0) return jac_eqb_hllc_region_e::star;
  return jac_eqb_hllc_region_e::right;
}

#define KAVEX_JAC_EQB_HLLC(SPEEDS)                                                                                 \
  success_t jac_eqb_conv_dig_hllc_##SPEEDS(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,        \
                                           const double n[3], double dig[25]);                                    \
  success_t jac_eqb_conv_odg_hllc_##SPEEDS(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,        \
                                           const double n[3], double odg[25]);                                    \
  success_t jac_eqb_conv_dig_odg_hllc_##SPEEDS(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1,    \
                                               const double n[3], double dig[25], double odg[25]);
KAVEX_JAC_EQB_HLLC(roe)
KAVEX_JAC_EQB_HLLC(davis)
KAVEX_JAC_EQB_HLLC(roe_preconditioned)
KAVEX_JAC_EQB_HLLC(davis_preconditioned)
#undef KAVEX_JAC_EQB_HLLC

// --- Star-state derivatives ---------------------------------------------------------
// Each writes out[5] (the pure forms of jac_eqb_blocks.h), then reports
// message 9 naming itself and returns 0. Vectors first, then the scalars;
// the momentum rows stand for u, v, w (m = 0, 1, 2).
success_t conv_eqb_hllc_dsm_dr_ru_rv_rw_re_1(const double u_1[3], const double n[3], double out[5], double D,
                                             double q_1, double S_1, double sm, double g_1);
success_t conv_eqb_hllc_dsm_dr_ru_rv_rw_re_2(const double u_2[3], const double n[3], double out[5], double D,
                                             double q_2, double S_2, double sm, double g_2);
success_t conv_eqb_hllc_dps_dr_ru_rv_rw_re_1(const double dsm_1[5], double out[5], double r_2, double q_2,
                                             double S_2);
success_t conv_eqb_hllc_dps_dr_ru_rv_rw_re_2(const double dsm_2[5], double out[5], double r_1, double q_1,
                                             double S_1);
success_t conv_eqb_hllc_drs1_dr_ru_rv_rw_re_1(const double n[3], const double dsm_1[5], double out[5], double W_1,
                                              double S_1, double rs_1);
success_t conv_eqb_hllc_drs1_dr_ru_rv_rw_re_2(const double dsm_2[5], double out[5], double W_1, double rs_1);
success_t conv_eqb_hllc_drs2_dr_ru_rv_rw_re_1(const double dsm_1[5], double out[5], double W_2, double rs_2);
success_t conv_eqb_hllc_drs2_dr_ru_rv_rw_re_2(const double n[3], const double dsm_2[5], double out[5], double W_2,
                                              double S_2, double rs_2);
#define KAVEX_JAC_EQB_HLLC_MOMENTUM(Q)                                                                            \
  success_t conv_eqb_hllc_##Q##s1_dr_ru_rv_rw_re_1(const double u_1[3], const double n[3], const double dps_1[5], \
                                                   const double dsm_1[5], double out[5], double W_1, double S_1,  \
                                                   double rms_1, double g_1, double q_1);                          \
  success_t conv_eqb_hllc_##Q##s1_dr_ru_rv_rw_re_2(const double n[3], const double dps_2[5],                      \
                                                   const double dsm_2[5], double out[5], double W_1,              \
                                                   double rms_1);                                                  \
  success_t conv_eqb_hllc_##Q##s2_dr_ru_rv_rw_re_1(const double n[3], const double dps_1[5],                      \
                                                   const double dsm_1[5], double out[5], double W_2,              \
                                                   double rms_2);                                                  \
  success_t conv_eqb_hllc_##Q##s2_dr_ru_rv_rw_re_2(const double u_2[3], const double n[3], const double dps_2[5], \
                                                   const double dsm_2[5], double out[5], double W_2, double S_2,  \
                                                   double rms_2, double g_2);
KAVEX_JAC_EQB_HLLC_MOMENTUM(dru)
KAVEX_JAC_EQB_HLLC_MOMENTUM(drv)
KAVEX_JAC_EQB_HLLC_MOMENTUM(drw)
#undef KAVEX_JAC_EQB_HLLC_MOMENTUM
success_t conv_eqb_hllc_des1_dr_ru_rv_rw_re_1(const double u_1[3], const double n[3], const double dps_1[5],
                                              const double dsm_1[5], double out[5], double W_1, double ps,
                                              double es_1, double sm, double S_1, double g_1, double q_1,
                                              double H_1);
success_t conv_eqb_hllc_des1_dr_ru_rv_rw_re_2(const double dps_2[5], const double dsm_2[5], double out[5],
                                              double W_1, double ps, double es_1, double sm);
success_t conv_eqb_hllc_des2_dr_ru_rv_rw_re_1(const double dps_1[5], const double dsm_1[5], double out[5],
                                              double W_2, double ps, double es_2, double sm);
success_t conv_eqb_hllc_des2_dr_ru_rv_rw_re_2(const double u_2[3], const double n[3], const double dps_2[5],
                                              const double dsm_2[5], double out[5], double W_2, double ps,
                                              double es_2, double sm, double S_2, double g_2, double H_2);
