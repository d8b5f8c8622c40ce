// Laminar flow along a flat plate, whole steady runs through the
// finite-volume set-up and loop on 1 and 4 ranks: Mach 0.3, Re = 1e4 over
// the plate, constant viscosity and conductivity (Pr 0.72), an adiabatic
// no-slip plate behind a slip run-up. The converged skin friction
//   Cf = tau_w / (rho U^2 / 2),  tau_w = mu u_1 / y_1
// (u_1 the velocity of the first cell above the plate, y_1 the height of its
// centre: the shear the mirrored no-slip ghost gives, which also holds to
// the second order here because the second and third derivatives of u
// vanish at the wall of a plate without pressure gradient) must be
// Blasius's 0.664 / sqrt(Re_x) over the middle of the plate, and the
// explicit march with the same flux must hold the implicit answer where it
// stands.
//
// The boundaries that settle: velocity and temperature given at the inflow
// (the pressure from inside), the free-stream pressure given at the top and
// at the outflow. A "riemann" top takes its incoming invariant from the free
// stream, whose velocity runs along it: the flow the layer displaces leaves
// through it at about half its speed, the outer flow speeds up by 5 % along
// the plate and Cf comes out 5-20 % high. Extrapolated tops and outflows fix
// no pressure at all.
#include <gtest/gtest.h>
#include <petscsys.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/bc_list.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "numerics/axis.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_mf.h"
#include "models/sys_mf_diffusive.h"
#include "solver/solver.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

#include "plate_grid.h"
#include "solver_support.h"
#include "whole_run.h"
#include "support/petsc_environment.h"

namespace {

// The free stream: Mach 0.3 at 300 K, Re = 1e4 over the plate's length.
constexpr double kP = 1e4, kT = 300.0, kMach = 0.3, kReynolds = 1e4;
constexpr double kGamma = EOS_IDEAL_GAS_GAMMA_AIR, kR = EOS_IDEAL_GAS_R_AIR, kPrandtl = 0.72;
const double kRho = kP / (kR * kT);
const double kU = kMach * std::sqrt(kGamma * kR * kT);
constexpr double kLength = 1.0;
const double kMu = kRho * kU * kLength / kReynolds;
const double kKappa = kMu * kGamma * kR / (kGamma - 1.0) / kPrandtl;

double constant_mu(const eos_t*, const molecular_t*, double, double, double) { return kMu; }
double constant_ka(const eos_t*, const molecular_t*, double, double, double, double) { return kKappa; }
double constant_mu_pT(const eos_t*, const molecular_t*, double, double) { return kMu; }
double constant_ka_pT(const eos_t*, const molecular_t*, double, double) { return kKappa; }
int print_nothing(const molecular_t*, std::FILE*) { return 1; }

// 10 cells over the run-up of 0.25, 36 over the plate, 32 up to 0.25: the
// layer (99 %) holds 14 cells at Re_x 2000 and 18 at Re_x 8000. The coarse
// grid, half as many cells each way, serves the comparison of the
// Jacobians.
const solver_test::plate_layout_t kPlate{10, 36, 32, 0.25, kLength, 0.25, 0.005, 0.0006, 0.01};
const solver_test::plate_layout_t kCoarsePlate{5, 18, 16, 0.25, kLength, 0.25, 0.01, 0.0015, 0.01};

// PETSc, as the program starts it when it reads its "--petsc" lines (the
// PETSc march solves through it).
const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment());

const std::vector<std::string> kImplicitRamp = {"1", "50", "cfl.linear", "1000"};

struct march_t {
  time_march_e march;
  convection_jacobian_e jacobian;
  std::vector<std::string> ramp;  // "-time.step" start steps law end
  double reference_mach = 0.0;    // "-reference.mach" when above 0
  std::uint32_t sweeps = 6;       // "-sweeps"
  convection_flux_e flux = CONVECTION_FLUX_HLLC_ROE;
  bool precondition = false;      // "-precondition" (the Rossow jacobians set it too)
};

