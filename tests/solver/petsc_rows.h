#pragma once
// The PETSc rows of a system against the point-implicit march's stored
// operator: what the PETSc tests of the mean flow and the wedge runs share.
#include <gtest/gtest.h>
#include <mpi.h>
#include <petscmat.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "core/system_list.h"
#include "system/sys_uns_implicit.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace solver_test {

inline zone_worker_t implicit_worker(zone_t* zone, system_t* sys)
{
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  w.system = sys;
  w.kernels = zone_kernel_set_of(zone, sys);
  return w;
}

// The stage's operator of the point-implicit march, stored in every zone
// with the given damping factors (a PETSc fill keeps no face blocks).
inline void store_operator(system_t* sys, sys_uns_implicit_shape_t shape, double damping)
{
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_worker_t w = implicit_worker(zone_zone(z), sys);
    EXPECT_EQ(sys_uns_implicit_assemble_damped(&w, shape, damping, damping), 1);
  }
}

// The largest difference between the own rows of the system's assembled
// PETSc matrix and the zones' stored operators (the kept rows and columns,
// the blocks of a column summed in the row's face order), relative to the
// largest entry, over every rank. An entry outside the operator fails.
inline double petsc_rows_mismatch(system_t* sys, sys_uns_implicit_shape_t shape)
{
  std::uint32_t keep[SYS_UNS_IMPLICIT_MAX_EQUATIONS];
  const std::uint32_t n = shape.kept(keep), m = shape.n;
  Mat A = sys->petsc_system[0].A;
  double worst = 0.0, scale = 0.0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = implicit_worker(zone, sys);
    const std::uint32_t own = zone->grid.uns.build.idx_last_own, halo_end = zone->grid.uns.build.idx_last_neig;
    const auto global = [&](std::uint32_t c) { return static_cast<long>(zone->grid.uns.cell.data[c].petsc_global); };
    std::vector<std::map<long, double>> want(std::size_t{own} * n);
    const auto add = [&](std::uint32_t row, std::uint32_t col, const double* B) {
      for (std::uint32_t a = 0; a < n; ++a)
        for (std::uint32_t e = 0; e < n; ++e) want[row * n + a][global(col) * n + e] += B[m * keep[a] + keep[e]];
    };
    for (std::uint32_t i = 0; i < own; ++i) {
      const double* D = sys_uns_implicit_diagonal(&w, i);
      EXPECT_NE(D, nullptr);
      // No early return: every rank must reach the reductions below.
      if (!D) {
        worst = HUGE_VAL;
        continue;
      }
      add(i, i, D);
      const uns_cell_t& cell = zone->grid.uns.cell.data[i];
      for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
        const std::uint32_t f = zone->grid.uns.cell_face.data[cell.cell_face_first + k];
        const int side = zone->stack.face_cell_0[f] == i ? 0 : 1;
        const std::uint32_t col = side == 0 ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
        if (col < halo_end) add(i, col, sys_uns_implicit_offdiagonal(&w, f, side));
      }
    }
    for (std::uint32_t i = 0; i < own; ++i)
      for (std::uint32_t a = 0; a < n; ++a) {
        std::map<long, double>& expected = want[i * n + a];
        for (const auto& [col, v] : expected) scale = std::fmax(scale, std::fabs(v));
        PetscInt ncols = 0;
        const PetscInt* cols = nullptr;
        const PetscScalar* vals = nullptr;
        const PetscInt row = static_cast<PetscInt>(global(i) * n + a);
        EXPECT_EQ(MatGetRow(A, row, &ncols, &cols, &vals), 0);
        std::map<long, double> got;
        for (PetscInt k = 0; k < ncols; ++k) got[cols[k]] = vals[k];
        EXPECT_EQ(MatRestoreRow(A, row, &ncols, &cols, &vals), 0);
        for (const auto& [col, v] : got) {
          if (!expected.count(col)) ADD_FAILURE() << "entry outside the operator at column " << col;
          worst = std::fmax(worst, std::fabs(v - expected[col]));
        }
        for (const auto& [col, v] : expected)
          if (!got.count(col)) worst = std::fmax(worst, std::fabs(v));
      }
  }
  MPI_Allreduce(MPI_IN_PLACE, &worst, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  MPI_Allreduce(MPI_IN_PLACE, &scale, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  return scale > 0.0 ? worst / scale : 1.0;
}

}  // namespace solver_test
