#pragma once
// Whole runs of the multi-component system compared field against field:
// five-species air from its free stream (or from a given field), steady or
// in dual time on a grid translating along x, planar or axisymmetric (the
// radius is z), every own cell's centroid and conserved set gathered on
// every rank in an order that does not depend on the rank count. The
// sector around a wedge's or cone's apex is the grid of these runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "mcg_whole_run.h"
#include "models/sys_mcg_expand.h"
#include "movement_fixture.h"
#include "support/petsc_environment.h"
#include "system/phys_table.h"
#include "system/sys_mcg_slots.h"
#include "zone/zone_worker.h"

namespace mcg_implicit {

using solver_test::given;

// The PETSc solves are taken tight: the closed box's steady state is picked
// by conservation alone (the default "-ksp_rtol" 1e-2 and 30 Krylov
// iterations leave 1.6e-4 of drift on four ranks), and the dual-time runs
// compare fields to 1e-8.
inline const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment({"-ksp_rtol", "1e-10", "-ksp_max_it", "500"}));

constexpr double kDeg = M_PI / 180.0;

// Every own cell of every rank: centroid x, y, z, the conserved set, then
// the pressure.
struct field_t {
  std::uint32_t n = 0;
  std::vector<std::vector<double>> cells;
  std::uint32_t iterations = 0;
  int status = 0;
};

inline bool by_position(const std::vector<double>& a, const std::vector<double>& b)
{
  for (int d = 0; d < 3; ++d)
    if (a[d] != b[d]) return a[d] < b[d];
  return false;
}

// The largest difference of two fields over the scale of each quantity: the
// momenta over the largest |r u| plus r c, the energy over the largest
// |r E|, the partial densities over the largest density. The centroids
// must agree within `where` (0: exactly).
inline double difference(const field_t& a, const field_t& b, double where = 0.0)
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
      if (!(std::fabs(a.cells[i][d] - b.cells[i][d]) <= where)) return HUGE_VAL;
    for (std::uint32_t k = 0; k < n; ++k) {
      const double scale = k < 3 ? momentum : k == 3 ? energy : density;
      worst = std::max(worst, std::fabs(a.cells[i][3 + k] - b.cells[i][3 + k]) / scale);
    }
  }
  return worst;
}

