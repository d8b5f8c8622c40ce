// Kernels of the structured mean-flow system against independent values:
// the face states carry the speed of sound and the fluxes are the mean
// flow's flux functions of the two cells; a uniform stream stays a zero
// residual on curved and mirrored blocks for every scheme; local time steps,
// the explicit increment (relaxed once, by the update), the residual sums and
// the diagonal blocks follow their formulas; the wall force of a face of
// normal (0, 0, 1) in both orientations; and converged point-implicit
// sweeps, cell by cell through the cell-face template, solve the system
// assembled face by face from the same blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "flux/flx_mf_ausm.h"
#include "flux/flx_mf_hllc.h"
#include "flux/jac_mf_hllc.h"
#include "models/bc_mf.h"
#include "str_system_fixture.h"
#include "structured/sys_str_kernels.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_forces.h"

namespace {

using str_system::primitive_t;

class StructuredKernels : public str_system::Env {
 protected:
  std::unique_ptr<system_t> record_;  // a system declared without system_ctor
};

p3d_point_t shell(int i, int j, int k)
{
  const double r = 1.0 + 0.25 * i + 0.02 * j * j, t = 0.3 * j + 0.05 * k, z = 0.4 * k + 0.03 * i * j;
  return {r * std::cos(t), r * std::sin(t), z};
}

flx_mf_state_t state_of(const eos_t* eos, const primitive_t& p)
{
  flx_mf_state_t s;
  s.r = p.r, s.p = p.p, s.u = p.u, s.v = p.v, s.w = p.w;
  s.T = eos->T(eos, p.r, p.p);
  s.E = p.p / ((eos->gamma - 1.0) * p.r) + 0.5 * (p.u * p.u + p.v * p.v + p.w * p.w);
  s.H = s.E + p.p / p.r;
  s.c = std::sqrt(eos->gamma * p.p / p.r);
  return s;
}

TEST_F(StructuredKernels, FaceStatesCarryTheSpeedOfSoundAndFluxesAreTheMeanFlowsOfTheTwoCells)
{
  const std::int32_t extrap = add_bc("open", BC_EXTRAP);
  const std::int32_t sides[6] = {extrap, extrap, extrap, extrap, extrap, extrap};
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_freestream.mach = {0.3, 1};
  ASSERT_NE(declare(), nullptr);
  ASSERT_EQ(build(3, 2, 2, shell, sides), 1);
  const primitive_t a{1.2, 80.0, 10.0, -5.0, 1.1e5}, b{0.9, 60.0, -20.0, 3.0, 0.8e5};
  fill([&](double x, double, double) { return x < 1.2 ? a : b; });
  ASSERT_EQ(residual(), 1);
  str_grid_t& g = grid();
  const std::size_t f = g.faces[0].index(1, 0, 0);
  const flx_mf_state_t& L = g.face_left[0][f];
  const flx_mf_state_t& R = g.face_right[0][f];
  const flx_mf_state_t la = state_of(w_.eos, a), rb = state_of(w_.eos, b);
  EXPECT_NEAR(L.c, la.c, 1e-12 * la.c);
  EXPECT_NEAR(R.c, rb.c, 1e-12 * rb.c);
  EXPECT_NEAR(L.H, la.H, 1e-9 * la.H);
  double F[5], want[5];
  w_.face_direction = 0;
  w_.out_cell = F;
  ASSERT_EQ(sys_str_face_rhs_conv_ausm(&w_, static_cast<std::uint32_t>(f), 1), 1);
  const flx_ausm_reference_t reference = flx_mf_ausm_reference(flx_mf_settings());
  EXPECT_NEAR(reference.mach2, 0.09, 1e-12);
  flx_mf_ausm_up(la, rb, g.faces[0][f].n, 0.0, reference, want);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(F[k], want[k], 1e-9 * (std::fabs(want[k]) + 1e3)) << k;
  // The residual of cell 0 holds minus A F of that face among its others:
  // with every other face carrying the cell's own state, R = -A (F - F(a, a)).
  double own[5];
  flx_mf_ausm_up(la, la, g.faces[0][f].n, 0.0, reference, own);
  const double area = g.faces[0][f].area;
  for (int k = 0; k < 5; ++k)
    EXPECT_NEAR(view(ZONE_SET_RHS).of(0)[k], -area * (want[k] - own[k]), 1e-8 * area * 1e5) << k;
}

struct scheme_case_t {
  const char* what;
  convection_flux_e flux;
  int precondition;
};

TEST_F(StructuredKernels, AUniformStreamKeepsAZeroResidual)
{
  const scheme_case_t schemes[] = {
      {"hllc.roe", CONVECTION_FLUX_HLLC_ROE, 0},     {"hllc.roe preconditioned", CONVECTION_FLUX_HLLC_ROE, 1},
      {"hllc.davis", CONVECTION_FLUX_HLLC_DAVIS, 0}, {"hllc.davis preconditioned", CONVECTION_FLUX_HLLC_DAVIS, 1},
      {"ausm", CONVECTION_FLUX_AUSM, 0},             {"aufsr", CONVECTION_FLUX_AUFSR, 0},
      {"aufsr+", CONVECTION_FLUX_AUFSR_PLUS, 0},
  };
  for (const scheme_case_t& s : schemes)
    for (double mirror : {1.0, -1.0})
      for (std::int32_t kind : {BC_FIXED, BC_EXTRAP}) {
        SCOPED_TRACE(std::string(s.what) + (mirror < 0 ? " mirrored" : "") + (kind == BC_FIXED ? " fixed" : " extrap"));
        TearDown();
        SetUp();
        g_convection_flux = s.flux;
        g_precondition = s.precondition;
        g_reference_velocity = 50.0;
        g_freestream.u = {120.0, 1};
        g_freestream.v = {-40.0, 1};
        g_freestream.w = {25.0, 1};
        const std::int32_t b = add_bc("far", kind);
        const std::int32_t sides[6] = {b, b, b, b, b, b};
        ASSERT_NE(declare(), nullptr);
        ASSERT_EQ(build(5, 4, 4, [&](int i, int j, int k) {
                    p3d_point_t p = shell(i, j, k);
                    p.y *= mirror;
                    return p;
                  }, sides), 1);
        const double* f = w_.cluster->freestream[0].values;
        const primitive_t u{f[ZONE_SLOT_R], f[ZONE_SLOT_U], f[ZONE_SLOT_V], f[ZONE_SLOT_W], f[ZONE_SLOT_P]};
        fill([&](double, double, double) { return u; });
        ASSERT_EQ(residual(), 1);
        const zone_set_view_t rhs = view(ZONE_SET_RHS);
        for (std::uint32_t c = 0; c < interior(); ++c) {
          const double scale = 1e-11 * u.p * std::pow(grid().cells[c].volume, 2.0 / 3.0);
          for (int k = 0; k < 5; ++k) EXPECT_NEAR(rhs.of(c)[k], 0.0, scale) << "cell " << c << " k " << k;
        }
      }
}

// A box of spacings hx, hy, hz: its local step is min over d of h_d / (c + |u_d|).
TEST_F(StructuredKernels, TimeStepsIncrementsResidualSumsAndDiagonals)
{
  const std::int32_t open = add_bc("open", BC_EXTRAP);
  const std::int32_t sides[6] = {open, open, open, open, open, open};
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  ASSERT_NE(declare(), nullptr);
  const double h[3] = {2.0, 1.0, 2.0};  // volume 4
  ASSERT_EQ(build(3, 3, 2, [&](int i, int j, int k) { return p3d_point_t{h[0] * i, h[1] * j, h[2] * k}; }, sides), 1);
  const primitive_t s{1.0, 300.0, -50.0, 0.0, 1.0e5};
  fill([&](double, double, double) { return s; });
  ASSERT_EQ(sys_str_cell_expand_all(&w_), 1);
  const zone_field_t dt1 = zone_->stack.cell[ZONE_CELL_DT_FACTOR];
  const std::uint32_t ghost = interior();
  dt1[ghost] = -1.0;
  ASSERT_EQ(time_steps(), 1);
  const double c = std::sqrt(1.4 * s.p / s.r);
  const double want = std::min({h[0] / (c + 300.0), h[1] / (c + 50.0), h[2] / c});
  for (std::uint32_t k = 0; k < interior(); ++k) EXPECT_NEAR(dt1[k], want, 1e-14 * want);
  EXPECT_EQ(dt1[ghost], -1.0);  // ghosts keep theirs

  // Relaxation 1, CFL 2, dt1 0.5 and V 4 give dQ = R / 4.
  const zone_set_view_t rhs = view(ZONE_SET_RHS), dq = view(ZONE_SET_DQ), q = view(ZONE_SET_Q);
  for (std::uint32_t k = 0; k < zone_->ncells; ++k) {
    dt1[k] = 0.5;
    for (int e = 0; e < 5; ++e) rhs.of(k)[e] = 1.0 + k + 10.0 * e;
  }
  sys_->ramp_value = 2.0;
  ASSERT_EQ(sys_->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ](&w_, {0, zone_->ncells, 1}), 1);
  for (std::uint32_t k = 0; k < zone_->ncells; ++k)
    for (int e = 0; e < 5; ++e) EXPECT_DOUBLE_EQ(dq.of(k)[e], k < interior() ? rhs.of(k)[e] / 4.0 : 0.0);
  // The relaxation acts once, in the update.
  sys_->relax.omega = 0.5;
  const double before = q.of(1)[4];
  ASSERT_EQ(sys_->ops[FPTR_SYSTEM_CELL_FORWARD_DQ](&w_, {0, interior(), 1}), 1);
  EXPECT_DOUBLE_EQ(q.of(1)[4], before + 0.5 * rhs.of(1)[4] / 4.0);

