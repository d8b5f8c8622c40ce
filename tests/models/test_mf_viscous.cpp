// Laminar diffusive fluxes of the mean flow (and of the equilibrium gas on
// the same gas's closed forms) against exact solutions of the Navier-Stokes
// equations with constant viscosity and conductivity:
//   - Couette flow u = a z at uniform p and T: the stress is constant, so every
//     inner cell has zero momentum residual and the energy residual of the
//     dissipation, mu a^2 V;
//   - a linear temperature at rest: constant heat flux, zero energy residual;
//   - an isothermal wall: the wall face conducts k (T_w - T_i) / distance;
//   - uniform flow keeps a zero residual with the viscous system, on 1 and 2
//     ranks, first and second order, every face gradient;
// each face gradient on orthogonal hexahedra, the diamond and Hasselbacher
// ones also on sheared (skewed) hexahedra.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "grid/cluster.h"
#include "mf_viscous_fixture.h"
#include "system/cluster_pass.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_sweep.h"

namespace {

using mf_viscous::kKa;
using mf_viscous::kMu;
using mf_viscous::primitive_t;
using grid_fixture::point_t;
using grid_fixture::shape;

// An affine shear: planar faces stay planar, linear fields stay linear, and
// no face normal runs along its centre line.
point_t sheared(const point_t& p) { return {p[0] + 0.3 * p[1], p[1] + 0.2 * p[2], p[2] + 0.25 * p[0]}; }

class MeanFlowViscous : public mf_viscous::Fixture {
 public:
  // A fresh system of the case's options on a box of hexahedra (sheared when
  // the case says so), the field filled, the cell gradients packed and, where
  // the case checks the whole right-hand side, the residual evaluated.
  void prepare(const std::vector<std::string>& options, bool skewed, bool full_residual,
               const mf_viscous::field_f& field)
  {
    TearDown();
    SetUp();
    ASSERT_EQ(declare(options), 1);
    ASSERT_EQ(build(shape::hexa, 4, 3, 6, {1, 1, 1}, skewed ? sheared : nullptr), 1);
    fill(field);
    pack_gradients();
    if (!full_residual) return;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
  }
};

// The physics cases for both five-equation systems.
class FlowViscous : public MeanFlowViscous, public testing::WithParamInterface<mf_viscous::model_e> {
 public:
  void SetUp() override
  {
    model_ = GetParam();
    MeanFlowViscous::SetUp();
  }
};

INSTANTIATE_TEST_SUITE_P(Models, FlowViscous,
                         testing::Values(mf_viscous::model_e::mean_flow, mf_viscous::model_e::equilibrium),
                         [](const testing::TestParamInfo<mf_viscous::model_e>& i) {
                           return i.param == mf_viscous::model_e::mean_flow ? "MeanFlow" : "EquilibriumGas";
                         });

constexpr double kP = 1.0e5;
constexpr double kShear = 200.0;  // a [1/s]

// Every face between two own cells carries the exact flux per unit area,
// want(n, u_f) with u_f the mean velocity of its two cells; a face per rank at
// least is checked.
template <typename Want>
void expect_face_fluxes(mf_viscous::Fixture* fx, zone_t* zone, double scale, Want want)
{
  const zone_face_geometry_t g = zone_face_geometry(zone);
  const zone_field_t u = zone->stack.cell[std::uint32_t{ZONE_SLOT_EXPANDED} + MF_X_U];
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  int checked = 0;
  for (std::uint32_t f = 0; f < zone->grid.uns.faces.first_boundary; ++f) {
    const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
    if (a >= own || b >= own) continue;
    const double* n = g.of(f) + ZONE_FACE_NX;
    const std::array<double, 5> F = fx->face_flux(zone, f);
    const std::array<double, 5> W = want(n, 0.5 * (u[a] + u[b]));
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(F[k], W[k], 1e-10 * scale) << "face " << f << " k " << k;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

struct gradient_case_t {
  const char* what;
  std::vector<std::string> options;
  bool skewed;
  bool full_residual;  // convection cancels too: check the whole right-hand side
};

const gradient_case_t kGradientCases[] = {
    {"thin layer", {"-face.gradient", "thin.layer", "-cell.gradient", "green.gauss.cell"}, false, true},
    {"hasselbacher", {"-face.gradient", "hasselbacher", "-cell.gradient", "least.square.1"}, false, true},
    {"diamond", {"-face.gradient", "diamond", "-cell.gradient", "green.gauss.cell"}, false, true},
    {"hasselbacher skewed", {"-face.gradient", "hasselbacher", "-cell.gradient", "least.square.1"}, true, false},
    {"diamond skewed", {"-face.gradient", "diamond", "-cell.gradient", "green.gauss.cell"}, true, false},
};

TEST_P(FlowViscous, CouetteFlowDissipatesMuASquaredPerVolume)
{
  for (const gradient_case_t& c : kGradientCases) {
    SCOPED_TRACE(c.what);
    const double T = 300.0, r = kP / (EOS_IDEAL_GAS_R_AIR * T);
    ASSERT_NO_FATAL_FAILURE(prepare(c.options, c.skewed, c.full_residual,
                                    [&](const double* x) { return primitive_t{r, kShear * x[2], 0.0, 0.0, kP}; }));
    int checked = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const std::vector<double> diff = diffusive_residual(zone);
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      // The stress of u = a z: tau_xz = mu a; F = (0, tau n, u_f (tau n)_x).
      // The thin layer keeps the normal derivative only, n (n . grad u): on
      // the orthogonal faces it sees tau_xz = mu a n_z^2 and nothing else.
      const bool thin = c.options[1] == "thin.layer";
      const double tau = kMu * kShear;
      expect_face_fluxes(this, zone, tau * kShear, [&](const double* n, double u_f) {
        const double t = thin ? tau * n[2] * n[2] : tau;
        return std::array<double, 5>{0.0, t * n[2], 0.0, t * n[0], u_f * t * n[2]};
      });
      for (std::uint32_t cell = 0; cell < zone->grid.uns.build.idx_last_own; ++cell) {
        if (!inner(zone, cell)) continue;
        ++checked;
        const double V = g.of(cell)[ZONE_CELL_VOLUME];
        const double want[5] = {0.0, 0.0, 0.0, 0.0, kMu * kShear * kShear * V};
        const double scale = kMu * kShear * std::cbrt(V * V);  // a viscous force on a face
        for (int k = 0; k < 5; ++k) {
          const double tol = k == 4 ? 1e-10 * want[4] : 1e-10 * scale;
          EXPECT_NEAR(diff[5 * cell + k], want[k], tol) << "cell " << cell << " k " << k;
          if (c.full_residual) {
            EXPECT_NEAR(rhs.of(cell)[k], want[k], tol + 1e-12 * kP) << "rhs cell " << cell;
          }
        }
      }
    }
    EXPECT_GT(checked, 0);
  }
}

TEST_P(FlowViscous, LinearTemperatureAtRestConductsWithoutResidual)
{
  const double grad[3] = {50.0, 30.0, -20.0};
  for (const gradient_case_t& c : kGradientCases) {
    SCOPED_TRACE(c.what);
    const double R = EOS_IDEAL_GAS_R_AIR;
    ASSERT_NO_FATAL_FAILURE(prepare(c.options, c.skewed, c.full_residual, [&](const double* x) {
      const double T = 300.0 + grad[0] * x[0] + grad[1] * x[1] + grad[2] * x[2];
      return primitive_t{kP / (R * T), 0.0, 0.0, 0.0, kP};
    }));
    const double flux = kKa * std::sqrt(grad[0] * grad[0] + grad[1] * grad[1] + grad[2] * grad[2]);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const std::vector<double> diff = diffusive_residual(zone);
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      // Fourier's law through every face: k grad T . n.
      expect_face_fluxes(this, zone, flux, [&](const double* n, double) {
        return std::array<double, 5>{0.0, 0.0, 0.0, 0.0, kKa * (grad[0] * n[0] + grad[1] * n[1] + grad[2] * n[2])};
      });
      for (std::uint32_t cell = 0; cell < zone->grid.uns.build.idx_last_own; ++cell) {
        if (!inner(zone, cell)) continue;
        const double area = std::cbrt(g.of(cell)[ZONE_CELL_VOLUME] * g.of(cell)[ZONE_CELL_VOLUME]);
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(diff[5 * cell + k], 0.0, 1e-11 * flux * area) << "cell " << cell;
        if (!c.full_residual) continue;
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(rhs.of(cell)[k], 0.0, 1e-11 * (flux + kP) * area) << "rhs " << cell;
      }
    }
  }
}

// A no-slip wall at z = 0 held at T_w under gas at rest at T_i: the wall
// face conducts k (T_w - T_i) / d along its outward normal, d the distance
// of the cell centre from the wall, with the ghost state of the condition
// and (diamond) the wall temperature at the wall's nodes.
TEST_P(FlowViscous, IsothermalWallConductsOverTheWallDistance)
{
  const double T_w = 300.0, T_i = 400.0;
  for (const char* gradient : {"thin.layer", "diamond"}) {
    SCOPED_TRACE(gradient);
    TearDown();
    SetUp();
    bc_t* wall = bc_get(4);  // "zmin"
    wall->type = BC_NOSLIP_WALL;
    wall->param.T = {T_w, 1};
    ASSERT_EQ(declare({"-face.gradient", gradient}), 1);
    ASSERT_EQ(build(shape::hexa, 2, 2, 3, {1, 1, 1.5}), 1);
    ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr), 1);
    const double r = kP / (eos_get(0)->R * T_i);
    fill([&](const double*) { return primitive_t{r, 0.0, 0.0, 0.0, kP}; });
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const uns_face_range_t& faces = zone->grid.uns.faces.bc[4];
      ASSERT_GT(faces.count, 0u);
      const zone_face_geometry_t fg = zone_face_geometry(zone);
      const zone_cell_geometry_t cg = zone_cell_geometry(zone);
      for (std::uint32_t f = faces.first; f < faces.first + faces.count; ++f) {
        const std::uint32_t c = zone->stack.face_cell_0[f];
        const double* n = fg.of(f) + ZONE_FACE_NX;
        ASSERT_NEAR(n[2], -1.0, 1e-14);  // outward, the ghost second
        const double d = std::fabs(n[2] * (fg.of(f)[ZONE_FACE_Z] - cg.of(c)[ZONE_CELL_Z]));
        const std::array<double, 5> F = face_flux(zone, f);
        EXPECT_NEAR(F[4], kKa * (T_w - T_i) / d, 1e-10 * kKa * T_i / d) << "face " << f;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(F[k], 0.0, 1e-10 * kKa * T_i / d);
      }
    }
  }
}

