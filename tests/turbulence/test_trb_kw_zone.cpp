// The k-omega system's implicit operator and diffusive fluxes on real
// zones, through the program's set-up on 1 and 4 ranks:
// - the point-implicit sweeps, converged, give the increments PETSc gives
//   for the same rows (one steady iteration from a state where everything
//   varies, at a wall resolved or with a wall function);
// - the rows the sweeps use are those of a matrix formed here from the
//   zone's own kernels (face by face, both sides, the cell terms), and every
//   row's diagonal bounds its convective off-diagonals (AUSM, HLLC);
// - linear k and omega on a uniform grid diffuse through every interior face
//   exactly: D (grad . n) with the exact gradients, for the three face
//   gradients and both models.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/status.h"
#include "core/system_list.h"
#include "flux/flx_trb_face.h"
#include "flux/flx_trb_kw.h"
#include "kw_whole_run.h"
#include "numerics/geom_face_gradient.h"
#include "numerics/lanes.h"
#include "turbulence/trb_implicit.h"
#include "turbulence/trb_kw.h"
#include "turbulence/trb_kw_kernels.h"
#include "support/petsc_environment.h"
#include "system/cluster_pass.h"
#include "solver/line_search.h"
#include "solver/solver_exchange.h"
#include "system/sys_trb_slots.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace {

using namespace kw_run;

// PETSc as "--petsc" lines would start it: both the flow's systems and the
// turbulence's (prefix sys_trb_) solved to round-off.
const testing::Environment* const g_petsc = testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment(
    {"-ksp_rtol", "1e-14", "-ksp_atol", "1e-300", "-ksp_max_it", "1000", "-sys_trb_ksp_rtol", "1e-14",
     "-sys_trb_ksp_atol", "1e-300", "-sys_trb_ksp_max_it", "1000"}));

constexpr std::uint32_t kWall = 4;  // the box's zmin patch

// A state where the flow and the turbulence vary along every axis: a stream
// sheared over the wall at z = 0, k and omega positive everywhere.
struct field_t {
  double rho, u, v, w, k, omega;
};
field_t varied(const double* x)
{
  const double rho = kP / (kR * kT) * (1.0 + 0.05 * std::sin(3.0 * x[0]) * std::cos(2.0 * x[1]));
  const double k = 37.5 * (1.0 + 0.5 * std::sin(2.0 * x[0] + 1.0) * std::cos(3.0 * x[1]) + x[2]);
  const double omega = 4.0e4 * (1.0 + 0.3 * std::cos(4.0 * x[0] * x[2]) + 0.5 * x[1]);
  return {rho, 60.0 * (0.3 + x[2] / 0.4), 10.0 * std::sin(2.0 * x[0]), 0.0, k, omega};
}

// One steady implicit iteration on a box with a wall at z = 0, the stream
// along it, the turbulence at CFL 50.
setting_t one_step(bc_type_e wall, time_march_e march, std::uint32_t sweeps)
{
  setting_t at;
  at.u = {60.0, 0.0, 0.0};
  at.boundary = BC_EXTRAP;
  at.patches = {{kWall, wall}};
  at.mesh = grid_fixture::make_box(6, 4, 3, grid_fixture::shape::hexa, {1.0, 0.7, 0.4});
  at.march = march;
  at.iterations = 1;
  at.sweeps = sweeps;
  at.turbulence_words = "-time.step 50 1 cfl.linear 50";
  return at;
}

class KOmegaZone : public KOmegaRun {
 protected:
  KOmegaZone() : KOmegaRun("kw-zone") {}

  static const system_t* flow() { return system_get(PARALLEL_SOLVER_FV, 0); }
  static const system_t* turbulence() { return system_get(PARALLEL_SOLVER_FV, 1); }

  // Every cell of every zone (ghosts and halos too) from `field`.
  template <class Field>
  static void fill(const Field& field)
  {
    fill_cells(flow(), turbulence(), field, false);
  }