  // Residual sums: a ghost adds nothing to the squares and one to the count.
  w_.kernels->residual_sum = 0.0;
  w_.kernels->residual_count = 0;
  ASSERT_EQ(sys_->ops[FPTR_SYSTEM_CELL_CALC_RESIDUAL](&w_, {0, interior() + 1, 1}), 1);
  double squares = 0.0;
  for (std::uint32_t k = 0; k < interior(); ++k)
    for (int e = 0; e < 5; ++e) squares += rhs.of(k)[e] * rhs.of(k)[e];
  EXPECT_DOUBLE_EQ(w_.kernels->residual_sum, squares);
  EXPECT_EQ(w_.kernels->residual_count, interior() + 1);

  // Diagonal blocks: only the diagonal is written.
  double block[25];
  std::fill(block, block + 25, 7.0);
  w_.out_cell = block;
  ASSERT_EQ(sys_str_cell_lhs_dig(&w_, 1, 1), 1);
  for (int r = 0; r < 5; ++r)
    for (int l = 0; l < 5; ++l) EXPECT_EQ(block[5 * r + l], r == l ? 1.0 / (0.5 * 2.0) : 7.0);
  g_dt = 0.01;
  ASSERT_EQ(sys_str_cell_lhs_unsteady(&w_, 1, 1), 1);
  for (int r = 0; r < 5; ++r)
    for (int l = 0; l < 5; ++l) EXPECT_NEAR(block[5 * r + l], r == l ? 150.0 : 7.0, 1e-12);
}

