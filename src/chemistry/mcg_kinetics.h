#pragma once
// Finite-rate chemistry of the mixture's own reaction set ("-kinetics
// laminar"): the reaction-file reader, the rate laws of each reaction and
// the rates of progress and production rates of a composition.
//
// Every rate constant and equilibrium constant is evaluated at the smooth
// maximum of T and 800 K
//
//   T_eff = (T + 800 + sqrt((T - 800)^2 + 6400)) / 2,
//
// so cold gas relaxes toward equilibrium near 800 K; T itself is never
// clipped. With c_i = max(rho_i / M_i, 0) [kmol/m^3]:
//
//   k_f = A T_eff^b exp(-T_a / T_eff)          R_f = k_f M prod_i c_i^a_i
//   K_c = (p0 / (R_u T_eff))^(sum dnu) exp(-sum_i dnu_i g_i / (R_i T_eff))
//   k_b = k_f / K_c  (or A_r, b_r, T_a,r)      R_b = k_b M prod_i c_i^nu''_i
//
// with M = sum_i eff_i c_i for a third-body reaction, else 1, a_i the
// forward orders and dnu = nu'' - nu'. A derivative row holds dR/dU over the
// conserved set (r u, r v, r w, r E, r_1 .. r_ns): the temperature part
// dR/dT dT/dU plus d(prod)/d r_i = a_i c_i^(a_i - 1) / M_i times the other
// factors (never a division by r_i, so rows stay finite at r_i = 0) plus
// eff_i k Pi / M_i. The laws allocate nothing and keep no state.
//
// Reaction file (text, keywords ignoring case, lines of any length, tokens
// separated by any of "{}:\n\r\t ;'\\"):
//
//   UNITS cgs kelvin                       concentrations in mol/cm^3 (cgs) or
//                                          kmol/m^3 (mks); energies in J/kmol
//                                          (joule), kJ/kmol (kjoule), cal,
//                                          kcal (per mole of the chosen unit)
//                                          or K (kelvin)
//   N2 + M <=> 2N + M(0*,1N2) | A b E [A_r b_r E_r]
//   TB N2/2.5 O2/1                         third-body efficiencies
//   Order N2/1.5                           forward orders
//
// Only "M" or "M(...)" among the products is the third body; its
// efficiencies start at 1 and the entries of "M(...)" ("2.5N2", "0*" for
// every species, in order) or of a "TB" line set them. A is scaled by
// F^(n_f - 1) and A_r by F^(n_r - 1), with F the concentration factor
// (0.001 in cgs) and n_f = sum nu' + t, n_r = sum nu'' + t (t = 1 for a
// third body), so that A is in kmol/m^3-based SI units. Without reverse
// numbers the mixture's eqconst chooses the reverse law ("gibbs" or
// "none"); A_r = 0 makes the reaction irreversible; "A_r b_r E_r Global X
// Y" with A_r = 0 names two species of a global reaction. A must be
// positive and a given A_r not negative; a line with a NUL byte is refused.
#include <cstddef>
#include <cstdint>

#include "chemistry/mcg.h"

inline constexpr double MCG_T_EFF_KNEE = 800.0;      // [K]
inline constexpr double MCG_T_EFF_WIDTH2 = 6400.0;   // square of the transition width [K^2]
inline constexpr double MCG_P0_OVER_RU = MCG_P_STANDARD / MCG_RU;  // [K kmol/m^3]

// Reads the mixture's react_db into nr and reactions and sizes the derivative
// work area; *lines_read, when given, receives the number of lines read. 1,
// or 0 after a numbered message naming the word, then message 18 naming the
// file and the line.
int mcg_read_reactions(mcg_t* gas, std::size_t* lines_read = nullptr);
// Message 18 naming the reaction file and its line (0-based index given);
// returns 0.
int mcg_reactions_bad_line(const mcg_t* gas, std::size_t line_index);

// The effective temperature and dT_eff/dT.
double mcg_kinetics_T_eff(double T, double* dT_eff_dT);

// The laws of the reaction slots.
double mcg_kinetics_Arrhenius_fwd(const mcg_reaction_t* reaction, const double* rho, const double* M, const double* c,
                                  const double* dTdU, double* row, double T, double k_f, double* k_f_out);
double mcg_kinetics_Arrhenius_rev(const mcg_reaction_t* reaction, const double* rho, const double* M, const double* c,
                                  const double* dTdU, double* row, double T, double k_f, double* k_f_out);
double mcg_kinetics_Arrhenius_rev_gibbs(const mcg_reaction_t* reaction, const double* rho, const double* M,
                                        const double* c, const double* dTdU, double* row, double T, double k_f,
                                        double* k_f_out);
// 0; leaves the row as it is.
double mcg_kinetics_rev_none(const mcg_reaction_t* reaction, const double* rho, const double* M, const double* c,
                             const double* dTdU, double* row, double T, double k_f, double* k_f_out);
double mcg_kinetics_third_body(const double* c, const double* eff, std::uint32_t ns);       // sum eff_i c_i
double mcg_kinetics_third_body_none(const double* c, const double* eff, std::uint32_t ns);  // 1

// The equilibrium constant in concentration units at T_eff of T.
double mcg_kinetics_Kc(const mcg_t* gas, const mcg_reaction_t* reaction, double T);

// Rates of progress of every reaction at (rho, T): c_i = max(rho_i / M_i, 0),
// Rf[nr], Rb[nr]; with dTdU given, their derivative rows Df, Db (nr rows of
// 4 + ns, cleared here first).
void mcg_kinetics_rates(const mcg_t* gas, const double* rho, double T, const double* dTdU, double* Rf, double* Rb,
                        double* Df, double* Db);
// Production rates omega_i = sum_k (nu''_ki - nu'_ki) M_i (Rf_k - Rb_k) [kg/(m^3 s)].
void mcg_kinetics_production(const mcg_t* gas, const double* Rf, const double* Rb, double* omega);

// The per-rank work area of the derivative rows: (2 nr + ns) (4 + ns)
// doubles, Df, Db, then ns rows for the Jacobian's sums; sized when the
// reactions are read (mcg_kinetics_prepare).
double* mcg_kinetics_derivative_work();
// After a read: the work area and the lists of active species of every
// reaction (records whose coefficients change must be prepared again).
void mcg_kinetics_prepare(mcg_t* gas);
