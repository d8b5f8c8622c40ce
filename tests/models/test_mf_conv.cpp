// The mean-flow residual through its boundary and convective face kernels on
// converted grids, on 1, 2 and 4 ranks, checked against what the equations
// guarantee whatever the scheme:
// - a uniform flow is a steady solution: with every open kind at the ends,
//   slip walls and symmetry planes along the flow, every scheme, both
//   orders and every cell shape, the residual of every own cell vanishes to
//   rounding; so does a gas at rest closed by every wall kind, and a uniform
//   flow on a cluster in rigid translation and rotation;
// - conservation: the own cells' residuals, summed over the ranks, are minus
//   the boundary fluxes times the face areas;
// - the boundary fluxes by hand: the wall flux carries only the mean
//   pressure (and on a moving wall its work), the riemann flux is the Euler
//   flux of the ghost alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "flux/flx_mf_aufsr.h"
#include "flux/flx_mf_ausm.h"
#include "flux/flx_mf_hllc.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/bc_mf.h"
#include "models/bc_mf_dispatch.h"
#include "mf_env.h"
#include "models/sys_mf.h"
#include "models/sys_mf_conv.h"
#include "models/sys_mf_face_state.h"
#include "models/sys_mf_freestream.h"
#include "models/sys_mf_kernels.h"
#include "numerics/lanes.h"
#include "system/sys_flow_slots.h"
#include "zone/movement_fixture.h"
#include "solver/solver_exchange.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_env.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"

namespace {

using grid_fixture::shape;

enum patch_e { XMIN, XMAX, YMIN, YMAX, ZMIN, ZMAX };

struct primitive_t {
  double r, u, v, w, p;
};

constexpr double kP = 1.0e5, kT = 290.0, kSpeed = 120.0;

// The kinds of the six patches, in the order of grid_fixture::kPatches.
using patches_t = std::array<std::int32_t, 6>;

struct scheme_t {
  const char* name;
  convection_flux_e flux;
  int precondition;
};
const scheme_t kSchemes[] = {
    {"hllc.roe", CONVECTION_FLUX_HLLC_ROE, 0},  {"hllc.davis", CONVECTION_FLUX_HLLC_DAVIS, 0},
    {"hllc.roe -precondition", CONVECTION_FLUX_HLLC_ROE, 1},
    {"hllc.davis -precondition", CONVECTION_FLUX_HLLC_DAVIS, 1},
    {"ausm", CONVECTION_FLUX_AUSM, 0},          {"aufsr", CONVECTION_FLUX_AUFSR, 0},
    {"aufsr+", CONVECTION_FLUX_AUFSR_PLUS, 0},
};

const char* shape_name(shape s)
{
  switch (s) {
    case shape::hexa: return "hexa";
    case shape::tetra: return "tetra";
    case shape::prism: return "prism";
    case shape::pyramid: return "pyramid";
  }
  return "?";
}

class MfConv : public zone_env::Env {
 protected:
  void SetUp() override
  {
    Env::SetUp();
    ASSERT_EQ(mf_env::start_air(), 1);
    saved_order_ = g_spatial_order;
    saved_flux_ = g_convection_flux;
    saved_precondition_ = g_precondition;
    saved_freestream_ = g_freestream;
    dir_ = zone_env::shared_dir("mfconv");
    fresh_movement(&motion_);
  }
  void TearDown() override
  {
    g_spatial_order = saved_order_;
    g_convection_flux = saved_flux_;
    g_precondition = saved_precondition_;
    g_freestream = saved_freestream_;
    g_moving_grid = 0;
    g_eos_index = -1;
    movement_free(&motion_);
    Env::TearDown();
    mf_env::stop_air();
  }

  // The free stream: speed kSpeed along x, or turned by alpha and beta.
  void set_freestream(double alpha, double beta)
  {
    g_freestream = bc_param_t{};
    g_freestream.p = {kP, 1};
    g_freestream.T = {kT, 1};
    g_freestream.velocity_magnitude = {kSpeed, 1};
    g_freestream.alpha = {alpha, alpha != 0.0 ? 1 : 0};
    g_freestream.beta = {beta, beta != 0.0 ? 1 : 0};
    g_freestream.reference_longitudinal = {0.3, 1};
    double state[MF_STATE_SIZE] = {};
    ASSERT_EQ(sys_mf_complete_freestream(sys_, eos_get(0), state), 1);
    const double* s = g_mf_freestream_state;
    flow_ = {s[MF_STATE_R], s[MF_STATE_U], s[MF_STATE_V], s[MF_STATE_W], s[MF_STATE_P]};
  }

  // The system (second-order storage, least squares, no limiter), then the
  // box of blocks of `kind` on every rank, its cluster moving with motion_
  // when asked.
  // `blocks` sets the box's blocks along x per rank, along y and along z.
  int start(shape kind, bool moving, int parts = 0, const char* limiter = "none",
            const char* gradient = "least.square.1", std::array<int, 3> blocks = {2, 2, 2},
            std::function<grid_fixture::point_t(const grid_fixture::point_t&)> map = nullptr)
  {
    g_spatial_order = 2;
    g_moving_grid = moving ? 1 : 0;
    const std::vector<std::string> args = {"-cell.gradient", gradient, "-limiter", limiter, "-inviscid"};
    sys_ = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                       "--system -type ideal.gas.mf.inviscid", args);
    if (!sys_) return 0;
    bc_mf_install_dispatch(sys_);
    const grid_fixture::written_t grid =
        zone_env::write_shared(dir_ + "/box",
                               grid_fixture::make_box(blocks[0] * g_world_size, blocks[1], blocks[2], kind,
                                                      {1.0, 0.8, 0.6}, map),
                               g_world_size);
    // One part: every cell on the first rank, the other ranks' parts empty.
    if (parts == 1 && g_world_rank == 0) {
      std::vector<std::uint32_t> starts(g_world_size, grid.ncells);
      starts[0] = 0;
      grid_fixture::write_rnk(dir_ + "/box", starts);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    const transform_t t = zone_env::identity();
    if (moving) {
      movement_state_t& s = motion_.states[0];
      const double v[3] = {15.0, -7.0, 4.0}, omega[3] = {30.0, -50.0, 80.0}, origin[3] = {0.2, 0.1, -0.3};
      for (int a = 0; a < 3; ++a) s.velocity[a] = v[a], s.omega[a] = omega[a], s.origin[a] = origin[a];
    }
    int ok = cluster_add(1, "box", (dir_ + "/box").c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr,
                         moving ? &motion_ : nullptr, nullptr, PARALLEL_SOLVER_FV) != nullptr;
    if (!mpi_and_reduce(PARALLEL_ALL, ok)) return 0;
    ok = parallel_run_world_mstr_first(cluster_read, nullptr) && parallel_run_world_all(cluster_split, nullptr) &&
         parallel_run_world_all(cluster_read_parts, nullptr) &&
         ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
         ZONE_WORKER_RUN(g_designation, zone_geom, zone_env::geom_flags(ZONE_GEOM_ALL)) &&
         ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr);
    if (!ok) return 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w = worker_on(zone_zone(z));
      if (!sys_uns_gradient_least_square_setup(&w) || !sys_uns_limiter_setup(&w)) return 0;
    }
    return 1;
  }

  zone_worker_t worker_on(zone_t* zone) const
  {
    zone_worker_t w{};
    w.zone = zone;
    w.pack = &zone->stack;
    w.system = sys_;
    w.kernels = zone_kernel_set_of(zone, sys_);
    w.eos = eos_get(0);
    w.cluster = cluster_cluster(zone->cluster);
    return w;
  }

  zone_set_view_t view(zone_t* zone, zone_set_e s) const
  {
    return zone_set_view_of(zone, zone_kernel_set_of(zone, sys_), 5, s);
  }

  static void conserved(const primitive_t& s, double* q)
  {
    const double gamma = eos_get(0)->gamma;
    q[0] = s.r;
    q[1] = s.r * s.u;
    q[2] = s.r * s.v;
    q[3] = s.r * s.w;
    q[4] = s.p / (gamma - 1.0) + 0.5 * s.r * (s.u * s.u + s.v * s.v + s.w * s.w);
  }

  // Binds the kernels for the patches' kinds and the run's scheme, fills the
  // clusters' BC state records and the own and halo cells from field.
  template <typename Field>
  int prepare(const patches_t& kinds, const scheme_t& scheme, int order, const Field& field)
  {
    for (std::uint32_t b = 0; b < 6; ++b) bc_get(b)->type = kinds[b];
    g_convection_flux = scheme.flux;
    g_precondition = scheme.precondition;
    g_spatial_order = order;
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr)) return 0;
    if (!cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr)) return 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = view(zone, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_neig; ++c)
        conserved(field(g.of(c) + ZONE_CELL_X), q.of(c));
    }
    return 1;
  }

  // One residual evaluation: the pack task (expansion, ghosts, gradients),
  // the halo cells' gradients (no exchange here: they are formed in place),
  // then the right-hand side task.
  int evaluate()
  {
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr)) return 0;
    if (g_spatial_order >= 2) {
      for (std::uint32_t z = 0; z < zone_count(); ++z) {
        zone_t* zone = zone_zone(z);
        zone_worker_t w = worker_on(zone);
        const std::uint32_t own = zone->grid.uns.build.idx_last_own, halo = zone->grid.uns.build.idx_last_neig;
        if (!sys_mf_pack_cells_inviscid(&w, own, halo - own)) return 0;
      }
    }
    return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr);
  }

  // The largest |residual| of an own cell over the cell's face-area scale,
  // agreed over the ranks.
  double largest_relative_residual(double scale) const
  {
    double worst = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double area = std::pow(g.of(c)[ZONE_CELL_VOLUME], 2.0 / 3.0);
        for (int k = 0; k < 5; ++k) worst = std::fmax(worst, std::fabs(rhs.of(c)[k]) / (scale * area));
        for (int k = 0; k < 5; ++k)
          if (std::isnan(rhs.of(c)[k])) worst = INFINITY;
      }
    }
    double all = worst;
    MPI_Allreduce(&worst, &all, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return all;
  }

  // Every scheme and both orders on the patches' kinds with the uniform flow.
  void expect_uniform_flow_kept(const patches_t& kinds, const char* what, bool preconditioned = true)
  {
    for (const scheme_t& scheme : kSchemes) {
      if (scheme.precondition && !preconditioned) continue;
      for (int order : {1, 2}) {
        SCOPED_TRACE(std::string(what) + ", " + scheme.name + ", order " + std::to_string(order));
        ASSERT_EQ(prepare(kinds, scheme, order, [&](const double*) { return flow_; }), 1);
        ASSERT_EQ(evaluate(), 1);
        EXPECT_LT(largest_relative_residual(kP), 1e-11);
      }
    }
  }

  system_t* sys_ = nullptr;
  std::string dir_;
  movement_t motion_{};
  primitive_t flow_{};
  int saved_order_ = 1, saved_precondition_ = 0;
  convection_flux_e saved_flux_ = CONVECTION_FLUX_HLLC_ROE;
  bc_param_t saved_freestream_{};
};