  // The turbulence's state of the own cells, zone after zone.
  static std::vector<double> own_turbulence()
  {
    std::vector<double> out;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t t = zone_set_view_of(zone, zone_kernel_set_of(zone, turbulence()), 2, ZONE_SET_Q);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) out.insert(out.end(), t.of(c), t.of(c) + 2);
    }
    return out;
  }

  // One steady iteration of `march` from the varied state; the turbulence's
  // own cells before and after.
  struct step_t {
    int status = 0;
    std::vector<double> before, after;
  };
  step_t one_iteration(const model_t& m, bc_type_e wall, time_march_e march, std::uint32_t sweeps)
  {
    step_t r;
    const int setup = set_up(m, 1, 0.0, one_step(wall, march, sweeps));
    fill(varied);
    r.before = own_turbulence();
    r.status = solver_finite_volume_loop(setup);
    if (!r.status) status_print_trace();
    r.after = own_turbulence();
    return r;
  }
};

// Packs both systems on every zone (expansions, boundaries, node values,
// gradients) and gives the halos their owners' packed values.
void pack_everything()
{
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_PACK, nullptr), 1);
  ASSERT_EQ(solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS), 1);
}

// The context of the turbulence system on a zone.
zone_worker_t turbulence_worker(zone_t* zone)
{
  zone_worker_t w;
  zone_worker_prepare(&w, zone, g_designation, nullptr);
  w.system = system_get(PARALLEL_SOLVER_FV, 1);
  w.kernels = zone_kernel_set_of(zone, w.system);
  return w;
}

// Runs the batches of a face role over the zone, each with its outputs at
// out + n (first face of the batch).
void run_face_role(zone_worker_t* w, int role, std::vector<double>* out, std::uint32_t n)
{
  const zone_batch_list_t& list = w->kernels->face[role];
  for (std::uint32_t b = 0; b < list.count; ++b) {
    const zone_batch_t& batch = list.data[b];
    w->out_cell = out->data() + std::size_t{n} * batch.first;
    EXPECT_EQ(batch.kernel(w, batch.first, batch.count), 1);
  }
  w->out_cell = nullptr;
}

