#pragma once
// The property tables of an ablating solid: the virgin and the charred solid
// against temperature, the pyrolysis gas against temperature and pressure,
// one-dimensional conductivity and heat-capacity curves, and the surface B'
// table against wall temperature, gas blowing rate and pressure. Their text
// files, readers and releases, the clamped linear, bilinear and trilinear
// lookups, the module's default tables, and the print operation of the
// "eos.ablation" gas.
//
// Text files: only regular files are read (anything else is message 16). A
// line is a data row unless it is empty (blanks only) or its first
// non-blank character is '/'. A row holds the table's numbers separated by
// blanks or tabs, each a whole finite decimal number; numbers beyond the
// table's columns are ignored. A token that is not such a number, a row
// with fewer numbers than the table has columns and a value out of its
// column's range (below) are message 18 (file and line); a file without rows
// is message 18 with line 0.
//
// The temperature of the solid and 1-D tables never falls (equal
// neighbours are accepted: a step of the property there). The axes of the
// gas and B' tables rise strictly, and their rows form one rectangular grid:
// every block repeats the first block's axis values. An axis value that
// falls, does not rise where it must, or is not the grid's, is message 48
// naming the file and the line ("path:line").
//
//   solid   8 columns: T [K] > 0, cp [J/(kg K)] >= 0, h [J/kg], kx, ky, kz [W/(m K)] >= 0,
//           two stored columns
//   gas     6 columns: p [Pa] >= 0, T [K] > 0, stored, h [J/kg], the viscosity and the density
//           (both > 0) whose ratio the gas flow uses; T varies fastest: the rows of one
//           pressure form a block (the first block ends where T stops rising)
//   1-D     2 columns: T [K] > 0, a conductivity or heat capacity >= 0
//   B'      5 columns: T_w [K] > 0, B'g >= 0, p [Pa] >= 0, B'c >= 0, h_w [J/kg]; T_w fastest,
//           p slowest
//
// Lookups clamp to the ends of every axis (nothing is extrapolated) and
// treat an axis of one point as constant.
//
// Ownership: a table's values are one shared block. Copies of a record (a
// cluster's copy of its material, an installed default) hold the same
// block; it is freed when the last holder lets go, so every release is safe
// in any order and frees nothing twice.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct eos_t;

// Message 165 on the calling rank; 1.
int eos_ablation_print(eos_t* eos, std::FILE* stream);

// Longest path a table record keeps (shorter than this many characters).
inline constexpr std::size_t EOS_ABLATION_PATH = 4096;

// The values of one table: `columns` columns of n values, column after column.
template <int Columns>
struct eos_ablation_values_t {
  static constexpr int kColumns = Columns;
  std::string path;  // the file the values were read from; empty when none
  std::shared_ptr<const double[]> values;
  std::uint32_t n = 0;  // rows

  bool loaded() const { return values != nullptr; }
  // Column m (0-based) of the file.
  const double* col(int m) const { return values.get() + static_cast<std::size_t>(m) * n; }
};

struct eos_ablation_table_solid_t : eos_ablation_values_t<8> {};
struct eos_ablation_table_gas_t : eos_ablation_values_t<6> {
  std::uint32_t n_inner = 0;  // temperatures per block
  std::uint32_t n_outer = 0;  // pressures (blocks)
};
struct eos_ablation_table_1d_t : eos_ablation_values_t<2> {
  const double* x() const { return col(0); }
  const double* y() const { return col(1); }
};
struct bc_ablation_energy_eq_table_B_t : eos_ablation_values_t<5> {
  std::uint32_t n_T = 0;  // wall temperatures (column 1)
  std::uint32_t n_B = 0;  // blowing rates (column 2)
  std::uint32_t n_p = 0;  // pressures (column 3)
};

// The six tables of a material, in this order.
struct eos_ablation_t {
  eos_ablation_table_solid_t char_table;
  eos_ablation_table_solid_t virgin_table;
  eos_ablation_table_gas_t gas_table;
  bc_ablation_energy_eq_table_B_t B_table;
  eos_ablation_table_1d_t kappa_table;
  eos_ablation_table_1d_t cp_table;
};

// Readers: 1, or 0 after their message (every rank that reads reports it;
// 6, 14, 16, 18 or 48). The record is released first and stays empty on a
// failure; its path becomes the given one either way.
int eos_ablation_read_table_solid(const char* path, eos_ablation_table_solid_t* table);
int eos_ablation_read_table_gas(const char* path, eos_ablation_table_gas_t* table);
int eos_ablation_read_table_1d(const char* path, eos_ablation_table_1d_t* table);
int bc_ablation_energy_eq_read_table_B(const char* path, bc_ablation_energy_eq_table_B_t* table);

// Releases: the record lets go of its values (counts 0, path kept); 1.
int eos_ablation_destroy_table_solid(eos_ablation_table_solid_t* table);
int eos_ablation_destroy_table_gas(eos_ablation_table_gas_t* table);
int eos_ablation_destroy_table_1d(eos_ablation_table_1d_t* table);
int bc_ablation_energy_eq_destroy_table_B(bc_ablation_energy_eq_table_B_t* table);