constexpr shape kShapes[] = {shape::hexa, shape::tetra, shape::prism, shape::pyramid};

// The open kinds at the two ends of the box, the flow along x between slip
// walls (y) and symmetry planes (z).
struct ends_t {
  const char* name;
  std::int32_t in, out;
};
const ends_t kEnds[] = {
    {"extrap", BC_EXTRAP, BC_EXTRAP},
    {"fixed", BC_FIXED, BC_FIXED},
    {"inout", BC_INOUT, BC_INOUT},
    {"inlet/outlet", BC_INLET, BC_OUTLET},
    {"riemann", BC_RIEMANN, BC_RIEMANN},
    {"riemann.inlet/riemann.outlet", BC_RIEMANN_INLET, BC_RIEMANN_OUTLET},
    {"turkel", BC_TURKEL, BC_TURKEL},
    {"turkel.inlet/turkel.outlet", BC_TURKEL_INLET, BC_TURKEL_OUTLET},
    {"stagnation.inlet/outlet", BC_STAGNATION_INLET, BC_OUTLET},
};

// Kinds that take the flow in and out on any face: every patch, oblique flow.
const std::int32_t kFarField[] = {BC_EXTRAP, BC_FIXED, BC_INOUT, BC_RIEMANN, BC_TURKEL};

TEST_F(MfConv, UniformFlowIsKeptOnEveryShapeByEveryOpenKindAndScheme)
{
  for (shape kind : kShapes) {
    SCOPED_TRACE(shape_name(kind));
    TearDown();
    SetUp();
    ASSERT_EQ(start(kind, false), 1);
    set_freestream(0.0, 0.0);
    // The stagnation inlet's reservoir: the free stream brought to rest.
    const double gamma = eos_get(0)->gamma, c = std::sqrt(gamma * kP / flow_.r), m2 = kSpeed * kSpeed / (c * c);
    const double f = 1.0 + 0.5 * (gamma - 1.0) * m2;
    for (const ends_t& e : kEnds) {
      // (A value not given takes the free stream's when the states are set.)
      const int reservoir = e.in == BC_STAGNATION_INLET ? 1 : 0;
      bc_get(XMIN)->param.p = {kP * std::pow(f, gamma / (gamma - 1.0)), reservoir};
      bc_get(XMIN)->param.T = {kT * f, reservoir};
      expect_uniform_flow_kept({e.in, e.out, BC_IMPERMEABLE_WALL, BC_SOLID_WALL, BC_SYMMETRY, BC_SYMMETRY}, e.name);
    }
    bc_get(XMIN)->param.p.given = bc_get(XMIN)->param.T.given = 0;
    set_freestream(10.0, 5.0);
    for (std::int32_t k : kFarField)
      expect_uniform_flow_kept({k, k, k, k, k, k}, ("oblique, every patch " + std::to_string(k)).c_str());
  }
}

// Gas at rest in a closed box: each wall kind on every patch, adiabatic and
// with a wall temperature other than the gas's.
TEST_F(MfConv, GasAtRestIsKeptByEveryWallKind)
{
  ASSERT_EQ(start(shape::tetra, false), 1);
  g_freestream = bc_param_t{};
  g_freestream.p = {kP, 1};
  g_freestream.T = {kT, 1};
  double state[MF_STATE_SIZE] = {};
  ASSERT_EQ(sys_mf_complete_freestream(sys_, eos_get(0), state), 1);
  const primitive_t rest{state[MF_STATE_R], 0.0, 0.0, 0.0, kP};
  const std::int32_t walls[] = {BC_IMPERMEABLE_WALL, BC_SOLID_WALL, BC_NOSLIP_WALL, BC_AUTOMATIC_WALL_FUNCTION,
                                BC_NICHOLS_WALL_FUNCTION, BC_SYMMETRY};
  for (std::int32_t kind : walls) {
    for (int isothermal : {0, 1}) {
      for (std::uint32_t b = 0; b < 6; ++b) bc_get(b)->param.T = {1.3 * kT, isothermal};
      for (int order : {1, 2}) {
        SCOPED_TRACE("kind " + std::to_string(kind) + (isothermal ? " isothermal" : "") + " order " +
                     std::to_string(order));
        ASSERT_EQ(prepare({kind, kind, kind, kind, kind, kind}, kSchemes[0], order, [&](const double*) { return rest; }),
                  1);
        ASSERT_EQ(evaluate(), 1);
        EXPECT_LT(largest_relative_residual(kP), 1e-11);
      }
    }
  }
}

