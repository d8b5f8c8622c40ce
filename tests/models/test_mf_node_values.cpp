// The node values of the mean flow (the node packs of system/sys_flow_nodes.h
// through the mean flow's selector) on irregular boxes over 1, 2 and 4
// ranks, bit for bit against the plain rule written here: per node-cell
// entry the weight 1 / |x_n - x_c| from the centroids and the cell's flag
// word, side and axis ghosts left out, the wall rules of the node's merged
// bits (slip, no-slip adiabatic, no-slip isothermal), the gas's slots for
// the closure. Every node kind and both layouts of the cells' values (the
// stack's rows and fields spread over blocks) are met; on a rotating and
// translating grid the node values follow the grid velocity, and after a
// motion the pack refuses the earlier geometry's weights until the set-up
// computes them again.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "grid/cluster.h"
#include "mf_box_env.h"
#include "models/sys_mf_nodes.h"
#include "numerics/lanes.h"
#include "system/sys_flow_slots.h"
#include "zone/movement_fixture.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_sweep.h"

namespace {

using mf_box::bits;
using mf_box::shape;

// The node values r, p, T, u, v, w of node n by the plain rule.
std::array<double, 6> plain_node_values(const zone_worker_t& w, std::uint32_t n)
{
  const zone_t* zone = w.zone;
  const uns_grid_t& g = zone->grid.uns;
  const zone_field_t* f = w.pack->cell;
  const zone_field_t r = f[ZONE_SLOT_R], p = f[ZONE_SLOT_P], T = f[ZONE_SLOT_T];
  const zone_field_t u[3] = {f[ZONE_SLOT_U], f[ZONE_SLOT_V], f[ZONE_SLOT_W]};
  const auto* cell_bits = static_cast<const flag_word_t*>(zone->cell_flags.data);
  const std::uint32_t node_bits = static_cast<const std::uint32_t*>(zone->node_flags.data)[n];
  const bool noslip = node_bits & BCF_NOSLIP;
  const bool isothermal = noslip && (node_bits & BCF_T_GIVEN);
  const bool slip = !noslip && (node_bits & (BCF_IMPERMEABLE | BCF_SYMMETRY));
  const zone_cell_geometry_t centroid = zone_cell_geometry(zone);
  const double* xn = zone_node_xyz(zone, n);
  double vg[3] = {0.0, 0.0, 0.0};
  if (g_moving_grid && w.cluster) movement_grid_velocity(xn, &w.cluster->movement, vg);
  double sw = 0.0, sr = 0.0, sp = 0.0, sT = 0.0, su[3] = {0.0, 0.0, 0.0}, wall_T = 0.0;
  int walls = 0;
  const auto add = [&](double wt, std::uint32_t c, const double* vel) {
    sw += wt, sr += wt * r[c], sp += wt * p[c], sT += wt * T[c];
    for (int a = 0; a < 3; ++a) su[a] += wt * vel[a];
  };
  const uns_node_t& rec = g.node.data[n];
  for (std::uint32_t k = 0; k < rec.node_cell_count; ++k) {
    const std::uint32_t c = g.node_cell.data[rec.node_cell_first + k];
    const std::uint64_t bits_c = cell_bits[c].flags;
    if (bits_c & BCF_2D_AXIS) continue;
    const double* xc = centroid.of(c) + ZONE_CELL_X;
    const double wt = 1.0 / std::sqrt((xn[0] - xc[0]) * (xn[0] - xc[0]) + (xn[1] - xc[1]) * (xn[1] - xc[1]) +
                                      (xn[2] - xc[2]) * (xn[2] - xc[2]));
    const double vel[3] = {u[0][c], u[1][c], u[2][c]};
    if (noslip) {
      if (isothermal && (bits_c & BCF_NOSLIP) && (bits_c & BCF_T_GIVEN)) {
        wall_T += bc_get(static_cast<std::uint32_t>(g.cell.data[c].bc_index))->param.T.value;
        ++walls;
        continue;
      }
      if (bits_c & (BCF_NOSLIP | BCF_IMPERMEABLE | BCF_SYMMETRY)) continue;
      add(wt, c, vel);
    } else if (slip && (bits_c & (BCF_IMPERMEABLE | BCF_SYMMETRY))) {
      const std::uint32_t face = g.cell_face.data[g.cell.data[c].cell_face_first];
      const std::uint32_t a = w.pack->face_cell_0[face], b = w.pack->face_cell_1[face];
      const std::uint32_t i = a == c ? b : a;
      const double* nf = zone_face_geometry(zone).of(face) + ZONE_FACE_NX;
      const double d[3] = {u[0][i] - vg[0], u[1][i] - vg[1], u[2][i] - vg[2]};
      const double dn = d[0] * nf[0] + d[1] * nf[1] + d[2] * nf[2];
      const double tangential[3] = {d[0] - dn * nf[0] + vg[0], d[1] - dn * nf[1] + vg[1], d[2] - dn * nf[2] + vg[2]};
      add(wt, i, tangential);
    } else {
      add(wt, c, vel);
    }
  }
  const double inv = 1.0 / sw;
  const double mr = sr * inv, mp = sp * inv;
  double mT = sT * inv;
  if (isothermal && walls > 0) mT = wall_T / walls;
  const eos_t* eos = w.eos;
  std::array<double, 6> out;
  out[1] = mp;
  out[0] = noslip ? eos->r(eos, mp, mT) : mr;
  out[2] = noslip ? mT : eos->T(eos, mr, mp);
  for (int a = 0; a < 3; ++a) out[3 + a] = noslip ? vg[a] : su[a] * inv;
  return out;
}

success_t node_pass(zone_worker_t* w) { return zone_sweep_node_kernels(__FILE__, __LINE__, w, {FPTR_NODE_PACK}); }

// The mean flow's node kernels by the name a count reports.
const std::map<zone_kernel_f, std::string>& kernel_names()
{
  static const std::map<zone_kernel_f, std::string> names = {
      {sys_mf_node_interior, "interior"},
      {sys_mf_node_interior_all_cells, "interior, no side ghosts"},
      {sys_mf_node_slip, "slip"},
      {sys_mf_node_noslip_adiabatic, "no-slip adiabatic"},
      {sys_mf_node_noslip_isothermal, "no-slip isothermal"}};
  return names;
}

class MeanFlowNodes : public mf_box::Fixture {
 protected:
  // The boundaries of the six patches; T > 0 makes a no-slip wall isothermal.
  void walls(const std::array<std::int32_t, 6>& types, const std::array<double, 6>& T = {})
  {
    for (std::uint32_t b = 0; b < 6; ++b) {
      bc_get(b)->type = types[b];
      bc_get(b)->param.T = {T[b] > 0.0 ? T[b] : 300.0, T[b] > 0.0 ? 1 : 0};
    }
  }