// The face of normal (0, 0, 1) and area 2 centred 1 above the reference
// point in x, pressure 100 in its interior cell: the force on the wall is
// along the normal out of the fluid.
TEST_F(StructuredKernels, WallForcesFollowTheNormalOutOfTheFluid)
{
  const std::int32_t open = add_bc("open", BC_EXTRAP), wall = add_bc("wall", BC_IMPERMEABLE_WALL);
  const std::int32_t sides[6] = {open, open, open, open, wall, wall};
  ASSERT_NE(declare(), nullptr);
  ASSERT_EQ(build(2, 2, 2, [](int i, int j, int k) { return p3d_point_t{2.0 * i, 1.0 * j, 1.0 * k}; }, sides), 1);
  fill([](double, double, double) { return primitive_t{1.0, 0.0, 0.0, 0.0, 100.0}; });
  for (int k = 0; k < 3; ++k) g_freestream.reference_point[k] = {0.0, 1};
  g_freestream.reference_point[1].value = 0.5;
  struct case_t {
    int k;      // the face's k index: 1 has the interior cell as cell 0, 0 as cell 1
    double z;   // the reference point's height
    double fz, my;
  };
  const case_t cases[] = {{1, 1.0, 200.0, -200.0}, {0, 0.0, -200.0, 200.0}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.k);
    for (double& t : zone_->totals) t = 0.0;
    g_freestream.reference_point[2].value = c.z;
    w_.face_direction = 2;
    const std::uint32_t f = static_cast<std::uint32_t>(grid().faces[2].index(0, 0, c.k));
    const str_face_t& face = grid().faces[2][f];
    ASSERT_EQ(face.n[2], 1.0);
    ASSERT_EQ(face.area, 2.0);
    ASSERT_EQ(sys_str_face_force_summation(&w_, f, 1), 1);
    EXPECT_NEAR(zone_->totals[WALL_FZ_PRESSURE], c.fz, 1e-10);
    EXPECT_NEAR(zone_->totals[WALL_MY_PRESSURE], c.my, 1e-10);
    EXPECT_NEAR(zone_->totals[WALL_MX_PRESSURE], 0.0, 1e-10);
    EXPECT_EQ(zone_->totals[WALL_WET_SURFACE], 2.0);
    EXPECT_EQ(zone_->totals[WALL_FX_PRESSURE], 0.0);
  }
  // Faces without a wall add nothing.
  for (double& t : zone_->totals) t = 0.0;
  w_.face_direction = 0;
  ASSERT_EQ(sys_str_face_force_summation(&w_, 0, grid().faces[0].count), 1);
  for (double t : zone_->totals) EXPECT_EQ(t, 0.0);
}

