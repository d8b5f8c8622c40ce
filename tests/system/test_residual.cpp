// Residual assembly by Gauss's theorem on real ranks: a face flux F . n with
// F linear in x gives every own cell -V tr(B) (plus V tr(D) for a diffusive
// flux and V s for a source), the zone's right-hand side sums to zero, and
// the single-pass PETSc forms give the own form's values in a real PETSc
// vector. Then the time terms: BDF2 exact for a state quadratic in time, the
// geometric conservation sum zero under rigid motion and -3 eps V under a
// uniform dilatation.
#include <gtest/gtest.h>
#include <petscvec.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "system/phys_table.h"
#include "gas/eos.h"
#include "numerics/lanes.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_fe.h"
#include "system/sys_uns_matrix_free.h"
#include "system/sys_uns_residual.h"
#include "system/sys_uns_time.h"
#include "system_env.h"

using namespace system_env;
using grid_fixture::shape;

namespace {

constexpr std::uint32_t kN = 5;

// Equation k's flux field F_k(x) = B_k x + c_k, with its trace.
double conv_matrix(std::uint32_t k, int i, int j) { return 0.3 * (k + 1) * (i == j ? 1.0 + i : 0.1 * (i - 2 * j)); }
double diff_matrix(std::uint32_t k, int i, int j) { return 0.2 * (i == j ? 2.0 - k : 0.05 * (i + j + k)); }
double trace(double (*m)(std::uint32_t, int, int), std::uint32_t k) { return m(k, 0, 0) + m(k, 1, 1) + m(k, 2, 2); }
double source(std::uint32_t k) { return 0.7 - 0.1 * k; }

template <double (*M)(std::uint32_t, int, int)>
success_t linear_flux(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint32_t n = w->system->neq;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const double* x = g.of(f) + ZONE_FACE_X;
    const double* nrm = g.of(f) + ZONE_FACE_NX;
    double* out = w->out_cell + std::size_t{f - first} * n;
    for (std::uint32_t k = 0; k < n; ++k)
      for (int i = 0; i < 3; ++i) {
        double fi = 1.0 + 0.5 * i + k;
        for (int j = 0; j < 3; ++j) fi += M(k, i, j) * x[j];
        out[k] += fi * nrm[i];
      }
  }
  return 1;
}
success_t constant_source(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const std::uint32_t n = w->system->neq;
  for (std::uint32_t c = first; c < first + count; ++c)
    for (std::uint32_t k = 0; k < n; ++k) w->out_cell[std::size_t{c - first} * n + k] = source(k);
  return 1;
}
success_t failing_source(zone_worker_t*, std::uint32_t, std::uint32_t) { return 0; }

zone_kernel_f select_conv(zone_worker_t*, std::uint64_t) { return linear_flux<conv_matrix>; }
zone_kernel_f select_diff(zone_worker_t*, std::uint64_t) { return linear_flux<diff_matrix>; }
zone_kernel_f select_source(zone_worker_t*, std::uint64_t flags, std::uint32_t)
{
  return (flags & CELL_FLAG_ACTIVE) ? constant_source : ZONE_KERNEL_NONE;
}
zone_kernel_f select_failing(zone_worker_t*, std::uint64_t flags, std::uint32_t)
{
  return (flags & CELL_FLAG_ACTIVE) ? failing_source : ZONE_KERNEL_NONE;
}
zone_kernel_f select_dual(zone_worker_t*, std::uint64_t flags, std::uint32_t)
{
  return (flags & CELL_FLAG_ACTIVE) ? sys_uns_cell_rhs_dualtime_bdf2 : ZONE_KERNEL_NONE;
}

class Residual : public SystemEnv {
 protected:
  void SetUp() override
  {
    SystemEnv::SetUp();
    add_system(kN);
    sys.ops[FPTR_SYSTEM_FACE_RHS] = sys_uns_face_residual;
    sys.ops[FPTR_SYSTEM_CELL_RHS] = sys_uns_cell_residual;
  }
  void clear_rhs()
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_set_view_t rhs = view(zone_zone(z), ZONE_SET_RHS);
      std::fill(rhs.data, rhs.data + std::size_t{zone_zone(z)->ncells} * kN, 0.0);
    }
  }
  int rhs_pass() { return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr); }
};

