// Sod's shock tube along i, j and k of a structured block, on 1, 2 and 4
// ranks: the first-order residual of the structured system equals, cell by
// cell, that of the unstructured mean-flow system on the same hexahedra
// (partitioned over the ranks); and marched explicitly to t = 0.2, its
// shock and contact converge to the exact positions 0.850432 and 0.685491.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "models/bc_mf_dispatch.h"
#include "models/sys_mf.h"
#include "models/sys_mf_kernels.h"
#include "str_system_fixture.h"
#include "system/sys_uns_setup.h"

namespace {

using str_system::primitive_t;

// Sod's states in units of the left state (density 1, pressure 1).
const primitive_t kLeft{1.0, 0.0, 0.0, 0.0, 1.0}, kRight{0.125, 0.0, 0.0, 0.0, 0.1};
primitive_t sod(double x) { return x < 0.5 ? kLeft : kRight; }

// The tube's cells along x, sheared in y and z so that its hexahedra are
// parallelepipeds: x + 0.3 y - 0.2 z, y + 0.1 z, z.
std::array<double, 3> shear(double x, double y, double z) { return {x + 0.3 * y - 0.2 * z, y + 0.1 * z, z}; }

// The block's node (i, j, k) along direction `axis` of the tube: that index
// runs along x, the next two (cyclically) along y and z, so that the index
// directions stay a right-handed frame.
p3d_point_t tube_node(int axis, int n, const int ijk[3], bool sheared)
{
  const double x = ijk[axis] / static_cast<double>(n);
  const double y = 0.05 * ijk[(axis + 1) % 3], z = 0.04 * ijk[(axis + 2) % 3];
  if (!sheared) return {x, y, z};
  const auto p = shear(x, y, z);
  return {p[0], p[1], p[2]};
}

struct cell_value_t {
  double x[3];
  double rhs[5];
};

class StructuredSod : public str_system::Env {
 protected:
  static zone_worker_t worker_of(zone_t* zone, system_t* sys)
  {
    zone_worker_t w;
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
    w.system = sys;
    w.kernels = zone_kernel_set_of(zone, sys);
    return w;
  }

  int ranks() const { return g_world_size; }

  // The unstructured residual of the own cells of this rank, by centroid.
  std::vector<cell_value_t> unstructured_residual(int n)
  {
    std::vector<cell_value_t> out;
    for (const char* p : grid_fixture::kPatches) add_bc(p, BC_EXTRAP);
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                                "--system -type ideal.gas.mf.inviscid", {"-inviscid"});
    EXPECT_NE(sys, nullptr);
    bc_mf_install_dispatch(sys);
    const std::string dir = zone_env::shared_dir("strsod");
    zone_env::write_shared(dir + "/tube",
                           grid_fixture::make_box(n, 1, 1, grid_fixture::shape::hexa, {1.0, 0.05, 0.04},
                                                  [](const grid_fixture::point_t& p) {
                                                    const auto q = shear(p[0], p[1], p[2]);
                                                    return grid_fixture::point_t{q[0], q[1], q[2]};
                                                  }),
                           ranks());
    EXPECT_EQ(read(dir + "/tube"), 1);
    EXPECT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_of(zone, sys);
      const zone_set_view_t q = zone_set_view(&w, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      // Own and halo cells from the state at their centroid, ghosts copies
      // of their interior cells (extrapolation), then every cell expanded.
      const std::uint32_t ghosts = zone->grid.uns.build.idx_last_neig;
      for (std::uint32_t c = 0; c < ghosts; ++c) {
        const double* x = g.of(c) + ZONE_CELL_X;
        // The axial coordinate of a sheared cell: undo the shear.
        const double z0 = x[2], y0 = x[1] - 0.1 * z0, x0 = x[0] - 0.3 * y0 + 0.2 * z0;
        str_system::conserved(w.eos, sod(x0), q.of(c));
      }
      for (std::uint32_t f = zone->grid.uns.faces.first_boundary; f < zone->nfaces; ++f)
        for (int k = 0; k < 5; ++k) q.of(zone->stack.face_cell_1[f])[k] = q.of(zone->stack.face_cell_0[f])[k];
      EXPECT_EQ(sys_mf_expand_cells(&w, 0, zone->ncells), 1);
    }
    sys->ramp_value = 1.0;
    EXPECT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    EXPECT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t rhs = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_RHS);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        cell_value_t v;
        for (int a = 0; a < 3; ++a) v.x[a] = g.of(c)[ZONE_CELL_X + a];
        for (int k = 0; k < 5; ++k) v.rhs[k] = rhs.of(c)[k];
        out.push_back(v);
      }
    }
    return out;
  }

  // The structured tube along `axis`; its sides extrapolate.
  int build_tube(int axis, int n, bool sheared)
  {
    const std::int32_t open = add_bc("open", BC_EXTRAP);
    const std::int32_t sides[6] = {open, open, open, open, open, open};
    if (!declare()) return 0;
    int nodes[3] = {2, 2, 2};
    nodes[axis] = n + 1;
    return build(nodes[0], nodes[1], nodes[2],
                 [=](int i, int j, int k) {
                   const int ijk[3] = {i, j, k};
                   return tube_node(axis, n, ijk, sheared);
                 },
                 sides);
  }

  // The axial coordinate of the tube's cell c.
  double axial(std::uint32_t c, bool sheared)
  {
    const str_cell_t& cell = grid().cells[c];
    if (!sheared) return cell.x;
    const double z0 = cell.z, y0 = cell.y - 0.1 * z0;
    return cell.x - 0.3 * y0 + 0.2 * z0;
  }

  // Explicit first-order steps at a global time step of half the smallest
  // local one, to t = 0.2; the density along the tube by axial position.
  std::vector<std::pair<double, double>> march(double t_end)
  {
    const zone_set_view_t rhs = view(ZONE_SET_RHS);
    const zone_field_t dt1 = zone_->stack.cell[ZONE_CELL_DT_FACTOR];
    sys_->ramp_value = 1.0;
    sys_->relax.omega = 1.0;
    double t = 0.0;
    while (t < t_end) {
      EXPECT_EQ(residual(), 1);
      EXPECT_EQ(time_steps(), 1);
      double dt = 1e300;
      for (std::uint32_t c = 0; c < interior(); ++c) dt = std::min(dt, 0.5 * dt1[c]);
      dt = std::min(dt, t_end - t);
      for (std::uint32_t c = 0; c < interior(); ++c) dt1[c] = dt;
      EXPECT_EQ(sys_->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ](&w_, {0, interior(), 1}), 1);
      EXPECT_EQ(sys_->ops[FPTR_SYSTEM_CELL_FORWARD_DQ](&w_, {0, interior(), 1}), 1);
      t += dt;
      if (!std::isfinite(rhs.of(0)[0])) break;
    }
    std::vector<std::pair<double, double>> profile;
    for (std::uint32_t c = 0; c < interior(); ++c) profile.push_back({axial(c, false), view(ZONE_SET_Q).of(c)[0]});
    std::sort(profile.begin(), profile.end());
    return profile;
  }
};

