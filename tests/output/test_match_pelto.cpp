// Mapping a sister-solver (pelto) field onto the zones of a box of unit
// cells: blocks whose points sit on the cell centres give every cell the
// state of its own point; the expected states are computed here from the
// primitive values (rho E = p / (gamma - 1) + rho V^2 / 2 + rho h_f). Ties
// go to the first block, two-dimensional cases ignore z, the match cache is
// used and checked, damaged files fail with their message.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "chemistry/mcg.h"
#include "core/unique.h"
#include "gas/eos_ideal_gas.h"
#include "output/match_pelto.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone_env.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int32_t kQ = 454, kTurbulenceQ = 440;
constexpr double kGamma = 1.4, kR = 287.0, kHf = 1.5e3;

struct primitive_t {
  double r, u, v, w, p;
};
using field_f = std::function<primitive_t(double x, double y, double z)>;

primitive_t smooth(double x, double y, double z)
{
  return {1.0 + 0.1 * x + 0.01 * y + 0.001 * z, 10.0 * x, -3.0 * y, 0.5 * z, 1e5 * (1.0 + 0.05 * x * y + 0.01 * z)};
}

// A pelto block of ni x nj x nk points at (x0 + i, y0 + j, z0 + k) with the
// field at each point; the two layers around it hold states no cell may get.
// With a mixture, the arrays T and the mass fractions follow (T and Y of a
// point from `mixture`).
using mixture_f = std::function<void(double x, double y, double z, double* T, double* Y)>;
// k and omega at a point, for a run with a k-omega system.
using turbulence_f = std::function<std::array<double, 2>(double x, double y, double z)>;

std::array<double, 2> smooth_turbulence(double x, double y, double z) { return {1.0 + x + 0.1 * z, 100.0 + y}; }

void write_block(const std::string& prefix, int ni, int nj, int nk, std::array<double, 3> origin, const field_f& field,
                 bool drop_z = false, const mixture_f& mixture = nullptr, int species = 0,
                 const turbulence_f& turbulence = nullptr)
{
  const std::size_t n = std::size_t(ni) * nj * nk;
  std::vector<double> x(n), y(n), z(n);
  for (int k = 0; k < nk; ++k)
    for (int j = 0; j < nj; ++j)
      for (int i = 0; i < ni; ++i) {
        const std::size_t p = (std::size_t(k) * nj + j) * ni + i;
        x[p] = origin[0] + i, y[p] = origin[1] + j, z[p] = drop_z ? 0.0 : origin[2] + k;
      }
  std::ofstream g(prefix + ".xyz", std::ios::binary);
  const std::int32_t dims[3] = {ni, nj, nk};
  g.write(reinterpret_cast<const char*>(dims), sizeof dims);
  for (auto* a : {&x, &y, &z}) g.write(reinterpret_cast<const char*>(a->data()), static_cast<std::streamsize>(n * 8));
  const std::uint64_t NI = ni + 4, NJ = nj + 4, NK = nk + 4, N = NI * NJ * NK;
  const std::size_t first_turbulence = mixture ? 6 + species : 5;
  std::vector<std::vector<double>> arrays(first_turbulence + (turbulence ? 2 : 0), std::vector<double>(N, -7.0));
  for (int k = 0; k < nk; ++k)
    for (int j = 0; j < nj; ++j)
      for (int i = 0; i < ni; ++i) {
        const std::size_t p = (std::size_t(k) * nj + j) * ni + i;
        const primitive_t s = field(x[p], y[p], origin[2] + k);
        const std::size_t at = ((std::size_t(k) + 2) * NJ + (j + 2)) * NI + (i + 2);
        arrays[0][at] = s.r, arrays[1][at] = s.u, arrays[2][at] = s.v, arrays[3][at] = s.w, arrays[4][at] = s.p;
        if (turbulence) {
          const std::array<double, 2> t = turbulence(x[p], y[p], origin[2] + k);
          arrays[first_turbulence][at] = t[0], arrays[first_turbulence + 1][at] = t[1];
        }
        if (!mixture) continue;
        std::vector<double> Y(static_cast<std::size_t>(species));
        mixture(x[p], y[p], origin[2] + k, &arrays[5][at], Y.data());
        for (int sp = 0; sp < species; ++sp) arrays[6 + sp][at] = Y[sp];
      }
  std::ofstream f(prefix + ".load", std::ios::binary);
  const std::uint64_t head[4] = {0, NI, NJ, NK};
  const double reals[4] = {0, 0, 0, 0};
  f.write(reinterpret_cast<const char*>(head), sizeof head);
  f.write(reinterpret_cast<const char*>(reals), sizeof reals);
  for (const auto& a : arrays) f.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(N * 8));
}