// A cluster in rigid translation and rotation: every face moves with its own
// grid velocity, the open kinds take their moving forms.
TEST_F(MfConv, UniformFlowIsKeptOnAMovingCluster)
{
  for (shape kind : {shape::hexa, shape::tetra}) {
    SCOPED_TRACE(shape_name(kind));
    TearDown();
    SetUp();
    ASSERT_EQ(start(kind, true), 1);
    set_freestream(10.0, 5.0);
    for (const ends_t& e : kEnds) {
      if (e.in == BC_STAGNATION_INLET) continue;  // needs the flow normal to its face
      expect_uniform_flow_kept({e.in, e.out, BC_FIXED, BC_FIXED, BC_FIXED, BC_FIXED}, e.name, false);
    }
    for (std::int32_t k : kFarField)
      expect_uniform_flow_kept({k, k, k, k, k, k}, ("every patch " + std::to_string(k)).c_str(), false);
  }
}

primitive_t smooth(const double* x)
{
  return {1.2 * (1.0 + 0.1 * std::sin(3.0 * x[0] + x[2])), 90.0 + 10.0 * std::cos(2.0 * x[1]), 5.0 * x[2] - 3.0,
          -4.0 + 2.0 * x[0], kP * (1.0 + 0.05 * std::sin(2.0 * x[2] + x[1]))};
}