double largest(double v)
{
  MPI_Allreduce(MPI_IN_PLACE, &v, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  return v;
}

// The sweeps of the same rows converge to PETSc's solution: the PETSc
// rows, partition faces included, are the sweeps' rows.
TEST_F(KOmegaZone, ConvergedSweepsGivePetscsIncrements)
{
  for (const model_t& m : {kModels[0], kModels[1]})
    for (bc_type_e wall : {BC_NOSLIP_WALL, BC_AUTOMATIC_WALL_FUNCTION}) {
      SCOPED_TRACE(std::string(m.name) + (wall == BC_NOSLIP_WALL ? " noslip" : " wall function"));
      const step_t petsc = one_iteration(m, wall, TIME_MARCH_IMPLICIT_PETSC, 0);
      TearDown();
      SetUp();
      const step_t sweeps = one_iteration(m, wall, TIME_MARCH_IMPLICIT_PGS, 400);
      TearDown();
      SetUp();
      ASSERT_EQ(petsc.status, 1);
      ASSERT_EQ(sweeps.status, 1);
      ASSERT_EQ(petsc.after.size(), sweeps.after.size());
      ASSERT_EQ(petsc.before, sweeps.before);
      double change[2] = {0.0, 0.0}, difference[2] = {0.0, 0.0};
      for (std::size_t i = 0; i < petsc.after.size(); ++i) {
        change[i % 2] = std::max(change[i % 2], std::fabs(petsc.after[i] - petsc.before[i]));
        difference[i % 2] = std::max(difference[i % 2], std::fabs(petsc.after[i] - sweeps.after[i]));
      }
      for (int e = 0; e < 2; ++e) {
        const double moved = largest(change[e]), apart = largest(difference[e]);
        if (g_world_rank == 0)
          std::printf("[ measured ] %s: equation %d largest change %.3e, PETSc - sweeps %.3e\n", m.name, e, moved, apart);
        EXPECT_GT(moved, 0.0) << e;
        EXPECT_LE(apart, 1e-9 * moved) << e;
      }
    }
}

// The rows of the sweeps against a dense matrix formed here from the zone's
// kernels called one face and one cell at a time: per own row i and
// equation e, the cell terms V w (M_dual + M_dt + M_sorc), for each face
// seen from i (its convective kernel with n out of i, then its diffusive
// one) A (dig - dig') on the diagonal and A (odg - odg') in the column of
// the neighbour, and max(sum A face_speed, 0) on the diagonal. Every row's
// convective diagonal bounds the magnitudes of its convective
// off-diagonals, and the whole row is diagonally dominant.
TEST_F(KOmegaZone, AssembledRowsAreTheMatrixOfTheKernels)
{
  const std::pair<const char*, convection_flux_e> fluxes[] = {{"hllc", CONVECTION_FLUX_HLLC_ROE},
                                                              {"ausm", CONVECTION_FLUX_AUSM}};
  for (const model_t& m : {kModels[0], kModels[1]})
    for (const auto& [flux_name, flux] : fluxes) {
      SCOPED_TRACE(std::string(m.name) + " " + flux_name);
      g_convection_flux = flux;
      // One iteration sets the march up; then the rows of the state below.
      const int setup = set_up(m, 1, 0.0, one_step(BC_NOSLIP_WALL, TIME_MARCH_IMPLICIT_PGS, 1));
      fill(varied);
      ASSERT_EQ(solver_finite_volume_loop(setup), 1);
      fill(varied);
      ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_timestep, nullptr), 1);
      pack_everything();
      ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_RHS, nullptr), 1);
      std::uint32_t first_group = 0;
      ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_LHS_sweep, &first_group), 1);
      double worst = 0.0, least_margin = INFINITY, least_convective_margin = INFINITY;
      for (std::uint32_t z = 0; z < zone_count(); ++z) {
        zone_t* zone = zone_zone(z);
        zone_worker_t w = turbulence_worker(zone);
        const std::uint32_t own = zone->grid.uns.build.idx_last_own, ncells = zone->ncells;
        // Dense, by local cell numbers: D (and its convective part) per row,
        // M (and its convective part) per row and column.
        std::vector<double> D(2 * std::size_t{own}, 0.0), Dc(D), S(D);
        std::vector<double> M(2 * std::size_t{own} * ncells, 0.0), Mc(M);
        const auto at_m = [&](std::uint32_t i, std::uint32_t j, int e) { return (std::size_t{i} * ncells + j) * 2 + e; };
        const zone_field_t volume = zone->stack.cell[ZONE_CELL_VOLUME];
        const zone_field_t weight = zone->stack.cell[ZONE_CELL_VOLUME_WEIGHT];
        for (int role : {FPTR_CELL_LHS_DUAL, FPTR_CELL_LHS_DT, FPTR_CELL_LHS_SORC})
          for (std::uint32_t c = 0; c < own; ++c) {
            const zone_kernel_f kernel = zone_batch_kernel_of(&w.kernels->cell[role], c);
            if (kernel == ZONE_KERNEL_NONE) continue;
            double out[2] = {0.0, 0.0};
            w.out_cell = out;
            w.cell = c;
            ASSERT_EQ(kernel(&w, c, 1), 1);
            for (int e = 0; e < 2; ++e) D[2 * c + e] += volume[c] * weight[c] * out[e];
          }
        const zone_face_geometry_t fg = zone_face_geometry(zone);
        for (std::uint32_t f = 0; f < zone->nfaces; ++f)
          for (int side : {0, 1}) {
            const std::uint32_t i = side ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
            const std::uint32_t j = side ? zone->stack.face_cell_0[f] : zone->stack.face_cell_1[f];
            if (i >= own) continue;
            const double A = fg.of(f)[ZONE_FACE_AREA] * fg.of(f)[ZONE_FACE_AREA_WEIGHT];
            for (const bool convective : {true, false}) {
              const int role = convective ? (side ? FPTR_FACE_DIG_ODG_CONV_R : FPTR_FACE_DIG_ODG_CONV_L)
                                          : (side ? FPTR_FACE_DIG_ODG_DIFF_R : FPTR_FACE_DIG_ODG_DIFF_L);
              const zone_kernel_f kernel = zone_batch_kernel_of(&w.kernels->face[role], f);
              if (kernel == ZONE_KERNEL_NONE) continue;
              double dig[2] = {0.0, 0.0}, odg[2] = {0.0, 0.0}, speed[2] = {0.0, 0.0};
              w.out_cell_0 = dig, w.out_cell_1 = odg, w.out_cell = speed;
              w.face_scalar = side ? -1.0 : 1.0;
              ASSERT_EQ(kernel(&w, f, 1), 1);
              const double sign = convective ? 1.0 : -1.0;
              for (int e = 0; e < 2; ++e) {
                D[2 * i + e] += sign * A * dig[e];
                M[at_m(i, j, e)] += sign * A * odg[e];
                if (!convective) continue;
                Dc[2 * i + e] += A * dig[e];
                Mc[at_m(i, j, e)] += A * odg[e];
                S[2 * i + e] += A * speed[e];
              }
            }
          }
        w.out_cell_0 = w.out_cell_1 = w.out_cell = nullptr;
        w.face_scalar = 0.0;
        // The stored rows, scattered into a dense matrix of their own.
        std::vector<double> stored(M.size(), 0.0);
        for (std::uint32_t f = 0; f < zone->nfaces; ++f)
          for (int side : {0, 1}) {
            const std::uint32_t i = side ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
            const std::uint32_t j = side ? zone->stack.face_cell_0[f] : zone->stack.face_cell_1[f];
            if (i >= own) continue;
            const double* o = trb_implicit_offdiagonal(&w, f, side);
            ASSERT_NE(o, nullptr);
            for (int e = 0; e < 2; ++e) stored[at_m(i, j, e)] += o[e];
          }
        for (std::uint32_t i = 0; i < own; ++i)
          for (int e = 0; e < 2; ++e) {
            const double surplus = std::max(S[2 * i + e], 0.0);
            const double d = D[2 * i + e] + surplus, dc = Dc[2 * i + e] + surplus;
            const double* Di = trb_implicit_diagonal(&w, i);
            ASSERT_NE(Di, nullptr);
            worst = std::max(worst, std::fabs(Di[e] - d) / std::fabs(d));
            double off = 0.0, off_c = 0.0;
            for (std::uint32_t j = 0; j < ncells; ++j) {
              const double a = M[at_m(i, j, e)];
              worst = std::max(worst, std::fabs(stored[at_m(i, j, e)] - a) / std::fabs(d));
              off += std::fabs(a);
              off_c += std::fabs(Mc[at_m(i, j, e)]);
            }
            least_margin = std::min(least_margin, (d - off) / d);
            least_convective_margin = std::min(least_convective_margin, (dc - off_c) / d);
          }
      }
      worst = largest(worst);
      least_margin = -largest(-least_margin);
      least_convective_margin = -largest(-least_convective_margin);
      if (g_world_rank == 0)
        std::printf("[ measured ] %s %s: rows - kernels %.2e; smallest (D - sum |off|) / D %.3f, convective %.3f\n",
                    m.name, flux_name, worst, least_margin, least_convective_margin);
      EXPECT_LE(worst, 1e-13);
      EXPECT_GE(least_margin, 0.0);
      EXPECT_GE(least_convective_margin, -1e-14);
      TearDown();
      SetUp();
    }
}

