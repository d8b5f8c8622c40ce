// The implicit marches of the multi-component system in whole runs, on 1 and
// 4 ranks: the point-implicit sweeps ("implicit.pgs") and the PETSc solve
// ("implicit.petsc") with the Steger-Warming blocks, the slip-wall blocks
// and the chemistry's Jacobian reach the field the explicit march
// converges to, within 1e-6 of each conserved quantity's scale, in far
// fewer iterations:
//   - the air5-box case: reacting air at rest in a closed box relaxing to
//     chemical equilibrium (Steger-Warming fluxes: at rest the AUSM+-up
//     pressure diffusion is far stiffer than the split-flux blocks, and the
//     sweeps stand no CFL number above 1 with it);
//   - the air5-wedge case at first order on a coarse sector, frozen (the
//     single pass "implicit.sp.petsc" too);
//   - the same wedge reacting, on a sector of 0.2 m where the chemistry
//     behind the shock is resolved: the two implicit marches reach one
//     field, and the explicit march started there keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "mcg_whole_run.h"
#include "models/sys_mcg_expand.h"
#include "support/petsc_environment.h"
#include "zone/zone_worker.h"

namespace {

using solver_test::given;

// The closed box has a steady state at rest for every density and energy:
// only conservation picks the one the explicit march reaches, and an
// implicit step conserves mass and energy only as far as its linear system
// is solved. The PETSc solves are taken tight (the default "-ksp_rtol" 1e-2
// and 30 Krylov iterations leave 1.6e-4 of drift on four ranks), the sweeps
// many (100; 6 leave 1e-2).
const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment({"-ksp_rtol", "1e-10", "-ksp_max_it", "500"}));

constexpr double kDeg = M_PI / 180.0;

// Every own cell of every rank: centroid x, y, z, then the conserved set.
struct field_t {
  std::uint32_t n = 0;
  std::vector<std::vector<double>> cells;
  std::uint32_t iterations = 0;
  int status = 0;
};

bool by_position(const std::vector<double>& a, const std::vector<double>& b)
{
  for (int d = 0; d < 3; ++d)
    if (a[d] != b[d]) return a[d] < b[d];
  return false;
}

// The largest difference of two fields over the scale of each quantity: the
// momenta over the largest |r u| plus r c, the energy over the largest
// |r E|, the partial densities over the largest density.
double difference(const field_t& a, const field_t& b)
{
  if (a.cells.size() != b.cells.size() || a.cells.empty() || a.n != b.n) return HUGE_VAL;
  const std::uint32_t n = a.n;
  double momentum = 0.0, energy = 0.0, density = 0.0, pressure_scale = 0.0;
  for (const auto& c : a.cells) {
    const double* Q = c.data() + 3;
    double r = 0.0;
    for (std::uint32_t s = 4; s < n; ++s) r += Q[s];
    density = std::max(density, r);
    momentum = std::max(momentum, std::sqrt(Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2]));
    energy = std::max(energy, std::fabs(Q[3]));
    pressure_scale = std::max(pressure_scale, std::sqrt(r * std::fabs(Q[3])));  // about r c
  }
  momentum += pressure_scale;
  double worst = 0.0;
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    for (int d = 0; d < 3; ++d)
      if (a.cells[i][d] != b.cells[i][d]) return HUGE_VAL;
    for (std::uint32_t k = 0; k < n; ++k) {
      const double scale = k < 3 ? momentum : k == 3 ? energy : density;
      worst = std::max(worst, std::fabs(a.cells[i][3 + k] - b.cells[i][3 + k]) / scale);
    }
  }
  return worst;
}

struct march_t {
  const char* name;
  time_march_e march;
  std::vector<std::string> ramp;  // "-time.step" start steps law end
  std::uint32_t sweeps = 2;       // "-sweeps"
};

struct case_t {
  const char* kinetics;  // "none" or "laminar"
  double p, T, speed;
  const char* flux;
  int order;
  const char* decades;
};

