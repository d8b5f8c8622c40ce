// Node values, gradients, limiters and face states of the multi-component
// system on small boxes, every cell (ghosts too) filled from a field of its
// centroid:
//   - node values: a uniform state is reproduced; at no-slip walls the
//     prescribed temperature and composition, the grid's velocity, the
//     means of two walls, and the fluid cells' means where no no-slip ghost
//     prescribes what the node's merged bits claim; at slip walls a velocity
//     normal to the wall contributes nothing through the ghost;
//   - with limiter "none", the gradients of fields linear in p, u and r_s and
//     the second-order face states are exact; with limiter "1st" the face
//     states are the cells'; a side whose reconstruction leaves no positive
//     pressure keeps its cell's state; a symmetry face mirrors its interior
//     side;
//   - in the steady sweeps the mass fractions' one limiter value rises
//     half way after a fall, as the other limited variables' do;
//   - the velocity gradient of a viscous ghost cell satisfies the wall
//     identity: the mean of the two cells' gradients is n dq / |n . d|;
//   - the batch convective kernels write, face by face, the scheme's flux of
//     the face states, on a moving grid relative to the face's grid velocity.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cmath>
#include <functional>
#include <vector>

#include "core/global.h"
#include "flux/flx_mcg_conv.h"
#include "gas/eos.h"
#include "grid/cluster.h"
#include "models/sys_mcg_conv.h"
#include "mcg_env.h"
#include "models/sys_mcg_freestream.h"
#include "models/sys_mcg_nodes.h"
#include "models/sys_mcg_recon.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "zone/zone_sweep.h"

namespace {

using grid_fixture::shape;

// A state as a function of position: p, u, v, w and the partial densities.
struct field_t {
  std::function<double(const double*)> p;
  std::function<std::array<double, 3>(const double*)> u;
  std::function<std::vector<double>(const double*)> rs;
};

class McgRecon : public mcg_env::Fixture {
 public:
  void SetUp() override
  {
    Fixture::SetUp();
    for (double& a : g_axis_active.as_double) a = 1.0;
  }

  // Every cell from its centroid, expanded.
  void fill(const field_t& f)
  {
    const mcg_t* gas = mcg_get(0);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      const zone_set_view_t q = view(zone, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      const mcg_view_t v = mcg_view_t::of(&w);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        const double* x = g.of(c) + ZONE_CELL_X;
        const std::vector<double> rs = f.rs(x);
        double r = 0.0;
        std::vector<double> Y(gas->ns);
        for (double s : rs) r += s;
        for (std::uint32_t s = 0; s < gas->ns; ++s) Y[s] = rs[s] / r;
        const double T = f.p(x) / (r * mcg_gas_constant(gas, Y.data()));
        const std::array<double, 3> u = f.u(x);
        double* Q = q.of(c);
        for (int a = 0; a < 3; ++a) Q[a] = r * u[a];
        Q[3] = r * (mcg_e(gas, Y.data(), T) + 0.5 * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]));
        for (std::uint32_t s = 0; s < gas->ns; ++s) Q[4 + s] = rs[s];
        sys_mcg_expand_one(v, c, Q, 0.0, sys_->viscous_model != 0);
      }
    }
  }

  // The reference scales from the bound equation of state, then zone_PACK.
  void pack()
  {
    eos_t* eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
    ASSERT_EQ(eos_bind_system(eos, &g_freestream), 1);
    ASSERT_EQ(sys_mcg_complete_reference(sys_, eos, &g_freestream, nullptr, 1), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w = worker_on(zone_zone(z));
      ASSERT_EQ(sys_uns_gradient_least_square_setup(&w), 1);
    }
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr), 1);
  }

  // The node-value array of a slot.
  static zone_field_t node(const zone_t* zone, std::uint32_t slot) { return zone->stack.node[slot]; }
};

constexpr double kP0 = 8.0e4;

std::vector<double> air(double scale) { return {0.7 * scale, 0.2 * scale, 0.04 * scale, 0.03 * scale, 0.03 * scale}; }

// ---- node values ---------------------------------------------------------------------

TEST_F(McgRecon, UniformStateGivesTheSameNodeValues)
{
  ASSERT_NE(mixture(), nullptr);
  bc_get(4)->type = BC_IMPERMEABLE_WALL;  // zmin: a slip wall under a tangential flow
  ASSERT_EQ(declare({"-cell.gradient", "green.gauss.node"}), 1);
  ASSERT_EQ(build(shape::prism, 3, 2, 2), 1);
  fill({[](const double*) { return kP0; }, [](const double*) { return std::array<double, 3>{120.0, -30.0, 0.0}; },
        [](const double*) { return air(0.9); }});
  pack();
  const zone_t* zone = zone_zone(0);
  const mcg_view_t v = mcg_view_t::of(&static_cast<const zone_worker_t&>(worker_on(zone_zone(0))));
  const double r = 0.9, T = v.x[MCG_X_T][0];
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(node(zone, MCG_NODE_R)[n], r, 1e-14);
    EXPECT_NEAR(node(zone, MCG_NODE_P)[n], kP0, 1e-9);
    EXPECT_NEAR(node(zone, MCG_NODE_T)[n], T, 1e-11);
    EXPECT_NEAR(node(zone, MCG_NODE_U)[n], 120.0, 1e-11);
    EXPECT_NEAR(node(zone, MCG_NODE_U + 1)[n], -30.0, 1e-11);
    EXPECT_NEAR(node(zone, MCG_NODE_U + 2)[n], 0.0, 1e-11);
    for (std::uint32_t s = 0; s < 5; ++s) EXPECT_NEAR(node(zone, MCG_NODE_SPECIES + s)[n], air(0.9)[s], 1e-15);
  }
}