class Pelto : public zone_env::Env {
 protected:
  system_t flow{}, k_omega{};
  eos_t eos{};
  std::string dir;
  std::vector<std::string> prefixes;
  std::vector<char*> texts;

  void SetUp() override
  {
    zone_env::Env::SetUp();
    declare_system(&flow, "flow", 5, kQ);
    declare_system(&k_omega, "k-omega", 2, kTurbulenceQ);
    eos.R = kR, eos.gamma = kGamma, eos.h_f = kHf;
    eos.T = eos_ideal_gas_T;
    eos.e = eos_ideal_gas_e;
    dir = zone_env::shared_dir("pelto");
    zone_env::write_shared(dir + "/box", grid_fixture::make_box(4, 3, 2, grid_fixture::shape::hexa, {4, 3, 2}), g_world_size);
    ASSERT_EQ(declare(), 1);
    ASSERT_EQ(read_clusters(clusters()), 1);
  }
  // A finite-volume system of neq conserved values from cell slot q on.
  static void declare_system(system_t* system, const char* name, int neq, std::int32_t q)
  {
    for (std::int32_t k = q; k < q + neq; ++k) g_solver.solver[PARALLEL_SOLVER_FV].cell_slots[k] = -2;
    system_pending_defaults(system);
    system->designation = PARALLEL_SOLVER_FV;
    system->neq = neq;
    system->name = name;
    system->sets[SYSTEM_SET_Q] = q;
    system_pending_add(system);
  }
  // What a case declares beyond the two systems before the grid is read.
  virtual int declare() { return 1; }
  // The clusters read, all at once as a run reads them.
  virtual std::vector<cluster_source_t> clusters() const { return {{"box", dir + "/box"}}; }
  void TearDown() override
  {
    // The list is the test's own: the cluster must not release it.
    cluster_cluster(0)->load_paths = cluster_list_t{};
    zone_env::Env::TearDown();
    system_list_clear();
  }
  // Blocks written by world rank 0, named in the cluster's prefix list.
  void blocks(const std::vector<std::function<void(const std::string&)>>& writers)
  {
    prefixes.clear();
    for (std::size_t b = 0; b < writers.size(); ++b) {
      prefixes.push_back(dir + "/block" + std::to_string(b));
      if (g_world_rank == 0) writers[b](prefixes.back());
    }
    MPI_Barrier(MPI_COMM_WORLD);
    texts.clear();
    for (std::string& p : prefixes) texts.push_back(p.data());
    cluster_t* c = cluster_cluster(0);
    c->load_paths.data = texts.data();
    c->load_paths.count = texts.size();
  }
  int map(bool three_d = true, const char* cache = nullptr, const system_t* turbulence = nullptr)
  {
    testing::internal::CaptureStdout();
    const int ok =
        match_pelto_to_kavex(cluster_cluster(0), &flow, {three_d, false, false, false, &eos, cache, turbulence});
    testing::internal::GetCapturedStdout();
    return ok;
  }
  // Cells whose state is not the field's at the point expected_of(centre).
  long wrong(const field_f& field, const std::function<std::array<double, 3>(double, double, double)>& point_of)
  {
    long bad = 0;
    zone_t* zone = zone_zone(0);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, &flow), 5, ZONE_SET_Q);
    for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
      const auto p = point_of(zone->stack.cell[ZONE_CELL_X][c], zone->stack.cell[ZONE_CELL_Y][c],
                              zone->stack.cell[ZONE_CELL_Z][c]);
      const primitive_t s = field(p[0], p[1], p[2]);
      const double V2 = s.u * s.u + s.v * s.v + s.w * s.w;
      const double expected[5] = {s.r, s.r * s.u, s.r * s.v, s.r * s.w,
                                  s.p / (kGamma - 1.0) + 0.5 * s.r * V2 + s.r * kHf};
      for (int k = 0; k < 5; ++k) bad += std::fabs(q.of(c)[k] - expected[k]) > 1e-12 * (1.0 + std::fabs(expected[k]));
    }
    MPI_Allreduce(MPI_IN_PLACE, &bad, 1, MPI_LONG, MPI_SUM, MPI_COMM_WORLD);
    return bad;
  }
  static std::array<double, 3> same(double x, double y, double z) { return {x, y, z}; }
  // Cells whose k-omega state is not rho k, rho omega of the field at their centre.
  long wrong_turbulence(const turbulence_f& turbulence)
  {
    long bad = 0;
    zone_t* zone = zone_zone(0);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, &k_omega), 2, ZONE_SET_Q);
    for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
      const double x = zone->stack.cell[ZONE_CELL_X][c], y = zone->stack.cell[ZONE_CELL_Y][c],
                   z = zone->stack.cell[ZONE_CELL_Z][c];
      const double r = smooth(x, y, z).r;
      const std::array<double, 2> t = turbulence(x, y, z);
      for (int k = 0; k < 2; ++k) bad += std::fabs(q.of(c)[k] - r * t[k]) > 1e-12 * r * t[k];
    }
    MPI_Allreduce(MPI_IN_PLACE, &bad, 1, MPI_LONG, MPI_SUM, MPI_COMM_WORLD);
    return bad;
  }
};