struct grid_case {
  shape kind;
  int nx, ny, nz;
};
const grid_case kGrids[] = {{shape::tetra, 3, 2, 2}, {shape::prism, 3, 3, 2}, {shape::hexa, 4, 3, 3}};

class Gauss : public Residual, public testing::WithParamInterface<grid_case> {};

TEST_P(Gauss, TheoremHoldsInEveryOwnCell)
{
  sys.select.face[FPTR_FACE_RHS_CONV] = select_conv;
  sys.select.face[FPTR_FACE_RHS_DIFF] = select_diff;
  sys.select.cell[FPTR_CELL_RHS_SORC] = select_source;
  const grid_case c = GetParam();
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(c.nx * g_world_size, c.ny, c.nz, c.kind, {2.0, 1.0, 1.5}),
                         g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  clear_rhs();
  ASSERT_EQ(rhs_pass(), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
    const zone_cell_geometry_t cg = zone_cell_geometry(zone);
    for (std::uint32_t cell = 0; cell < zone->grid.uns.build.idx_last_own; ++cell) {
      const double v = cg.of(cell)[ZONE_CELL_VOLUME];
      for (std::uint32_t k = 0; k < kN; ++k) {
        const double want = v * (trace(diff_matrix, k) - trace(conv_matrix, k) + source(k));
        EXPECT_NEAR(rhs.of(cell)[k], want, 1e-12) << "cell " << cell << " k " << k;
      }
    }
    // Every face adds to one cell what it takes from the other: only the
    // sources remain in the sum over every cell of the zone.
    for (std::uint32_t k = 0; k < kN; ++k) {
      double sum = 0.0, sources = 0.0;
      for (std::uint32_t cell = 0; cell < zone->ncells; ++cell) sum += rhs.of(cell)[k];
      for (std::uint32_t cell = 0; cell < zone->grid.uns.build.idx_last_own; ++cell)
        sources += cg.of(cell)[ZONE_CELL_VOLUME] * source(k);
      EXPECT_NEAR(sum, sources, 1e-12);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Gauss, testing::ValuesIn(kGrids));

// The linear flux with its fourth component left at the zeroed block's
// +0.0, on every face.
success_t flux_with_a_zero(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const success_t ok = linear_flux<conv_matrix>(w, first, count);
  for (std::uint32_t f = first; f < first + count; ++f) w->out_cell[std::size_t{f - first} * w->system->neq + 3] = 0.0;
  return ok;
}
zone_kernel_f select_flux_with_a_zero(zone_worker_t*, std::uint64_t) { return flux_with_a_zero; }

// The scatter of a five-equation system against its plain form, bit for
// bit, in its AVX2 form and in pairs: per face A wf (diff - conv), or A wf
// (0.0 - conv) without diffusive kernels, added to the first cell and times
// -1 to the second, face after face, into right-hand sides that start at
// -0.0 (where 0.0 - F and -F differ). The kernels add into their blocks, so
// every chunk's scratch must be zeroed.
TEST_F(Residual, TheFiveEquationScatterEqualsItsPlainFormBitForBit)
{
  const bool avx2 = lanes::avx2_forms();
  for (bool diffusive : {false, true}) {
    SCOPED_TRACE(diffusive ? "diffusive" : "inviscid");
    sys.select.face[FPTR_FACE_RHS_CONV] = select_flux_with_a_zero;
    sys.select.face[FPTR_FACE_RHS_DIFF] = diffusive ? select_diff : nullptr;
    zone_env::write_shared(dir + "/box", grid_fixture::make_box(5 * g_world_size, 4, 3, shape::tetra, {2.0, 1.0, 1.5}),
                           g_world_size);
    ASSERT_EQ(read_and_choose(dir + "/box"), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w;
      zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
      zone_sweep_set_system(&w, &sys);
      ASSERT_GT(zone->nfaces, 200u);  // several chunks, the last one short
      const zone_face_geometry_t g = zone_face_geometry(zone);
      std::vector<double> want(std::size_t{zone->ncells} * kN, -0.0);
      for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
        double conv[kN] = {}, diff[kN] = {};
        w.out_cell = conv;
        ASSERT_EQ(flux_with_a_zero(&w, f, 1), 1);
        w.out_cell = diff;
        if (diffusive) ASSERT_EQ((linear_flux<diff_matrix>(&w, f, 1)), 1);
        const double area = g.of(f)[ZONE_FACE_AREA] * g.of(f)[ZONE_FACE_AREA_WEIGHT];
        const std::uint32_t cells[2] = {zone->stack.face_cell_0[f], zone->stack.face_cell_1[f]};
        const double sign[2] = {1.0, -1.0};
        for (int s = 0; s < 2; ++s)
          for (std::uint32_t k = 0; k < kN; ++k)
            want[std::size_t{cells[s]} * kN + k] += sign[s] * (area * ((diffusive ? diff[k] : 0.0) - conv[k]));
      }
      for (bool four : {true, false}) {
        if (four && !avx2) continue;
        SCOPED_TRACE(four ? "fours" : "pairs");
        lanes::avx2_forms() = four;
        const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
        std::fill(rhs.data, rhs.data + want.size(), -0.0);
        ASSERT_EQ(sys_uns_face_residual(&w, zone_range_t{0, zone->nfaces, 1}), 1);
        lanes::avx2_forms() = avx2;
        for (std::size_t i = 0; i < want.size(); ++i)
          ASSERT_EQ(std::memcmp(&rhs.data[i], &want[i], sizeof(double)), 0)
              << "cell " << i / kN << " k " << i % kN << ": " << rhs.data[i] << " vs " << want[i];
      }
    }
    TearDown();
    SetUp();
  }
}

// Without any cell kernel the cells' part adds +0.0 to every value of the
// range's cells (a -0.0 becomes +0.0, every other value stays), in ranges
// of either direction, and leaves the other cells alone.
TEST_F(Residual, TheCellsPartWithoutKernelsAddsZero)
{
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(3 * g_world_size, 2, 2, shape::hexa), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  zone_t* zone = zone_zone(0);
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  zone_sweep_set_system(&w, &sys);
  const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
  const std::size_t n = std::size_t{zone->ncells} * kN;
  ASSERT_GE(zone->ncells, 8u);
  const auto value = [](std::size_t i) { return i % 3 == 0 ? -0.0 : (i % 3 == 1 ? 0.0 : 1.5 - 0.25 * i); };
  const zone_range_t ranges[] = {{2, 5, 1}, {6, 5, -1}};
  for (const zone_range_t& r : ranges) {
    for (std::size_t i = 0; i < n; ++i) rhs.data[i] = value(i);
    ASSERT_EQ(sys_uns_cell_residual(&w, r), 1);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t c = i / kN;
      const bool in = c >= 2 && c < 7;
      const double want = in ? value(i) + 0.0 : value(i);
      ASSERT_EQ(std::memcmp(&rhs.data[i], &want, sizeof(double)), 0) << "cell " << c << " k " << i % kN;
    }
  }
}