// The weighted mean over a node's cells that `take` accepts, of q(c).
double weighted(const zone_t* zone, std::uint32_t n, const std::function<bool(std::uint64_t)>& take,
                const std::function<double(std::uint32_t)>& q)
{
  const uns_node_t& rec = zone->grid.uns.node.data[n];
  const auto* flags = static_cast<const flag_word_t*>(zone->cell_flags.data);
  const double* xn = zone_node_xyz(zone, n);
  const zone_cell_geometry_t g = zone_cell_geometry(zone);
  double sw = 0.0, sq = 0.0;
  for (std::uint32_t k = 0; k < rec.node_cell_count; ++k) {
    const std::uint32_t c = zone->grid.uns.node_cell.data[rec.node_cell_first + k];
    if (!take(flags[c].flags)) continue;
    const double* xc = g.of(c) + ZONE_CELL_X;
    const double w = 1.0 / std::sqrt((xn[0] - xc[0]) * (xn[0] - xc[0]) + (xn[1] - xc[1]) * (xn[1] - xc[1]) +
                                     (xn[2] - xc[2]) * (xn[2] - xc[2]));
    sw += w;
    sq += w * q(c);
  }
  return sq / sw;
}

bool on_plane(const double* x, int axis, double at) { return std::fabs(x[axis] - at) < 1e-12; }

TEST_F(McgRecon, NoSlipWallsImposeTheirTemperatureCompositionAndVelocity)
{
  const mcg_t* gas = mixture();
  ASSERT_NE(gas, nullptr);
  bc_t* xmin = bc_get(0);
  bc_t* ymin = bc_get(2);
  bc_t* zmin = bc_get(4);
  xmin->type = BC_NOSLIP_WALL;  // isothermal, prescribed composition
  xmin->param.T = {500.0, 1};
  xmin->param.species_given = 1;
  const double Yw[5] = {0.5, 0.1, 0.1, 0.2, 0.1};
  for (int s = 0; s < 5; ++s) xmin->param.Y[s] = Yw[s];
  ymin->type = BC_NOSLIP_WALL;  // isothermal
  ymin->param.T = {700.0, 1};
  zmin->type = BC_IMPERMEABLE_WALL;  // a slip wall that claims a temperature
  ASSERT_EQ(declare({"-face.gradient", "diamond"}), 1);
  // The system refuses a slip wall with "-T": the temperature bit reaches
  // the grid only past the constructor, as a corrupt flag word would.
  zmin->param.T = {900.0, 1};
  ASSERT_EQ(build(shape::hexa, 3, 3, 3), 1);
  fill({[](const double* x) { return kP0 * (1.0 + 0.1 * x[0] + 0.05 * x[1]); },
        [](const double* x) { return std::array<double, 3>{100.0 * x[1], 20.0, -10.0 * x[2]}; },
        [](const double* x) { return air(1.0 + 0.2 * x[2]); }});
  pack();
  const zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone_zone(0));
  const mcg_view_t v = mcg_view_t::of(&w);
  const auto fluid = [](std::uint64_t f) { return !(f & (BCF_NOSLIP | BCF_IMPERMEABLE | BCF_SYMMETRY | BCF_2D_AXIS)); };
  int checked[4] = {0, 0, 0, 0};
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    const double* x = zone_node_xyz(zone, n);
    const bool at_x = on_plane(x, 0, 0.0), at_y = on_plane(x, 1, 0.0), at_z = on_plane(x, 2, 0.0);
    if (!at_x && !at_y) continue;
    SCOPED_TRACE(n);
    const double p = weighted(zone, n, fluid, [&](std::uint32_t c) { return v.x[MCG_X_P][c]; });
    EXPECT_NEAR(node(zone, MCG_NODE_P)[n], p, 1e-9 * p);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(node(zone, MCG_NODE_U + a)[n], 0.0);
    double T = 0.0;
    if (at_x && at_y) {
      T = 600.0;  // the mean of the two walls
      ++checked[0];
    } else if (at_x) {
      T = 500.0;
      ++checked[1];
    } else {
      T = 700.0;
      ++checked[2];
    }
    EXPECT_NEAR(node(zone, MCG_NODE_T)[n], T, 1e-12);
    if (at_x) {
      // The wall's composition, the density of p and T.
      const double r = p / (mcg_gas_constant(gas, Yw) * T);
      EXPECT_NEAR(node(zone, MCG_NODE_R)[n], r, 1e-12 * r);
      for (int s = 0; s < 5; ++s) EXPECT_NEAR(node(zone, MCG_NODE_SPECIES + s)[n], r * Yw[s], 1e-12 * r);
    } else {
      double r = 0.0;
      for (std::uint32_t s = 0; s < 5; ++s) {
        const double rs = weighted(zone, n, fluid, [&](std::uint32_t c) { return v.partial_density(c, s); });
        EXPECT_NEAR(node(zone, MCG_NODE_SPECIES + s)[n], rs, 1e-13);
        r += rs;
      }
      EXPECT_NEAR(node(zone, MCG_NODE_R)[n], r, 1e-13);
    }
    if (at_z) ++checked[3];
  }
  EXPECT_GT(checked[0], 0);
  EXPECT_GT(checked[1], 0);
  EXPECT_GT(checked[2], 0);
  EXPECT_GT(checked[3], 0);
}