// A cell: its centroid's x and y, then its conserved state.
using cell_t = std::array<double, 7>;

bool by_position(const cell_t& a, const cell_t& b) { return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1]; }

// Every own cell of every rank, ordered by position.
struct field_t {
  std::vector<cell_t> cells;

  const cell_t* at(double x, double y) const
  {
    const auto it = std::lower_bound(cells.begin(), cells.end(), cell_t{x, y}, by_position);
    return it != cells.end() && (*it)[0] == x && (*it)[1] == y ? &*it : nullptr;
  }
};

struct result_t {
  field_t field;
  std::uint32_t iterations = 0;
  std::vector<double> history;  // log10 of each iteration's residual over the first one
};

double pressure(const cell_t& c)
{
  return (kGamma - 1.0) * (c[6] - 0.5 * (c[3] * c[3] + c[4] * c[4] + c[5] * c[5]) / c[2]);
}

struct friction_t {
  double re_x, cf;
};

// The skin friction over the first cells above the plate, by Re_x.
std::vector<friction_t> skin_friction(const field_t& f, const solver_test::plate_layout_t& grid = kPlate)
{
  std::vector<friction_t> out;
  const double q = 0.5 * kRho * kU * kU;
  for (const cell_t& c : f.cells)
    if (c[0] > 0.0 && c[1] < grid.wall_dy) out.push_back({kRho * kU * c[0] / kMu, kMu * (c[3] / c[2]) / c[1] / q});
  return out;
}

double blasius(double re_x) { return 0.664 / std::sqrt(re_x); }

class LaminarPlate : public solver_test::WholeRun {
 protected:
  LaminarPlate() : WholeRun("laminar_plate") {}
  void SetUp() override
  {
    WholeRun::SetUp();
    ASSERT_EQ(bc_pending_add(solver_test::kPlateRunupPatch, 0), 1);
    molecular_param_t none[MOLECULAR_PARAM_COUNT] = {};
    ASSERT_NE(molecular_add(unique_next_id(), "constant", none, constant_mu, constant_ka, constant_mu_pT,
                            constant_ka_pT, print_nothing),
              nullptr);
  }

  // One whole steady run, second order, HLLC flux, to 5 (or `decades`)
  // decades below the first iteration's residual or `limit` iterations;
  // from the free stream, or from `start` (own and halo cells set after the
  // set-up). The state is then freed so that the next run starts afresh.
  result_t run(const march_t& m, std::uint32_t limit, const field_t* start = nullptr,
               const solver_test::plate_layout_t& grid = kPlate, const char* decades = "-5")
  {
    const unsigned before = g_run.iteration_count;
    history_.clear();
    system_t* sys = set_up(m, limit, grid, decades);
    if (!sys) return {};
    sys->update_iteration = record_residual;
    if (start) place(sys, *start);
    EXPECT_EQ(solver_finite_volume_loop(1), 1);
    result_t r{gather(sys), g_run.iteration_count - before, history_};
    TearDown();
    SetUp();
    return r;
  }