// A failing kernel fails the pass on every rank; the rest is still added.
TEST_F(Residual, AKernelFailureFailsThePass)
{
  sys.select.face[FPTR_FACE_RHS_CONV] = select_conv;
  sys.select.cell[FPTR_CELL_RHS_SORC] = select_failing;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2 * g_world_size, 2, 2, shape::hexa), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  clear_rhs();
  EXPECT_EQ(rhs_pass(), 0);
  status_clear();
  const zone_t* zone = zone_zone(0);
  EXPECT_NEAR(view(zone_zone(0), ZONE_SET_RHS).of(0)[0], -zone_cell_geometry(zone).of(0)[ZONE_CELL_VOLUME] * trace(conv_matrix, 0),
              1e-12);
}

// The single-pass forms into a real PETSc vector: own cells only, the same
// values as the own form; the 2-D forms keep their four components, the
// scalar form one vector per equation.
TEST_F(Residual, PetscFormsGiveTheOwnFormsValues)
{
  ASSERT_EQ(PetscInitializeNoArguments(), 0);
  sys.select.face[FPTR_FACE_RHS_CONV] = select_conv;
  sys.select.face[FPTR_FACE_RHS_DIFF] = select_diff;
  sys.select.cell[FPTR_CELL_RHS_SORC] = select_source;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2 * g_world_size, 3, 2, shape::prism), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  ASSERT_EQ(zone_count(), 1u);
  zone_t* zone = zone_zone(0);
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  // The local PETSc numbering: own cells in order.
  for (std::uint32_t c = 0; c < own; ++c) zone->grid.uns.cell.data[c].petsc_local = c;
  clear_rhs();
  ASSERT_EQ(rhs_pass(), 1);
  const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);

  struct form_case {
    system_op_f face, cell;
    std::uint32_t width;             // values per cell in one vector
    std::vector<std::uint32_t> keep;  // components, in order
    bool scalar;
  };
  const form_case forms[] = {
      {sys_uns_petsc_face_residual_block, sys_uns_petsc_cell_residual_block, kN, {0, 1, 2, 3, 4}, false},
      {sys_uns_petsc_face_residual, sys_uns_petsc_cell_residual, 5, {0, 1, 2, 3, 4}, false},
      {sys_uns_petsc_face_residual_2d_yz, sys_uns_petsc_cell_residual_2d_yz, 4, {0, 2, 3, 4}, false},
      {sys_uns_petsc_face_residual_2d_xz, sys_uns_petsc_cell_residual_2d_xz, 4, {0, 1, 3, 4}, false},
      {sys_uns_petsc_face_residual_2d_xy, sys_uns_petsc_cell_residual_2d_xy, 4, {0, 1, 2, 4}, false},
      {sys_uns_petsc_face_residual_scalar, sys_uns_petsc_cell_residual_scalar, 1, {0}, true},
  };
  for (const form_case& form : forms) {
    const std::uint32_t nvec = form.scalar ? kN : 1;
    std::vector<Vec> b(nvec);
    std::vector<double*> arrays(nvec);
    for (std::uint32_t v = 0; v < nvec; ++v) {
      ASSERT_EQ(VecCreateMPI(PETSC_COMM_WORLD, static_cast<PetscInt>(form.width * own), PETSC_DETERMINE, &b[v]), 0);
      ASSERT_EQ(VecSet(b[v], 0.0), 0);
      ASSERT_EQ(VecGetArray(b[v], &arrays[v]), 0);
    }
    sys.b_loc = arrays.data();
    sys.ops[FPTR_SYSTEM_FACE_RHS] = form.face;
    sys.ops[FPTR_SYSTEM_CELL_RHS] = form.cell;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_petsc_single_pass, nullptr), 1);
    for (std::uint32_t c = 0; c < own; ++c)
      for (std::uint32_t v = 0; v < nvec; ++v)
        for (std::uint32_t i = 0; i < form.keep.size(); ++i) {
          const std::uint32_t k = form.scalar ? v : form.keep[i];
          EXPECT_EQ(arrays[v][std::size_t{c} * form.width + i], rhs.of(c)[k]) << "cell " << c << " k " << k;
        }
    for (std::uint32_t v = 0; v < nvec; ++v) {
      ASSERT_EQ(VecRestoreArray(b[v], &arrays[v]), 0);
      ASSERT_EQ(VecDestroy(&b[v]), 0);
    }
  }
  // Without a mapped right-hand side a single-pass form fails, naming itself.
  sys.b_loc = nullptr;
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  zone_sweep_set_system(&w, &sys);
  testing::internal::CaptureStderr();
  EXPECT_EQ(sys_uns_petsc_face_residual_block(&w, {0, zone->nfaces, 1}), 0);
  EXPECT_EQ(sys_uns_petsc_cell_residual_scalar(&w, {0, own, 1}), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("sys_uns_residual.cpp"), std::string::npos);
  ASSERT_EQ(PetscFinalize(), 0);
}