TEST_F(McgRecon, WallBitsWithoutANoSlipPrescriptionFallBackToTheFluid)
{
  ASSERT_NE(mixture(), nullptr);
  bc_get(0)->type = BC_NOSLIP_WALL;  // adiabatic
  bc_t* zmin = bc_get(4);
  zmin->type = BC_IMPERMEABLE_WALL;  // its T bit reaches the nodes it shares with xmin
  zmin->param.species_given = 1;
  for (int s = 0; s < 5; ++s) zmin->param.Y[s] = 0.2;
  ASSERT_EQ(declare({}), 1);
  zmin->param.T = {900.0, 1};  // past the constructor, which refuses it
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  fill({[](const double* x) { return kP0 * (1.0 + 0.1 * x[2]); },
        [](const double*) { return std::array<double, 3>{50.0, 0.0, 0.0}; },
        [](const double* x) { return air(1.0 + 0.5 * x[1]); }});
  pack();
  const zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone_zone(0));
  const mcg_view_t v = mcg_view_t::of(&w);
  const auto fluid = [](std::uint64_t f) { return !(f & (BCF_NOSLIP | BCF_IMPERMEABLE | BCF_SYMMETRY | BCF_2D_AXIS)); };
  int checked = 0;
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    const double* x = zone_node_xyz(zone, n);
    if (!on_plane(x, 0, 0.0) || !on_plane(x, 2, 0.0)) continue;
    SCOPED_TRACE(n);
    ++checked;
    const double T = weighted(zone, n, fluid, [&](std::uint32_t c) { return v.x[MCG_X_T][c]; });
    EXPECT_NEAR(node(zone, MCG_NODE_T)[n], T, 1e-10);
    const double r0 = weighted(zone, n, fluid, [&](std::uint32_t c) { return v.partial_density(c, 0); });
    EXPECT_NEAR(node(zone, MCG_NODE_SPECIES)[n], r0, 1e-13);
  }
  EXPECT_GT(checked, 0);
}

TEST_F(McgRecon, SlipWallTakesTheTangentialVelocityOfTheInterior)
{
  ASSERT_NE(mixture(), nullptr);
  bc_get(4)->type = BC_SYMMETRY;  // zmin
  ASSERT_EQ(declare({"-cell.gradient", "green.gauss.node"}, "-inviscid"), 1);
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  // A flow normal to the plane, plus a tangential part.
  fill({[](const double*) { return kP0; },
        [](const double* x) { return std::array<double, 3>{30.0, 0.0, 200.0 * (1.0 + x[0])}; },
        [](const double*) { return air(1.0); }});
  pack();
  const zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone_zone(0));
  const mcg_view_t v = mcg_view_t::of(&w);
  const auto own = [](std::uint64_t f) { return !(f & BCF_SYMMETRY); };
  const auto all = [](std::uint64_t) { return true; };
  int checked = 0;
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    if (!on_plane(zone_node_xyz(zone, n), 2, 0.0)) continue;
    SCOPED_TRACE(n);
    ++checked;
    // The normal velocity reaches the node through the interior cells alone,
    // weighted among all the node's cells.
    const double sw_own = weighted(zone, n, own, [](std::uint32_t) { return 1.0; });
    (void)sw_own;
    double num = 0.0, den = 0.0;
    const uns_node_t& rec = zone->grid.uns.node.data[n];
    const auto* flags = static_cast<const flag_word_t*>(zone->cell_flags.data);
    const double* xn = zone_node_xyz(zone, n);
    for (std::uint32_t k = 0; k < rec.node_cell_count; ++k) {
      const std::uint32_t c = zone->grid.uns.node_cell.data[rec.node_cell_first + k];
      const double* xc = zone_cell_geometry(zone).of(c) + ZONE_CELL_X;
      const double wt = 1.0 / std::sqrt((xn[0] - xc[0]) * (xn[0] - xc[0]) + (xn[1] - xc[1]) * (xn[1] - xc[1]) +
                                        (xn[2] - xc[2]) * (xn[2] - xc[2]));
      den += wt;
      if (!(flags[c].flags & BCF_SYMMETRY)) num += wt * v.x[MCG_X_W][c];
    }
    EXPECT_NEAR(node(zone, MCG_NODE_W)[n], num / den, 1e-11);
    EXPECT_NEAR(node(zone, MCG_NODE_U)[n], weighted(zone, n, all, [](std::uint32_t) { return 30.0; }), 1e-11);
  }
  EXPECT_GT(checked, 0);
}