// The field seen from a frame moving at -`speed` along x: the velocities
// raised by `speed`, the energy by u speed + speed^2/2 per unit mass.
inline field_t shifted(field_t f, double speed)
{
  for (auto& c : f.cells) {
    double* Q = c.data() + 3;
    double r = 0.0;
    for (std::uint32_t s = 4; s < f.n; ++s) r += Q[s];
    Q[3] += Q[0] * speed + 0.5 * r * speed * speed;
    Q[0] += r * speed;
  }
  return f;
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

// Dual time: `steps` steps of `dt`, the grid translating at
// (grid_velocity, 0, 0) under a free stream of speed + grid_velocity along
// x, so that the flow past the grid is the steady case's.
struct motion_t {
  double dt;
  std::int32_t steps;
  double grid_velocity;
};

// Supersonic past the body: the inner arc and the outer side fixed, the
// outflow extrapolated, the body a slip wall, the thin sides flat.
inline std::int32_t wedge_boundaries(const std::string& name)
{
  static const std::map<std::string, std::int32_t> types = {{"xmin", BC_FIXED}, {"xmax", BC_EXTRAP},
                                                            {"ymin", BC_SYMMETRY}, {"ymax", BC_FIXED},
                                                            {"zmin", BC_2D},     {"zmax", BC_2D}};
  return types.at(name);
}

// A tube along x: a fixed inflow at xmin, an outlet at xmax holding
// g_tube_outlet_p (set on the outlet's condition as the run names its
// boundaries), symmetry planes around.
inline double g_tube_outlet_p = 0.0;
inline std::int32_t tube_boundaries(const std::string& name)
{
  if (name == "xmin") return BC_FIXED;
  if (name != "xmax") return BC_SYMMETRY;
  for (std::uint32_t b = 0; b < bc_count(); ++b)
    if (name == bc_get(b)->name) bc_get(b)->param.p = given(g_tube_outlet_p);
  return BC_OUTLET;
}

class McgImplicit : public solver_test::McgWholeRun {
 protected:
  McgImplicit() : McgWholeRun("mcgimplicit") {}
  void SetUp() override
  {
    McgWholeRun::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  }

  // The case's five-species air as the run's gas (null after a failure);
  // it lives until the next restart.
  const mcg_t* air(const case_t& c)
  {
    return mixture(
        air5_reactions(std::string(c.kinetics) == "laminar" ? MCG_KINETICS_LAMINAR : MCG_KINETICS_NONE), false);
  }

  // One whole run on the grid `write` leaves under dir_/grid, from the free
  // stream or from `start` (every own and halo cell at the same centroid);
  // `limit` iterations (of each physical step under `motion`). `ready`, when
  // given, sees the system once the run is set up, before it marches.
  template <class Write, class Boundaries>
  field_t run(const case_t& c, const march_t& m, std::uint32_t limit, Write write, Boundaries boundaries,
              const field_t* start = nullptr, const motion_t* motion = nullptr,
              const std::function<void(system_t*)>& ready = nullptr)
  {
    field_t out;
    if (!air(c)) return out;
    g_spatial_order = c.order;
    g_convection_flux = std::string(c.flux) == "steger" ? CONVECTION_FLUX_STEGER : CONVECTION_FLUX_AUSM;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_time_march = m.march;
    g_sweeps = m.sweeps;
    g_steps = 0;
    g_dual_time = 0;
    g_moving_grid = 0;
    g_iterations = limit;
    if (axisymmetric_) {
      g_axisymmetric = 1;
    }
    g_freestream.p = given(c.p);
    g_freestream.T = given(c.T);
    if (motion) {
      g_dual_time = 1;
      g_dt = motion->dt;
      g_steps = motion->steps;
      g_moving_grid = motion->grid_velocity != 0.0 ? 1 : 0;
      g_freestream.u = given(c.speed + motion->grid_velocity);
      g_freestream.v = given(0.0), g_freestream.w = given(0.0);
    } else if (c.speed > 0.0) {
      g_freestream.velocity_magnitude = given(c.speed);
    } else {
      g_freestream.u = given(0.0), g_freestream.v = given(0.0), g_freestream.w = given(0.0);
    }
    std::vector<std::string> args = {"-time.step"};
    args.insert(args.end(), m.ramp.begin(), m.ramp.end());
    args.insert(args.end(), {"-iteration.convergence", c.decades, "-inviscid"});
    system_t* sys = declare("--system -type mcg.inviscid", args);
    if (!sys) return out;
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = boundaries(std::string(bc_get(b)->name));
    write(dir_ + "/grid");
    if (g_moving_grid) {
      fresh_movement(&motion_);
      movement_law_t* velocity = add_record(&motion_.laws, MOVEMENT_LAW_VELOCITY, 0.0, 1e9);
      velocity->start.velocity[0] = velocity->end.velocity[0] = motion->grid_velocity;
      if (!read_moving(dir_ + "/grid", &motion_)) return out;
    } else if (!read(dir_ + "/grid")) {
      return out;
    }
    const unsigned before = g_run.iteration_count;
    const int setup = solver_finite_volume_setup(nullptr);
    if (setup != 1) return out;
    if (start) place(sys, *start);
    if (ready) ready(sys);
    out.status = solver_finite_volume_loop(setup);
    out.iterations = g_run.iteration_count - before;
    // Centroids where the grid started.
    const double travelled = g_moving_grid ? motion->grid_velocity * motion->dt * motion->steps : 0.0;
    gather(sys, out, travelled);
    if (g_moving_grid) movement_free(&motion_);
    restart();
    return out;
  }

  // The steady explicit march (Runge-Kutta, CFL 0.5) on the sector `grid`
  // writes; every rank checks it converged on all `cells`.
  template <class Write>
  field_t explicit_sector(const case_t& c, Write grid, std::size_t cells)
  {
    const field_t f = run(c, {"explicit.rk3", TIME_MARCH_EXPLICIT_RK3, {"0.5", "1", "cfl.linear", "0.5"}}, 4000, grid,
                          wedge_boundaries);
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.cells.size(), cells);
    EXPECT_LT(f.iterations, 4000u);
    return f;
  }

  // Each steady implicit march reaches `reference` within 1e-6 in under a
  // quarter of its iterations.
  template <class Write>
  void expect_reached(const field_t& reference, const case_t& c, const std::vector<march_t>& marches, Write grid,
                      const char* label)
  {
    for (const march_t& m : marches) {
      const field_t f = run(c, m, 1000, grid, wedge_boundaries);
      ASSERT_EQ(f.status, 1) << m.name;
      EXPECT_LT(f.iterations, reference.iterations / 4) << m.name;
      EXPECT_LT(difference(f, reference), 1e-6) << m.name;
      if (g_world_rank == 0)
        std::printf("%s %s: %u iterations (explicit %u), difference %.2e\n", label, m.name, f.iterations,
                    reference.iterations, difference(f, reference));
    }
  }

  static void gather(system_t* sys, field_t& f, double travelled = 0.0)
  {
    const std::uint32_t n = sys->neq;
    std::vector<double> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), n, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        mine.insert(mine.end(), g.of(c) + ZONE_CELL_X, g.of(c) + ZONE_CELL_X + 3);
        mine[mine.size() - 3] -= travelled;
        mine.insert(mine.end(), q.of(c), q.of(c) + n);
        mine.push_back(zone->stack.cell[MCG_CELL_P + MCG_X_P][c]);
      }
    }
    const std::vector<double> all = solver_test::gather_all(mine);
    f.n = n;
    const std::size_t row = 3 + n + 1;
    for (std::size_t i = 0; i + row <= all.size(); i += row) f.cells.emplace_back(all.begin() + i, all.begin() + i + row);
    std::sort(f.cells.begin(), f.cells.end(), by_position);
  }

  // The own and halo cells take the state of the cell at their centroid,
  // then are expanded.
  static void place(system_t* sys, const field_t& start)
  {
    const std::uint32_t n = sys->neq;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const kernel_array_set_t* set = zone_kernel_set_of(zone, sys);
      const zone_set_view_t q = zone_set_view_of(zone, set, n, ZONE_SET_Q);
      // In dual time the two earlier levels too (else the first step
      // starts from the free stream's).
      const zone_set_view_t levels[] = {zone_set_view_of(zone, set, n, ZONE_SET_DT0),
                                        zone_set_view_of(zone, set, n, ZONE_SET_DT1)};
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      const std::uint32_t cells = zone->grid.uns.build.idx_last_neig;
      for (std::uint32_t c = 0; c < cells; ++c) {
        std::vector<double> key(g.of(c) + ZONE_CELL_X, g.of(c) + ZONE_CELL_X + 3);
        const auto it = std::lower_bound(start.cells.begin(), start.cells.end(), key, by_position);
        ASSERT_TRUE(it != start.cells.end() && !by_position(key, *it)) << "cell " << c;
        std::copy(it->begin() + 3, it->begin() + 3 + n, q.of(c));
        for (const zone_set_view_t& l : levels)
          if (l) std::copy(it->begin() + 3, it->begin() + 3 + n, l.of(c));
      }
      zone_worker_t w;
      zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
      w.system = sys;
      w.kernels = zone_kernel_set_of(zone, sys);
      ASSERT_EQ(sys_mcg_expand_cells_inviscid(&w, 0, cells), 1);
    }
  }

  bool axisymmetric_ = false;  // weights and source of the radius z
  movement_t motion_{};
};