// Q(t) = a + b t + c t^2 at t = -2 dt, -dt, 0: BDF2 gives -dQ/dt(0) = -b
// exactly, whatever c.
TEST_F(Residual, DualTimeIsExactForQuadraticStates)
{
  sys.select.cell[FPTR_CELL_RHS_DUAL] = select_dual;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2 * g_world_size, 2, 2, shape::tetra), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  const double dt = 0.25;
  g_dt = dt;
  zone_t* zone = zone_zone(0);
  const zone_set_view_t q = view(zone, ZONE_SET_Q), q0 = view(zone, ZONE_SET_DT0), q1 = view(zone, ZONE_SET_DT1);
  auto rate = [](std::uint32_t c, std::uint32_t k) { return 0.5 + 0.1 * c - 0.2 * k; };
  for (std::uint32_t c = 0; c < zone->ncells; ++c)
    for (std::uint32_t k = 0; k < kN; ++k) {
      const double a = 1.0 + k, b = rate(c, k), cc = -0.75 + 0.01 * c;
      auto at = [&](double t) { return a + b * t + cc * t * t; };
      q.of(c)[k] = at(0.0);
      q0.of(c)[k] = at(-dt);
      q1.of(c)[k] = at(-2.0 * dt);
    }
  clear_rhs();
  ASSERT_EQ(rhs_pass(), 1);
  const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
  for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
    for (std::uint32_t k = 0; k < kN; ++k)
      EXPECT_NEAR(rhs.of(c)[k], -zone_cell_geometry(zone).of(c)[ZONE_CELL_VOLUME] * rate(c, k), 1e-12);
}