// The node values of node n by the plain rule of sys_mcg_nodes.h: per entry
// the weight from the centroids and the flag word; r, p, T, u, v, w, r_s.
std::vector<double> plain_mcg_node(const zone_worker_t& w, const mcg_view_t& v, std::uint32_t n)
{
  const zone_t* zone = w.zone;
  const uns_grid_t& g = zone->grid.uns;
  const std::uint32_t ns = v.ns;
  const auto* cell_bits = static_cast<const flag_word_t*>(zone->cell_flags.data);
  const std::uint32_t node_bits = static_cast<const std::uint32_t*>(zone->node_flags.data)[n];
  const bool noslip = node_bits & BCF_NOSLIP, slip = !noslip && (node_bits & (BCF_IMPERMEABLE | BCF_SYMMETRY));
  const double* xn = zone_node_xyz(zone, n);
  double vg[3] = {0.0, 0.0, 0.0};
  if (g_moving_grid && w.cluster) movement_grid_velocity(xn, &w.cluster->movement, vg);
  double sw = 0.0, sp = 0.0, sT = 0.0, su[3] = {0.0, 0.0, 0.0}, wall_T = 0.0;
  std::vector<double> rs(ns, 0.0), wall_Y(ns, 0.0);
  int walls_T = 0, walls_Y = 0;
  const auto add = [&](std::uint32_t c, double wt, const double* vel) {
    sw += wt, sp += wt * v.x[MCG_X_P][c], sT += wt * v.x[MCG_X_T][c];
    for (int a = 0; a < 3; ++a) su[a] += wt * vel[a];
    for (std::uint32_t s = 0; s < ns; ++s) rs[s] += wt * v.q.of(c)[MCG_Q_SPECIES + s];
  };
  const uns_node_t& rec = g.node.data[n];
  for (std::uint32_t k = 0; k < rec.node_cell_count; ++k) {
    const std::uint32_t c = g.node_cell.data[rec.node_cell_first + k];
    const std::uint64_t f = cell_bits[c].flags;
    if (f & BCF_2D_AXIS) continue;
    const double* xc = zone_cell_geometry(zone).of(c) + ZONE_CELL_X;
    const double wt = 1.0 / std::sqrt((xn[0] - xc[0]) * (xn[0] - xc[0]) + (xn[1] - xc[1]) * (xn[1] - xc[1]) +
                                      (xn[2] - xc[2]) * (xn[2] - xc[2]));
    const double vel[3] = {v.x[MCG_X_U][c], v.x[MCG_X_V][c], v.x[MCG_X_W][c]};
    if (noslip && (f & BCF_NOSLIP)) {
      const bc_t* bc = bc_get(static_cast<std::uint32_t>(g.cell.data[c].bc_index));
      if (f & BCF_T_GIVEN) wall_T += bc->param.T.value, ++walls_T;
      if (f & BCF_SPECIES_GIVEN) {
        for (std::uint32_t s = 0; s < ns; ++s) wall_Y[s] += bc->param.Y[s];
        ++walls_Y;
      }
      continue;
    }
    if (noslip && (f & (BCF_IMPERMEABLE | BCF_SYMMETRY))) continue;
    if (slip && (f & (BCF_IMPERMEABLE | BCF_SYMMETRY))) {
      const std::uint32_t face = g.cell_face.data[g.cell.data[c].cell_face_first];
      const std::uint32_t i = w.pack->face_cell_0[face] == c ? w.pack->face_cell_1[face] : w.pack->face_cell_0[face];
      const double* nf = zone_face_geometry(zone).of(face) + ZONE_FACE_NX;
      const double d[3] = {v.x[MCG_X_U][i] - vg[0], v.x[MCG_X_V][i] - vg[1], v.x[MCG_X_W][i] - vg[2]};
      const double dn = d[0] * nf[0] + d[1] * nf[1] + d[2] * nf[2];
      const double tangential[3] = {v.x[MCG_X_U][i] - dn * nf[0], v.x[MCG_X_V][i] - dn * nf[1],
                                    v.x[MCG_X_W][i] - dn * nf[2]};
      add(i, wt, tangential);
      continue;
    }
    add(c, wt, vel);
  }
  const double inv = 1.0 / sw;
  const double p = sp * inv;
  double T = sT * inv, r = 0.0;
  for (std::uint32_t s = 0; s < ns; ++s) r += (rs[s] *= inv);
  double u[3] = {su[0] * inv, su[1] * inv, su[2] * inv};
  if (noslip) {
    for (int a = 0; a < 3; ++a) u[a] = vg[a];
    if (walls_T > 0) T = wall_T / walls_T;
    if (walls_Y > 0) {
      for (std::uint32_t s = 0; s < ns; ++s) wall_Y[s] /= walls_Y;
      r = p / (mcg_gas_constant(v.gas, wall_Y.data()) * T);
      for (std::uint32_t s = 0; s < ns; ++s) rs[s] = r * wall_Y[s];
    }
  }
  std::vector<double> out = {r, p, T, u[0], u[1], u[2]};
  out.insert(out.end(), rs.begin(), rs.end());
  return out;
}