// Linear k and omega in a uniform stream on a uniform grid: every face
// whose cells lie away from the boundary (their nodes interior, so node
// values, cell and face gradients are those of the linear fields) carries
// the diffusive fluxes D_k (grad k . n) and D_w (grad omega . n) with the
// exact gradients, D from the face means of the two cells (TNT: mu + mu_t
// / 1.5 and mu + mu_t / 2, mu_t = rho k / omega; SST: the blend of F1 with
// the method's gradients, the eddy viscosity unlimited in a stream without
// strain). The thin layer has the normal components alone.
// At second order every face value of k and omega the convective fluxes
// carry, q_c + phi grad q . (x_f - x_c), stays within [0, 2 q_c] of its
// cell's value, also in a band where k and omega fall by twelve and six
// decades (the flow would otherwise carry out of such a cell many times
// what it holds).
TEST_F(KOmegaZone, FaceValuesStayWithinTwiceTheCellsValue)
{
  const auto dip = [](const double* x) {
    field_t f = varied(x);
    if (std::fabs(x[0] - 0.5) < 0.1) f.k *= 1e-12, f.omega *= 1e-6;
    return f;
  };
  for (const model_t& m : {kModels[0], kModels[1]}) {
    SCOPED_TRACE(m.name);
    ASSERT_EQ(set_up(m, 1, 0.0, one_step(BC_NOSLIP_WALL, TIME_MARCH_IMPLICIT_PGS, 6)), 1);
    fill(dip);
    pack_everything();
    std::uint32_t faces = 0, outside = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const zone_field_t* cell = zone->stack.cell;
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      const zone_face_geometry_t fg = zone_face_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const uns_run_t run = uns_run_of(zone->grid.uns.cell_face.offset, c);
        for (std::uint32_t i = 0; i < run.count; ++i) {
          const double* xf = fg.of(zone->grid.uns.cell_face.data[run.first + i]) + ZONE_FACE_X;
          const double* xc = g.of(c) + ZONE_CELL_X;
          for (std::uint32_t e = 0; e < 2; ++e) {
            const double q = cell[ZONE_SLOT_K + e][c];
            double step = 0.0;
            for (std::uint32_t d = 0; d < 3; ++d)
              step += cell[(e == 0 ? ZONE_SLOT_GRAD_K : ZONE_SLOT_GRAD_OMEGA) + d][c] * (xf[d] - xc[d]);
            const double face = q + cell[ZONE_SLOT_TRB_LIMITER + e][c] * step;
            ++faces;
            if (face < -1e-12 * q || face > 2.0 * q * (1.0 + 1e-12)) ++outside;
          }
        }
      }
    }
    EXPECT_GT(largest(static_cast<double>(faces)), 0.0);
    EXPECT_EQ(largest(static_cast<double>(outside)), 0.0);
    TearDown();
    SetUp();
  }
}

