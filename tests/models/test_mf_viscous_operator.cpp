// The viscous part of the implicit operator of a laminar mean-flow system
// built by its own constructor on a converted box (so with the storage a run
// has, which keeps no face viscosity), on 1 and 2 ranks: with the convective
// blocks damped away, the momentum diagonal of every own cell is the
// pseudo-time term plus the thin-layer diffusion of each face,
//   V w / (dt* ramp) + sum_f A_f mu / (rho L_f) (1 + n_i^2 / 3)
// (cells clear of the boundary),
// L_f the distance between the cell centres along the face normal, and the
// viscous spectral radius of the matrix-free operator is mu / (rho L_f).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flux/jac_mf.h"
#include "mf_viscous_fixture.h"
#include "models/sys_mf_implicit.h"
#include "system/sys_uns_explicit.h"
#include "zone/zone_fptr.h"

namespace {

using grid_fixture::shape;
using mf_viscous::kMu;
using mf_viscous::primitive_t;

class ViscousOperator : public mf_viscous::Fixture {
 protected:
  void SetUp() override
  {
    Fixture::SetUp();
    saved_jacobian_ = g_convection_jacobian;
  }
  void TearDown() override
  {
    g_convection_jacobian = saved_jacobian_;
    Fixture::TearDown();
  }

  // A point-implicit system with thin-layer face gradients on a box of
  // hexahedra, a uniform flow in it, the local time steps taken.
  void prepare(convection_jacobian_e jacobian)
  {
    g_time_march = TIME_MARCH_IMPLICIT_PGS;
    g_convection_jacobian = jacobian;
    ASSERT_EQ(declare({"-face.gradient", "thin.layer", "-damp.convection", "0"}), 1);
    ASSERT_EQ(build(shape::hexa, 3, 4, 4, {0.6, 1.0, 0.3}), 1);
    fill([](const double*) { return primitive_t{1.2, 30.0, -20.0, 10.0, 1.0e5}; });
    sys_->ramp_value = 2.0;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
  }

  // The normal distance between the two cells of face f.
  static double normal_distance(const zone_t* zone, std::uint32_t f)
  {
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    const double* n = zone_face_geometry(zone).of(f) + ZONE_FACE_NX;
    const double* a = g.of(zone->stack.face_cell_0[f]) + ZONE_CELL_X;
    const double* b = g.of(zone->stack.face_cell_1[f]) + ZONE_CELL_X;
    return std::fabs(n[0] * (b[0] - a[0]) + n[1] * (b[1] - a[1]) + n[2] * (b[2] - a[2]));
  }

  // A cell with a boundary face, whose neighbour is a ghost.
  static bool on_boundary(const zone_t* zone, std::uint32_t c)
  {
    const uns_cell_t& rec = zone->grid.uns.cell.data[c];
    for (std::uint32_t k = 0; k < rec.cell_face_count; ++k)
      if (zone->grid.uns.cell_face.data[rec.cell_face_first + k] >= zone->grid.uns.faces.first_boundary) return true;
    return false;
  }

  // At least one checked on some rank.
  static void expect_some(int checked)
  {
    int all = 0;
    MPI_Allreduce(&checked, &all, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_GT(all, 0);
  }

  convection_jacobian_e saved_jacobian_ = CONVECTION_JACOBIAN_HLLC_ROE;
};

TEST_F(ViscousOperator, MomentumDiagonalCarriesTheDiffusionOfEveryFace)
{
  prepare(CONVECTION_JACOBIAN_HLLC_ROE);
  const double rho = 1.2;
  int checked = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    ASSERT_EQ(sys_uns_implicit_assemble(&w, sys_mf_implicit_shape()), 1);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    const zone_face_geometry_t fg = zone_face_geometry(zone);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      if (on_boundary(zone, c)) continue;
      const double time = g.of(c)[ZONE_CELL_VOLUME] * zone->stack.cell[ZONE_CELL_VOLUME_WEIGHT][c] /
                          (zone->stack.cell[ZONE_CELL_DT_FACTOR][c] * sys_->ramp_value);
      double want[3] = {time, time, time};
      const uns_cell_t& rec = zone->grid.uns.cell.data[c];
      for (std::uint32_t k = 0; k < rec.cell_face_count; ++k) {
        const std::uint32_t f = zone->grid.uns.cell_face.data[rec.cell_face_first + k];
        const double* n = fg.of(f) + ZONE_FACE_NX;
        const double conductance = fg.of(f)[ZONE_FACE_AREA] * kMu / (rho * normal_distance(zone, f));
        for (int i = 0; i < 3; ++i) want[i] += conductance * (1.0 + n[i] * n[i] / 3.0);
      }
      const double* D = sys_uns_implicit_diagonal(&w, c);
      ASSERT_NE(D, nullptr);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(D[5 * (1 + i) + 1 + i], want[i], 1e-10 * want[i]) << "cell " << c << " momentum " << i;
      ++checked;
    }
  }
  expect_some(checked);
}

TEST_F(ViscousOperator, MatrixFreeSpectralRadiusIsTheFaceDiffusion)
{
  prepare(CONVECTION_JACOBIAN_MATRIXFREE);
  int checked = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    const zone_face_geometry_t fg = zone_face_geometry(zone);
    for (std::uint32_t f = 0; f < zone->grid.uns.faces.first_boundary; ++f) {
      const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
      w.face = f;
      const double radius = jac_mf_diffusive_spectral_radius(&w, a, b, fg.of(f) + ZONE_FACE_NX);
      const double want = kMu / (1.2 * normal_distance(zone, f));
      EXPECT_NEAR(radius, want, 1e-12 * want) << "face " << f;
      ++checked;
    }
  }
  expect_some(checked);
}

}  // namespace
