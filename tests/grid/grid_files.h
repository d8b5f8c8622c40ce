/*
 * Copies the files that share one prefix into vectors of fixed-size records and boils them down to
 * tables a test can compare with ==. The record types must match the bytes on disk, as nothing is
 * converted. The face and boundary tables sort nodes and rows, so the order of records does not
 * matter.
 */
#pragma once
// Reading the binary grid files back in the tests.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "grid/uns_bin.h"
#include "support/run_command.h"

namespace grid_test {

template <typename T>
std::vector<T> read_records(const std::string& path)
{
  const std::string bytes = kavex_test::read_file(path);
  // The division rounds down, so a trailing partial record is dropped: 70 bytes read as 32-byte
  // cells give 2. T must be trivially copyable.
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

// Tables of a converted grid that do not depend on the numbering of its
// cells, to compare two conversions of one grid.
inline std::vector<std::string> names_of(const std::string& nam)
{
  // Only text ended by a newline counts as a name; its position in the list is the patch number.
  std::vector<std::string> out;
  for (std::size_t p = 0, q; (q = nam.find('\n', p)) != std::string::npos; p = q + 1) out.push_back(nam.substr(p, q - p));
  return out;
}

// A face as a set of nodes and its two sides: a cell number or the patch
// name of a ghost.
using face_key_t = std::pair<std::vector<std::uint32_t>, std::multiset<std::string>>;

inline std::multiset<face_key_t> face_table(const grid_test::grid_bin_t& g)
{
  const auto names = names_of(g.nam);
  std::multiset<face_key_t> out;
  for (const auto& f : g.fac) {
    // The set drops repeated nodes, so a triangle stored with one node twice becomes a list of
    // three.
    std::set<std::uint32_t> nodes(f.node, f.node + 4);
    std::multiset<std::string> sides;
    // Numbers from the cell count up are ghosts: with 12 cells, side 14 is boundary record 2,
    // whose patch gives the name.
    for (std::uint32_t c : f.cell)
      sides.insert(c < g.cel.size() ? std::to_string(c) : "bnd:" + names.at(g.bnd.at(c - g.cel.size()).patch));
    out.insert({std::vector<std::uint32_t>(nodes.begin(), nodes.end()), sides});
  }
  return out;
}

inline std::multiset<std::pair<std::vector<std::uint32_t>, std::string>> boundary_table(const grid_test::grid_bin_t& g)
{
  const auto names = names_of(g.nam);
  std::multiset<std::pair<std::vector<std::uint32_t>, std::string>> out;
  for (const auto& b : g.bnd) {
    std::set<std::uint32_t> nodes(b.node, b.node + 4);
    out.insert({std::vector<std::uint32_t>(nodes.begin(), nodes.end()), names.at(b.patch)});
  }
  return out;
}

inline std::vector<std::set<std::uint32_t>> cell_nodes(const grid_test::grid_bin_t& g)
{
  // Entry i is cell i; a cell with repeated slots gives fewer than eight nodes.
  std::vector<std::set<std::uint32_t>> out;
  for (const auto& c : g.cel) out.emplace_back(c.v, c.v + 8);
  return out;
}

}  // namespace grid_test