TEST_F(KOmegaZone, LinearKAndOmegaDiffuseExactlyOnAUniformGrid)
{
  constexpr double kRho = 1.1, kK0 = 30.0, kW0 = 5.0e3, kBox = 1.0;
  const double grad_k[3] = {8.0, -5.0, 12.0}, grad_w[3] = {-900.0, 1500.0, 700.0};
  const auto linear = [&](const double* x) {
    const double k = kK0 + grad_k[0] * x[0] + grad_k[1] * x[1] + grad_k[2] * x[2];
    const double omega = kW0 + grad_w[0] * x[0] + grad_w[1] * x[1] + grad_w[2] * x[2];
    return field_t{kRho, 40.0, 5.0, -3.0, k, omega};
  };
  constexpr std::uint32_t kN = 6;
  const double h = kBox / kN;
  for (const model_t& m : {kModels[0], kModels[1]})
    for (const char* method : {"thin.layer", "hasselbacher", "diamond"}) {
      SCOPED_TRACE(std::string(m.name) + " " + method);
      setting_t at;
      at.u = {40.0, 5.0, -3.0};
      at.boundary = BC_EXTRAP;
      at.patches = {{kWall, BC_NOSLIP_WALL}};  // a wall distance for SST
      at.mesh = grid_fixture::make_box(kN, kN, kN, grid_fixture::shape::hexa, {kBox, kBox, kBox});
      at.turbulence_words = std::string("-face.gradient ") + method;
      ASSERT_EQ(set_up(m, 1, 1e-6, at), 1);
      fill(linear);
      pack_everything();
      // The residual pass: the flow's diffusive fluxes keep the face
      // viscosities the turbulence's read.
      ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_RHS, nullptr), 1);
      const molecular_t* mol = molecular_get(0);
      const double mu = mol->mu(eos_get(0), mol, kRho, kP, kP / (kRho * eos_get(0)->R));
      const bool sst = m.beta != 0.075, thin = std::string(method) == "thin.layer";
      std::uint32_t checked = 0;
      double worst = 0.0;
      for (std::uint32_t z = 0; z < zone_count(); ++z) {
        zone_t* zone = zone_zone(z);
        zone_worker_t w = turbulence_worker(zone);
        std::vector<double> out(2 * std::size_t{zone->nfaces}, NAN);
        run_face_role(&w, FPTR_FACE_RHS_DIFF, &out, 2);
        const zone_cell_geometry_t g = zone_cell_geometry(zone);
        const zone_face_geometry_t fg = zone_face_geometry(zone);
        const std::uint32_t own = zone->grid.uns.build.idx_last_own;
        // Two cell widths from every side: all nodes of the cell interior.
        const auto deep = [&](std::uint32_t c) {
          const double* x = g.of(c) + ZONE_CELL_X;
          for (int i = 0; i < 3; ++i)
            if (x[i] < 1.4 * h || x[i] > kBox - 1.4 * h) return false;
          return true;
        };
        for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
          const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
          if (a >= own || b >= own || !deep(a) || !deep(b)) continue;
          const double* n = fg.of(f) + ZONE_FACE_NX;
          const double xf[3] = {0.5 * (g.of(a)[0] + g.of(b)[0]), 0.5 * (g.of(a)[1] + g.of(b)[1]),
                                0.5 * (g.of(a)[2] + g.of(b)[2])};
          const field_t s = linear(xf);
          const double mu_t = kRho * s.k / s.omega;
          const double dk = grad_k[0] * n[0] + grad_k[1] * n[1] + grad_k[2] * n[2];
          const double dw = grad_w[0] * n[0] + grad_w[1] * n[1] + grad_w[2] * n[2];
          trb_kw_diffusivity_t D = trb_kw_diffusivity_tnt(mu, mu_t);
          if (sst) {
            double gk[3], gw[3];
            for (int i = 0; i < 3; ++i) gk[i] = thin ? dk * n[i] : grad_k[i], gw[i] = thin ? dw * n[i] : grad_w[i];
            const double d = 0.5 * (zone->stack.cell[ZONE_CELL_WALL_DISTANCE][a] +
                                    zone->stack.cell[ZONE_CELL_WALL_DISTANCE][b]);
            D = trb_kw_diffusivity_sst(mu, mu_t, sst_blending_f1(gk, gw, kRho, mu, s.k, s.omega, d));
          }
          const double want[2] = {D.k * dk, D.w * dw};
          for (int e = 0; e < 2; ++e) {
            const double error = std::fabs(out[2 * f + e] - want[e]) / std::fabs(want[e]);
            worst = std::max(worst, error);
            EXPECT_LE(error, 1e-10) << f << " " << e << " " << out[2 * f + e] << " " << want[e];
          }
          ++checked;
        }
      }
      EXPECT_GT(largest(static_cast<double>(checked)), 0.0);
      worst = largest(worst);
      if (g_world_rank == 0) std::printf("[ measured ] %s %s: largest relative error %.2e\n", m.name, method, worst);
      TearDown();
      SetUp();
    }
}