TEST_F(Pelto, PointsOnTheCentresGiveEveryCellItsState)
{
  blocks({[](const std::string& p) { write_block(p, 4, 3, 2, {0.5, 0.5, 0.5}, smooth); }});
  ASSERT_EQ(map(), 1);
  EXPECT_EQ(wrong(smooth, same), 0);
}

// Two blocks side by side; a third, a copy of the first with other values,
// listed before it: of equal distances the first block found wins.
TEST_F(Pelto, SeveralBlocksAndTies)
{
  auto other = [](double x, double y, double z) {
    primitive_t s = smooth(x, y, z);
    s.p *= 2.0;
    return s;
  };
  blocks({[&](const std::string& p) { write_block(p, 2, 3, 2, {0.5, 0.5, 0.5}, other); },
          [](const std::string& p) { write_block(p, 2, 3, 2, {0.5, 0.5, 0.5}, smooth); },
          [](const std::string& p) { write_block(p, 2, 3, 2, {2.5, 0.5, 0.5}, smooth); }});
  ASSERT_EQ(map(), 1);
  auto expected = [&](double x, double y, double z) { return x < 2.0 ? other(x, y, z) : smooth(x, y, z); };
  EXPECT_EQ(wrong(expected, same), 0);
}

// Points shifted off the centres still find the nearest one; with z left
// out (a two-dimensional case) a flat block serves every layer of cells.
TEST_F(Pelto, NearestPointAndTwoDimensions)
{
  blocks({[](const std::string& p) { write_block(p, 4, 3, 2, {0.7, 0.35, 0.6}, smooth); }});
  ASSERT_EQ(map(), 1);
  EXPECT_EQ(wrong(smooth, [](double x, double y, double z) {
              return std::array<double, 3>{x + 0.2, y - 0.15, z + 0.1};
            }),
            0);
  blocks({[](const std::string& p) { write_block(p, 4, 3, 1, {0.5, 0.5, 0.5}, smooth, true); }});
  ASSERT_EQ(map(false), 1);
  EXPECT_EQ(wrong(smooth, [](double x, double y, double) { return std::array<double, 3>{x, y, 0.5}; }), 0);
}