// A sector around the apex of a wedge (or, axisymmetric, a cone): nx cells
// along the rays from r0 to L (growing geometrically) by ny across, from
// the body at `from` degrees to the free stream at `from + span`, one cell
// thick. Planar in x-y, thick along z; axisymmetric in x-z (z the
// radius), thick along y.
struct sector_t {
  int nx, ny;
  double r0, length, thickness;
  double from = 30.0, span = 14.0;
  bool axisymmetric = false;
};

inline auto sector_writer(const sector_t& s)
{
  return [s](const std::string& prefix) {
    grid_fixture::mesh_t m = grid_fixture::make_box(s.nx, s.ny, 1, grid_fixture::shape::hexa, {1.0, 1.0, s.thickness});
    if (g_world_rank == 0) {
      (void)grid_fixture::write_grid(prefix, m, g_world_size);
      for (auto& p : m.nodes) {
        const double r = s.r0 * std::pow(s.length / s.r0, p[0]), phi = (s.from + s.span * p[1]) * kDeg;
        const double across = p[2];
        p[0] = r * std::cos(phi);
        if (s.axisymmetric)  // (x, -thickness, radius) keeps the cells right-handed
          p[1] = -across, p[2] = r * std::sin(phi);
        else
          p[1] = r * std::sin(phi);
      }
      ASSERT_TRUE(grid_fixture::write_all(prefix + ".vrt+32", m.nodes));
    }
    MPI_Barrier(MPI_COMM_WORLD);
  };
}

inline const std::vector<std::string> kImplicitRamp = {"1", "50", "cfl.linear", "100"};

}  // namespace mcg_implicit