// The SST faces' and cells' values in the lanes of a vector, as the pack and
// the residual pass form them (the flow's diffusive fluxes keep the face
// viscosities, the turbulence's fluxes blend with F1 four or two faces at a
// time, the cells' eddy viscosities and sources four or two cells at a
// time): in both forms (AVX2 fours where the processor has them, and pairs)
// every kept eddy viscosity is the one-face form's bit for bit, the
// turbulence's diffusive fluxes are those of its one-face formula with the
// kept values, and every cell's eddy viscosity and sources those of the
// one-cell formulas.
TEST_F(KOmegaZone, SstValuesInLanesAreTheOneFaceAndOneCellFormsBitForBit)
{
  const bool processor_avx2 = lanes::avx2_forms();
  for (const bool four : {true, false}) {
    if (four && !processor_avx2) continue;
    SCOPED_TRACE(four ? "fours" : "pairs");
    lanes::avx2_forms() = four;
    setting_t at = one_step(BC_NOSLIP_WALL, TIME_MARCH_IMPLICIT_PGS, 6);
    at.turbulence_words += " -face.gradient thin.layer";
    ASSERT_EQ(set_up(kModels[1], 1, 0.0, at), 1);
    fill(varied);
    pack_everything();
    ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_RHS, nullptr), 1);
    std::uint32_t checked = 0, differ = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = turbulence_worker(zone);
      std::vector<double> out(2 * std::size_t{zone->nfaces}, NAN);
      run_face_role(&w, FPTR_FACE_RHS_DIFF, &out, 2);
      const trb_kw_face_view_t tv = trb_kw_face_view_t::of(&w, true);
      const zone_face_geometry_t fg = zone_face_geometry(zone);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      const zone_field_t kept = zone->stack.face[ZONE_FACE_TRB_MU_T];
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      ASSERT_TRUE(tv.complete() && tv.in_lanes() && kept);
      for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
        // Faces between two halo cells carry no flux the pass uses (the
        // flow keeps nothing there).
        const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
        if (a >= own && b >= own) continue;
        const trb_kw_face_t x = tv.of_face(a, b, f);
        const double* n = fg.of(f) + ZONE_FACE_NX;
        const double* xa = g.of(a) + ZONE_CELL_X;
        const double* xb = g.of(b) + ZONE_CELL_X;
        const double d[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
        const double s[2] = {tv.k[b] - tv.k[a], tv.w[b] - tv.w[a]};
        double gk[3], gw[3];
        double* grads[2] = {gk, gw};
        geom_face_normal_scaled(n, d, 2, s, grads);
        double want[2];
        flx_trb_kw_diff_sst(x.mu, x.mu_t, x.rho, x.k, x.w, x.d, gk, gw, n, want);
        ++checked;
        const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
        if (bits(kept[f]) != bits(x.mu_t) || bits(out[2 * f]) != bits(want[0]) || bits(out[2 * f + 1]) != bits(want[1]))
          ++differ;
      }
    }
    // The cells' eddy viscosities (of the pack) and sources, against the
    // one-cell formulas of the packed values.
    std::uint32_t cells = 0, cells_differ = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = turbulence_worker(zone);
      const zone_field_t* cell = zone->stack.cell;
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, turbulence()), 2, ZONE_SET_Q);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      std::vector<double> out(2 * std::size_t{own}, NAN);
      w.out_cell = out.data();
      ASSERT_EQ(trb_kw_cell_rhs_sorc_sst(&w, 0, own), 1);
      w.out_cell = nullptr;
      const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
      for (std::uint32_t c = 0; c < own; ++c) {
        trb_kw_cell_t x{};
        x.rho = cell[ZONE_SLOT_R][c];
        x.mu = cell[ZONE_SLOT_MU][c];
        x.rho_k = q.of(c)[0];
        x.rho_w = q.of(c)[1];
        x.k = cell[ZONE_SLOT_K][c];
        x.w = cell[ZONE_SLOT_OMEGA][c];
        x.mu_t = cell[ZONE_SLOT_MU_T][c];
        for (std::uint32_t i = 0; i < 9; ++i) x.grad_u[i] = cell[ZONE_SLOT_GRAD_U + i][c];
        for (std::uint32_t d = 0; d < 3; ++d) {
          x.grad_k[d] = cell[ZONE_SLOT_GRAD_K + d][c];
          x.grad_w[d] = cell[ZONE_SLOT_GRAD_OMEGA + d][c];
        }
        const double d = cell[ZONE_CELL_WALL_DISTANCE][c];
        double want[2];
        flx_trb_kw_sorc_sst(x, d, g_trb_kw.production_limit, want);
        const double mu_t = trb_kw_eddy_viscosity_sst(x.rho, x.mu, x.k, x.w, d, x.grad_u, 0.0);
        ++cells;
        if (bits(x.mu_t) != bits(mu_t) || bits(out[2 * c]) != bits(want[0]) || bits(out[2 * c + 1]) != bits(want[1]))
          ++cells_differ;
      }
    }
    lanes::avx2_forms() = processor_avx2;
    EXPECT_GT(largest(static_cast<double>(checked)), 0.0);
    EXPECT_EQ(largest(static_cast<double>(differ)), 0.0);
    EXPECT_GT(largest(static_cast<double>(cells)), 0.0);
    EXPECT_EQ(largest(static_cast<double>(cells_differ)), 0.0);
    TearDown();
    SetUp();
  }
}

}  // namespace