// Face sums with the grid velocity w(x) = v + eps x at the face centres:
// G = -3 eps V in every own cell, 0 for eps = 0; slot 31 adds G Q.
TEST_F(Residual, GeometricConservationUnderRigidAndScalingMotion)
{
  solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  fv.cell_slots[ZONE_SLOT_FACE_SUM] = -2;
  sys.ops[FPTR_SYSTEM_CELL_GCL] = sys_uns_cell_add_rhs;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2 * g_world_size, 3, 2, shape::prism), g_world_size);
  ASSERT_TRUE(read(dir + "/box"));
  cluster_t* cluster = cluster_cluster(0);
  cluster->movement.ismovement = 1;
  sys_uns_install_motion_hooks(cluster);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_ALL, zone_initialize_flags_and_funcs, nullptr), 1);
  zone_t* zone = zone_zone(0);
  // The face velocities, one per face, in arrays of the test.
  std::vector<double> velocity[3];
  for (std::uint32_t i = 0; i < 3; ++i) {
    velocity[i].resize(zone->nfaces);
    zone->stack.cell[ZONE_SLOT_FACE_GRID_U + i] = {velocity[i].data(), 1};
  }
  const zone_face_geometry_t fg = zone_face_geometry(zone);
  const zone_cell_geometry_t cg = zone_cell_geometry(zone);
  const zone_set_view_t q = view(zone, ZONE_SET_Q);
  for (std::uint32_t c = 0; c < zone->ncells; ++c)
    for (std::uint32_t k = 0; k < kN; ++k) q.of(c)[k] = 1.0 + k;
  for (const double eps : {0.0, 0.125}) {
    const double v[3] = {3.0, -1.0, 0.5};
    for (std::uint32_t f = 0; f < zone->nfaces; ++f)
      for (std::uint32_t i = 0; i < 3; ++i)
        velocity[i][f] = v[i] + eps * fg.of(f)[ZONE_FACE_X + i];
    clear_rhs();
    ASSERT_EQ(rhs_pass(), 1);
    const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const double want = -3.0 * eps * cg.of(c)[ZONE_CELL_VOLUME];
      EXPECT_NEAR(zone->stack.cell[ZONE_SLOT_FACE_SUM][c], want, 1e-13) << c;
      for (std::uint32_t k = 0; k < kN; ++k) EXPECT_NEAR(rhs.of(c)[k], want * (1.0 + k), 1e-12);
    }
  }
  // The single-pass forms add the same G Q into mapped arrays, the 2-D ones
  // only the four kept components.
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  for (std::uint32_t c = 0; c < own; ++c) zone->grid.uns.cell.data[c].petsc_local = c;
  struct gcl_case {
    system_op_f op;
    std::uint32_t width;
    std::vector<std::uint32_t> keep;
  };
  const gcl_case forms[] = {{sys_uns_petsc_cell_add_rhs_block, kN, {0, 1, 2, 3, 4}},
                            {sys_uns_petsc_cell_add_rhs_2d_yz, 4, {0, 2, 3, 4}},
                            {sys_uns_petsc_cell_add_rhs_2d_xz, 4, {0, 1, 3, 4}},
                            {sys_uns_petsc_cell_add_rhs_2d_xy, 4, {0, 1, 2, 4}}};
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  zone_sweep_set_system(&w, &sys);
  for (const gcl_case& form : forms) {
    std::vector<double> b(std::size_t{own} * form.width, 0.0);
    double* arrays[1] = {b.data()};
    sys.b_loc = arrays;
    ASSERT_EQ(form.op(&w, {0, zone->ncells, 1}), 1);
    for (std::uint32_t c = 0; c < own; ++c)
      for (std::uint32_t i = 0; i < form.width; ++i)
        EXPECT_EQ(b[std::size_t{c} * form.width + i], zone->stack.cell[ZONE_SLOT_FACE_SUM][c] * (1.0 + form.keep[i]));
  }
  std::vector<std::vector<double>> scalars(kN, std::vector<double>(own, 0.0));
  std::vector<double*> arrays;
  for (auto& v : scalars) arrays.push_back(v.data());
  sys.b_loc = arrays.data();
  ASSERT_EQ(sys_uns_petsc_cell_add_rhs_scalar(&w, {own - 1, own, -1}), 1);
  for (std::uint32_t k = 0; k < kN; ++k)
    for (std::uint32_t c = 0; c < own; ++c) EXPECT_EQ(scalars[k][c], zone->stack.cell[ZONE_SLOT_FACE_SUM][c] * (1.0 + k));
  sys.b_loc = nullptr;
}

}  // namespace