// The sum of the own cells' residuals over every rank is minus the sum of
// area times boundary flux, each boundary flux formed here from the face's
// interior and ghost states by its kind's formula.
TEST_F(MfConv, OwnResidualsSumToMinusTheBoundaryFluxes)
{
  ASSERT_EQ(start(shape::prism, false), 1);
  set_freestream(10.0, 5.0);
  const patches_t kinds = {BC_FIXED, BC_RIEMANN, BC_IMPERMEABLE_WALL, BC_INOUT, BC_SYMMETRY, BC_OUTLET};
  for (const scheme_t& scheme : {kSchemes[0], kSchemes[4]}) {
    SCOPED_TRACE(scheme.name);
    ASSERT_EQ(prepare(kinds, scheme, 1, smooth), 1);
    ASSERT_EQ(evaluate(), 1);
    const eos_t* eos = eos_get(0);
    const flx_ideal_gas_t gas = flx_ideal_gas_t::of(eos);
    const flx_mf_settings_t settings = flx_mf_settings();
    double sums[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // residuals, then area times boundary flux
    double size = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = view(zone, ZONE_SET_Q), rhs = view(zone, ZONE_SET_RHS);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      for (std::uint32_t c = 0; c < own; ++c)
        for (int k = 0; k < 5; ++k) sums[k] += rhs.of(c)[k];
      const zone_face_geometry_t g = zone_face_geometry(zone);
      const zone_field_t* x = zone->stack.cell + ZONE_SLOT_EXPANDED;
      auto state = [&](std::uint32_t c) {
        return flx_mf_state_t{q.of(c)[0], x[0][c], x[1][c], x[2][c], x[3][c], x[4][c], x[5][c], x[6][c], x[7][c]};
      };
      for (std::uint32_t b = 0; b < 6; ++b) {
        const uns_face_range_t range = zone->grid.uns.faces.bc[b];
        for (std::uint32_t f = range.first; f < range.first + range.count; ++f) {
          const std::uint32_t i = zone->stack.face_cell_0[f], gh = zone->stack.face_cell_1[f];
          if (i >= own) continue;
          const double* n = g.of(f) + ZONE_FACE_NX;
          const flx_mf_state_t L = state(i), R = state(gh);
          double F[5];
          if (kinds[b] == BC_IMPERMEABLE_WALL || kinds[b] == BC_SYMMETRY)
            flx_mf_wall(L, R, n, 0.0, F);
          else if (kinds[b] == BC_RIEMANN)
            flx_mf_state_flux(R, n, 0.0, F);
          else if (scheme.flux == CONVECTION_FLUX_AUSM)
            flx_mf_ausm_up(L, R, n, 0.0, flx_mf_ausm_reference(settings), F);
          else
            flx_mf_hllc<hllc_speeds_e::roe_einfeldt, false>(gas, L, R, n, 0.0, 0.0, F);
          for (int k = 0; k < 5; ++k) {
            sums[5 + k] += g.of(f)[ZONE_FACE_AREA] * F[k];
            size += std::fabs(g.of(f)[ZONE_FACE_AREA] * F[k]);
          }
        }
      }
    }
    double all[10];
    MPI_Allreduce(sums, all, 10, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    double total_size = size;
    MPI_Allreduce(&size, &total_size, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(all[k], -all[5 + k], 1e-13 * total_size) << k;
  }
}

// Single faces of a moving cluster by hand: a wall carries the mean pressure
// of its two cells and, moving, the work of that pressure; a riemann face the
// Euler flux of its ghost alone, whatever the interior holds.
TEST_F(MfConv, WallAndRiemannFluxesByHand)
{
  ASSERT_EQ(start(shape::hexa, true), 1);
  set_freestream(10.0, 5.0);
  ASSERT_EQ(prepare({BC_RIEMANN, BC_FIXED, BC_IMPERMEABLE_WALL, BC_NOSLIP_WALL, BC_SYMMETRY, BC_FIXED}, kSchemes[0], 1,
                    smooth),
            1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone);
  const zone_face_geometry_t g = zone_face_geometry(zone);
  const zone_field_t* x = zone->stack.cell + ZONE_SLOT_EXPANDED;
  const movement_state_t& m = w.cluster->movement.states[0];
  auto grid_velocity = [&](const double* at, double v[3]) {
    const double r[3] = {at[0] - m.origin[0], at[1] - m.origin[1], at[2] - m.origin[2]};
    v[0] = m.velocity[0] + m.omega[1] * r[2] - m.omega[2] * r[1];
    v[1] = m.velocity[1] + m.omega[2] * r[0] - m.omega[0] * r[2];
    v[2] = m.velocity[2] + m.omega[0] * r[1] - m.omega[1] * r[0];
  };
  for (std::uint32_t b : {YMIN, YMAX, ZMIN}) {
    const uns_face_range_t range = zone->grid.uns.faces.bc[b];
    ASSERT_GT(range.count, 0u);
    const std::uint32_t f = range.first, i = zone->stack.face_cell_0[f], gh = zone->stack.face_cell_1[f];
    const double* n = g.of(f) + ZONE_FACE_NX;
    const double p = 0.5 * (x[MF_X_P][i] + x[MF_X_P][gh]);
    double v[3];
    grid_velocity(g.of(f) + ZONE_FACE_X, v);
    const zone_kernel_f fixed = b == ZMIN ? sys_uns_flx_mf_conv_symmetry_ghost1 : sys_uns_flx_mf_conv_wall;
    const zone_kernel_f moving = b == ZMIN ? sys_uns_dof_flx_mf_conv_symmetry_ghost1 : sys_uns_dof_flx_mf_conv_wall;
    for (bool on_moving : {false, true}) {
      double F[5] = {1, 1, 1, 1, 1};
      w.out_cell = F;
      ASSERT_EQ((on_moving ? moving : fixed)(&w, f, 1), 1);
      EXPECT_EQ(F[0], 0.0);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(F[1 + a], p * n[a], 1e-12 * p);
      EXPECT_NEAR(F[4], on_moving ? p * (v[0] * n[0] + v[1] * n[1] + v[2] * n[2]) : 0.0, 1e-12 * p * kSpeed);
      if (!on_moving) EXPECT_EQ(F[4], 0.0);
    }
  }
  const uns_face_range_t range = zone->grid.uns.faces.bc[XMIN];
  ASSERT_GT(range.count, 0u);
  const std::uint32_t f = range.first, i = zone->stack.face_cell_0[f], gh = zone->stack.face_cell_1[f];
  const double* n = g.of(f) + ZONE_FACE_NX;
  const double r = zone->stack.cell[ZONE_SLOT_Q][gh], p = x[MF_X_P][gh], H = x[MF_X_H][gh];
  const double u[3] = {x[MF_X_U][gh], x[MF_X_V][gh], x[MF_X_W][gh]};
  double v[3];
  grid_velocity(g.of(f) + ZONE_FACE_X, v);
  for (bool on_moving : {false, true}) {
    const double vn = on_moving ? v[0] * n[0] + v[1] * n[1] + v[2] * n[2] : 0.0;
    const double V = u[0] * n[0] + u[1] * n[1] + u[2] * n[2] - vn;
    const double want[5] = {r * V, r * u[0] * V + p * n[0], r * u[1] * V + p * n[1], r * u[2] * V + p * n[2],
                            r * H * V + p * vn};
    const zone_kernel_f kernel = on_moving ? sys_uns_dof_flx_mf_conv_analytic_ghost : sys_uns_flx_mf_conv_analytic_ghost;
    double F[5], G[5];
    w.out_cell = F;
    ASSERT_EQ(kernel(&w, f, 1), 1);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(F[k], want[k], 1e-12 * (kP + r * kSpeed * kSpeed) * (k == 4 ? 1e3 : 1.0)) << k;
    // The interior cell does not enter.
    const double saved = x[MF_X_P][i];
    x[MF_X_P][i] *= 3.0;
    zone->stack.cell[ZONE_SLOT_Q][i] *= 0.5;
    w.out_cell = G;
    ASSERT_EQ(kernel(&w, f, 1), 1);
    x[MF_X_P][i] = saved;
    zone->stack.cell[ZONE_SLOT_Q][i] *= 2.0;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(F[k], G[k]) << k;
  }
}

// The convective selector, face by face: the boundary kinds first, then the
// run's scheme at the run's order (boundary faces at their cells' states).
TEST(MfConvSelector, KernelByFaceFlagsSchemeAndOrder)
{
  const int saved_order = g_spatial_order, saved_pre = g_precondition;
  const convection_flux_e saved_flux = g_convection_flux;
  constexpr std::uint64_t B = FACE_FLAG_BOUNDARY, G1 = FACE_FLAG_GHOST_IS_CELL_1, M = FACE_FLAG_MOVING;
  struct row_t {
    std::uint64_t flags;
    convection_flux_e flux;
    int precondition, order;
    zone_kernel_f want;
  };
  const row_t rows[] = {
      {0, CONVECTION_FLUX_HLLC_ROE, 0, 1, sys_uns_flx_mf_conv_hllc_roe},
      {0, CONVECTION_FLUX_HLLC_ROE, 0, 2, sys_uns_flx_mf_conv_hllc_roe_2nd},
      {M, CONVECTION_FLUX_HLLC_ROE, 0, 2, sys_uns_dof_flx_mf_conv_hllc_roe_2nd},
      {0, CONVECTION_FLUX_HLLC_ROE, 1, 2, sys_uns_flx_mf_conv_hllc_roe_preconditioned_2nd},
      {M, CONVECTION_FLUX_HLLC_ROE, 1, 1, SYS_UNS_UNSUPPORTED},
      {0, CONVECTION_FLUX_HLLC_DAVIS, 1, 1, sys_uns_flx_mf_conv_hllc_davis_preconditioned},
      {M, CONVECTION_FLUX_HLLC_DAVIS, 0, 1, sys_uns_dof_flx_mf_conv_hllc_davis},
      {0, CONVECTION_FLUX_AUSM, 0, 2, sys_uns_flx_mf_conv_ausm_2nd},
      {M, CONVECTION_FLUX_AUSM, 1, 1, sys_uns_dof_flx_mf_conv_ausm},
      {0, CONVECTION_FLUX_AUFSR, 0, 1, sys_uns_flx_mf_conv_aufsr},
      {M, CONVECTION_FLUX_AUFSR_PLUS, 0, 2, sys_uns_dof_flx_mf_conv_aufsr_plus_2nd},
      {BCF_NEIG, CONVECTION_FLUX_AUFSR_PLUS, 0, 2, sys_uns_flx_mf_conv_aufsr_plus_2nd},  // halo: interior
      // walls, whatever the scheme and order
      {B | G1 | BCF_IMPERMEABLE, CONVECTION_FLUX_AUSM, 0, 2, sys_uns_flx_mf_conv_wall},
      {B | G1 | BCF_NOSLIP | BCF_AUTOMATIC_WF, CONVECTION_FLUX_HLLC_ROE, 0, 1, sys_uns_flx_mf_conv_wall},
      {B | G1 | M | BCF_NOSLIP, CONVECTION_FLUX_HLLC_ROE, 0, 2, sys_uns_dof_flx_mf_conv_wall},
      // symmetry by the side of the ghost, reconstructed at second order
      {B | G1 | BCF_SYMMETRY, CONVECTION_FLUX_HLLC_ROE, 0, 1, sys_uns_flx_mf_conv_symmetry_ghost1},
      {B | BCF_SYMMETRY, CONVECTION_FLUX_HLLC_ROE, 0, 2, sys_uns_flx_mf_conv_symmetry_ghost0_2nd},
      {B | G1 | M | BCF_SYMMETRY, CONVECTION_FLUX_HLLC_ROE, 0, 2, sys_uns_dof_flx_mf_conv_symmetry_ghost1_2nd},
      // 2d and axis: no flux at all
      {B | G1 | BCF_2D_AXIS, CONVECTION_FLUX_HLLC_ROE, 0, 2, ZONE_KERNEL_NONE},
      // riemann and turkel: the ghost's own flux; their inlet and outlet forms the scheme
      {B | G1 | BCF_RIEMANN, CONVECTION_FLUX_AUSM, 0, 2, sys_uns_flx_mf_conv_analytic_ghost},
      {B | G1 | M | BCF_TURKEL, CONVECTION_FLUX_AUSM, 0, 2, sys_uns_dof_flx_mf_conv_analytic_ghost},
      {B | G1 | BCF_RIEMANN_INLET, CONVECTION_FLUX_HLLC_DAVIS, 0, 2, sys_uns_flx_mf_conv_hllc_davis},
      {B | G1 | BCF_TURKEL_OUTLET, CONVECTION_FLUX_AUFSR, 0, 1, sys_uns_flx_mf_conv_aufsr},
      {B | G1 | BCF_FIXED, CONVECTION_FLUX_AUFSR, 0, 2, sys_uns_flx_mf_conv_aufsr},
      // schemes the mean flow has no kernel for
      {0, CONVECTION_FLUX_AUSM_UP, 0, 1, SYS_UNS_UNSUPPORTED},
      {0, CONVECTION_FLUX_SLAU, 0, 2, SYS_UNS_UNSUPPORTED},
  };
  for (const row_t& r : rows) {
    g_convection_flux = r.flux;
    g_precondition = r.precondition;
    g_spatial_order = r.order;
    EXPECT_EQ(sys_uns_compressible_fluid_mean_flow_face_rhs_conv_(nullptr, r.flags), r.want)
        << std::hex << r.flags << std::dec << " flux " << r.flux << " order " << r.order;
  }
  // The analytic-ghost flux reads the second cell: a riemann face with its
  // ghost first is refused as a fault of the set-up (message 0).
  testing::internal::CaptureStderr();
  EXPECT_EQ(sys_uns_compressible_fluid_mean_flow_face_rhs_conv_(nullptr, B | BCF_RIEMANN), SYS_UNS_UNSUPPORTED);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("sys_mf_conv.cpp"), std::string::npos);
  g_spatial_order = saved_order;
  g_precondition = saved_pre;
  g_convection_flux = saved_flux;
}

// The residual of a smooth field at second order (least squares,
// Venkatakrishnan limiter) with the halo cells brought up to date by the
// halo exchange as the stage does it: every own cell's residual, named by
// its cell in the grid file, is the residual the whole grid gives in one
// part, to 1e-13 of the component's largest value. The split run cuts every
// rank's cells into three parts, so one rank compares three zones and their
// halos with the one zone of the whole grid.
TEST_F(MfConv, ResidualsAgreeWhateverTheNumberOfParts)
{
  const patches_t kinds = {BC_RIEMANN, BC_OUTLET, BC_IMPERMEABLE_WALL, BC_INOUT, BC_SYMMETRY, BC_FIXED};
  struct cell_rhs_t {
    double orig;
    double rhs[5];
  };
  // The own cells' residuals of every rank, on world rank 0.
  auto residuals = [&](int parts) {
    std::vector<cell_rhs_t> mine, all;
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    fv.ndesignations = 2;
    fv.designations[0] = EXCHANGE_MAP_CELLS;
    fv.designations[1] = EXCHANGE_MAP_FACE_NEIGHBOURS;
    fv.designations[2] = EXCHANGE_MAP_KINDS;
    if (!start(shape::prism, false, parts, "venka.3d") || !solver_send_sync()) return all;
    if (parts != 1) EXPECT_EQ(zone_count(), 3u);
    set_freestream(10.0, 5.0);
    if (!prepare(kinds, kSchemes[0], 2, smooth)) return all;
    // Halo states the exchange must replace.
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = view(zone, ZONE_SET_Q);
      for (std::uint32_t c = zone->grid.uns.build.idx_last_own; c < zone->grid.uns.build.idx_last_neig; ++c)
        for (int k = 0; k < 5; ++k) q.of(c)[k] *= 0.5;
    }
    if (!solver_exchange_run(solver_exchange_q, EXCHANGE_MAP_CELLS) ||
        !ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr) ||
        !solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS) ||
        !ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr))
      return all;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        cell_rhs_t r{static_cast<double>(zone->grid.uns.cell.data[c].orig), {}};
        for (int k = 0; k < 5; ++k) r.rhs[k] = rhs.of(c)[k];
        mine.push_back(r);
      }
    }
    const int doubles = static_cast<int>(mine.size() * 6);
    std::vector<int> counts(g_world_size), starts(g_world_size, 0);
    MPI_Gather(&doubles, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
    int total = 0;
    for (int r = 0; r < g_world_size; ++r) starts[r] = total, total += counts[r];
    all.resize(g_world_rank == 0 ? total / 6 : 0);
    MPI_Gatherv(mine.data(), doubles, MPI_DOUBLE, all.data(), counts.data(), starts.data(), MPI_DOUBLE, 0,
                MPI_COMM_WORLD);
    solver_exchange_free();
    return all;
  };
  const std::vector<cell_rhs_t> whole = residuals(1);
  TearDown();
  SetUp();
  for (int r = 0; r < g_world_size; ++r) parallel_set_rank_parts(r, 3);
  const std::vector<cell_rhs_t> split = residuals(g_world_size);
  if (g_world_rank != 0) return;
  ASSERT_FALSE(whole.empty());
  ASSERT_EQ(split.size(), whole.size());
  std::vector<const cell_rhs_t*> by_cell(whole.size(), nullptr);
  double largest[5] = {0, 0, 0, 0, 0};
  for (const cell_rhs_t& r : whole) {
    by_cell.at(static_cast<std::size_t>(r.orig)) = &r;
    for (int k = 0; k < 5; ++k) largest[k] = std::fmax(largest[k], std::fabs(r.rhs[k]));
  }
  for (const cell_rhs_t& r : split) {
    const cell_rhs_t* w = by_cell.at(static_cast<std::size_t>(r.orig));
    ASSERT_NE(w, nullptr);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(r.rhs[k], w->rhs[k], 1e-13 * largest[k]) << "cell " << r.orig << " k " << k;
  }
}

