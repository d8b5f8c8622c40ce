// The multi-component state after "zone_PACK" and the face states do not
// depend on the number of ranks: on a box of mixed cells whose own cells
// hold a smooth reacting-air field (the halos by the production exchange,
// the gradients and limiters exchanged as the loop does), the expanded
// values, the limited gradients and the two states of every face are
// written, by input cell and face number, in hexadecimal. The run on one
// rank writes the reference; the runs on two and four ranks compare with
// it. The expanded values and the first-order face states are compared bit
// for bit. Gradients are sums over a cell's faces or nodes whose order
// follows the partition, so they, the limiters and the second-order states
// are compared within 1e-11 of each column's largest magnitude. The
// system's summary is checked on the master and the other ranks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mcg_env.h"
#include "models/sys_mcg.h"
#include "models/sys_mcg_freestream.h"
#include "models/sys_mcg_recon.h"
#include "solver/solver_exchange.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_gradient.h"
#include "../solver/solver_support.h"

namespace {

using grid_fixture::shape;

std::string hex(double x)
{
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  char text[20];
  std::snprintf(text, sizeof text, "%016" PRIx64, bits);
  return text;
}

std::vector<double> numbers(const std::string& values)
{
  std::vector<double> out;
  std::istringstream in(values);
  for (std::string word; in >> word;) {
    const std::uint64_t bits = std::strtoull(word.c_str(), nullptr, 16);
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    out.push_back(x);
  }
  return out;
}

class McgRanks : public mcg_env::Fixture {};

TEST_F(McgRanks, PackAndFaceStatesAgreeOnAnyRankCount)
{
  const mcg_t* gas = mixture();
  ASSERT_NE(gas, nullptr);
  g_spatial_order = 2;
  for (double& a : g_axis_active.as_double) a = 1.0;
  solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  fv.ndesignations = 1;
  fv.designations[0] = EXCHANGE_MAP_CELLS;
  bc_get(2)->type = BC_NOSLIP_WALL;
  bc_get(4)->type = BC_SYMMETRY;
  ASSERT_EQ(declare({"-limiter", "venka.3d", "-cell.gradient", "green.gauss.cell", "-face.gradient", "hasselbacher"}), 1);
  ASSERT_EQ(build(shape::prism, 4 / g_world_size, 3, 3, {2.0, 1.0, 1.0}), 1);
  ASSERT_EQ(solver_send_sync(), 1);
  eos_t* eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
  ASSERT_EQ(eos_bind_system(eos, &g_freestream), 1);
  ASSERT_EQ(sys_mcg_complete_reference(sys_, eos, &g_freestream, nullptr, 1), 1);
  // Own cells and boundary ghosts from the field at their centroid.
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    const mcg_view_t v = mcg_view_t::of(&w);
    const zone_set_view_t q = view(zone, ZONE_SET_Q);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      if (c >= zone->grid.uns.build.idx_last_own && c < zone->grid.uns.build.idx_last_neig) continue;
      const double* x = zone_cell_geometry(zone).of(c) + ZONE_CELL_X;
      mcg_env::primitive_t s{0.3 + 0.1 * std::sin(3.0 * x[0]) + 0.05 * x[1],
                             {200.0 * x[1] + 30.0, -40.0 * x[2], 15.0 * std::cos(x[0])},
                             2000.0 + 800.0 * x[0] * x[2] + 300.0 * x[1],
                             {0.6 + 0.1 * x[2], 0.2 - 0.05 * x[0], 0.05 + 0.02 * x[1], 0.08, 0.07}};
      const std::vector<double> Q = mcg_env::conserved(gas, s);
      for (std::uint32_t k = 0; k < 9; ++k) q.of(c)[k] = Q[k];
      sys_mcg_expand_one(v, c, Q.data(), 0.0, true);
    }
    ASSERT_EQ(sys_uns_gradient_least_square_setup(&w), 1);
  }
  ASSERT_EQ(solver_exchange_run(solver_exchange_q, EXCHANGE_MAP_CELLS), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
  ASSERT_EQ(solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS), 1);
  // Records of this rank: own cells by input number, faces with an own cell
  // by input face number (a partition face comes from both of its ranks).
  std::vector<std::string> lines;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    const mcg_face_view_t fv_ = mcg_face_view_t::of(&w);
    const mcg_view_t& v = fv_.v;
    const mcg_recon_view_t& rv = fv_.rv;
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    for (std::uint32_t c = 0; c < own; ++c) {
      const std::uint32_t orig = zone->grid.uns.cell.data[c].orig;
      std::ostringstream exact, close;
      exact << "c " << orig;
      for (std::uint32_t k = 0; k < MCG_X_COUNT; ++k) exact << ' ' << hex(v.x[k][c]);
      exact << ' ' << hex(v.mu[c]);
      close << "g " << orig;
      for (int d = 0; d < 3; ++d) close << ' ' << hex(rv.grad_p[d][c]) << ' ' << hex(rv.grad_T[d][c]);
      for (std::uint32_t s = 0; s < 5; ++s)
        for (int d = 0; d < 3; ++d) close << ' ' << hex(rv.grad_species[3 * s + d][c]);
      close << ' ' << hex(rv.phi_r[c]) << ' ' << hex(rv.phi_Y[c]);
      close << ' ' << hex(rv.phi_p[c]);
      lines.push_back(exact.str());
      lines.push_back(close.str());
    }
    const auto* flags = static_cast<const std::uint64_t*>(zone->face_flags.data);
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      const std::uint32_t c0 = zone->stack.face_cell_0[f], c1 = zone->stack.face_cell_1[f];
      if (c0 >= own && c1 >= own) continue;
      // Sides by input cell number, whichever cell a zone stores first.
      const bool swap = zone->grid.uns.cell.data[c0].orig > zone->grid.uns.cell.data[c1].orig;
      for (int order : {1, 2}) {
        mcg_face_state_t a, b;
        sys_mcg_face_states(fv_, sys_mcg_face_kind(flags[f], order), f, &a, &b);
        std::ostringstream line;
        line << "f" << order << ' ' << zone->stack.face_orig[f];
        for (const mcg_face_state_t* side : {swap ? &b : &a, swap ? &a : &b}) {
          for (double value : {side->r, side->p, side->T, side->u, side->v, side->w, side->E, side->H, side->c})
            line << ' ' << hex(value);
          for (std::uint32_t s = 0; s < 5; ++s) line << ' ' << hex(side->Y[s]);
        }
        lines.push_back(line.str());
      }
    }
  }
  std::string mine;
  for (const std::string& l : lines) mine += l + "\n";
  const std::vector<char> all = solver_test::gather_all(std::vector<char>(mine.begin(), mine.end()));
  if (g_world_rank != 0) return;
  std::map<std::string, std::string> records;  // key -> values; a repeated key must repeat its values
  std::istringstream in(std::string(all.begin(), all.end()));
  for (std::string line; std::getline(in, line);) {
    const std::size_t second = line.find(' ', 3);
    const std::string key = line.substr(0, second), values = line.substr(second);
    const auto [at, inserted] = records.emplace(key, values);
    EXPECT_TRUE(inserted || at->second == values) << "two ranks disagree on " << key;
  }
  const std::string reference = "mcg_ranks_reference.txt";  // in the tests' working folder
  if (g_world_size == 1) {
    std::ofstream out(reference);
    for (const auto& [key, values] : records) out << key << values << "\n";
    ASSERT_TRUE(out.good());
    return;
  }
  std::ifstream ref(reference);
  ASSERT_TRUE(ref.good()) << "the run on one rank writes " << reference;
  std::vector<std::pair<std::string, std::string>> expected;
  for (std::string line; std::getline(ref, line);) {
    const std::size_t second = line.find(' ', 3);
    expected.emplace_back(line.substr(0, second), line.substr(second));
  }
  ASSERT_EQ(expected.size(), records.size());
  // Largest magnitude of each column of a tolerance record kind.
  std::map<std::string, std::vector<double>> scale;
  for (const auto& [key, values] : expected) {
    const std::string kind = key.substr(0, key.find(' '));
    std::vector<double>& top = scale[kind];
    const std::vector<double> x = numbers(values);
    top.resize(x.size(), 0.0);
    for (std::size_t k = 0; k < x.size(); ++k) top[k] = std::max(top[k], std::fabs(x[k]));
  }
  for (const auto& [key, values] : expected) {
    const auto it = records.find(key);
    ASSERT_NE(it, records.end()) << key;
    const std::string kind = key.substr(0, key.find(' '));
    if (kind == "c" || kind == "f1") {
      EXPECT_EQ(it->second, values) << key;
      continue;
    }
    const std::vector<double> want = numbers(values), got = numbers(it->second);
    ASSERT_EQ(got.size(), want.size()) << key;
    for (std::size_t k = 0; k < want.size(); ++k)
      EXPECT_LE(std::fabs(got[k] - want[k]), 1e-11 * scale[kind][k]) << key << " column " << k;
  }
}