namespace {

// The gravity source per cell and its Jacobian, against the source's own
// differences (it is linear in the state, so they are exact); no kernel is
// chosen while the acceleration is zero.
TEST_F(Residual, GravitySourceAndItsJacobian)
{
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(g_world_size, 1, 1, shape::hexa), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  EXPECT_EQ(sys_uns_select_gravity_rhs(nullptr, 0, 0), ZONE_KERNEL_NONE);
  const double g[3] = {0.5, -9.81, 2.0};
  for (int i = 0; i < 3; ++i) g_gravity[i] = g[i];
  EXPECT_EQ(sys_uns_select_gravity_rhs(nullptr, 0, 0), sys_uns_cell_rhs_sorc_gravity);
  EXPECT_EQ(sys_uns_select_gravity_lhs(nullptr, 0, 0), sys_uns_cell_lhs_sorc_gravity);
  zone_t* zone = zone_zone(0);
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  zone_sweep_set_system(&w, &sys);
  const zone_set_view_t q = view(zone, ZONE_SET_Q);
  const double state[5] = {1.3, 0.4, -0.2, 0.7, 2.5e5};
  auto source = [&](const double* s, double* out) {
    std::copy(s, s + 5, q.of(0));
    out[0] = -123.0;
    w.out_cell = out;
    ASSERT_EQ(sys_uns_cell_rhs_sorc_gravity(&w, 0, 1), 1);
  };
  double base[5];
  source(state, base);
  EXPECT_EQ(base[0], -123.0);  // the mass entry is left alone
  EXPECT_DOUBLE_EQ(base[2], 1.3 * -9.81);
  EXPECT_DOUBLE_EQ(base[4], 0.4 * 0.5 + 0.2 * 9.81 + 0.7 * 2.0);
  double block[25];
  std::fill(block, block + 25, 42.0);
  w.out_cell = block;
  ASSERT_EQ(sys_uns_cell_lhs_sorc_gravity(&w, 0, 1), 1);
  int written = 0;
  for (int j = 0; j < 5; ++j) {
    double moved[5], out[5];
    std::copy(state, state + 5, moved);
    moved[j] += 1.0;
    source(moved, out);
    for (int i = 1; i < 5; ++i) {
      const double derivative = out[i] - base[i];
      if (derivative != 0.0) {
        EXPECT_NEAR(block[i * 5 + j], -derivative, 1e-12) << i << "," << j;
        ++written;
      } else {
        EXPECT_EQ(block[i * 5 + j], 42.0) << i << "," << j;
      }
    }
    EXPECT_EQ(block[j], 42.0);
  }
  EXPECT_EQ(written, 6);
  for (double& x : g_gravity) x = 0.0;
}

}  // namespace