// The cache holds the matches of the grids and centres it is named after; a
// cache that does not fit is reported and the search runs again.
TEST_F(Pelto, MatchCache)
{
  const std::string cache = dir + "/cache-np" + std::to_string(g_world_size) + "-rank" + std::to_string(g_world_rank) + "/";
  fs::create_directories(cache);
  blocks({[](const std::string& p) { write_block(p, 4, 3, 2, {0.5, 0.5, 0.5}, smooth); }});
  ASSERT_EQ(map(true, cache.c_str()), 1);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(cache)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const std::uint32_t n = zone_interior_cells(zone_zone(0));
  ASSERT_EQ(fs::file_size(files[0]), 8u * n);
  // Cell 0 pointed at cell 1's point: the mapping follows the cache.
  std::fstream f(files[0], std::ios::in | std::ios::out | std::ios::binary);
  std::int32_t pos[2];
  f.seekg(4 * n);
  f.read(reinterpret_cast<char*>(pos), 8);
  f.seekp(4 * n);
  f.write(reinterpret_cast<const char*>(&pos[1]), 4);
  f.close();
  ASSERT_EQ(map(true, cache.c_str()), 1);
  EXPECT_GT(wrong(smooth, same), 0);
  // Cut short: warning 16, the search runs, every cell is right again.
  fs::resize_file(files[0], 8u * n - 4);
  testing::internal::CaptureStderr();
  ASSERT_EQ(map(true, cache.c_str()), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unable to read file:'" + files[0].string() + "'"), std::string::npos) << err;
  EXPECT_EQ(wrong(smooth, same), 0);
  EXPECT_EQ(fs::file_size(files[0]), 8u * n);
}

// A mixture field: every cell gets the multi-component state of its point,
// at the density of p, T and its mass fractions, r = p / (R(Y) T).
void air_at(double x, double y, double z, double* T, double* Y)
{
  *T = 1500.0 + 100.0 * x;
  const double a = 0.05 * y, b = 0.02 * z;
  const double values[5] = {0.7 - a, 0.2 - b, 0.02 + a, 0.03 + b, 0.05};
  for (int k = 0; k < 5; ++k) Y[k] = values[k];
}

// The five-species air and its nine-equation system, and a second cluster of
// the same box read with the first.
class PeltoMixture : public Pelto {
 protected:
  static constexpr std::int32_t kMixtureQ = 600;
  system_t mixture_flow{};

  int declare() override
  {
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
    mcg_init();
    mcg_specie_init();
    mcg_set_switches(mcg_switches_t{2, 0, nullptr});
    mcg_setup_t o;
    o.id = unique_next_id();
    o.name = "air";
    o.composition = "N2=0.767, O2=0.233, NO=0, N=0, O=0, ";
    o.ns = 5;
    o.kinetics = MCG_KINETICS_NONE;
    if (mcg_setup(o) != 1) return 0;
    declare_system(&mixture_flow, "mixture", 9, kMixtureQ);
    return 1;
  }
  std::vector<cluster_source_t> clusters() const override { return {{"box", dir + "/box"}, {"box2", dir + "/box"}}; }
  void TearDown() override
  {
    if (cluster_count() > 1) cluster_cluster(1)->load_paths = cluster_list_t{};
    Pelto::TearDown();
    mcg_dealloc();
    mcg_specie_dealloc();
    mcg_set_switches(mcg_switches_t{});
  }
};

TEST_F(PeltoMixture, MixtureStateAtThePointsDensity)
{
  const mcg_t* gas = mcg_get(0);
  blocks({[](const std::string& p) { write_block(p, 4, 3, 2, {0.5, 0.5, 0.5}, smooth, false, air_at, 5); }});
  cluster_t* second = cluster_cluster(1);
  second->load_paths = cluster_cluster(0)->load_paths;
  testing::internal::CaptureStdout();
  ASSERT_EQ(match_pelto_to_kavex(second, &mixture_flow, {true, false, false, true, &eos, nullptr}), 1);
  testing::internal::GetCapturedStdout();
  zone_t* zone = nullptr;
  for (std::uint32_t z = 0; z < zone_count(); ++z)
    if (zone_zone(z)->cluster == second->position) zone = zone_zone(z);
  ASSERT_NE(zone, nullptr);
  const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, &mixture_flow), 9, ZONE_SET_Q);
  ASSERT_TRUE(q);
  long bad = 0;
  for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
    const double x = zone->stack.cell[ZONE_CELL_X][c], y = zone->stack.cell[ZONE_CELL_Y][c],
                 z = zone->stack.cell[ZONE_CELL_Z][c];
    const primitive_t s = smooth(x, y, z);
    double T = 0.0, Y[5];
    air_at(x, y, z, &T, Y);
    const double r = s.p / (mcg_gas_constant(gas, Y) * T);
    const double want[9] = {r * s.u, r * s.v, r * s.w,
                            r * (mcg_e(gas, Y, T) + 0.5 * (s.u * s.u + s.v * s.v + s.w * s.w)),
                            r * Y[0], r * Y[1], r * Y[2], r * Y[3], r * Y[4]};
    for (int k = 0; k < 9; ++k) bad += std::fabs(q.of(c)[k] - want[k]) > 1e-12 * (1.0 + std::fabs(want[k]));
  }
  EXPECT_EQ(bad, 0);
}

