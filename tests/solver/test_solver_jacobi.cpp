// Block-Jacobi sweeps ("-implicit.jacobi") through the whole finite-volume
// set-up and loop, on 1, 2 and 4 ranks: the Mach 5 ramp at first order, a
// few iterations of "implicit.pgs". Jacobi sweeps do not depend on how the
// cells are divided among ranks: after S sweeps the increments of the last
// stage must be the S-th Jacobi iterate of that stage's operator, taken here
// on the whole grid at once from the gathered blocks and right-hand sides,
//   x0 = 0,  D_i x(s+1)_i = R_i - sum_nb O_i,nb x(s)_nb,
// to rounding. The loop's own exchange after each sweep must therefore send
// the increments the next sweep reads across rank boundaries, and every
// stage must start its sweeps from zero increments.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/global.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_mf.h"
#include "numerics/numutil_dense.h"
#include "solver/solver.h"
#include "system/sys_uns_funcs.h"
#include "models/sys_mf_implicit.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"
#include "zone/zone_worker.h"

#include "solver_support.h"
#include "whole_run.h"
#include "wedge_grid.h"

namespace {

constexpr int kNx = 24, kNy = 8;

struct row_t {
  double R[5], dq[5], D[25];
  std::vector<std::pair<std::uint32_t, std::vector<double>>> neighbours;  // input number, block
};

class JacobiSweeps : public solver_test::WholeRun {
 protected:
  JacobiSweeps() : WholeRun("jacobi_sweeps") {}

  // The Mach 5 ramp, first order, `iterations` iterations of "implicit.pgs"
  // with `sweeps` Jacobi sweeps each.
  system_t* run(std::uint32_t sweeps, std::uint32_t iterations, const std::vector<std::string>& options)
  {
    EXPECT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state"), 1);
    g_eos_index = 0;
    g_spatial_order = 1;
    g_steps = 0;
    g_iterations = iterations;
    g_time_march = TIME_MARCH_IMPLICIT_PGS;
    g_sweeps = sweeps;
    g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
    g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
    g_freestream.p = {1e4, 1};
    g_freestream.T = {300.0, 1};
    g_freestream.mach = {5.0, 1};
    std::vector<std::string> args = {"-time.step", "2", "5", "cfl.linear", "10", "-implicit.jacobi"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-inviscid");
    system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                                "--system -type ideal.gas.mf.inviscid", args);
    EXPECT_NE(sys, nullptr);
    if (!sys) return nullptr;
    bc_mf_install_dispatch(sys);
    const std::map<std::string, std::int32_t> boundaries = {{"xmin", BC_FIXED}, {"xmax", BC_EXTRAP},
                                                            {"ymin", BC_IMPERMEABLE_WALL}, {"ymax", BC_EXTRAP},
                                                            {"zmin", BC_2D}, {"zmax", BC_2D}};
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = boundaries.at(bc_get(b)->name);
    solver_test::write_wedge_grid(dir_ + "/ramp", kNx, kNy, 15.0);
    EXPECT_EQ(read(dir_ + "/ramp"), 1);
    g_axis_active.axis[2] = 0;  // what the program finds of a grid one cell thick
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    EXPECT_EQ(solver_finite_volume_loop(setup), 1);
    return sys;
  }

  // Every own cell's row of the last stage, on every rank, by input number:
  // per cell its number, neighbour count, R, dq, D, then per own or halo
  // neighbour its number and block.
  static std::map<std::uint32_t, row_t> gather_rows(system_t* sys)
  {
    std::vector<double> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w;
      zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
      w.system = sys;
      w.kernels = zone_kernel_set_of(zone, sys);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own, halo_end = zone->grid.uns.build.idx_last_neig;
      const zone_set_view_t R = zone_set_view(&w, ZONE_SET_RHS), dq = zone_set_view(&w, ZONE_SET_DQ);
      std::vector<std::vector<std::pair<std::uint32_t, const double*>>> blocks(own);
      for (std::uint32_t f = 0; f < zone->nfaces; ++f)
        for (int side = 0; side < 2; ++side) {
          const std::uint32_t row = side == 0 ? zone->stack.face_cell_0[f] : zone->stack.face_cell_1[f];
          const std::uint32_t col = side == 0 ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
          // A boundary ghost's Jacobi values stay 0 through the stage.
          if (row < own && col < halo_end)
            blocks[row].emplace_back(zone->grid.uns.cell.data[col].orig, sys_uns_implicit_offdiagonal(&w, f, side));
        }
      for (std::uint32_t i = 0; i < own; ++i) {
        mine.push_back(zone->grid.uns.cell.data[i].orig);
        mine.push_back(static_cast<double>(blocks[i].size()));
        mine.insert(mine.end(), R.of(i), R.of(i) + 5);
        mine.insert(mine.end(), dq.of(i), dq.of(i) + 5);
        const double* D = sys_uns_implicit_diagonal(&w, i);
        mine.insert(mine.end(), D, D + 25);
        for (const auto& [orig, O] : blocks[i]) {
          mine.push_back(orig);
          mine.insert(mine.end(), O, O + 25);
        }
      }
    }
    const std::vector<double> all = solver_test::gather_all(mine);
    std::map<std::uint32_t, row_t> rows;
    for (std::size_t at = 0; at < all.size();) {
      row_t& r = rows[static_cast<std::uint32_t>(all[at])];
      const auto n = static_cast<std::size_t>(all[at + 1]);
      at += 2;
      std::copy(&all[at], &all[at + 5], r.R);
      std::copy(&all[at + 5], &all[at + 10], r.dq);
      std::copy(&all[at + 10], &all[at + 35], r.D);
      at += 35;
      for (std::size_t k = 0; k < n; ++k, at += 26)
        r.neighbours.emplace_back(static_cast<std::uint32_t>(all[at]), std::vector<double>(&all[at + 1], &all[at + 26]));
    }
    return rows;
  }