  // The flow system of the march on the grid, read and set up for `limit`
  // iterations; null when a step failed.
  system_t* set_up(const march_t& m, std::uint32_t limit, const solver_test::plate_layout_t& grid = kPlate,
                   const char* decades = "-5")
  {
    EXPECT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", 0, "--equation.of.state"), 1);
    g_eos_index = 0;
    g_spatial_order = 2;
    g_steps = 0;
    g_iterations = limit;
    g_time_march = m.march;
    g_sweeps = m.sweeps;
    g_convection_flux = m.flux;
    g_convection_jacobian = m.jacobian;
    // As the solve options set it: the Rossow jacobians are built for the
    // preconditioned flux.
    const bool rossow = m.jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH ||
                        m.jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF;
    g_precondition = m.precondition || rossow ? 1 : 0;
    g_freestream.p = {kP, 1};
    g_freestream.T = {kT, 1};
    g_freestream.mach = {kMach, 1};
    if (m.reference_mach > 0.0) g_freestream.reference_mach = {m.reference_mach, 1};
    std::vector<std::string> args = {"-time.step"};
    args.insert(args.end(), m.ramp.begin(), m.ramp.end());
    args.insert(args.end(), {"-iteration.convergence", decades, "-viscous"});
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                                "--system -type ideal.gas.mf.viscous", args);
    EXPECT_NE(sys, nullptr);
    if (!sys) return nullptr;
    bc_mf_install_dispatch(sys);
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = kBoundaries.at(bc_get(b)->name);
    solver_test::write_plate_grid(dir_ + "/plate", grid);
    EXPECT_EQ(read(dir_ + "/plate"), 1);
    system_ = sys;
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    return setup == 1 ? sys : nullptr;
  }

  static success_t record_residual()
  {
    const double ref = system_->res_ref > 0.0 ? system_->res_ref : system_->res;
    history_.push_back(std::log10(system_->res / ref));
    return 1;
  }

  static field_t gather(system_t* sys)
  {
    std::vector<double> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        mine.insert(mine.end(), {g.of(c)[ZONE_CELL_X], g.of(c)[ZONE_CELL_X + 1]});
        mine.insert(mine.end(), q.of(c), q.of(c) + 5);
      }
    }
    const std::vector<double> all = solver_test::gather_all(mine);
    field_t f;
    for (std::size_t i = 0; i + 7 <= all.size(); i += 7) {
      cell_t c;
      std::copy(all.data() + i, all.data() + i + 7, c.begin());
      f.cells.push_back(c);
    }
    std::sort(f.cells.begin(), f.cells.end(), by_position);
    return f;
  }

  // The own and halo cells of every zone take the state of the cell at the
  // same centroid (the same grid: the same bits), then are expanded.
  static void place(system_t* sys, const field_t& start)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      const std::uint32_t cells = zone->grid.uns.build.idx_last_neig;
      for (std::uint32_t c = 0; c < cells; ++c) {
        const cell_t* s = start.at(g.of(c)[ZONE_CELL_X], g.of(c)[ZONE_CELL_X + 1]);
        ASSERT_NE(s, nullptr) << "cell " << c;
        std::copy(s->begin() + 2, s->end(), q.of(c));
      }
      zone_worker_t w;
      zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
      w.system = sys;
      w.kernels = zone_kernel_set_of(zone, sys);
      ASSERT_EQ(sys_mf_expand_cells_viscous(&w, 0, cells), 1);
    }
  }

  // "xmin" the inflow, "xmax" the outflow, "ymax" the top, "ymin" the plate.
  inline static const std::map<std::string, std::int32_t> kBoundaries = {
      {"xmin", BC_INLET},   {"xmax", BC_OUTLET}, {"ymin", BC_NOSLIP_WALL}, {"ymax", BC_OUTLET},
      {"zmin", BC_2D},      {"zmax", BC_2D},     {solver_test::kPlateRunupPatch, BC_SYMMETRY}};
  static inline system_t* system_ = nullptr;
  static inline std::vector<double> history_;
};