// Where the density, scanned from `from` toward decreasing x, first rises
// above `level`: linear between the two cell centres.
double crossing(const std::vector<std::pair<double, double>>& p, double level, double from)
{
  for (std::size_t k = p.size() - 1; k > 0; --k) {
    if (p[k].first > from) continue;
    if (p[k - 1].second > level && p[k].second <= level)
      return p[k - 1].first + (level - p[k - 1].second) / (p[k].second - p[k - 1].second) * (p[k].first - p[k - 1].first);
  }
  return -1.0;
}

TEST_F(StructuredSod, ResidualsEqualTheUnstructuredSystemsOnTheSameHexahedra)
{
  const int n = 8 * ranks();
  const std::vector<cell_value_t> uns = unstructured_residual(n);
  ASSERT_EQ(uns.size(), 8u);
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE("along " + std::string(1, "ijk"[axis]));
    TearDown();
    SetUp();
    ASSERT_EQ(build_tube(axis, n, true), 1);
    fill([&](double x, double y, double z) {
      const double z0 = z, y0 = y - 0.1 * z0;
      return sod(x - 0.3 * y0 + 0.2 * z0);
    });
    ASSERT_EQ(residual(), 1);
    const zone_set_view_t rhs = view(ZONE_SET_RHS);
    int jumps = 0;
    for (const cell_value_t& u : uns) {
      // The structured cell of the same centroid.
      std::uint32_t match = interior();
      for (std::uint32_t c = 0; c < interior(); ++c) {
        const str_cell_t& cell = grid().cells[c];
        if (std::fabs(cell.x - u.x[0]) + std::fabs(cell.y - u.x[1]) + std::fabs(cell.z - u.x[2]) < 1e-12) match = c;
      }
      ASSERT_LT(match, interior()) << u.x[0];
      double scale = 0.0;
      for (double r : u.rhs) scale = std::max(scale, std::fabs(r));
      jumps += scale > 1e-3;
      for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(rhs.of(match)[k], u.rhs[k], 1e-12 * (scale + 1e-3)) << "cell at x " << u.x[0] << " k " << k;
    }
    // The jump lies on some rank's cells; the uniform cells have a zero residual.
    int all_jumps = 0;
    MPI_Allreduce(&jumps, &all_jumps, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(all_jumps, 2);
  }
}

TEST_F(StructuredSod, ShockAndContactConvergeToTheExactPositions)
{
  const double shock = 0.850432, contact = 0.685491;
  // Midway between the densities on either side of each wave.
  const double shock_level = 0.5 * (0.265574 + 0.125), contact_level = 0.5 * (0.426319 + 0.265574);
  struct case_t {
    int axis, n;
  };
  const case_t cases[] = {{0, 100}, {0, 400}, {1, 200}, {2, 200}};
  double error_100 = 0.0;
  for (const case_t& c : cases) {
    SCOPED_TRACE("along " + std::string(1, "ijk"[c.axis]) + " with " + std::to_string(c.n) + " cells");
    TearDown();
    SetUp();
    ASSERT_EQ(build_tube(c.axis, c.n, false), 1);
    fill([](double x, double, double) { return sod(x); });
    const auto profile = march(0.2);
    const double xs = crossing(profile, shock_level, 1.0);
    const double xc = crossing(profile, contact_level, xs - 0.02);
    const double dx = 1.0 / c.n;
    EXPECT_NEAR(xs, shock, 1.5 * dx);
    EXPECT_NEAR(xc, contact, 0.01);
    const double error = std::fabs(xs - shock) + std::fabs(xc - contact);
    if (c.n == 100) error_100 = error;
    if (c.n == 400) {
      EXPECT_LT(error, 0.5 * error_100);
    }
  }
}

}  // namespace