// Sod's two states across x = 0.5 over the smooth field: the limiter acts
// at the jump and the gradients are nowhere zero.
primitive_t jump(const double* x)
{
  primitive_t s = smooth(x);
  if (x[0] > 0.5) s.r *= 0.125, s.p *= 0.1;
  return s;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The passes the stage runs fused against the same work unfused, bit for
// bit, on every rank's zone after the stage's own exchanges: the
// reconstruction by chunks (a chunk's gradients, then its limiter values)
// against one cell at a time, and the second-order HLLC faces whose sides
// are read through the blocks' rows and carry their formed c and H against
// sides reconstructed through the slot views and a flux that forms c and H
// itself. Every rank holds several chunks of own cells, the last one short.
TEST_F(MfConv, FusedPassesEqualTheUnfusedOnesBitForBit)
{
  struct case_t {
    const char* gradient;
    const char* limiter;
    shape kind;
  };
  const case_t kCases[] = {{"green.gauss.node", "venka.3d", shape::hexa},
                           {"least.square.1", "venka.3d", shape::tetra},
                           {"green.gauss.cell", "venka.3d", shape::prism},
                           {"least.square.1", "mlp.3d", shape::hexa}};
  const patches_t kinds = {BC_RIEMANN, BC_OUTLET, BC_IMPERMEABLE_WALL, BC_INOUT, BC_SYMMETRY, BC_FIXED};
  for (const case_t& k : kCases) {
    SCOPED_TRACE(std::string(k.gradient) + ", " + k.limiter + ", " + shape_name(k.kind));
    TearDown();
    SetUp();
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    fv.ndesignations = 1;
    fv.designations[0] = EXCHANGE_MAP_CELLS;
    ASSERT_EQ(start(k.kind, false, 0, k.limiter, k.gradient, {12, 5, 5}), 1);
    ASSERT_EQ(solver_send_sync(), 1);
    set_freestream(10.0, 5.0);
    ASSERT_EQ(prepare(kinds, kSchemes[0], 2, jump), 1);
    ASSERT_EQ(solver_exchange_run(solver_exchange_q, EXCHANGE_MAP_CELLS), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
    ASSERT_EQ(solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS), 1);
    int limited = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      ASSERT_GT(own, 2 * RECONSTRUCTION_CHUNK);
      const mf_face::recon_view_t rv = mf_face::recon_view_t::of(w.pack);
      ASSERT_TRUE(rv.complete());
      auto reconstruction = [&] {
        std::vector<double> v;
        for (std::uint32_t c = 0; c < own; ++c)
          for (int i = 0; i < 5; ++i) {
            for (int d = 0; d < 3; ++d) v.push_back(rv.grad[i][d][c]);
            v.push_back(rv.phi[i][c]);
          }
        return v;
      };
      const std::vector<double> fused = reconstruction();
      for (std::uint32_t c = 0; c < own; ++c) ASSERT_EQ(sys_mf_pack_cells_inviscid(&w, c, 1), 1);
      const std::vector<double> unfused = reconstruction();
      for (std::size_t i = 0; i < fused.size(); ++i) {
        EXPECT_TRUE(same_bits(fused[i], unfused[i])) << "cell " << i / 20 << " value " << i % 20;
        if (i % 4 == 3 && fused[i] < 1.0) ++limited;
      }
      // The faces of the own cells.
      const std::uint32_t interior = zone->grid.uns.faces.first_boundary;
      const zone_kernel_f flux = zone_batch_kernel_of(&w.kernels->face[FPTR_FACE_RHS_CONV], 0);
      ASSERT_EQ(flux, sys_uns_flx_mf_conv_hllc_roe_2nd);
      std::vector<double> out(5 * std::size_t{interior}, 0.0);
      w.out_cell = out.data();
      ASSERT_EQ(flux(&w, 0, interior), 1);
      const zone_set_view_t q = view(zone, ZONE_SET_Q);
      const mf_face::expanded_t x = mf_face::expanded_t::of(w.pack);
      const mf_face::ideal_gas_t gas = mf_face::ideal_gas_t::of(w.eos);
      const flx_ideal_gas_t flux_gas = flx_ideal_gas_t::of(w.eos);
      const zone_face_geometry_t g = zone_face_geometry(zone);
      const zone_cell_geometry_t cg = zone_cell_geometry(zone);
      for (std::uint32_t f = 0; f < interior; ++f) {
        const std::uint32_t c0 = w.pack->face_cell_0[f], c1 = w.pack->face_cell_1[f];
        if (c0 >= own && c1 >= own) continue;
        const double* xf = g.of(f) + ZONE_FACE_X;
        const flx_mf_state_t L =
            mf_face::reconstruct_side(gas, rv, mf_face::state_of(q, x, c0), c0, cg.of(c0) + ZONE_CELL_X, xf);
        const flx_mf_state_t R =
            mf_face::reconstruct_side(gas, rv, mf_face::state_of(q, x, c1), c1, cg.of(c1) + ZONE_CELL_X, xf);
        double F[5];
        flx_mf_hllc<hllc_speeds_e::roe_einfeldt, false>(flux_gas, L, R, g.of(f) + ZONE_FACE_NX, 0.0, 0.0, F);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(same_bits(out[5 * f + i], F[i])) << "face " << f << " k " << i;
      }
    }
    int limited_anywhere = 0;
    MPI_Allreduce(&limited, &limited_anywhere, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_GT(limited_anywhere, 0);
    solver_exchange_free();
  }
}

// The face path of the right-hand side written out plainly: each side
// reconstructed from the slots, q = value + phi (gx dx + gy dy + gz dz),
// then T, E, H and c from the perfect gas (a side that is not positive keeps
// its cell's expanded state); each face's flux by the plain form of its
// kernel (the HLLC forms that make c and H themselves); then A wf (0.0 - F)
// added to the first cell and, times -1, to the second, face after face.
struct plain_face_path_t {
  const zone_t* zone;
  zone_set_view_t q;
  const eos_t* eos;
  const scheme_t* scheme;
  const patches_t* kinds;
  const movement_t* motion;  // null on fixed grids
  int order;

  double slot(std::uint32_t s, std::uint32_t c) const { return zone->stack.cell[s][c]; }
  flx_mf_state_t cell(std::uint32_t c) const
  {
    const std::uint32_t x = ZONE_SLOT_EXPANDED;
    return {q.of(c)[0],           slot(x + MF_X_P, c), slot(x + MF_X_T, c), slot(x + MF_X_U, c), slot(x + MF_X_V, c),
            slot(x + MF_X_W, c),  slot(x + MF_X_E, c), slot(x + MF_X_H, c), slot(x + MF_X_C, c)};
  }
  // r, p, u, v, w: their values, gradients (x; y and z follow) and limiter values.
  bool reconstructed(std::uint32_t c, const double* xf, flx_mf_state_t* side) const
  {
    const std::uint32_t x = ZONE_SLOT_EXPANDED;
    const std::uint32_t grad[5] = {ZONE_SLOT_GRAD_R, ZONE_SLOT_GRAD_P, ZONE_SLOT_GRAD_U, ZONE_SLOT_GRAD_U + 3,
                                   ZONE_SLOT_GRAD_U + 6};
    const std::uint32_t phi[5] = {ZONE_SLOT_LIMITER, ZONE_SLOT_LIMITER + 4, ZONE_SLOT_LIMITER + 1,
                                  ZONE_SLOT_LIMITER + 2, ZONE_SLOT_LIMITER + 3};
    const double value[5] = {q.of(c)[0], slot(x + MF_X_P, c), slot(x + MF_X_U, c), slot(x + MF_X_V, c),
                             slot(x + MF_X_W, c)};
    const double* xc = zone_cell_geometry(zone).of(c) + ZONE_CELL_X;
    const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
    double v[5];
    for (int k = 0; k < 5; ++k)
      v[k] = value[k] + slot(phi[k], c) * (slot(grad[k], c) * d[0] + slot(grad[k] + 1, c) * d[1] +
                                          slot(grad[k] + 2, c) * d[2]);
    if (!(v[0] > 0.0 && v[1] > 0.0)) return false;
    const double T = v[1] / (v[0] * eos->R);
    const double E = eos->R * T / (eos->gamma - 1.0) + eos->h_f + 0.5 * (v[2] * v[2] + v[3] * v[3] + v[4] * v[4]);
    *side = {v[0], v[1], T, v[2], v[3], v[4], E, v[1] / v[0] + E, std::sqrt(eos->gamma * v[1] / v[0])};
    return true;
  }
  flx_mf_state_t side(std::uint32_t c, const double* xf, int* kept) const
  {
    flx_mf_state_t s;
    if (reconstructed(c, xf, &s)) return s;
    ++*kept;
    return cell(c);
  }
  void scheme_flux(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double v_g[3],
                   double w_n, double F[5]) const
  {
    const flx_ideal_gas_t gas = flx_ideal_gas_t::of(eos);
    const flx_mf_settings_t settings = flx_mf_settings();
    const double eps = scheme->precondition ? settings.precondition_eps : 0.0;
    const bool roe = scheme->flux == CONVECTION_FLUX_HLLC_ROE;
    if ((roe || scheme->flux == CONVECTION_FLUX_HLLC_DAVIS) && scheme->precondition) {
      if (roe)
        flx_mf_hllc<hllc_speeds_e::roe_einfeldt, true>(gas, L, R, n, w_n, eps, F);
      else
        flx_mf_hllc<hllc_speeds_e::davis, true>(gas, L, R, n, w_n, eps, F);
    } else if (roe) {
      flx_mf_hllc<hllc_speeds_e::roe_einfeldt, false>(gas, L, R, n, w_n, 0.0, F);
    } else if (scheme->flux == CONVECTION_FLUX_HLLC_DAVIS) {
      flx_mf_hllc<hllc_speeds_e::davis, false>(gas, L, R, n, w_n, 0.0, F);
    } else if (scheme->flux == CONVECTION_FLUX_AUSM) {
      flx_mf_ausm_up(L, R, n, w_n, motion ? flx_mf_ausm_reference_dof(settings, v_g) : flx_mf_ausm_reference(settings),
                     F);
    } else if (scheme->flux == CONVECTION_FLUX_AUFSR) {
      flx_mf_aufsr<false>(gas, L, R, n, w_n, F);
    } else if (motion) {
      flx_mf_aufsr_plus_moving(gas, L, R, n, w_n, F);
    } else {
      flx_mf_aufsr<true>(gas, L, R, n, w_n, F);
    }
  }
  // The patch of a boundary face (-1: interior).
  int patch(std::uint32_t f) const
  {
    for (int b = 0; b < 6; ++b) {
      const uns_face_range_t r = zone->grid.uns.faces.bc[b];
      if (f >= r.first && f < r.first + r.count) return b;
    }
    return -1;
  }
  // Face f's flux; `kept` counts its second-order sides that keep their cell's state.
  void flux(std::uint32_t f, double F[5], int* kept) const
  {
    const double* g = zone_face_geometry(zone).of(f);
    const double *xf = g + ZONE_FACE_X, *n = g + ZONE_FACE_NX;
    const std::uint32_t c0 = zone->stack.face_cell_0[f], c1 = zone->stack.face_cell_1[f];
    double v_g[3] = {0.0, 0.0, 0.0};
    if (motion) movement_grid_velocity(xf, motion, v_g);
    const double w_n = motion ? v_g[0] * n[0] + v_g[1] * n[1] + v_g[2] * n[2] : 0.0;
    const int b = patch(f);
    const std::int32_t kind = b < 0 ? -1 : (*kinds)[b];
    if (kind == BC_IMPERMEABLE_WALL || kind == BC_NOSLIP_WALL) return flx_mf_wall(cell(c0), cell(c1), n, w_n, F);
    if (kind == BC_RIEMANN || kind == BC_TURKEL) return flx_mf_state_flux(cell(c1), n, w_n, F);
    if (kind == BC_SYMMETRY && order == 1) return flx_mf_wall(cell(c0), cell(c1), n, w_n, F);
    if (kind == BC_SYMMETRY) {
      const std::uint32_t inside = c0 < zone->grid.uns.build.idx_last_neig ? c0 : c1;
      const flx_mf_state_t s = side(inside, xf, kept);
      return flx_mf_wall(s, s, n, w_n, F);
    }
    if (b >= 0 || order == 1) return scheme_flux(cell(c0), cell(c1), n, v_g, w_n, F);
    scheme_flux(side(c0, xf, kept), side(c1, xf, kept), n, v_g, w_n, F);
  }
  void add(std::uint32_t f, const double F[5], double* rhs) const
  {
    const double* g = zone_face_geometry(zone).of(f);
    const double area = g[ZONE_FACE_AREA] * g[ZONE_FACE_AREA_WEIGHT];
    const std::uint32_t cells[2] = {zone->stack.face_cell_0[f], zone->stack.face_cell_1[f]};
    const double sign[2] = {1.0, -1.0};
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < 5; ++k) rhs[5 * std::size_t{cells[s]} + k] += sign[s] * (area * (0.0 - F[k]));
  }
};

