#pragma once
// The values of a saved restart set as the program wrote it: every rank's
// data file "<folder>/<set>@<r>" read whole, each record's values keyed by
// its cluster number (cell or node).
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace kavex_test {

inline std::map<std::uint32_t, std::vector<double>> saved_set_values(const std::string& folder, const std::string& set,
                                                                     int ranks, std::size_t width)
{
  std::map<std::uint32_t, std::vector<double>> values;
  const std::size_t record = sizeof(std::uint32_t) + width * sizeof(double);
  for (int r = 1; r <= ranks; ++r) {
    const std::string data = read_file(folder + "/" + set + "@" + std::to_string(r));
    for (std::size_t at = 0; at + record <= data.size(); at += record) {
      std::uint32_t n = 0;
      std::vector<double> v(width);
      std::memcpy(&n, data.data() + at, sizeof n);
      std::memcpy(v.data(), data.data() + at + sizeof n, width * sizeof(double));
      values[n] = v;
    }
  }
  return values;
}

}  // namespace kavex_test