// Every kind of node on an irregular box of tetrahedra with a varied state,
// bit for bit the plain rule.
TEST_F(McgRecon, NodeValuesAreThePlainRuleBitForBit)
{
  ASSERT_NE(mixture(), nullptr);
  bc_t* xmin = bc_get(0);
  xmin->type = BC_NOSLIP_WALL;  // isothermal, prescribed composition
  xmin->param.T = {500.0, 1};
  xmin->param.species_given = 1;
  for (int s = 0; s < 5; ++s) xmin->param.Y[s] = 0.1 + 0.05 * s;
  bc_get(2)->type = BC_NOSLIP_WALL;       // ymin, adiabatic
  bc_get(3)->type = BC_SYMMETRY;          // ymax
  bc_get(4)->type = BC_IMPERMEABLE_WALL;  // zmin
  bc_get(5)->type = BC_2D;                // zmax: side ghosts left out
  ASSERT_EQ(declare({"-cell.gradient", "green.gauss.node"}), 1);
  const auto jitter = [](const grid_fixture::point_t& p) {
    const double s = std::sin(M_PI * p[0] / 2.0) * std::sin(M_PI * p[1]) * std::sin(M_PI * p[2]);
    return grid_fixture::point_t{p[0] + 0.08 * s * std::sin(5.0 * p[1]), p[1] + 0.06 * s * std::cos(4.0 * p[2]),
                                 p[2] + 0.07 * s * std::sin(3.0 * p[0] + 1.0)};
  };
  ASSERT_EQ(build(shape::tetra, 2, 2, 2, {2, 1, 1}, jitter), 1);
  fill({[](const double* x) { return kP0 * (1.0 + 0.2 * std::sin(3.0 * x[0] + x[2]) + 0.05 * x[1]); },
        [](const double* x) {
          return std::array<double, 3>{100.0 * std::cos(2.0 * x[1]), 20.0 + 30.0 * x[2], -10.0 * std::sin(4.0 * x[0])};
        },
        [](const double* x) {
          std::vector<double> rs = air(1.0 + 0.3 * std::sin(2.0 * x[0] + 3.0 * x[1]));
          rs[1] *= 1.0 + 0.2 * x[2];
          return rs;
        }});
  int kinds[3] = {0, 0, 0};  // interior, slip, no-slip
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    const mcg_view_t v = mcg_view_t::of(&w);
    const auto* node_bits = static_cast<const std::uint32_t*>(zone->node_flags.data);
    const zone_batch_list_t& batches = w.kernels->node[FPTR_NODE_PACK];
    for (std::uint32_t b = 0; b < batches.count; ++b) {
      const zone_batch_t& batch = batches.data[b];
      ASSERT_EQ(batch.kernel(&w, batch.first, batch.count), 1);
      for (std::uint32_t n = batch.first; n < batch.first + batch.count; ++n) {
        const std::vector<double> want = plain_mcg_node(w, v, n);
        for (std::uint32_t k = 0; k < want.size(); ++k) {
          const std::uint32_t slot = k < 6 ? MCG_NODE_R + k : MCG_NODE_SPECIES + (k - 6);
          ASSERT_EQ(std::memcmp(&node(zone, slot)[n], &want[k], sizeof(double)), 0)
              << "node " << n << " value " << k << ": " << node(zone, slot)[n] << " vs " << want[k];
        }
        ++kinds[(node_bits[n] & BCF_NOSLIP) ? 2 : (node_bits[n] & (BCF_IMPERMEABLE | BCF_SYMMETRY)) ? 1 : 0];
      }
    }
  }
  for (int k : kinds) EXPECT_GT(k, 0);
}

// ---- gradients and face states ------------------------------------------------------------

const field_t kLinear = {
    [](const double* x) { return kP0 * (1.0 + 0.2 * x[0] - 0.1 * x[1] + 0.05 * x[2]); },
    [](const double* x) { return std::array<double, 3>{100.0 + 40.0 * x[0] - 10.0 * x[2], -20.0 + 15.0 * x[1], 5.0 * x[0]}; },
    [](const double* x) {
      return std::vector<double>{0.7 + 0.1 * x[0], 0.2 - 0.05 * x[1], 0.04 + 0.01 * x[2], 0.03 + 0.02 * x[0], 0.03};
    }};

const double kGradP[3] = {0.2 * kP0, -0.1 * kP0, 0.05 * kP0};
const double kGradU[3][3] = {{40.0, 0.0, -10.0}, {0.0, 15.0, 0.0}, {5.0, 0.0, 0.0}};
const double kGradRs[5][3] = {{0.1, 0, 0}, {0, -0.05, 0}, {0, 0, 0.01}, {0.02, 0, 0}, {0, 0, 0}};

struct method_case_t {
  const char* gradient;
  bool viscous;
};