struct preservation_case_t {
  shape kind;
  int order;
  const char* gradient;
};

TEST_P(FlowViscous, UniformFlowKeepsAZeroViscousResidual)
{
  const preservation_case_t cases[] = {
      {shape::hexa, 1, "thin.layer"},  {shape::hexa, 1, "hasselbacher"}, {shape::hexa, 2, "diamond"},
      {shape::tetra, 1, "diamond"},    {shape::tetra, 2, "hasselbacher"}, {shape::prism, 2, "diamond"},
      {shape::pyramid, 1, "diamond"},
  };
  const primitive_t uniform{1.2, 80.0, -20.0, 10.0, kP};
  for (const preservation_case_t& c : cases) {
    SCOPED_TRACE(std::string(c.gradient) + " order " + std::to_string(c.order) + " shape " +
                 std::to_string(static_cast<int>(c.kind)));
    TearDown();
    SetUp();
    g_spatial_order = c.order;
    ASSERT_EQ(declare({"-face.gradient", c.gradient, "-cell.gradient", "least.square.1"}), 1);
    ASSERT_EQ(build(c.kind, 3, 2, 2), 1);
    fill([&](const double*) { return uniform; });
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w = worker_on(zone_zone(z));
      ASSERT_EQ(sys_uns_gradient_least_square_setup(&w), 1);
    }
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t cell = 0; cell < zone->grid.uns.build.idx_last_own; ++cell) {
        const double area = std::cbrt(g.of(cell)[ZONE_CELL_VOLUME] * g.of(cell)[ZONE_CELL_VOLUME]);
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(rhs.of(cell)[k], 0.0, 1e-11 * kP * area) << "cell " << cell;
      }
    }
  }
}

