#pragma once
// Reading the binary grid files back in the tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "grid/uns_bin.h"
#include "support/run_command.h"

namespace grid_test {

template <typename T>
std::vector<T> read_records(const std::string& path)
{
  const std::string bytes = kavex_test::read_file(path);
  std::vector<T> out(bytes.size() / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

inline std::vector<std::uint32_t> words(const std::string& path) { return read_records<std::uint32_t>(path); }

struct cel_t {
  std::uint32_t v[8];
};

struct grid_bin_t {
  std::vector<double> vrt;
  std::vector<cel_t> cel;
  std::vector<uns_bnd_rec_t> bnd;
  std::vector<uns_face_rec_t> fac;
  std::vector<std::uint32_t> adj;
  std::vector<std::uint32_t> rnk;
  std::string nam;
  std::string cnv;
};

inline grid_bin_t load(const std::string& prefix)
{
  grid_bin_t g;
  g.vrt = read_records<double>(prefix + ".vrt+32");
  g.cel = read_records<cel_t>(prefix + ".cel+32");
  g.bnd = read_records<uns_bnd_rec_t>(prefix + ".bnd+32");
  g.fac = read_records<uns_face_rec_t>(prefix + ".fac+32");
  g.adj = words(prefix + ".adj+32");
  g.rnk = words(prefix + ".rnk+32");
  g.nam = kavex_test::read_file(prefix + ".nam+32");
  g.cnv = kavex_test::read_file(prefix + ".cnv");
  return g;
}

}  // namespace grid_test