TEST(PlateGrid, CellsGrowGeometricallyFromTheLeadingEdgeAndTheWall)
{
  const std::vector<double> x = solver_test::plate_columns(kPlate);
  ASSERT_EQ(x.size(), static_cast<std::size_t>(kPlate.runup_cells + kPlate.plate_cells + 1));
  EXPECT_DOUBLE_EQ(x.front(), -kPlate.runup);
  EXPECT_DOUBLE_EQ(x.back(), kPlate.length);
  const auto le = static_cast<std::size_t>(kPlate.runup_cells);
  EXPECT_EQ(x[le], 0.0);
  // Both neighbours of the leading edge are as wide as asked; the widths grow
  // by one ratio on each side.
  const auto width = [&](std::size_t i) { return x[i + 1] - x[i]; };
  EXPECT_NEAR(width(le), kPlate.leading_edge_dx, 1e-12);
  EXPECT_NEAR(width(le - 1), kPlate.leading_edge_dx, 1e-12);
  const double on = width(le + 1) / width(le), up = width(le - 2) / width(le - 1);
  EXPECT_GT(on, 1.0);
  EXPECT_GT(up, 1.0);
  for (std::size_t i = le + 1; i + 2 < x.size(); ++i) EXPECT_NEAR(width(i + 1) / width(i), on, 1e-9) << i;
  for (std::size_t i = 1; i + 1 < le; ++i) EXPECT_NEAR(width(i - 1) / width(i), up, 1e-9) << i;
  const std::vector<double> y = solver_test::geometric_points(kPlate.wall_normal_cells, kPlate.height, kPlate.wall_dy);
  EXPECT_NEAR(y[1], kPlate.wall_dy, 1e-15);
  EXPECT_DOUBLE_EQ(y.back(), kPlate.height);
  // Even cells when they fit exactly, shrinking ones when the first is too wide.
  const std::vector<double> even = solver_test::geometric_points(4, 1.0, 0.25);
  for (std::size_t i = 0; i < even.size(); ++i) EXPECT_NEAR(even[i], 0.25 * static_cast<double>(i), 1e-12);
  const std::vector<double> shrinking = solver_test::geometric_points(3, 1.0, 0.5);
  EXPECT_NEAR(shrinking[1], 0.5, 1e-12);
  EXPECT_LT(shrinking[3] - shrinking[2], shrinking[2] - shrinking[1]);
  EXPECT_DOUBLE_EQ(shrinking.back(), 1.0);
}

