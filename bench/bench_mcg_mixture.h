#pragma once
// The mixtures of the multi-component benchmarks: five-species air, and
// eleven species with the ions and the electron, whose transport fits are
// those of their neutral parents (the costs of a viscous face, not its
// physics). One mixture per process; mixture(n) rebuilds it when n changes.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "core/unique.h"

namespace bench_mcg {

constexpr const char* kAir5 = "N2=0.7, O2=0.1, NO=0.05, N=0.1, O=0.05, ";
constexpr const char* kAir11 =
    "N2=0.6, O2=0.1, NO=0.05, N=0.1, O=0.05, N2+=0.02, O2+=0.02, NO+=0.02, N+=0.02, O+=0.01999, e=0.00001, ";

// The shipped transport fits with the ions and the electron given those of
// their neutral parents: the costs of a viscous face, not its physics.
inline std::string transport_with_ions()
{
  std::ifstream in(std::string(KAVEX_DATA_DIR) + "/hype/transport.dat");
  std::vector<std::vector<std::string>> blocks;  // name line, then its fit lines
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ' ') blocks.emplace_back();
    if (!blocks.empty()) blocks.back().push_back(line);
  }
  std::ostringstream out;
  for (const auto& b : blocks)
    for (const auto& l : b) out << l << "\n";
  const char* pairs[][2] = {{"N2+", "N2"}, {"O2+", "O2"}, {"NO+", "NO"}, {"N+", "N"}, {"O+", "O"}, {"e", "N"}};
  for (const auto& p : pairs)
    for (const auto& b : blocks) {
      if (b[0].compare(0, 18, (std::string(p[1]) + std::string(18, ' ')).substr(0, 18)) != 0) continue;
      out << (std::string(p[0]) + std::string(18, ' ')).substr(0, 18) << b[0].substr(18) << "\n";
      for (std::size_t i = 1; i < b.size(); ++i) out << b[i] << "\n";
    }
  const std::string path = "bench_mcg_transport.dat";
  std::ofstream(path) << out.str();
  return path;
}

// Builds the one mixture of the process (replacing the previous one).
inline const mcg_t* mixture(int species)
{
  static int built = 0;
  static std::string transport;
  if (built == species) return mcg_get(0);
  if (!std::getenv("VONTAR_DATA")) setenv("VONTAR_DATA", KAVEX_DATA_DIR, 1);
  if (transport.empty()) transport = transport_with_ions();
  unique_free();
  mcg_dealloc();
  mcg_specie_dealloc();
  unique_init();
  mcg_init();
  mcg_specie_init();
  mcg_set_switches(mcg_switches_t{2, 1, nullptr});
  mcg_setup_t o;
  o.id = unique_next_id();
  o.name = "air";
  o.composition = species == 5 ? kAir5 : kAir11;
  o.ns = static_cast<std::uint32_t>(species);
  o.kinetics = MCG_KINETICS_NONE;
  o.trns_db = transport.c_str();
  if (!mcg_setup(o)) std::abort();
  built = species;
  return mcg_get(0);
}

}  // namespace bench_mcg