// Faces of the two-dimensional sides carry no diffusive flux; boundary faces
// of the Hasselbacher system and faces with misplaced centres take the thin
// layer; the diamond keeps boundary faces.
TEST_F(MeanFlowViscous, SelectorsFallBackToTheThinLayer)
{
  const std::uint64_t boundary = FACE_FLAG_BOUNDARY, skewed = FACE_FLAG_SKEWED, side = BCF_2D_AXIS | boundary;
  struct row_t {
    select_face_f selector;
    std::uint64_t flags;
    zone_kernel_f want;
  };
  const row_t rows[] = {
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_thinlayer_, 0, sys_uns_flx_mf_diff_laminar_thinlayer},
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_thinlayer_, side, ZONE_KERNEL_NONE},
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_hasselbacher_, 0,
       sys_uns_flx_mf_diff_laminar_hasselbacher},
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_hasselbacher_, boundary,
       sys_uns_flx_mf_diff_laminar_thinlayer},
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_hasselbacher_, skewed,
       sys_uns_flx_mf_diff_laminar_thinlayer},
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_hasselbacher_, side, ZONE_KERNEL_NONE},
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_diamond_, 0, sys_uns_flx_mf_diff_laminar_diamond},
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_diamond_, boundary,
       sys_uns_flx_mf_diff_laminar_diamond},
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_diamond_, skewed | boundary,
       sys_uns_flx_mf_diff_laminar_thinlayer},
      {sys_uns_compressible_fluid_mean_flow_face_rhs_diff_laminar_diamond_, side, ZONE_KERNEL_NONE},
  };
  for (const row_t& r : rows) EXPECT_EQ(r.selector(nullptr, r.flags), r.want) << std::hex << r.flags;
}