namespace {

double ideal_pressure(const eos_t*, double* const* v, uint_t c, double)
{
  const double r = v[PHYS_VALUE_R][c];
  const double ke = 0.5 * (v[PHYS_VALUE_RU][c] * v[PHYS_VALUE_RU][c] + v[PHYS_VALUE_RV][c] * v[PHYS_VALUE_RV][c] +
                           v[PHYS_VALUE_RW][c] * v[PHYS_VALUE_RW][c]) / r;
  return 0.4 * (v[PHYS_VALUE_RE][c] - ke);
}

// The matrix-free transfer: a uniform state closes to zero on every own
// cell; a varying one gives the face-by-face sum of the neighbours' fluxes
// (built here face by face, the other way round); damping 0 adds nothing.
// The transfer is its own pass after the residual pass.
TEST_F(Residual, MatrixFreeTransferAddsTheNeighboursFluxes)
{
  sys.model.phys.cell_pressure = ideal_pressure;
  sys.select.cell[FPTR_CELL_LHS_TO_RHS] = sys_uns_select_cell_lhs_mf;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2 * g_world_size, 2, 2, shape::prism), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  zone_t* zone = zone_zone(0);
  const zone_set_view_t q = view(zone, ZONE_SET_Q), rhs = view(zone, ZONE_SET_RHS);
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  for (const bool uniform : {true, false}) {
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      const double* x = zone_cell_geometry(zone).of(c) + ZONE_CELL_X;
      const double s = uniform ? 0.0 : 1.0;
      const double state[5] = {1.2 + 0.1 * s * x[0], 30.0 + s * x[1], -5.0, 2.0 * s * x[2], 2.5e5 + 100.0 * s * x[0]};
      std::copy(state, state + 5, q.of(c));
    }
    for (const double damp : {1.0, 0.0}) {
      sys.damp_convection = damp;
      clear_rhs();
      ASSERT_EQ(rhs_pass(), 1);
      // The residual pass leaves the transfer out: the residual statistics
      // read the right-hand side between the two.
      for (std::uint32_t c = 0; c < own; ++c)
        for (int e = 0; e < 5; ++e) EXPECT_EQ(rhs.of(c)[e], 0.0) << c << " " << e;
      ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_lhs_to_rhs, nullptr), 1);
      std::vector<double> want(std::size_t{zone->ncells} * 5, 0.0);
      const zone_face_geometry_t fg = zone_face_geometry(zone);
      zone_sweep_set_system(&w, &sys);
      for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
        const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
        const double* n = fg.of(f) + ZONE_FACE_NX;
        const double back[3] = {-n[0], -n[1], -n[2]};
        double fb[5], fa[5];
        sys_uns_physical_flux(&w, q.of(b), n, fb);
        sys_uns_physical_flux(&w, q.of(a), back, fa);
        for (int e = 0; e < 5; ++e) {
          want[std::size_t{a} * 5 + e] += 0.5 * damp * fg.of(f)[ZONE_FACE_AREA] * fb[e];
          want[std::size_t{b} * 5 + e] += 0.5 * damp * fg.of(f)[ZONE_FACE_AREA] * fa[e];
        }
      }
      for (std::uint32_t c = 0; c < own; ++c)
        for (int e = 0; e < 5; ++e) {
          if (damp == 0.0) EXPECT_EQ(rhs.of(c)[e], 0.0);
          EXPECT_NEAR(rhs.of(c)[e], want[std::size_t{c} * 5 + e], 1e-9 * 2.5e5) << c << " " << e;
          if (uniform) EXPECT_NEAR(rhs.of(c)[e], 0.0, 1e-9 * 2.5e5);
        }
    }
  }
  sys.damp_convection = 1.0;
}

}  // namespace

