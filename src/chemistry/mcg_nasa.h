#pragma once
// NASA 9-coefficient species thermodynamics and its database readers.
//
// With the range coefficients a1..a7, b1, b2 of a species and its gas
// constant R:
//   cp/R     = a1 T^-2 + a2 T^-1 + a3 + a4 T + a5 T^2 + a6 T^3 + a7 T^4
//   h/(R T)  = -a1 T^-2 + a2 ln(T)/T + a3 + a4 T/2 + a5 T^2/3 + a6 T^3/4 + a7 T^4/5 + b1/T
//   s/R      = -a1 T^-2/2 - a2/T + a3 ln T + a4 T + a5 T^2/2 + a6 T^3/3 + a7 T^4/4 + b2
//   g/(R T)  = h/(R T) - s/R;   d(g/(R T))/dT = -h/(R T^2)
//   e = h - R T;   cv = cp - R
// The range is chosen by the upper limits of the first two ranges: s, h, cp,
// e and cv take the upper range at T equal to a limit, g/(RT) and its
// derivative the lower one. Above the last range its polynomial goes on.
// Below the lowest temperature T_min the gas is calorically perfect with
// cp0 = dh298 / 298.15: h = h(T_min) + cp0 (T - T_min), s = s(T_min) +
// cp0 ln(T / T_min), both continuous at T_min; d(g/(RT))/dT keeps the
// lowest polynomial.
#include "chemistry/mcg.h"

double mcg_specie_s(const mcg_specie_t* s, double T);
double mcg_specie_h(const mcg_specie_t* s, double T);
double mcg_specie_cp(const mcg_specie_t* s, double T);
double mcg_specie_g_RT(const mcg_specie_t* s, double T);
double mcg_specie_dg_RT_dT(const mcg_specie_t* s, double T);
double mcg_specie_e(const mcg_specie_t* s, double T);
double mcg_specie_cv(const mcg_specie_t* s, double T);

// The thermo slots of "-thrm nasa": out[i] for every species of the mixture.
void mcg_nasa_species_s(const mcg_t* gas, double T, double* out);
void mcg_nasa_species_h(const mcg_t* gas, double T, double* out);
void mcg_nasa_species_cp(const mcg_t* gas, double T, double* out);
void mcg_nasa_species_g_RT(const mcg_t* gas, double T, double* out);
void mcg_nasa_species_dg_RT_dT(const mcg_t* gas, double T, double* out);
void mcg_nasa_species_e(const mcg_t* gas, double T, double* out);
void mcg_nasa_species_cv(const mcg_t* gas, double T, double* out);