// Cells whose centres coincide across a face: a viscous system refuses the
// grid at set-up, naming both cells; an inviscid one does not divide by
// their distance and accepts it.
TEST_F(MeanFlowViscous, CoincidentCentresAreRefusedAtSetUp)
{
  for (bool viscous : {true, false}) {
    SCOPED_TRACE(viscous ? "viscous" : "inviscid");
    TearDown();
    SetUp();
    ASSERT_EQ(declare({"-face.gradient", "thin.layer", "-cell.gradient", "green.gauss.cell"}, viscous), 1);
    ASSERT_EQ(build(shape::hexa, 3, 2, 2), 1);
    // Rank 0 moves the centre of the first interior face's first cell onto
    // the second's.
    if (g_world_rank == 0) {
      zone_t* zone = zone_zone(0);
      const std::uint32_t a = zone->stack.face_cell_0[0], b = zone->stack.face_cell_1[0];
      double* x = const_cast<double*>(zone_cell_geometry(zone).of(a));
      const double* y = zone_cell_geometry(zone).of(b);
      for (int k = 0; k < 3; ++k) x[ZONE_CELL_X + k] = y[ZONE_CELL_X + k];
    }
    testing::internal::CaptureStderr();
    const int ok = ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, viscous ? 0 : 1);  // every rank agrees
    if (viscous && g_world_rank == 0) {
      EXPECT_NE(err.find("have coincident centres"), std::string::npos) << err;
    }
  }
}

}  // namespace