namespace {

// The node norm over the nodes a zone owns: sum, count and extremes with
// their nodes; zero residuals keep the reset maximum and take the minimum
// from the first node; a NaN enters only the sum; a node the zone does not
// own is left out (its owner counts it).
TEST_F(Residual, NodeResidualNorm)
{
  constexpr std::int32_t kNodeSet = 20;
  for (std::int32_t k = 0; k < 5; ++k) g_solver.solver[PARALLEL_SOLVER_FV].node_slots[kNodeSet + k] = -2;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(g_world_size, 1, 1, shape::hexa), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  zone_t* zone = zone_zone(0);
  zone_worker_t w;
  zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
  zone_sweep_set_system(&w, &sys);
  w.kernels->t[ZONE_NODE_SET_RESIDUAL] = kNodeSet;
  ASSERT_TRUE(zone->stack.node[kNodeSet + 4]);
  for (std::uint32_t v = 0; v < zone->nnodes; ++v) zone->grid.uns.node.data[v].flags |= UNS_NODE_OWNED;
  zone_reset_residual_statistics(zone, PARALLEL_SOLVER_FV);
  ASSERT_EQ(sys_uns_node_residual_norm(&w, {0, zone->nnodes, 1}), 1);
  EXPECT_EQ(w.kernels->residual_sum, 0.0);
  EXPECT_EQ(w.kernels->residual_count, zone->nnodes);
  EXPECT_EQ(w.kernels->residual_max, 0.0);
  EXPECT_EQ(w.kernels->residual_max_cell, -1);
  EXPECT_EQ(w.kernels->residual_min, 0.0);
  EXPECT_EQ(w.kernels->residual_min_cell, 0);
  zone_reset_residual_statistics(zone, PARALLEL_SOLVER_FV);
  double sum = 0.0;
  for (std::uint32_t v = 0; v < zone->nnodes; ++v)
    for (std::int32_t k = 0; k < 5; ++k) {
      zone->stack.node[kNodeSet + k][v] = 0.1 * (v + 1) + k;
      sum += zone->stack.node[kNodeSet + k][v] * zone->stack.node[kNodeSet + k][v];
    }
  ASSERT_EQ(sys_uns_node_residual_norm(&w, {0, zone->nnodes, 1}), 1);
  EXPECT_NEAR(w.kernels->residual_sum, sum, 1e-12 * sum);
  EXPECT_EQ(w.kernels->residual_max_cell, static_cast<std::int32_t>(zone->nnodes - 1));
  EXPECT_EQ(w.kernels->residual_min_cell, 0);
  EXPECT_EQ(w.kernels->residual_min_orig, static_cast<std::int32_t>(zone->grid.uns.node.data[0].orig));
  zone->stack.node[kNodeSet][0] = std::nan("");
  zone_reset_residual_statistics(zone, PARALLEL_SOLVER_FV);
  ASSERT_EQ(sys_uns_node_residual_norm(&w, {0, 1, 1}), 1);
  EXPECT_TRUE(std::isnan(w.kernels->residual_sum));
  EXPECT_EQ(w.kernels->residual_max_cell, -1);
  EXPECT_EQ(w.kernels->residual_min_cell, -1);
  zone->grid.uns.node.data[0].flags &= static_cast<std::uint8_t>(~UNS_NODE_OWNED);
  zone_reset_residual_statistics(zone, PARALLEL_SOLVER_FV);
  ASSERT_EQ(sys_uns_node_residual_norm(&w, {0, 2, 1}), 1);
  EXPECT_EQ(w.kernels->residual_count, 1u);
  EXPECT_EQ(w.kernels->residual_max_cell, 1);
}

}  // namespace