// The wall edge of the plate: the plate's first node is the grid's one edge
// node (the last run-up cell, its bottom face on the symmetry plane, has it
// and no face on the plate), and the cells nearer it than twice that cell's
// centroid carry the wall-edge bit, on 1 and 4 ranks alike. In a stream
// uniform over the run-up and sheared over the plate (u = U y / 2 mm there)
// their gradients are those of their faces' means: du/dy = 0 in the run-up's
// cells, the wall's shear in the plate's first cell. The node values gave
// the last run-up cell half the first plate cells' shear, through the
// plate's first node (the wall's velocity) and the node above it. Distances
// are taken in the run's plane (the grid is one cell thick in z).
TEST_F(LaminarPlate, TheCellsBesideTheLeadingEdgeTakeTheirFacesGradients)
{
  // A run's dimension test finds the grid one cell thick in z.
  const axis_active_t three_d = g_axis_active;
  g_axis_active = {{1, 1, 0}, {1.0, 1.0, 0.0}, {1, 1, 0}, 1, 0, 0};
  struct restore_t {
    axis_active_t a;
    ~restore_t() { g_axis_active = a; }
  } restore{three_d};
  system_t* sys = set_up({TIME_MARCH_IMPLICIT_PGS, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp}, 1);
  ASSERT_NE(sys, nullptr);
  const double layer = 0.002;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    const std::uint32_t cells = zone->grid.uns.build.idx_last_neig;
    for (std::uint32_t c = 0; c < cells; ++c) {
      const double* x = g.of(c) + ZONE_CELL_X;
      const double u = x[0] < 0.0 ? kU : kU * std::min(1.0, x[1] / layer);
      double* Q = q.of(c);
      Q[0] = kRho, Q[1] = kRho * u, Q[2] = Q[3] = 0.0;
      Q[4] = kP / (kGamma - 1.0) + 0.5 * kRho * u * u;
    }
    zone_worker_t w;
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
    w.system = sys;
    w.kernels = zone_kernel_set_of(zone, sys);
    ASSERT_EQ(sys_mf_expand_cells_viscous(&w, 0, cells), 1);
  }
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_PACK, nullptr), 1);
  // The last run-up cell's centroid is (-dx / 2, y1 / 2): its reach.
  const double reach = std::hypot(kPlate.leading_edge_dx, kPlate.wall_dy);
  int edges = 0, near = 0, runup = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const auto* words = static_cast<const flag_word_t*>(zone->cell_flags.data);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    const zone_face_geometry_t fg = zone_face_geometry(zone);
    const zone_field_t* slot = zone->stack.cell;
    const uns_grid_t& grid = zone->grid.uns;
    for (std::uint32_t c = 0; c < grid.build.idx_last_own; ++c) {
      const double* x = g.of(c) + ZONE_CELL_X;
      const bool inside = std::hypot(x[0], x[1]) < reach;
      const bool edge = (words[c].flags & CELL_FLAG_WALL_EDGE) != 0;
      EXPECT_EQ(edge, inside) << "cell at " << x[0] << ", " << x[1];
      near += inside;
      if (!edge) continue;
      ++edges;
      // Its faces' means: (u_c + u_m) / 2 A n / V over its faces.
      double want[2] = {0.0, 0.0};
      const uns_run_t faces = uns_run_of(grid.cell_face.offset, c);
      for (std::uint32_t i = 0; i < faces.count; ++i) {
        const std::uint32_t f = grid.cell_face.data[faces.first + i];
        const bool first = zone->stack.face_cell_0[f] == c;
        const std::uint32_t m = first ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
        const double a = (first ? 1.0 : -1.0) * fg.of(f)[ZONE_FACE_AREA];
        const double mean = 0.5 * (slot[ZONE_SLOT_U][c] + slot[ZONE_SLOT_U][m]);
        for (int d = 0; d < 2; ++d) want[d] += mean * a * fg.of(f)[ZONE_FACE_NX + d];
      }
      for (int d = 0; d < 2; ++d) {
        want[d] /= g.of(c)[ZONE_CELL_VOLUME];
        EXPECT_NEAR(slot[ZONE_SLOT_GRAD_U + d][c], want[d], 1e-9 * kU / kPlate.wall_dy) << d;
      }
      if (x[0] < 0.0) {
        ++runup;
        EXPECT_NEAR(slot[ZONE_SLOT_GRAD_U + 1][c], 0.0, 1e-9 * kU / kPlate.wall_dy);
      } else if (x[1] < kPlate.wall_dy) {
        EXPECT_GT(slot[ZONE_SLOT_GRAD_U + 1][c], 0.5 * kU / layer) << "the first plate cell's shear";
      }
    }
  }
  int counts[3] = {edges, near, runup};
  MPI_Allreduce(MPI_IN_PLACE, counts, 3, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_GT(counts[2], 1);
  EXPECT_GT(counts[0], counts[2]);
}