// A constant curve: two points at x0 and x1, y there; loaded.
void eos_ablation_table_1d_constant(eos_ablation_table_1d_t* table, double x0, double x1, double y);

// The module defaults a system may load from its own options and install
// into the materials that lack the table; released at the end of the
// finite-element run.
extern eos_ablation_table_solid_t eos_ablation_default_char;
extern eos_ablation_table_solid_t eos_ablation_default_virgin;
extern eos_ablation_table_gas_t eos_ablation_default_gas;
extern bc_ablation_energy_eq_table_B_t bc_ablation_energy_eq_default_B;
// Releases the default virgin, char, gas and B' tables; 1.
int eos_ablation_free_defaults();

// ---- lookups ----------------------------------------------------------------------------------
// Bracket of v on the ascending axis a[k * stride], k < n (n >= 2): i in
// [1, n - 1] with a[i - 1] < v <= a[i] inside the axis, 1 below, n - 1
// above. An axis of fewer than two points has none: 0.
std::uint32_t eos_ablation_bracket(const double* a, std::uint32_t n, std::size_t stride, double v);
// y in bracket i of the axis x (i 0: the first value).
double eos_ablation_interp_1d(std::uint32_t i, const double* x, const double* y, double v);
// Bilinear in brackets (i, j) of a row-major grid (first index fastest, nx
// per row) whose points carry their coordinates in a and b.
double eos_ablation_interp_2d(std::uint32_t i, std::uint32_t j, std::uint32_t nx, const double* a, const double* b,
                              double va, double vb, const double* f);
// Trilinear in brackets (i, j, k), counts nx and ny along the first two axes.
double eos_ablation_interp_3d(std::uint32_t i, std::uint32_t j, std::uint32_t k, std::uint32_t nx, std::uint32_t ny,
                              double va, double vb, double vc, const double* a, const double* b, const double* c,
                              const double* f);

// Solid tables: the enthalpy (column 3); columns 4, 5, 6 and 2 from one
// search; single columns; single columns in a given bracket.
double eos_ablation_char_lookup(const eos_ablation_t* t, double T);
double eos_ablation_virgin_lookup(const eos_ablation_t* t, double T);
void eos_ablation_char_cols(const eos_ablation_t* t, double T, double* c4, double* c5, double* c6, double* c2);
void eos_ablation_virgin_cols(const eos_ablation_t* t, double T, double* c4, double* c5, double* c6, double* c2);
double eos_ablation_char_col2(const eos_ablation_t* t, double T);
double eos_ablation_char_col4(const eos_ablation_t* t, double T);
double eos_ablation_char_col5(const eos_ablation_t* t, double T);
double eos_ablation_char_col6(const eos_ablation_t* t, double T);
double eos_ablation_virgin_col2(const eos_ablation_t* t, double T);
double eos_ablation_virgin_col4(const eos_ablation_t* t, double T);
double eos_ablation_virgin_col5(const eos_ablation_t* t, double T);
double eos_ablation_virgin_col6(const eos_ablation_t* t, double T);
double eos_ablation_char_col2_at(const eos_ablation_t* t, std::uint32_t i, double T);
double eos_ablation_char_col4_at(const eos_ablation_t* t, std::uint32_t i, double T);
double eos_ablation_char_col5_at(const eos_ablation_t* t, std::uint32_t i, double T);
double eos_ablation_char_col6_at(const eos_ablation_t* t, std::uint32_t i, double T);
double eos_ablation_virgin_col2_at(const eos_ablation_t* t, std::uint32_t i, double T);
double eos_ablation_virgin_col4_at(const eos_ablation_t* t, std::uint32_t i, double T);
double eos_ablation_virgin_col5_at(const eos_ablation_t* t, std::uint32_t i, double T);
double eos_ablation_virgin_col6_at(const eos_ablation_t* t, std::uint32_t i, double T);

// Gas table at (T, p): the enthalpy (column 4), column 5 over column 6 at
// the same corners, single columns, single columns in given brackets.
double eos_ablation_gas_lookup(const eos_ablation_t* t, double T, double p);
double eos_ablation_gas_ratio(const eos_ablation_t* t, double T, double p);
double eos_ablation_gas_col5(const eos_ablation_t* t, double T, double p);
double eos_ablation_gas_col6(const eos_ablation_t* t, double T, double p);
double eos_ablation_gas_col5_at(const eos_ablation_t* t, std::uint32_t i, std::uint32_t j, double T, double p);
double eos_ablation_gas_col6_at(const eos_ablation_t* t, std::uint32_t i, std::uint32_t j, double T, double p);

// B' table at (T, B'g, p): B'c (column 4) and the wall enthalpy (column 5).
double eos_ablation_B_col4(const eos_ablation_t* t, double T, double Bg, double p);
double eos_ablation_B_col5(const eos_ablation_t* t, double T, double Bg, double p);

// A curve at x.
double eos_ablation_table_1d_lookup(const eos_ablation_table_1d_t* table, double x);