// Makes some sides not positive: in every fifth cell a density gradient,
// in every seventh a pressure gradient, of four times the value per cell
// width along one direction with the limiter value 1; the faces ahead of the
// cell then reconstruct a negative value. The cells' expanded c and H move
// off the perfect gas's formulas by a few roundings, so a flux that reads
// them where its plain form makes its own shows.
void steep_gradients(zone_t* zone, const zone_set_view_t& q)
{
  const double e[3] = {0.87, 0.44, 0.22};
  const zone_cell_geometry_t cg = zone_cell_geometry(zone);
  for (std::uint32_t c = 0; c < zone->ncells; ++c)
    for (std::uint32_t k : {MF_X_H, MF_X_C}) zone->stack.cell[ZONE_SLOT_EXPANDED + k][c] *= 1.0 + 1e-14;
  for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_neig; ++c) {
    const double h = std::cbrt(cg.of(c)[ZONE_CELL_VOLUME]);
    const bool r = c % 5 == 0, p = c % 7 == 3;
    if (!r && !p) continue;
    const double value = r ? q.of(c)[0] : zone->stack.cell[ZONE_SLOT_EXPANDED + MF_X_P][c];
    for (int d = 0; d < 3; ++d) zone->stack.cell[(r ? ZONE_SLOT_GRAD_R : ZONE_SLOT_GRAD_P) + d][c] = -4.0 * value / h * e[d];
    zone->stack.cell[ZONE_SLOT_LIMITER + (r ? 0 : 4)][c] = 1.0;
  }
}