// ---- point-implicit sweeps against a dense solve ------------------------------------------------------

// Dense LU with partial pivoting: x = M^-1 b.
std::vector<double> dense_solve(std::vector<double> M, std::vector<double> b)
{
  const std::size_t n = b.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(M[r * n + c]) > std::fabs(M[p * n + c])) p = r;
    for (std::size_t k = 0; k < n; ++k) std::swap(M[c * n + k], M[p * n + k]);
    std::swap(b[c], b[p]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double m = M[r * n + c] / M[c * n + c];
      for (std::size_t k = c; k < n; ++k) M[r * n + k] -= m * M[c * n + k];
      b[r] -= m * b[c];
    }
  }
  std::vector<double> x(n);
  for (std::size_t r = n; r-- > 0;) {
    double s = b[r];
    for (std::size_t k = r + 1; k < n; ++k) s -= M[r * n + k] * x[k];
    x[r] = s / M[r * n + r];
  }
  return x;
}

TEST_F(StructuredKernels, ConvergedSweepsSolveTheSystemAssembledFaceByFace)
{
  for (int jacobi : {0, 1}) {
    SCOPED_TRACE(jacobi ? "Jacobi sweeps" : "Gauss-Seidel sweeps");
    TearDown();
    SetUp();
    g_time_march = TIME_MARCH_IMPLICIT_PGS;
    g_freestream.u = {60.0, 1};
    const std::int32_t far = add_bc("far", BC_FIXED);
    const std::int32_t sides[6] = {far, far, far, far, far, far};
    // The constructor reads no options: the Jacobi flag is the record's.
    record_ = std::make_unique<system_t>();
    system_t* record = record_.get();
    system_pending_defaults(record);
    record->implicit_jacobi = jacobi;
    record->name = "flow";
    record->designation = PARALLEL_SOLVER_FV;
    record->relax.omega = 1.0;
    ASSERT_EQ(sys_str_compressible_fluid_mf_ctor(record, "--system", {}), 1);
    system_pending_add(record);
    sys_ = record;
    ASSERT_EQ(build(5, 4, 4, shell, sides), 1);
    const double cfl = 2.0;
    sys_->ramp_value = cfl;
    // A smooth subsonic field.
    fill([](double x, double y, double z) {
      return primitive_t{1.1 + 0.1 * std::sin(2.0 * x + y), 80.0 * std::cos(y + z), 30.0 * x - 20.0, 15.0 * z,
                         1.0e5 * (1.0 + 0.05 * std::cos(x - 2.0 * z))};
    });
    ASSERT_EQ(residual(), 1);
    ASSERT_EQ(time_steps(), 1);
    const std::uint32_t n = interior(), N = 5 * n;
    const zone_set_view_t q = view(ZONE_SET_Q), rhs = view(ZONE_SET_RHS), dq = view(ZONE_SET_DQ);
    const std::vector<double> R0(rhs.of(0), rhs.of(0) + N);
    // M = V / (CFL dt1) I + the face blocks, assembled face by face: each
    // side of a face whose cell is interior gets its owner block on its
    // diagonal and, toward an interior neighbour, its neighbour block, with
    // the normal out of that side.
    std::vector<double> M(static_cast<std::size_t>(N) * N, 0.0);
    const zone_field_t dt1 = zone_->stack.cell[ZONE_CELL_DT_FACTOR];
    auto add = [&](std::uint32_t row, std::uint32_t col, const double* B, double a) {
      for (int r = 0; r < 5; ++r)
        for (int l = 0; l < 5; ++l) M[static_cast<std::size_t>(5 * row + r) * N + 5 * col + l] += a * B[5 * r + l];
    };
    for (int d = 0; d < 3; ++d)
      for (const str_face_t& f : grid().faces[d].data) {
        if (f.cell_0 == STR_NONE) continue;
        for (int side = 0; side < 2; ++side) {
          const std::uint32_t owner = side ? f.cell_1 : f.cell_0, other = side ? f.cell_0 : f.cell_1;
          if (owner >= n) continue;
          const double s = side ? -1.0 : 1.0;
          double normal[3] = {s * f.n[0], s * f.n[1], s * f.n[2]}, B[25];
          ASSERT_EQ(jac_mf_conv_dig_hllc_roe(&w_, owner, other, normal, B), 1);
          add(owner, owner, B, f.area);
          if (other >= n) continue;
          ASSERT_EQ(jac_mf_conv_odg_hllc_roe(&w_, owner, other, normal, B), 1);
          add(owner, other, B, f.area);
        }
      }
    for (std::uint32_t c = 0; c < n; ++c) {
      const double diagonal = grid().cells[c].volume / (cfl * dt1[c]);
      for (int k = 0; k < 5; ++k) M[static_cast<std::size_t>(5 * c + k) * N + 5 * c + k] += diagonal;
    }
    const std::vector<double> x = dense_solve(M, R0);
    // The sweeps, from zero.
    for (std::uint32_t k = 0; k < zone_->ncells * 5; ++k) dq.of(0)[k] = 0.0;
    if (jacobi)
      for (std::uint32_t k = 0; k < zone_->ncells * 5; ++k) view(ZONE_SET_JACOBI).of(0)[k] = 0.0;
    for (int sweep = 0; sweep < 100; ++sweep) {
      const zone_range_t range = sweep % 2 ? zone_range_t{n - 1, n, -1} : zone_range_t{0, n, 1};
      ASSERT_EQ(sys_->ops[FPTR_SYSTEM_LHS_PGS](&w_, range), 1);
      if (jacobi) ASSERT_EQ(sys_->ops[FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI](&w_, {0, n, 1}), 1);
    }
    double scale = 0.0;
    for (double v : x) scale = std::max(scale, std::fabs(v));
    for (std::uint32_t r = 0; r < N; ++r) EXPECT_NEAR(dq.of(0)[r], x[r], 1e-10 * scale) << "row " << r;
  }
}

}  // namespace