TEST_F(McgRecon, LinearFieldsAreReconstructedExactly)
{
  const method_case_t cases[] = {{"least.square.1", false}, {"least.square.2", true}, {"green.gauss.cell", false}};
  for (const method_case_t& m : cases) {
    SCOPED_TRACE(m.gradient);
    TearDown();
    SetUp();
    const mcg_t* gas = mixture();
    ASSERT_NE(gas, nullptr);
    g_spatial_order = 2;
    ASSERT_EQ(declare({"-cell.gradient", m.gradient, "-limiter", "none"}, m.viscous ? "-viscous" : "-inviscid"), 1);
    ASSERT_EQ(build(shape::hexa, 3, 3, 3), 1);
    fill(kLinear);
    pack();
    zone_t* zone = zone_zone(0);
    zone_worker_t w = worker_on(zone);
    const mcg_recon_view_t rv = mcg_recon_view_t::of(&w);
    const mcg_face_view_t fv = mcg_face_view_t::of(&w);
    ASSERT_TRUE(fv.serves(MCG_FACE_SECOND_ORDER));
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    const bool green_gauss = std::string(m.gradient) == "green.gauss.cell";
    for (std::uint32_t c = 0; c < own; ++c) {
      SCOPED_TRACE(c);
      for (int d = 0; d < 3; ++d) {
        EXPECT_NEAR(rv.grad_p[d][c], kGradP[d], 1e-8 * kP0);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(rv.grad_u[a][d][c], kGradU[a][d], 1e-9);
        for (std::uint32_t s = 0; s < 5; ++s) EXPECT_NEAR(rv.grad_species[3 * s + d][c], kGradRs[s][d], 1e-13);
      }
      EXPECT_EQ(rv.phi_p[c], 1.0);
      EXPECT_EQ(rv.phi_r[c], 1.0);
      EXPECT_EQ(rv.phi_Y[c], 1.0);
      (void)green_gauss;
    }
    // Every interior face: both sides are the field at the face centre.
    const zone_face_geometry_t g = zone_face_geometry(zone);
    const auto* flags = static_cast<const std::uint64_t*>(zone->face_flags.data);
    int faces = 0;
    for (std::uint32_t f = 0; f < zone->grid.uns.faces.first_boundary; ++f) {
      if (sys_mcg_face_kind(flags[f], g_spatial_order) != MCG_FACE_SECOND_ORDER) continue;
      ++faces;
      mcg_face_state_t a, b;
      sys_mcg_face_states(fv, MCG_FACE_SECOND_ORDER, f, &a, &b);
      const double* x = g.of(f) + ZONE_FACE_X;
      const std::vector<double> rs = kLinear.rs(x);
      const std::array<double, 3> u = kLinear.u(x);
      double r = 0.0, Y[5];
      for (double s : rs) r += s;
      for (int s = 0; s < 5; ++s) Y[s] = rs[s] / r;
      const double p = kLinear.p(x), T = p / (r * mcg_gas_constant(gas, Y));
      const double E = mcg_e(gas, Y, T) + 0.5 * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      const double cp = mcg_cp(gas, Y, T), c = std::sqrt(cp / (cp - mcg_gas_constant(gas, Y)) * p / r);
      for (const mcg_face_state_t* side : {&a, &b}) {
        EXPECT_NEAR(side->p, p, 1e-9 * p);
        EXPECT_NEAR(side->r, r, 1e-13);
        EXPECT_NEAR(side->T, T, 1e-9 * T);
        EXPECT_NEAR(side->u, u[0], 1e-10);
        EXPECT_NEAR(side->v, u[1], 1e-10);
        EXPECT_NEAR(side->w, u[2], 1e-10);
        EXPECT_NEAR(side->E, E, 1e-9 * std::fabs(E));
        EXPECT_NEAR(side->H, E + p / r, 1e-9 * std::fabs(E + p / r));
        EXPECT_NEAR(side->c, c, 1e-9 * c);
        for (int s = 0; s < 5; ++s) EXPECT_NEAR(side->Y[s], Y[s], 1e-14);
      }
    }
    EXPECT_GT(faces, 0);
  }
}

// The steady sweeps lag the rise of the mass fractions' one limiter value
// as they lag the density's, pressure's and velocity's: a value that fell
// (a composition step) and rises again at the next iteration (the step
// gone) moves half way. Unlagged, that value switched between 0 and 1 from
// one iteration to the next in the free-stream cells ahead of a plainly
// started reacting shock.
TEST_F(McgRecon, SteadySweepsLagTheRiseOfTheMassFractionsOneValue)
{
  ASSERT_NE(mixture(), nullptr);
  g_spatial_order = 2;
  // K small enough that the unit box is limited unsmoothed.
  ASSERT_EQ(declare({"-limiter", "venka.3d", "-venka.k", "0.01"}, "-inviscid"), 1);
  ASSERT_EQ(build(shape::hexa, 4, 2, 2), 1);
  g_time_march = TIME_MARCH_IMPLICIT_PGS;
  g_steps = 0;
  ASSERT_TRUE(sys_uns_limiter_lags());
  sys_->ramp.end = sys_->ramp_value = 200.0;  // the CFL ramp at its end
  sys_uns_limiter_release();                  // no history from an earlier test
  const unsigned saved_iteration = g_run.iteration_count;
  // Uniform density, pressure and velocity; the composition uniform or
  // stepped at x = 0.5.
  const auto composition = [](bool stepped) {
    return field_t{[](const double*) { return kP0; },
                   [](const double*) { return std::array<double, 3>{300.0, 0.0, 0.0}; },
                   [stepped](const double* x) {
                     return stepped && x[0] > 0.5 ? std::vector<double>{0.5, 0.4, 0.04, 0.03, 0.03} : air(1.0);
                   }};
  };
  const auto phi_Y = [&](unsigned iteration, bool stepped) {
    g_run.iteration_count = iteration;
    fill(composition(stepped));
    pack();
    zone_t* zone = zone_zone(0);
    zone_worker_t w = worker_on(zone);
    const mcg_recon_view_t rv = mcg_recon_view_t::of(&w);
    std::vector<double> out;
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) out.push_back(rv.phi_Y[c]);
    return out;
  };
  const std::vector<double> first = phi_Y(100, false), fell = phi_Y(101, true), rose = phi_Y(102, false);
  g_run.iteration_count = saved_iteration;
  sys_uns_limiter_release();
  ASSERT_EQ(fell.size(), first.size());
  ASSERT_EQ(rose.size(), first.size());
  int stepped = 0;
  for (std::size_t c = 0; c < first.size(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(first[c], 1.0);  // the first pass: the limiter's own
    if (fell[c] < 0.99) ++stepped;
    EXPECT_NEAR(rose[c], 0.5 * (fell[c] + 1.0), 1e-14);  // half way from its fall to the limiter's 1
  }
  EXPECT_GT(stepped, 0);  // the step did lower the value beside it
}