// The lattice of the box moved off its planes inside (the box's sides stay):
// skewed cells of unequal sizes.
grid_fixture::point_t skewed(const grid_fixture::point_t& x)
{
  const double pi = 3.14159265358979;
  return {x[0] + 0.02 * std::sin(pi * x[0]) * std::cos(3.0 * x[1] + x[2]),
          x[1] + 0.04 * std::sin(pi * x[1] / 0.8) * std::cos(2.0 * x[0] + x[2]),
          x[2] + 0.03 * std::sin(pi * x[2] / 0.6) * std::cos(x[0] + 2.0 * x[1])};
}

// The right-hand side's face path (every face's kernel, the five-equation
// scatter) against its plain form, bit for bit, for every scheme at both
// orders, fixed and moving, on skewed hexahedra and tetrahedra with walls, symmetry planes,
// riemann faces and open faces, a Sod jump over a smooth flow and sides that
// keep their cell's state; in the perfect gas's AVX2 form and its baseline
// form (pairs). The second-order kernels also run alone over batches of every
// length up to a few blocks, whose last lanes are padding.
TEST_F(MfConv, TheFacePathEqualsItsPlainFormBitForBit)
{
  const patches_t kinds = {BC_RIEMANN, BC_INOUT, BC_IMPERMEABLE_WALL, BC_NOSLIP_WALL, BC_SYMMETRY, BC_SYMMETRY};
  std::vector<std::pair<scheme_t, int>> runs;
  for (const scheme_t& scheme : kSchemes)
    for (int order : {2, 1}) runs.emplace_back(scheme, order);
  const bool avx2 = lanes::avx2_forms();
  int kept = 0, kept_symmetry = 0, compared = 0;
  for (shape kind : {shape::hexa, shape::tetra}) {
    for (bool moving : {false, true}) {
      SCOPED_TRACE(std::string(shape_name(kind)) + (moving ? ", moving" : ", fixed"));
      TearDown();
      SetUp();
      solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
      fv.ndesignations = 1;
      fv.designations[0] = EXCHANGE_MAP_CELLS;
      ASSERT_EQ(start(kind, moving, 0, "venka.3d", "least.square.1", {5, 3, 3}, skewed), 1);
      ASSERT_EQ(solver_send_sync(), 1);
      set_freestream(10.0, 5.0);
      for (const auto& [scheme, order] : runs) {
        if (moving && scheme.precondition && scheme.flux == CONVECTION_FLUX_HLLC_ROE) continue;  // no such form
        SCOPED_TRACE(std::string(scheme.name) + ", order " + std::to_string(order));
        ASSERT_EQ(prepare(kinds, scheme, order, jump), 1);
        ASSERT_EQ(solver_exchange_run(solver_exchange_q, EXCHANGE_MAP_CELLS), 1);
        ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
        ASSERT_EQ(solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS), 1);
        for (std::uint32_t z = 0; z < zone_count(); ++z) {
          zone_t* zone = zone_zone(z);
          zone_worker_t w = worker_on(zone);
          const zone_set_view_t q = view(zone, ZONE_SET_Q), rhs = view(zone, ZONE_SET_RHS);
          steep_gradients(zone, q);
          const plain_face_path_t plain{zone, q,      w.eos, &scheme, &kinds, moving ? &w.cluster->movement : nullptr,
                                        order};
          // The plain right-hand side and fluxes.
          std::vector<double> want(5 * std::size_t{zone->ncells}, 0.0), fluxes(5 * std::size_t{zone->nfaces});
          for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
            const int before = kept;
            plain.flux(f, &fluxes[5 * f], &kept);
            if (plain.patch(f) >= 0) kept_symmetry += kept - before;
            plain.add(f, &fluxes[5 * f], want.data());
          }
          for (bool four : {true, false}) {
            if (four && !avx2) continue;
            SCOPED_TRACE(four ? "fours" : "pairs");
            lanes::avx2_forms() = four;
            std::fill(rhs.data, rhs.data + 5 * std::size_t{zone->ncells}, 0.0);
            ASSERT_EQ(sys_->ops[FPTR_SYSTEM_FACE_RHS](&w, zone_range_t{0, zone->nfaces, 1}), 1);
            for (std::size_t i = 0; i < want.size(); ++i)
              ASSERT_TRUE(same_bits(rhs.data[i], want[i])) << "cell " << i / 5 << " k " << i % 5 << ": "
                                                            << rhs.data[i] << " vs " << want[i];
            compared += zone->ncells;
            // Batches of every length from face `at` of the interior faces.
            const std::uint32_t at = 7, interior = zone->grid.uns.faces.first_boundary;
            const zone_kernel_f second = zone_batch_kernel_of(&w.kernels->face[FPTR_FACE_RHS_CONV], at);
            std::vector<double> out(5 * std::size_t{interior});
            for (std::uint32_t count = 1; at + count <= interior && count <= 70; ++count) {
              w.out_cell = out.data();
              ASSERT_EQ(second(&w, at, count), 1);
              for (std::uint32_t i = 0; i < 5 * count; ++i)
                ASSERT_TRUE(same_bits(out[i], fluxes[5 * at + i])) << "count " << count << " face " << at + i / 5;
            }
          }
          lanes::avx2_forms() = avx2;
        }
      }
      solver_exchange_free();
    }
  }
  int counts[3] = {kept, kept_symmetry, compared};
  MPI_Allreduce(MPI_IN_PLACE, counts, 3, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  EXPECT_GT(counts[0] - counts[1], 0);  // interior faces' sides
  EXPECT_GT(counts[1], 0);              // symmetry faces' sides
  EXPECT_GT(counts[2], 0);
}