// Point-implicit HLLC (Roe) sweeps with the laminar viscous blocks (one
// rank: about 300 iterations) converge to the Blasius skin friction within
// 1.5 % for Re_x from 1500 to 8000; rk3 from the converged field holds it to
// seven digits, its residual staying within a decade of the converged one
// (on four ranks it rises by half a decade, on one not at all). The
// viscous blocks used to see no viscosity at all (the face viscosity they
// read is not stored by the mean-flow system): the sweeps then stood no CFL
// above about 12 and took 1300 iterations.
TEST_F(LaminarPlate, ImplicitSweepsReachBlasiusAndTheExplicitMarchHoldsIt)
{
  const march_t implicit{TIME_MARCH_IMPLICIT_PGS, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp};
  constexpr std::uint32_t kLimit = 600;
  const result_t r = run(implicit, kLimit);
  ASSERT_EQ(r.field.cells.size(),
            static_cast<std::size_t>((kPlate.runup_cells + kPlate.plate_cells) * kPlate.wall_normal_cells));
  EXPECT_LT(r.iterations, kLimit);
  int checked = 0;
  double worst = 0.0;
  for (const friction_t& f : skin_friction(r.field)) {
    if (f.re_x < 1500.0 || f.re_x > 8000.0) continue;
    const double ratio = f.cf / blasius(f.re_x);
    EXPECT_NEAR(ratio, 1.0, 0.015) << "Re_x " << f.re_x;
    worst = std::max(worst, std::fabs(ratio - 1.0));
    ++checked;
  }
  EXPECT_GT(checked, 10);
  // Clear of the leading edge (where the pressure peaks at 12 % of the
  // dynamic pressure) the plate carries no pressure gradient and the outer
  // flow keeps the free-stream speed within 2 %.
  for (const cell_t& c : r.field.cells) {
    if (c[0] < 0.25) continue;
    EXPECT_NEAR((pressure(c) - kP) / (0.5 * kRho * kU * kU), 0.0, 0.03) << c[0] << " " << c[1];
    if (c[1] > 0.1) {
      EXPECT_NEAR(c[3] / c[2] / kU, 1.0, 0.02) << c[0] << " " << c[1];
    }
  }

  const march_t rk3{TIME_MARCH_EXPLICIT_RK3, CONVECTION_JACOBIAN_HLLC_ROE, {"1.5", "1", "cfl.linear", "1.5"}};
  constexpr std::uint32_t kExplicit = 200;
  const result_t e = run(rk3, kExplicit, &r.field);
  ASSERT_EQ(e.field.cells.size(), r.field.cells.size());
  ASSERT_FALSE(e.history.empty());
  const double highest = *std::max_element(e.history.begin(), e.history.end());
  EXPECT_LT(highest, 1.0);
  double moved = 0.0;
  for (std::size_t i = 0; i < r.field.cells.size(); ++i)
    for (std::size_t k = 2; k < 7; ++k) {
      const double scale = k == 2 ? kRho : k < 6 ? kRho * kU : kP / (kGamma - 1.0);
      moved = std::max(moved, std::fabs(e.field.cells[i][k] - r.field.cells[i][k]) / scale);
    }
  EXPECT_LT(moved, 1e-6);
  if (g_world_rank == 0)
    std::printf("plate: %u implicit iterations, Cf within %.2f %% of Blasius; rk3 from there: %u iterations, "
                "residual at most %.2f decades above its start, field moved %.2e\n",
                r.iterations, 100.0 * worst, e.iterations, highest, moved);
}

// Each Jacobian reaches the same converged field on the coarse grid, to 6
// decades (one rank: hllc.roe 156 iterations, its PETSc solve 124,
// hllc.davis 156, van Leer 711, matrix-free 1329; four ranks: 159, 125, 159,
// 883, 1702). The Rossow jacobians, which switch the preconditioning on,
// are compared with the preconditioned runs below. The matrix-free
// sweeps also converge at CFL 1000 (one rank 1273 iterations, two 1394,
// four 1656): their far-field outflow used to iterate the interior cell's
// own increment explicitly, and the runs stalled at +8 to +9 decades on two
// and four ranks.
TEST_F(LaminarPlate, EachJacobianReachesTheSameFieldOnACoarseGrid)
{
  constexpr std::uint32_t kLimit = 3000;
  constexpr const char* kDecades = "-6";
  const result_t reference =
      run({TIME_MARCH_IMPLICIT_PGS, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp}, kLimit, nullptr, kCoarsePlate, kDecades);
  ASSERT_EQ(reference.field.cells.size(), static_cast<std::size_t>((kCoarsePlate.runup_cells + kCoarsePlate.plate_cells) *
                                                                   kCoarsePlate.wall_normal_cells));
  EXPECT_LT(reference.iterations, 300u);
  for (const friction_t& f : skin_friction(reference.field, kCoarsePlate)) {
    if (f.re_x > 1500.0 && f.re_x < 8000.0) {
      EXPECT_NEAR(f.cf / blasius(f.re_x), 1.0, 0.025) << "Re_x " << f.re_x;
    }
  }
  struct case_t {
    const char* name;
    march_t march;
    std::uint32_t most;  // iterations
  };
  const case_t cases[] = {
      {"petsc hllc.roe", {TIME_MARCH_IMPLICIT_PETSC, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp}, 300},
      {"hllc.davis", {TIME_MARCH_IMPLICIT_PGS, CONVECTION_JACOBIAN_HLLC_DAVIS, kImplicitRamp}, 300},
      {"van.leer", {TIME_MARCH_IMPLICIT_PGS, CONVECTION_JACOBIAN_VANLEER, kImplicitRamp}, 1200},
      {"matrix.free", {TIME_MARCH_IMPLICIT_PGS, CONVECTION_JACOBIAN_MATRIXFREE, {"1", "50", "cfl.linear", "100"}}, 2500},
      {"matrix.free at CFL 1000", {TIME_MARCH_IMPLICIT_PGS, CONVECTION_JACOBIAN_MATRIXFREE, kImplicitRamp}, 2000},
  };
  for (const case_t& c : cases) {
    const result_t r = run(c.march, kLimit, nullptr, kCoarsePlate, kDecades);
    ASSERT_EQ(r.field.cells.size(), reference.field.cells.size()) << c.name;
    EXPECT_LT(r.iterations, c.most) << c.name;
    double difference = 0.0;
    for (std::size_t i = 0; i < r.field.cells.size(); ++i)
      for (std::size_t k = 2; k < 7; ++k) {
        const double scale = k == 2 ? kRho : k < 6 ? kRho * kU : kP / (kGamma - 1.0);
        difference = std::max(difference, std::fabs(r.field.cells[i][k] - reference.field.cells[i][k]) / scale);
      }
    EXPECT_LT(difference, 1e-5) << c.name;
    if (g_world_rank == 0)
      std::printf("coarse plate %s: %u iterations (hllc.roe %u), largest difference %.2e\n", c.name, r.iterations,
                  reference.iterations, difference);
  }
}