TEST_F(McgRecon, FaceStatesOfTheKindsAndTheFallback)
{
  const mcg_t* gas = mixture();
  ASSERT_NE(gas, nullptr);
  g_spatial_order = 2;
  bc_get(4)->type = BC_SYMMETRY;
  ASSERT_EQ(declare({"-cell.gradient", "least.square.1", "-limiter", "none"}, "-inviscid"), 1);
  ASSERT_EQ(build(shape::hexa, 3, 2, 2), 1);
  fill(kLinear);
  pack();
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone);
  const mcg_face_view_t fv = mcg_face_view_t::of(&w);
  const mcg_view_t& v = fv.v;
  const auto* flags = static_cast<const std::uint64_t*>(zone->face_flags.data);
  // A boundary face of an ordinary kind: the two cells' states.
  int symmetry = 0, plain = 0;
  for (std::uint32_t f = zone->grid.uns.faces.first_boundary; f < zone->nfaces; ++f) {
    const mcg_face_kind_e kind = sys_mcg_face_kind(flags[f], 2);
    mcg_face_state_t a, b, ca, cb;
    sys_mcg_face_states(fv, kind, f, &a, &b);
    sys_mcg_cell_state(v, zone->stack.face_cell_0[f], &ca);
    sys_mcg_cell_state(v, zone->stack.face_cell_1[f], &cb);
    if (kind == MCG_FACE_FIRST_ORDER) {
      ++plain;
      EXPECT_EQ(std::memcmp(&a, &ca, sizeof(double) * (9 + 5)), 0);
      EXPECT_EQ(std::memcmp(&b, &cb, sizeof(double) * (9 + 5)), 0);
      continue;
    }
    ASSERT_EQ(kind, MCG_FACE_SYMMETRY);
    ++symmetry;
    // Everything but the normal velocity agrees; the normal velocity flips.
    const double* n = zone_face_geometry(zone).of(f) + ZONE_FACE_NX;
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.p, b.p);
    EXPECT_EQ(a.T, b.T);
    EXPECT_EQ(a.H, b.H);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(a.Y[s], b.Y[s]);
    const double na = a.u * n[0] + a.v * n[1] + a.w * n[2], nb = b.u * n[0] + b.v * n[1] + b.w * n[2];
    EXPECT_NEAR(na, -nb, 1e-12);
    EXPECT_NEAR(a.u - na * n[0], b.u - nb * n[0], 1e-12);
    EXPECT_NEAR(a.v - na * n[1], b.v - nb * n[1], 1e-12);
  }
  EXPECT_GT(symmetry, 0);
  EXPECT_GT(plain, 0);
  // A pressure gradient steep enough to leave a negative pressure on the
  // side: that side keeps its cell's state, the other is reconstructed.
  const std::uint32_t f = 0, c0 = zone->stack.face_cell_0[f];
  const double* xf = zone_face_geometry(zone).of(f) + ZONE_FACE_X;
  const double* xc = zone_cell_geometry(zone).of(c0) + ZONE_CELL_X;
  const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
  const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  for (int k = 0; k < 3; ++k) fv.rv.grad_p[k][c0] = -3.0 * v.x[MCG_X_P][c0] * d[k] / len2;
  mcg_face_state_t a, b, ca;
  sys_mcg_face_states(fv, MCG_FACE_SECOND_ORDER, f, &a, &b);
  sys_mcg_cell_state(v, c0, &ca);
  EXPECT_EQ(std::memcmp(&a, &ca, sizeof(double) * (9 + 5)), 0);
  EXPECT_GT(b.p, 0.0);
  // A partial density that comes out negative is floored before the sum.
  for (int k = 0; k < 3; ++k) fv.rv.grad_p[k][c0] = 0.0;
  for (int k = 0; k < 3; ++k) fv.rv.grad_species[3 * 2 + k][c0] = -3.0 * v.partial_density(c0, 2) * d[k] / len2;
  sys_mcg_face_states(fv, MCG_FACE_SECOND_ORDER, f, &a, &b);
  double sum = 0.0;
  for (int s = 0; s < 5; ++s) sum += a.Y[s];
  EXPECT_NEAR(sum, 1.0, 1e-15);
  EXPECT_NEAR(a.Y[2] * a.r, 1e-20, 1e-30);
}

TEST_F(McgRecon, WallGhostVelocityGradientMeetsTheWallEstimate)
{
  ASSERT_NE(mixture(), nullptr);
  g_spatial_order = 2;
  bc_get(0)->type = BC_NOSLIP_WALL;
  ASSERT_EQ(declare({"-cell.gradient", "least.square.1"}), 1);
  ASSERT_EQ(build(shape::hexa, 3, 2, 2), 1);
  fill(kLinear);
  pack();
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone);
  const mcg_recon_view_t rv = mcg_recon_view_t::of(&w);
  const mcg_view_t v = mcg_view_t::of(&w);
  const auto* cells = static_cast<const flag_word_t*>(zone->cell_flags.data);
  int checked = 0;
  for (std::uint32_t g = zone->grid.uns.build.idx_last_neig; g < zone->ncells; ++g) {
    if (!(cells[g].flags & BCF_NOSLIP)) continue;
    ++checked;
    const std::uint32_t f = zone->grid.uns.cell_face.data[zone->grid.uns.cell.data[g].cell_face_first];
    const std::uint32_t c0 = zone->stack.face_cell_0[f], c1 = zone->stack.face_cell_1[f], i = c0 + c1 - g;
    const double* n = zone_face_geometry(zone).of(f) + ZONE_FACE_NX;
    const double* x0 = zone_cell_geometry(zone).of(c0) + ZONE_CELL_X;
    const double* x1 = zone_cell_geometry(zone).of(c1) + ZONE_CELL_X;
    const double nd = std::fabs(n[0] * (x1[0] - x0[0]) + n[1] * (x1[1] - x0[1]) + n[2] * (x1[2] - x0[2]));
    for (int a = 0; a < 3; ++a) {
      const double dq = v.x[MCG_X_U + a][c1] - v.x[MCG_X_U + a][c0];
      for (int d = 0; d < 3; ++d)
        EXPECT_NEAR(0.5 * (rv.grad_u[a][d][g] + rv.grad_u[a][d][i]), n[d] * dq / nd, 1e-12) << a << " " << d;
    }
    // The ghost's other gradients are zero and its limiters one.
    for (int d = 0; d < 3; ++d) EXPECT_EQ(rv.grad_p[d][g], 0.0);
    EXPECT_EQ(rv.phi_p[g], 1.0);
  }
  EXPECT_GT(checked, 0);
}