  // The S-th Jacobi iterate of the gathered operator, every equation but the
  // left-out momentum (its increment 0) solved by partial pivoting.
  static std::map<std::uint32_t, std::vector<double>> jacobi(const std::map<std::uint32_t, row_t>& rows,
                                                              std::uint32_t sweeps, int dropped)
  {
    std::vector<int> keep;
    for (int k = 0; k < 5; ++k)
      if (dropped == 0 || k != dropped) keep.push_back(k);
    const int n = static_cast<int>(keep.size());
    std::map<std::uint32_t, std::vector<double>> x, next;
    for (const auto& [orig, r] : rows) x[orig].assign(5, 0.0);
    for (std::uint32_t s = 0; s < sweeps; ++s) {
      for (const auto& [orig, r] : rows) {
        double b[5];
        for (int a = 0; a < 5; ++a) b[a] = r.R[a];
        for (const auto& [nb, O] : r.neighbours)
          for (int a = 0; a < 5; ++a)
            for (int e = 0; e < 5; ++e) b[a] -= O[5 * a + e] * x.at(nb)[e];
        std::vector<double> A(n * n), y(n);
        for (int a = 0; a < n; ++a) {
          y[a] = b[keep[a]];
          for (int e = 0; e < n; ++e) A[a * n + e] = r.D[5 * keep[a] + keep[e]];
        }
        numutil_solve_partial_pivot(n, A.data(), y.data());
        std::vector<double>& out = next[orig];
        out.assign(5, 0.0);
        for (int a = 0; a < n; ++a) out[keep[a]] = y[a];
      }
      x.swap(next);
    }
    return x;
  }

};

TEST_F(JacobiSweeps, LastStageIsTheJacobiIterateOfTheWholeGrid)
{
  struct case_t {
    const char* name;
    std::uint32_t sweeps, iterations;
    std::vector<std::string> options;
  };
  const case_t cases[] = {
      {"six sweeps, ten iterations", 6, 10, {}},
      // The second stage's first sweep reads no increment of the first.
      {"one sweep, two iterations", 1, 2, {}},
      {"two sweeps, damped convection", 2, 8, {"-damp.convection", "0.8"}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    system_t* sys = run(c.sweeps, c.iterations, c.options);
    ASSERT_NE(sys, nullptr);
    const int dropped = sys_mf_implicit_dropped_momentum();
    EXPECT_EQ(dropped, 3);  // the ramp is flat in z
    const std::map<std::uint32_t, row_t> rows = gather_rows(sys);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kNx * kNy));
    const auto reference = jacobi(rows, c.sweeps, dropped);
    double worst = 0.0, scale[5] = {0, 0, 0, 0, 0};
    for (const auto& [orig, r] : rows)
      for (int k = 0; k < 5; ++k) scale[k] = std::fmax(scale[k], std::fabs(reference.at(orig)[k]));
    for (const auto& [orig, r] : rows)
      for (int k = 0; k < 5; ++k)
        if (scale[k] > 0.0) worst = std::fmax(worst, std::fabs(r.dq[k] - reference.at(orig)[k]) / scale[k]);
    EXPECT_GT(scale[0], 0.0);
    EXPECT_LT(worst, 1e-12);
    if (g_world_rank == 0) std::printf("%s: largest difference %.2e\n", c.name, worst);
  }
}

}  // namespace
