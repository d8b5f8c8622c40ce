#pragma once
// Property tables of a decomposing solid for the runs of the tests, written
// into a run's folder: virgin and char solid (constant cp and conductivity,
// enthalpy cp (T - 298) + h0), a pyrolysis gas of constant kinematic
// viscosity (enthalpy cp_g (T - 298)), and a B' table of constant B'c and
// wall enthalpy h_w. With every cp 0 and h0 0 the solid's energy source
// vanishes, so its temperature stays where it starts.
#include <cstdio>
#include <fstream>
#include <string>

namespace solid_tables {

struct solid_t {
  double cp = 1000.0;  // [J/(kg K)]
  double k = 0.5;      // [W/(m K)]
  double h0 = 0.0;     // enthalpy at 298 K [J/kg]
  double h_cp = -1.0;  // slope of the enthalpy; -1: cp
};

inline void write_solid(const std::string& path, const solid_t& s)
{
  std::ofstream out(path);
  const double slope = s.h_cp < 0 ? s.cp : s.h_cp;
  for (int T = 100; T <= 5000; T += 100)
    out << T << ' ' << s.cp << ' ' << s.h0 + slope * (T - 298) << ' ' << s.k << ' ' << s.k << ' ' << s.k << " 0 0\n";
}

// p [Pa], T [K], stored, h, mu, rho: nu = mu / rho.
inline void write_gas(const std::string& path, double nu, double cp)
{
  std::ofstream out(path);
  for (double p : {1e3, 1e7})
    for (int T = 100; T <= 5000; T += 100) out << p << ' ' << T << " 0 " << cp * (T - 298) << ' ' << nu << " 1\n";
}

// T_w, B'g, p, B'c, h_w.
inline void write_bprime(const std::string& path, double Bc, double hw)
{
  std::ofstream out(path);
  for (double Bg : {0.0, 10.0})
    for (int T = 100; T <= 5000; T += 100) out << T << ' ' << Bg << " 1e5 " << Bc << ' ' << hw << '\n';
}

// The four tables of an inert-enthalpy solid (every enthalpy 0), under the
// names the material lines below use.
inline void write_isenthalpic(const std::string& dir, double nu, double Bc = 0.1, double hw = 0.0)
{
  write_solid(dir + "/virgin.tbl", {1000.0, 0.5, 0.0, 0.0});
  write_solid(dir + "/char.tbl", {800.0, 1.0, 0.0, 0.0});
  write_gas(dir + "/gas.tbl", nu, 0.0);
  write_bprime(dir + "/bprime.tbl", Bc, hw);
}

inline std::string table_words() { return "-virgin virgin.tbl -char char.tbl -gas gas.tbl -Btable bprime.tbl "; }

// A "-component" block.
inline std::string component(double rv, double rc, double A, double T, double T_react, double psi, double gamma)
{
  char text[256];
  std::snprintf(text, sizeof text, "-component rv %.17g rc %.17g A %.17g T %.17g T.react %.17g psi %.17g gamma %.17g component.end ",
                rv, rc, A, T, T_react, psi, gamma);
  return text;
}

}  // namespace solid_tables