class McgImplicit : public solver_test::McgWholeRun {
 protected:
  McgImplicit() : McgWholeRun("mcgimplicit") {}
  void SetUp() override
  {
    McgWholeRun::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  }

  // One whole run on the grid `write` leaves under dir_/grid, from the free
  // stream or from `start` (every own and halo cell at the same centroid).
  template <class Write, class Boundaries>
  field_t run(const case_t& c, const march_t& m, std::uint32_t limit, Write write, Boundaries boundaries,
              const field_t* start = nullptr)
  {
    mcg_setup_t o;
    o.name = "air";
    o.composition = "N2=0.767, O2=0.233, NO=0, N=0, O=0, ";
    o.ns = 5;
    o.kinetics = std::string(c.kinetics) == "laminar" ? MCG_KINETICS_LAMINAR : MCG_KINETICS_NONE;
    o.eqconst = MCG_EQCONST_GIBBS;
    o.react_db = KAVEX_SOURCE_DIR "/data/hype/air5.dat";
    field_t out;
    if (!mixture(o, false)) return out;
    g_spatial_order = c.order;
    g_convection_flux = std::string(c.flux) == "steger" ? CONVECTION_FLUX_STEGER : CONVECTION_FLUX_AUSM;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_time_march = m.march;
    g_sweeps = m.sweeps;
    g_steps = 0;
    g_dual_time = 0;
    g_iterations = limit;
    g_freestream.p = given(c.p);
    g_freestream.T = given(c.T);
    if (c.speed > 0.0)
      g_freestream.velocity_magnitude = given(c.speed);
    else
      g_freestream.u = given(0.0), g_freestream.v = given(0.0), g_freestream.w = given(0.0);
    std::vector<std::string> args = {"-time.step"};
    args.insert(args.end(), m.ramp.begin(), m.ramp.end());
    args.insert(args.end(), {"-iteration.convergence", c.decades, "-inviscid"});
    system_t* sys = declare("--system -type mcg.inviscid", args);
    if (!sys) return out;
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = boundaries(std::string(bc_get(b)->name));
    write(dir_ + "/grid");
    if (!read(dir_ + "/grid")) return out;
    const unsigned before = g_run.iteration_count;
    const int setup = solver_finite_volume_setup(nullptr);
    if (setup != 1) return out;
    if (start) place(sys, *start);
    out.status = solver_finite_volume_loop(setup);
    out.iterations = g_run.iteration_count - before;
    gather(sys, out);
    restart();
    return out;
  }

  static void gather(system_t* sys, field_t& f)
  {
    const std::uint32_t n = sys->neq;
    std::vector<double> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), n, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        mine.insert(mine.end(), g.of(c) + ZONE_CELL_X, g.of(c) + ZONE_CELL_X + 3);
        mine.insert(mine.end(), q.of(c), q.of(c) + n);
      }
    }
    const std::vector<double> all = solver_test::gather_all(mine);
    f.n = n;
    for (std::size_t i = 0; i + 3 + n <= all.size(); i += 3 + n) f.cells.emplace_back(all.begin() + i, all.begin() + i + 3 + n);
    std::sort(f.cells.begin(), f.cells.end(), by_position);
  }

  // The own and halo cells take the state of the cell at their centroid,
  // then are expanded.
  static void place(system_t* sys, const field_t& start)
  {
    const std::uint32_t n = sys->neq;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), n, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      const std::uint32_t cells = zone->grid.uns.build.idx_last_neig;
      for (std::uint32_t c = 0; c < cells; ++c) {
        std::vector<double> key(g.of(c) + ZONE_CELL_X, g.of(c) + ZONE_CELL_X + 3);
        const auto it = std::lower_bound(start.cells.begin(), start.cells.end(), key, by_position);
        ASSERT_TRUE(it != start.cells.end() && !by_position(key, *it)) << "cell " << c;
        std::copy(it->begin() + 3, it->end(), q.of(c));
      }
      zone_worker_t w;
      zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
      w.system = sys;
      w.kernels = zone_kernel_set_of(zone, sys);
      ASSERT_EQ(sys_mcg_expand_cells_inviscid(&w, 0, cells), 1);
    }
  }
};

