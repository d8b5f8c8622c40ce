#pragma once
// The gases of the equilibrium-gas tests: air as a perfect gas ("air", R
// 287.22, gamma 1.4, a Sutherland model, optionally a formation enthalpy)
// and the tabulated gas made from it in the same run ("-pT.all" over a
// linear pressure-temperature grid, then "eos.table", with the tables'
// transport in viscous runs). The unique, molecular, equation-of-state and
// table registries must be set up; g_system_viscous says whether the run is
// viscous.
#include <cstdint>
#include <string>
#include <vector>

#include "core/global_settings.h"
#include "core/unique.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/eos_table.h"
#include "gas/hype_table.h"
#include "gas/hype_table_create.h"
#include "gas/molecular.h"
#include "gas/molecular_table.h"

namespace eqb_gas {

inline constexpr double kR = 287.22, kGamma = 1.4;

// The grid of the tables: n nodes on each axis.
struct grid_t {
  int n = 101;
  double p_min = 1e3, p_max = 1e6;
  double T_min = 100.0, T_max = 3000.0;
};

// Air as a perfect gas with its Sutherland model; its registry index, or -1.
inline int declare_air(double h_f = 0.0)
{
  const std::string model = "~air.air@sutherland";
  if (!molecular_parse(unique_next_id(), model.c_str(), ("--molecular -name " + model).c_str())) return -1;
  std::string line = "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4";
  if (h_f != 0.0) line += " -ref.formation.enthalpy " + std::to_string(h_f);
  const molecular_t* m = molecular_get_by_name(model.c_str());
  if (!m || !eos_ideal_gas_parse(unique_next_id(), "air", static_cast<std::int32_t>(m->index), line.c_str())) return -1;
  const eos_t* e = eos_get_by_name("air");
  return e ? static_cast<int>(e->index) : -1;
}

// The tables of air over the grid and the tabulated gas "tab" on them; its
// registry index, or -1.
inline int declare_table_gas(const grid_t& g)
{
  hype_table_request_t r;
  r.text = "--tabulate -type create -pT.all";
  r.type = "create";
  r.keyword = "-pT.all";
  r.name = "air";
  r.has_name = true;
  r.distribution = "linear";
  r.has_distribution = true;
  r.groups = {"-name p -n " + std::to_string(g.n) + " -min " + std::to_string(g.p_min) + " -max " +
                  std::to_string(g.p_max) + " ",
              "-name T -n " + std::to_string(g.n) + " -min " + std::to_string(g.T_min) + " -max " +
                  std::to_string(g.T_max) + " "};
  if (!hype_table_run_request(r) || !hype_table_run_deferred()) return -1;
  std::int32_t molecular = -1;
  if (g_system_viscous == 1) {
    const char* name = "~tab.air@table";
    if (!molecular_table_parse(unique_next_id(), name, "--molecular -name ~tab.air@table -type molecular.table"))
      return -1;
    molecular = static_cast<std::int32_t>(molecular_get_by_name(name)->index);
  }
  if (!eos_table_parse(unique_next_id(), "tab", molecular, "--equation.of.state -name tab -type eos.table")) return -1;
  const eos_t* e = eos_get_by_name("tab");
  return e ? static_cast<int>(e->index) : -1;
}

// The conduction integral of a gas's law at pressure p from T0 to T, the
// integral of k dT, by Simpson's rule on 400 panels.
inline double conduction_integral(const eos_t* eos, const molecular_t* m, double p, double T0, double T)
{
  const auto k = [&](double t) {
    const double r = eos->r(eos, p, t);
    return m->ka(eos, m, r, p, t, m->mu(eos, m, r, p, t));
  };
  const int n = 400;
  const double h = (T - T0) / n;
  double sum = k(T0) + k(T);
  for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * k(T0 + i * h);
  return sum * h / 3.0;
}

}  // namespace eqb_gas