// The summary: nothing and 0 off the master; 1 and nothing on a master
// without zones; with zones the seventeen lines of the first cluster's free
// stream, the reference block and the system's settings, the values against
// the mixture's own relations.
TEST_F(McgRanks, SummaryOnTheMaster)
{
  const mcg_t* gas = mixture();
  ASSERT_NE(gas, nullptr);
  ASSERT_EQ(declare({"-implicit.jacobi", "-convection.noslip.diagonal", "analytic", "-cell.gradient",
                     "least.square.1", "-face.gradient", "hasselbacher"}),
            1);
  const auto summary = [&](int* result) {
    std::FILE* out = std::tmpfile();
    *result = sys_uns_compressible_fluid_mcg_print_summary(sys_, out);
    std::rewind(out);
    std::vector<std::string> lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out)) lines.emplace_back(buffer);
    std::fclose(out);
    return lines;
  };
  int result = -1;
  EXPECT_TRUE(summary(&result).empty());
  EXPECT_EQ(result, g_world_rank == 0 ? 1 : 0);
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  g_freestream = bc_param_t{};
  g_freestream.p = {5000.0, 1};
  g_freestream.T = {1500.0, 1};
  g_freestream.mach = {3.0, 1};
  g_freestream.alpha = {5.0, 1};
  ASSERT_EQ(cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_initialize_freestream, nullptr), 1);
  const std::vector<std::string> lines = summary(&result);
  if (g_world_rank != 0) {
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(lines.empty());
    return;
  }
  EXPECT_EQ(result, 1);
  ASSERT_EQ(lines.size(), 17u);
  std::vector<double> Y(gas->ns);
  for (std::uint32_t k = 0; k < gas->ns; ++k) Y[k] = gas->species[k].Y;
  const double R = mcg_gas_constant(gas, Y.data()), cp = mcg_cp(gas, Y.data(), 1500.0);
  const double r = 5000.0 / (R * 1500.0), c = std::sqrt(cp / (cp - R) * R * 1500.0), V = 3.0 * c;
  const double a = 5.0 * std::acos(-1.0) / 180.0;
  struct number_line_t {
    const char* name;
    std::vector<double> values;
    const char* unit;
  };
  const number_line_t numbers_[] = {
      {"r", {r}, "[kg]/[m]^3"},
      {"p", {5000.0}, "[pa]"},
      {"T", {1500.0}, "[K]"},
      {"u", {V * std::cos(a)}, "[m]/[s]"},
      {"v", {0.0}, "[m]/[s]"},
      {"w", {V * std::sin(a)}, "[m]/[s]"},
      {"c", {c}, "[m]/[s]"},
      {"q", {0.5 * r * V * V}, "[pa]"},
      {"mu", {gas->mu(gas, Y.data(), 1500.0, 5000.0)}, "[pa][s]"},
  };
  EXPECT_NE(lines[0].find("unstructured; Chemical Non-Equilibrium"), std::string::npos) << lines[0];
  // " %16s = value unit": the name right-aligned in 16 columns.
  const auto field = [](const std::string& line, const char* name) {
    const std::string head = std::string(16 - std::strlen(name), ' ') + name + " = ";
    const std::size_t at = line.find(head);
    return at == std::string::npos ? std::string() : line.substr(at + head.size());
  };
  for (std::size_t k = 0; k < std::size(numbers_); ++k) {
    const number_line_t& n = numbers_[k];
    const std::string rest = field(lines[1 + k], n.name);
    ASSERT_FALSE(rest.empty()) << lines[1 + k];
    char* end = nullptr;
    const double x = std::strtod(rest.c_str(), &end);
    EXPECT_NEAR(x, n.values[0], 1e-9 * std::fabs(n.values[0]) + 1e-12) << n.name;
    EXPECT_EQ(std::string(end), std::string(" ") + n.unit + "\n") << n.name;
  }
  EXPECT_EQ(field(lines[10], "cY (mass)"), std::string(gas->composition) + "\n");
  const double lift[3] = {-std::sin(a), 0.0, std::cos(a)}, drag[3] = {std::cos(a), 0.0, std::sin(a)};
  for (int d = 0; d < 2; ++d) {
    const std::string rest = field(lines[11 + d], d == 0 ? "lift" : "drag");
    double x[3];
    ASSERT_EQ(std::sscanf(rest.c_str(), "[%lf, %lf, %lf]", &x[0], &x[1], &x[2]), 3) << lines[11 + d];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[k], (d == 0 ? lift : drag)[k], 1e-13);
  }
  EXPECT_EQ(field(lines[13], "jacobi"), "yes\n");
  EXPECT_EQ(field(lines[14], "conv noslip"), "analytic wall diagonal\n");
  EXPECT_EQ(field(lines[15], "cell grad"), "least.square.1\n");
  EXPECT_EQ(field(lines[16], "face grad"), "hasselbacher\n");
}

}  // namespace