// A k-omega run reads k and omega after the state and gives its system
// rho k and rho omega; a flow file without them, or omega not above 0, fails.
TEST_F(Pelto, KOmegaRunsTakeRhoKAndRhoOmega)
{
  blocks({[](const std::string& p) {
    write_block(p, 4, 3, 2, {0.5, 0.5, 0.5}, smooth, false, nullptr, 0, smooth_turbulence);
  }});
  ASSERT_EQ(map(true, nullptr, &k_omega), 1);
  EXPECT_EQ(wrong(smooth, same), 0);
  EXPECT_EQ(wrong_turbulence(smooth_turbulence), 0);
  auto fails_with = [&](const std::string& what) {
    testing::internal::CaptureStderr();
    int failed = !map(true, nullptr, &k_omega);
    const std::string err = testing::internal::GetCapturedStderr();
    int seen = err.find("bad file format: '" + prefixes[0] + ".load':") != std::string::npos;
    MPI_Allreduce(MPI_IN_PLACE, &failed, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &seen, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    EXPECT_EQ(failed, 1) << what;
    EXPECT_EQ(seen, 1) << what << ": " << err;
  };
  blocks({[](const std::string& p) { write_block(p, 4, 3, 2, {0.5, 0.5, 0.5}, smooth); }});
  fails_with("no k-omega arrays");
  blocks({[](const std::string& p) {
    write_block(p, 4, 3, 2, {0.5, 0.5, 0.5}, smooth, false, nullptr, 0, [](double x, double y, double z) {
      std::array<double, 2> t = smooth_turbulence(x, y, z);
      if (x < 1.0 && y < 1.0 && z < 1.0) t[1] = 0.0;
      return t;
    });
  }});
  fails_with("omega of 0");
}

TEST_F(Pelto, DamagedFilesFailWithTheirMessage)
{
  const struct {
    const char* name;
    std::function<void(const std::string&)> damage;
    std::string message;
  } cases[] = {
      {"missing grid", [](const std::string& p) { fs::remove(p + ".xyz"); }, "unable to open file:'{}.xyz'"},
      {"short grid", [](const std::string& p) { fs::resize_file(p + ".xyz", 20); }, "bad file format: '{}.xyz':20"},
      {"flow of another grid",
       [](const std::string& p) {
         std::fstream f(p + ".load", std::ios::in | std::ios::out | std::ios::binary);
         const std::uint64_t NI = 9;
         f.seekp(8);
         f.write(reinterpret_cast<const char*>(&NI), 8);
       },
       "bad file format: '{}.load':9"},
      {"short flow", [](const std::string& p) { fs::resize_file(p + ".load", fs::file_size(p + ".load") - 8); },
       "bad file format: '{}.load':"},
      {"negative pressure",
       [](const std::string& p) {
         write_block(p, 4, 3, 2, {0.5, 0.5, 0.5}, [](double x, double y, double z) {
           primitive_t s = smooth(x, y, z);
           if (x > 3.0 && y > 2.0 && z > 1.0) s.p = -1.0;
           return s;
         });
       },
       "bad file format: '{}.load':"},
  };
  for (const auto& c : cases) {
    blocks({[&](const std::string& p) {
      write_block(p, 4, 3, 2, {0.5, 0.5, 0.5}, smooth);
      c.damage(p);
    }});
    testing::internal::CaptureStderr();
    const int ok = map();
    const std::string err = testing::internal::GetCapturedStderr();
    std::string message = c.message;
    message.replace(message.find("{}"), 2, prefixes[0]);
    // The negative pressure sits in the last cell: only the rank holding it fails.
    int failed = !ok, seen = err.find(message) != std::string::npos;
    MPI_Allreduce(MPI_IN_PLACE, &failed, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &seen, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    EXPECT_EQ(failed, 1) << c.name;
    EXPECT_EQ(seen, 1) << c.name << ": " << err;
  }
}

}  // namespace