// The stage expands the state once, in the pack after its exchange: the
// time step and the right-hand side that follow read that expansion. Both
// equal, bit for bit, their forms that expand the state again, and the
// pack's expansion (own cells and halos, whose packed states the exchange
// brought) is the state's expansion.
TEST_F(MfConv, TheStageReusesThePacksExpansionBitForBit)
{
  struct case_t {
    const char* gradient;
    shape kind;
  };
  const case_t kCases[] = {{"green.gauss.node", shape::hexa}, {"least.square.1", shape::tetra}};
  const patches_t kinds = {BC_RIEMANN, BC_OUTLET, BC_IMPERMEABLE_WALL, BC_INOUT, BC_SYMMETRY, BC_FIXED};
  for (const case_t& k : kCases) {
    SCOPED_TRACE(std::string(k.gradient) + ", " + shape_name(k.kind));
    TearDown();
    SetUp();
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    fv.ndesignations = 1;
    fv.designations[0] = EXCHANGE_MAP_CELLS;
    ASSERT_EQ(start(k.kind, false, 0, "venka.3d", k.gradient, {12, 5, 5}), 1);
    ASSERT_EQ(solver_send_sync(), 1);
    set_freestream(10.0, 5.0);
    ASSERT_EQ(prepare(kinds, kSchemes[0], 2, jump), 1);
    ASSERT_EQ(solver_exchange_run(solver_exchange_q, EXCHANGE_MAP_CELLS), 1);
    unsigned keep = ZONE_PACK_KEEP_EXPANSION;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, &keep), 1);
    ASSERT_EQ(solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS), 1);
    // Every cell's expanded values, the own cells' right-hand sides and time steps.
    auto expansion = [](const zone_t* zone) {
      std::vector<double> v;
      for (std::uint32_t slot = ZONE_SLOT_EXPANDED; slot < ZONE_SLOT_EXPANDED + ZONE_EXPANDED_VALUES; ++slot)
        for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_neig; ++c) v.push_back(zone->stack.cell[slot][c]);
      return v;
    };
    auto results = [this](zone_t* zone) {
      std::vector<double> v;
      const zone_set_view_t rhs = view(zone, ZONE_SET_RHS);
      const zone_field_t dt = zone->stack.cell[ZONE_CELL_DT_FACTOR];
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        for (int i = 0; i < 5; ++i) v.push_back(rhs.of(c)[i]);
        v.push_back(dt[c]);
      }
      return v;
    };
    std::vector<std::vector<double>> packed, reused;
    for (std::uint32_t z = 0; z < zone_count(); ++z) packed.push_back(expansion(zone_zone(z)));
    for (std::uint32_t z = 0; z < zone_count(); ++z) ASSERT_TRUE(zone_cache_current(zone_zone(z), ZONE_CACHE_EXPANSION));
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) reused.push_back(results(zone_zone(z)));
    // The same passes expanding again.
    for (std::uint32_t z = 0; z < zone_count(); ++z) zone_state_changed(zone_zone(z));
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_timestep, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_RHS, nullptr), 1);
    int nonzero = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const std::vector<double> again = expansion(zone_zone(z)), expanded = results(zone_zone(z));
      ASSERT_EQ(again.size(), packed[z].size());
      for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_TRUE(same_bits(again[i], packed[z][i])) << "zone " << z << " value " << i;
      ASSERT_EQ(expanded.size(), reused[z].size());
      for (std::size_t i = 0; i < expanded.size(); ++i) {
        EXPECT_TRUE(same_bits(expanded[i], reused[z][i])) << "zone " << z << " cell " << i / 6 << " value " << i % 6;
        if (i % 6 != 5 && std::fabs(expanded[i]) > 0.0) ++nonzero;
      }
    }
    EXPECT_GT(nonzero, 0);
    solver_exchange_free();
  }
}

primitive_t linear(const double* x)
{
  return {1.0 + 0.1 * x[0] - 0.05 * x[1], 50.0 + 5.0 * x[2], -3.0 * x[0], 2.0 + x[1],
          kP * (1.0 + 0.02 * x[0] + 0.01 * x[2])};
}

// A linear field, least squares without limiter: both sides of a face are
// the field at the face centroid, so every scheme's second-order flux of an
// interior face (fixed or moving) is the Euler flux of that exact state, and
// a symmetry face carries the exact face pressure.
TEST_F(MfConv, SecondOrderFluxesOfALinearFieldAreTheExactFaceFluxes)
{
  for (bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "moving" : "fixed");
    TearDown();
    SetUp();
    ASSERT_EQ(start(shape::tetra, moving), 1);
    set_freestream(10.0, 5.0);
    const eos_t* eos = eos_get(0);
    auto exact = [&](const double* x) {
      const primitive_t e = linear(x);
      const double T = e.p / (e.r * eos->R);
      const double E = e.p / ((eos->gamma - 1.0) * e.r) + eos->h_f + 0.5 * (e.u * e.u + e.v * e.v + e.w * e.w);
      return flx_mf_state_t{e.r, e.p, T, e.u, e.v, e.w, E, E + e.p / e.r, std::sqrt(eos->gamma * e.p / e.r)};
    };
    for (const scheme_t& scheme : kSchemes) {
      if (moving && scheme.precondition) continue;
      SCOPED_TRACE(scheme.name);
      ASSERT_EQ(prepare({BC_EXTRAP, BC_EXTRAP, BC_EXTRAP, BC_EXTRAP, BC_SYMMETRY, BC_EXTRAP}, scheme, 2, linear), 1);
      for (std::uint32_t z = 0; z < zone_count(); ++z) {
        zone_t* zone = zone_zone(z);
        zone_worker_t w = worker_on(zone);
        const zone_set_view_t q = view(zone, ZONE_SET_Q);
        const zone_cell_geometry_t cg = zone_cell_geometry(zone);
        for (std::uint32_t c = zone->grid.uns.build.idx_last_neig; c < zone->ncells; ++c)
          conserved(linear(cg.of(c) + ZONE_CELL_X), q.of(c));
        ASSERT_EQ(sys_mf_expand_cells(&w, 0, zone->ncells), 1);
        ASSERT_EQ(sys_mf_pack_cells_inviscid(&w, 0, zone->grid.uns.build.idx_last_neig), 1);
        const zone_face_geometry_t g = zone_face_geometry(zone);
        const std::uint32_t interior = zone->grid.uns.faces.first_boundary;
        const uns_face_range_t symmetry = zone->grid.uns.faces.bc[ZMIN];
        std::vector<double> out(5 * std::size_t{zone->nfaces}, 0.0);
        const zone_kernel_f flux = zone_batch_kernel_of(&w.kernels->face[FPTR_FACE_RHS_CONV], 0);
        w.out_cell = out.data();
        ASSERT_EQ(flux(&w, 0, interior), 1);
        const zone_kernel_f mirror = zone_batch_kernel_of(&w.kernels->face[FPTR_FACE_RHS_CONV], symmetry.first);
        EXPECT_EQ(mirror, moving ? sys_uns_dof_flx_mf_conv_symmetry_ghost1_2nd : sys_uns_flx_mf_conv_symmetry_ghost1_2nd);
        w.out_cell = out.data() + 5 * std::size_t{symmetry.first};
        ASSERT_EQ(mirror(&w, symmetry.first, symmetry.count), 1);
        const movement_state_t& m = w.cluster->movement.states[0];
        for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
          const bool wall = f >= symmetry.first && f < symmetry.first + symmetry.count;
          if (f >= interior && !wall) continue;
          const double* x = g.of(f) + ZONE_FACE_X;
          const double* n = g.of(f) + ZONE_FACE_NX;
          double v[3] = {0.0, 0.0, 0.0};
          if (moving) {
            const double r[3] = {x[0] - m.origin[0], x[1] - m.origin[1], x[2] - m.origin[2]};
            v[0] = m.velocity[0] + m.omega[1] * r[2] - m.omega[2] * r[1];
            v[1] = m.velocity[1] + m.omega[2] * r[0] - m.omega[0] * r[2];
            v[2] = m.velocity[2] + m.omega[0] * r[1] - m.omega[1] * r[0];
          }
          const double w_n = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
          const flx_mf_state_t s = exact(x);
          double want[5];
          if (wall) {
            const double p = s.p;
            const double pw[5] = {0.0, p * n[0], p * n[1], p * n[2], p * w_n};
            std::copy(pw, pw + 5, want);
          } else {
            flx_mf_state_flux(s, n, w_n, want);
          }
          const double scale = kP + s.r * s.H * 60.0;
          for (int k = 0; k < 5; ++k) EXPECT_NEAR(out[5 * f + k], want[k], 1e-10 * scale) << "face " << f << " k " << k;
        }
      }
    }
  }
}

}  // namespace