  // The pack over every zone, then every node of every zone against the
  // plain rule; the nodes of each kernel, summed over the ranks. `pack`
  // replaces the zone's stack record when given.
  std::map<std::string, int> expect_plain_values(zone_pack_record_t* pack = nullptr, eos_t* gas = nullptr)
  {
    std::map<std::string, int> kinds;
    int differences = 0;
    for (std::uint32_t z = 0; z < zone_count() && differences < 10; ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      if (pack) w.pack = pack;
      if (gas) w.eos = gas;
      const zone_batch_list_t& batches = w.kernels->node[FPTR_NODE_PACK];
      for (std::uint32_t b = 0; b < batches.count; ++b) {
        const zone_batch_t& batch = batches.data[b];
        EXPECT_EQ(batch.kernel(&w, batch.first, batch.count), 1);
        kinds[kernel_names().at(batch.kernel)] += static_cast<int>(batch.count);
        for (std::uint32_t n = batch.first; n < batch.first + batch.count; ++n) {
          const std::array<double, 6> want = plain_node_values(w, n);
          for (std::uint32_t k = 0; k < 6; ++k) {
            const double got = w.pack->node[ZONE_NODE_R + k][n];
            if (bits(got) == bits(want[k])) continue;
            ++differences;
            ADD_FAILURE() << kernel_names().at(batch.kernel) << " node " << n << " value " << k << ": " << got
                          << " vs " << want[k];
          }
        }
      }
    }
    for (auto& [name, count] : kinds) {
      int total = 0;
      MPI_Allreduce(&count, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
      count = total;
    }
    return kinds;
  }
};

TEST_F(MeanFlowNodes, EveryKindEqualsThePlainRule)
{
  struct layout_t {
    const char* what;
    shape kind;
    std::array<std::int32_t, 6> types;
    std::array<double, 6> T;
    std::vector<std::string> kinds;  // the kernels the layout must reach
  };
  const layout_t layouts[] = {
      {"slip, symmetry, adiabatic and isothermal walls on tetrahedra",
       shape::tetra,
       {BC_IMPERMEABLE_WALL, BC_SYMMETRY, BC_NOSLIP_WALL, BC_NOSLIP_WALL, BC_EXTRAP, BC_EXTRAP},
       {0, 0, 0, 500.0, 0, 0},
       {"interior, no side ghosts", "slip", "no-slip adiabatic", "no-slip isothermal"}},
      {"side ghosts and a slip wall on prisms",
       shape::prism,
       {BC_EXTRAP, BC_EXTRAP, BC_IMPERMEABLE_WALL, BC_EXTRAP, BC_2D, BC_2D},
       {},
       {"interior", "interior, no side ghosts", "slip"}},
      {"isothermal no-slip meeting symmetry on pyramids",
       shape::pyramid,
       {BC_NOSLIP_WALL, BC_EXTRAP, BC_SYMMETRY, BC_EXTRAP, BC_NOSLIP_WALL, BC_EXTRAP},
       {650.0, 0, 0, 0, 0, 0},
       {"interior, no side ghosts", "slip", "no-slip adiabatic", "no-slip isothermal"}},
      {"walls beside side ghosts on hexahedra",
       shape::hexa,
       {BC_NOSLIP_WALL, BC_IMPERMEABLE_WALL, BC_SYMMETRY, BC_EXTRAP, BC_2D, BC_2D},
       {0, 0, 0, 0, 0, 0},
       {"interior", "slip", "no-slip adiabatic"}},
  };
  for (const layout_t& l : layouts) {
    SCOPED_TRACE(l.what);
    TearDown();
    SetUp();
    ASSERT_EQ(declare(2), 1);
    walls(l.types, l.T);
    ASSERT_EQ(build(l.kind, 2, 3, 2), 1);
    fill();
    // The interior kinds' lane form and the baseline's loop alike.
    const bool processor_avx2 = lanes::avx2_forms();
    for (const bool avx2 : {true, false}) {
      SCOPED_TRACE(avx2 ? "the AVX2 form where the processor has it" : "the baseline form");
      lanes::avx2_forms() = avx2 && processor_avx2;
      const std::map<std::string, int> kinds = expect_plain_values();
      for (const std::string& k : l.kinds) EXPECT_GT(kinds.count(k) ? kinds.at(k) : 0, 0) << k;
    }
    lanes::avx2_forms() = processor_avx2;
  }
}

// The ideal gas behind slots the closure does not recognise.
double wrapped_T(const eos_t* e, double r, double p) { return eos_ideal_gas_T(e, r, p); }
double wrapped_r(const eos_t* e, double p, double T) { return eos_ideal_gas_r(e, p, T); }

// The cells' values in fields of other blocks than the stack's rows (a copy
// of the temperature and of the y-velocity in arrays of their own), the gas
// closing the means inline or through its slots.
TEST_F(MeanFlowNodes, ValuesOutsideTheRowsGiveTheSameNodes)
{
  ASSERT_EQ(declare(2), 1);
  walls({BC_IMPERMEABLE_WALL, BC_EXTRAP, BC_NOSLIP_WALL, BC_NOSLIP_WALL, BC_2D, BC_2D}, {0, 0, 0, 420.0, 0, 0});
  ASSERT_EQ(build(shape::tetra, 2, 2, 2), 1);
  fill();
  ASSERT_EQ(zone_count(), 1u);
  zone_t* zone = zone_zone(0);
  zone_pack_record_t spread = zone->stack;
  std::vector<double> T(zone->ncells), v(2 * zone->ncells);
  for (std::uint32_t c = 0; c < zone->ncells; ++c) T[c] = zone->stack.cell[ZONE_SLOT_T][c], v[2 * c] = zone->stack.cell[ZONE_SLOT_V][c];
  spread.cell[ZONE_SLOT_T] = {T.data(), 1};
  spread.cell[ZONE_SLOT_V] = {v.data(), 2};
  eos_t slots = *eos_get(0);
  slots.T = wrapped_T;
  slots.r = wrapped_r;
  for (eos_t* gas : {eos_get(0), &slots}) {
    const std::map<std::string, int> kinds = expect_plain_values(&spread, gas);
    EXPECT_GT(kinds.at("slip"), 0);
    EXPECT_GT(kinds.at("no-slip isothermal"), 0);
  }
  expect_plain_values(nullptr, &slots);
}

// rate 0.6 + 0.3 cos(2 t) about z through (0.4, 0.3, 0.2), translation
// (0.3, -0.2, 0.1).
void spinning(movement_t* m)
{
  fresh_movement(m);
  movement_law_t* yaw = add_record(&m->laws, MOVEMENT_LAW_YAW_RATE, 0.0, 1e9);
  yaw->start.omega[2] = yaw->end.omega[2] = 0.6;
  yaw->start.cosine[2] = {2.0, 0.0, 0.3};
  movement_law_t* velocity = add_record(&m->laws, MOVEMENT_LAW_VELOCITY, 0.0, 1e9);
  const double V[3] = {0.3, -0.2, 0.1}, origin[3] = {0.4, 0.3, 0.2};
  for (int a = 0; a < 3; ++a) velocity->start.velocity[a] = velocity->end.velocity[a] = V[a];
  for (movement_law_t* r : {yaw, velocity})
    for (int a = 0; a < 3; ++a) r->start.origin[a] = r->end.origin[a] = origin[a];
}

success_t node_weights_setup(zone_worker_t* w) { return sys_uns_node_weights_setup(w); }

TEST_F(MeanFlowNodes, AMovingGridTakesItsVelocityAndNewWeights)
{
  movement_t motion;
  spinning(&motion);
  g_moving_grid = 1;
  ASSERT_EQ(declare(2), 1);
  walls({BC_IMPERMEABLE_WALL, BC_SYMMETRY, BC_NOSLIP_WALL, BC_NOSLIP_WALL, BC_EXTRAP, BC_EXTRAP}, {0, 0, 0, 480.0, 0, 0});
  ASSERT_EQ(build(shape::prism, 2, 2, 2, &motion), 1);
  for (int step = 1; step <= 2; ++step) {
    SCOPED_TRACE(step);
    const double t = 0.05 * step;
    g_solver.report.dualtime = t;
    movement_push_state(t);
    ASSERT_EQ(movement_advance(), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, movement_update_nodes, nullptr), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_geom, zone_env::geom_flags(ZONE_GEOM_MOTION)), 1);
    fill();
    // The weights of the grid before the motion are no longer the grid's.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, node_pass, nullptr), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bug in file"), std::string::npos);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, node_weights_setup, nullptr), 1);
    const std::map<std::string, int> kinds = expect_plain_values();
    EXPECT_GT(kinds.at("no-slip isothermal"), 0);
    EXPECT_GT(kinds.at("slip"), 0);
  }
  // The slip and no-slip nodes did see a grid velocity.
  const zone_t* zone = zone_zone(0);
  double vg[3];
  movement_grid_velocity(zone_node_xyz(zone, 0), &cluster_cluster(zone->cluster)->movement, vg);
  EXPECT_GT(std::fabs(vg[0]) + std::fabs(vg[1]), 0.1);
  movement_free(&motion);
}

}  // namespace