// ---- the box ------------------------------------------------------------------------------------

// The case's AUSM+-up for the explicit march; the same state at rest is
// steady under the Steger-Warming fluxes of the implicit marches.
const case_t kBox{"laminar", 101325.0, 6000.0, 0.0, "ausm", 1, "-7"};
const case_t kBoxSplit{"laminar", 101325.0, 6000.0, 0.0, "steger", 1, "-8"};

void write_box(const std::string& prefix)
{
  zone_env::write_shared(prefix, grid_fixture::make_box(2 * g_world_size, 1, 1, grid_fixture::shape::hexa,
                                                       {0.01 * g_world_size, 0.005, 0.005}),
                         g_world_size);
}

std::int32_t all_symmetry(const std::string&) { return BC_SYMMETRY; }

TEST_F(McgImplicit, BoxReachesTheExplicitEquilibriumInFewIterations)
{
  const march_t explicit_march{"explicit.euler", TIME_MARCH_EXPLICIT_EULER, {"0.02", "1", "cfl.linear", "0.02"}};
  const field_t reference = run(kBox, explicit_march, 20000, write_box, all_symmetry);
  ASSERT_EQ(reference.status, 1);
  ASSERT_EQ(reference.cells.size(), static_cast<std::size_t>(2 * g_world_size));
  ASSERT_LT(reference.iterations, 20000u);
  // The box did react: O2 largely dissociated.
  const std::vector<double>& cell = reference.cells.front();
  double r = 0.0;
  for (int s = 0; s < 5; ++s) r += cell[7 + s];
  EXPECT_GT(cell[7 + 4] / r, 0.1);
  const march_t implicit[] = {
      {"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, {"1", "20", "cfl.linear", "10"}, 100},
      {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, {"1", "20", "cfl.linear", "10"}},
  };
  for (const march_t& m : implicit) {
    const field_t f = run(kBoxSplit, m, 2000, write_box, all_symmetry);
    ASSERT_EQ(f.status, 1) << m.name;
    EXPECT_LT(f.iterations, reference.iterations / 20) << m.name;
    EXPECT_LT(difference(f, reference), 1e-6) << m.name;
    if (g_world_rank == 0)
      std::printf("air5 box %s: %u iterations (explicit %u), difference %.2e\n", m.name, f.iterations,
                  reference.iterations, difference(f, reference));
  }
}

// ---- the wedge ----------------------------------------------------------------------------------

// A sector around the wedge's apex: nx cells along the rays from r0 to L
// (growing geometrically) by ny across, from the wedge at 30 degrees to the
// free stream at 44, one cell thick.
struct sector_t {
  int nx, ny;
  double r0, length, thickness;
};

auto sector_writer(const sector_t& s)
{
  return [s](const std::string& prefix) {
    grid_fixture::mesh_t m = grid_fixture::make_box(s.nx, s.ny, 1, grid_fixture::shape::hexa, {1.0, 1.0, s.thickness});
    if (g_world_rank == 0) {
      (void)grid_fixture::write_grid(prefix, m, g_world_size);
      for (auto& p : m.nodes) {
        const double r = s.r0 * std::pow(s.length / s.r0, p[0]), phi = (30.0 + 14.0 * p[1]) * kDeg;
        p[0] = r * std::cos(phi);
        p[1] = r * std::sin(phi);
      }
      ASSERT_TRUE(grid_fixture::write_all(prefix + ".vrt+32", m.nodes));
    }
    MPI_Barrier(MPI_COMM_WORLD);
  };
}

std::int32_t wedge_boundaries(const std::string& name)
{
  static const std::map<std::string, std::int32_t> types = {{"xmin", BC_FIXED}, {"xmax", BC_EXTRAP},
                                                            {"ymin", BC_SYMMETRY}, {"ymax", BC_FIXED},
                                                            {"zmin", BC_2D},     {"zmax", BC_2D}};
  return types.at(name);
}

const std::vector<std::string> kImplicitRamp = {"1", "50", "cfl.linear", "100"};

TEST_F(McgImplicit, FrozenWedgeReachesTheExplicitFieldInFewIterations)
{
  const case_t frozen{"none", 1e4, 300.0, 5000.0, "ausm", 1, "-10"};
  const auto grid = sector_writer({40, 20, 0.05, 10.0, 0.1});
  const field_t reference =
      run(frozen, {"explicit.rk3", TIME_MARCH_EXPLICIT_RK3, {"0.5", "1", "cfl.linear", "0.5"}}, 4000, grid,
          wedge_boundaries);
  ASSERT_EQ(reference.status, 1);
  ASSERT_EQ(reference.cells.size(), 800u);
  ASSERT_LT(reference.iterations, 4000u);
  const march_t implicit[] = {{"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, kImplicitRamp},
                              {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, kImplicitRamp},
                              {"implicit.sp.petsc", TIME_MARCH_IMPLICIT_SP_PETSC, kImplicitRamp}};
  for (const march_t& m : implicit) {
    const field_t f = run(frozen, m, 1000, grid, wedge_boundaries);
    ASSERT_EQ(f.status, 1) << m.name;
    EXPECT_LT(f.iterations, reference.iterations / 4) << m.name;
    EXPECT_LT(difference(f, reference), 1e-6) << m.name;
    if (g_world_rank == 0)
      std::printf("frozen wedge %s: %u iterations (explicit %u), difference %.2e\n", m.name, f.iterations,
                  reference.iterations, difference(f, reference));
  }
}

TEST_F(McgImplicit, ReactingWedgeMarchesAgreeAndTheExplicitMarchKeepsTheirField)
{
  const case_t reacting{"laminar", 1e4, 300.0, 5000.0, "ausm", 1, "-10"};
  const auto grid = sector_writer({40, 20, 0.002, 0.2, 0.005});
  const field_t pgs = run(reacting, {"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, kImplicitRamp}, 1000, grid, wedge_boundaries);
  ASSERT_EQ(pgs.status, 1);
  ASSERT_EQ(pgs.cells.size(), 800u);
  EXPECT_LT(pgs.iterations, 400u);
  const field_t petsc =
      run(reacting, {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, kImplicitRamp}, 1000, grid, wedge_boundaries);
  ASSERT_EQ(petsc.status, 1);
  EXPECT_LT(petsc.iterations, 400u);
  EXPECT_LT(difference(pgs, petsc), 1e-6);
  // The gas reacted: NO and atoms behind the shock.
  double largest_no = 0.0;
  for (const auto& c : petsc.cells) {
    double r = 0.0;
    for (int s = 0; s < 5; ++s) r += c[7 + s];
    largest_no = std::max(largest_no, c[7 + 2] / r);
  }
  EXPECT_GT(largest_no, 1e-3);
  const field_t kept = run(reacting, {"explicit.euler", TIME_MARCH_EXPLICIT_EULER, {"0.005", "1", "cfl.linear", "0.005"}},
                           100, grid, wedge_boundaries, &petsc);
  ASSERT_EQ(kept.status, 1);
  EXPECT_LT(difference(kept, petsc), 1e-6);
  if (g_world_rank == 0)
    std::printf("reacting wedge: pgs %u iterations, petsc %u, difference %.2e; explicit from there moved %.2e\n",
                pgs.iterations, petsc.iterations, difference(pgs, petsc), difference(kept, petsc));
}

}  // namespace