// The batch convective kernels over the zone's interior faces: each face's
// flux is the scheme's flux of the two face states (first order: the
// cells'), along the stored normal; on a rotating and translating grid the
// moving-grid kernels take the grid velocity at the face centre.
TEST_F(McgRecon, BatchFluxesAreTheSchemesOfTheFaceStates)
{
  const mcg_t* gas = mixture();
  ASSERT_NE(gas, nullptr);
  g_spatial_order = 1;
  ASSERT_EQ(declare({"-cell.gradient", "least.square.1"}, "-inviscid"), 1);
  ASSERT_EQ(build(shape::prism, 2, 2, 2), 1);
  fill(kLinear);
  pack();
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone);
  ASSERT_NE(w.cluster, nullptr);
  const mcg_face_view_t fv = mcg_face_view_t::of(&w);
  const std::uint32_t n = sys_->neq, ns = gas->ns, faces = zone->grid.uns.faces.first_boundary;
  ASSERT_GT(faces, 0u);
  const flx_mf_settings_t settings = flx_mf_settings();
  const auto side = [](const mcg_face_state_t& s) {
    return flx_mcg_side_t{{s.r, s.p, s.T, s.u, s.v, s.w, s.E, s.H, s.c}, s.Y};
  };
  enum class scheme_e { wall, ausm, ausm_dv, steger };
  struct kernel_case_t {
    scheme_e scheme;
    zone_kernel_f fixed, moving;
  };
  const kernel_case_t kernels[] = {
      {scheme_e::wall, sys_uns_flx_mcg_conv_wall, sys_uns_dof_flx_mcg_conv_wall},
      {scheme_e::ausm, sys_uns_flx_mcg_conv_ausm, sys_uns_dof_flx_mcg_conv_ausm},
      {scheme_e::ausm_dv, sys_uns_flx_mcg_conv_ausm_dv, sys_uns_dof_flx_mcg_conv_ausm_dv},
      {scheme_e::steger, sys_uns_flx_mcg_conv_steger, sys_uns_dof_flx_mcg_conv_steger},
  };
  movement_t& movement = w.cluster->movement;
  const movement_t saved = movement;
  int swept = 0;  // moving faces with a grid speed across them
  for (const bool moving : {false, true}) {
    movement.ismovement = moving ? 1 : 0;
    movement.states[0].velocity[0] = 40.0, movement.states[0].velocity[1] = -25.0;
    movement.states[0].velocity[2] = 10.0;
    movement.states[0].omega[2] = 30.0;
    for (const kernel_case_t& k : kernels) {
      std::vector<double> out(static_cast<std::size_t>(n) * faces, 0.0);
      w.out_cell = out.data();
      ASSERT_EQ((moving ? k.moving : k.fixed)(&w, 0, faces), 1);
      for (std::uint32_t f = 0; f < faces; ++f) {
        mcg_face_state_t a, b;
        sys_mcg_face_states(fv, MCG_FACE_FIRST_ORDER, f, &a, &b);
        const double* nf = zone_face_geometry(zone).of(f) + ZONE_FACE_NX;
        double v_g[3] = {0.0, 0.0, 0.0};
        if (moving) movement_grid_velocity(zone_face_geometry(zone).of(f) + ZONE_FACE_X, &movement, v_g);
        const double w_n = v_g[0] * nf[0] + v_g[1] * nf[1] + v_g[2] * nf[2];
        std::vector<double> F(n, 0.0);
        switch (k.scheme) {
          case scheme_e::wall: flx_mcg_wall(a.p, b.p, ns, nf, w_n, F.data()); break;
          case scheme_e::ausm:
            flx_mcg_ausm_up(side(a), side(b), ns, nf, w_n,
                            moving ? flx_mf_ausm_reference_dof(settings, v_g) : flx_mf_ausm_reference(settings),
                            F.data());
            break;
          case scheme_e::ausm_dv: flx_mcg_ausm_dv(side(a), side(b), ns, nf, w_n, F.data()); break;
          case scheme_e::steger: flx_mcg_steger(side(a), side(b), ns, nf, w_n, g_steger_eps_rhs, F.data()); break;
        }
        for (std::uint32_t e = 0; e < n; ++e)
          ASSERT_EQ(out[static_cast<std::size_t>(n) * f + e], F[e])
              << "scheme " << static_cast<int>(k.scheme) << (moving ? " moving" : " fixed") << " face " << f
              << " equation " << e;
        if (std::fabs(w_n) > 1.0) ++swept;
      }
    }
  }
  movement = saved;
  EXPECT_GT(swept, 0);
}

}  // namespace