// Low-Mach preconditioning on the coarse plate (Mach 0.3, U_ref 23 m/s):
// every preconditioned operator meets the criterion and reaches Blasius's
// skin friction within 2.5 % as the unpreconditioned run does, within 4 %
// of its Cf and, clear of the leading edge, of its field to 2 % of the free
// stream's values; the operators of one flux reach the same field to 6
// decades. The exact blocks of the preconditioned HLLC flux hold CFL 5
// under the sweeps (its signal speeds are slower than sound); PETSc solves
// them and the Rossow jacobians sweep at CFL 1000. The Rossow sweeps used to
// go non-physical within 10 iterations (their dissipation, scaled for the
// preconditioned flux, met the plain one: the preconditioned Roe-Einfeldt
// speeds kept the plain Roe candidate) and the Davis runs within 5 (their
// speeds left out the convective part (1 + theta) / 2 of the preconditioned
// eigenvalues).
TEST_F(LaminarPlate, PreconditionedRunsReachTheUnpreconditionedSkinFriction)
{
  constexpr std::uint32_t kLimit = 3000;
  constexpr const char* kDecades = "-6";
  const std::vector<std::string> kSweepRamp = {"1", "10", "cfl.linear", "5"};
  const result_t plain =
      run({TIME_MARCH_IMPLICIT_PGS, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp}, kLimit, nullptr, kCoarsePlate, kDecades);
  ASSERT_EQ(plain.field.cells.size(), static_cast<std::size_t>((kCoarsePlate.runup_cells + kCoarsePlate.plate_cells) *
                                                               kCoarsePlate.wall_normal_cells));
  const auto preconditioned = [](time_march_e march, convection_flux_e flux, convection_jacobian_e jacobian,
                                 const std::vector<std::string>& ramp) {
    march_t m{march, jacobian, ramp};
    m.flux = flux;
    m.precondition = true;
    return m;
  };
  struct case_t {
    const char* name;
    march_t march;
    std::uint32_t most;  // iterations
  };
  const case_t cases[] = {
      {"hllc.roe, implicit.petsc",
       preconditioned(TIME_MARCH_IMPLICIT_PETSC, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kImplicitRamp),
       400},
      {"hllc.roe sweeps",
       preconditioned(TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_HLLC_ROE, kSweepRamp), 1000},
      {"rossow.low.mach sweeps",
       preconditioned(TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_ROSSOW_LOWMACH,
                      kImplicitRamp),
       300},
      {"rossow.low.mach.diff sweeps",
       preconditioned(TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_ROE, CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF,
                      kImplicitRamp),
       300},
      {"hllc.davis, implicit.petsc",
       preconditioned(TIME_MARCH_IMPLICIT_PETSC, CONVECTION_FLUX_HLLC_DAVIS, CONVECTION_JACOBIAN_HLLC_DAVIS,
                      kImplicitRamp),
       400},
      {"hllc.davis sweeps",
       preconditioned(TIME_MARCH_IMPLICIT_PGS, CONVECTION_FLUX_HLLC_DAVIS, CONVECTION_JACOBIAN_HLLC_DAVIS, kSweepRamp),
       1000},
  };
  const auto largest_difference = [](const field_t& a, const field_t& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.cells.size(); ++i)
      for (std::size_t k = 2; k < 7; ++k) {
        const double scale = k == 2 ? kRho : k < 6 ? kRho * kU : kP / (kGamma - 1.0);
        d = std::max(d, std::fabs(a.cells[i][k] - b.cells[i][k]) / scale);
      }
    return d;
  };
  field_t first_roe, first_davis;
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const result_t r = run(c.march, kLimit, nullptr, kCoarsePlate, kDecades);
    ASSERT_EQ(r.field.cells.size(), plain.field.cells.size());
    EXPECT_LT(r.iterations, c.most);
    double worst = 0.0;
    for (const friction_t& f : skin_friction(r.field, kCoarsePlate)) {
      if (f.re_x > 1500.0 && f.re_x < 8000.0) {
        EXPECT_NEAR(f.cf / blasius(f.re_x), 1.0, 0.025) << "Re_x " << f.re_x;
        worst = std::max(worst, std::fabs(f.cf / blasius(f.re_x) - 1.0));
      }
    }
    // Clear of the leading edge, whose stagnation point the preconditioned
    // flux resolves differently (13 % of rho U in its first cell upstream).
    double from_plain = 0.0;
    for (std::size_t i = 0; i < r.field.cells.size(); ++i)
      if (std::fabs(r.field.cells[i][0]) >= 0.1)
        for (std::size_t k = 2; k < 7; ++k) {
          const double scale = k == 2 ? kRho : k < 6 ? kRho * kU : kP / (kGamma - 1.0);
          from_plain = std::max(from_plain, std::fabs(r.field.cells[i][k] - plain.field.cells[i][k]) / scale);
        }
    EXPECT_LT(from_plain, 0.02);
    const std::vector<friction_t> cf = skin_friction(r.field, kCoarsePlate), plain_cf = skin_friction(plain.field, kCoarsePlate);
    ASSERT_EQ(cf.size(), plain_cf.size());
    double cf_from_plain = 0.0;
    for (std::size_t i = 0; i < cf.size(); ++i)
      if (cf[i].re_x > 1500.0) cf_from_plain = std::max(cf_from_plain, std::fabs(cf[i].cf / plain_cf[i].cf - 1.0));
    EXPECT_LT(cf_from_plain, 0.04);
    field_t& first = c.march.flux == CONVECTION_FLUX_HLLC_ROE ? first_roe : first_davis;
    if (first.cells.empty()) first = r.field;
    const double same = largest_difference(r.field, first);
    EXPECT_LT(same, 1e-5);
    if (g_world_rank == 0)
      std::printf("coarse plate, preconditioned %s: %u iterations (unpreconditioned %u), Cf within %.2f %% of "
                  "Blasius and %.2f %% of the unpreconditioned Cf, the field %.2e from the unpreconditioned one, "
                  "%.2e from the first run of its flux\n",
                  c.name, r.iterations, plain.iterations, 100.0 * worst, 100.0 * cf_from_plain, from_plain, same);
  }
}

}  // namespace