namespace {

// What the line search saw at each merit it took: the iteration, the
// turbulence's factor and the turbulence's own cells.
struct seen_t {
  std::uint32_t iteration;
  double factor;
  std::vector<double> turbulence;
};
std::vector<seen_t> g_seen;
line_search_petsc_t g_searched{};

success_t watching_norm(double* norm)
{
  const system_t* t = system_get(PARALLEL_SOLVER_FV, 1);
  std::vector<double> own;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, t), 2, ZONE_SET_Q);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) own.insert(own.end(), q.of(c), q.of(c) + 2);
  }
  g_seen.push_back({g_solver.report.iteration, t->relax.omega, own});
  return g_searched.rhs_norm(norm);
}

// The line search under "implicit.petsc" with the k-omega system as the
// second one ("-relax 0.7"), four iterations from the varied state: the
// search moves the flow alone, so whenever it measures a merit the
// turbulence's factor is 0 and its cells are those the search started
// from; each iteration's final update then moves the turbulence by its own
// factor, and after the run the turbulence has that factor back.
TEST_F(KOmegaZone, LineSearchHoldsTheTurbulenceAndGivesItsFactorBack)
{
  const line_search_t saved = g_line_search;
  g_searched = line_search_bound_petsc();
  line_search_bind_petsc({g_searched.store_rhs, watching_norm});
  g_line_search.enabled = 1;
  g_line_search.iterations = 2;
  g_seen.clear();
  setting_t at = one_step(BC_NOSLIP_WALL, TIME_MARCH_IMPLICIT_PETSC, 0);
  at.iterations = 4;
  at.turbulence_words += " -relax 0.7";
  const int setup = set_up(kModels[0], 1, 0.0, at);
  fill(varied);
  const std::vector<double> start = own_turbulence();
  const int ran = solver_finite_volume_loop(setup);
  if (!ran) status_print_trace();
  line_search_bind_petsc(g_searched);
  g_line_search = saved;
  ASSERT_EQ(ran, 1);
  EXPECT_EQ(turbulence()->relax.omega, 0.7);
  EXPECT_EQ(flow()->relax.omega, 1.0);
  ASSERT_GE(g_seen.size(), 6u);  // iterations 2 to 4, at least two merits each
  std::vector<double> before = start;
  for (std::size_t i = 0; i < g_seen.size(); ++i) {
    const seen_t& s = g_seen[i];
    SCOPED_TRACE(testing::Message() << "merit " << i << ", iteration " << s.iteration);
    EXPECT_GE(s.iteration, 2u);
    EXPECT_EQ(s.factor, 0.0);
    const bool first_of_search = i == 0 || g_seen[i - 1].iteration != s.iteration;
    if (first_of_search) {
      // The turbulence moved by its own factor since the last search.
      EXPECT_NE(s.turbulence, before);
      before = s.turbulence;
    } else {
      EXPECT_EQ(s.turbulence, before);
    }
  }
  EXPECT_NE(own_turbulence(), before);
}

}  // namespace
