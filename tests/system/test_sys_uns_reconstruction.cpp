// The reconstruction pairs on read zones, on 1, 2 and 4 ranks: the fused
// Green-Gauss (by nodes, by cells) and Venkatakrishnan kernels against the
// per-cell formulas written out here, bit for bit, on irregular grids of
// every cell shape with varied states (smooth with noise, piecewise
// constant, with infinities, NaNs and zeros among them), in 3-D and in 2-D,
// from both table rows, in their AVX2 and baseline forms, for the variables
// and storage of the mean flow and of the equilibrium gas (inviscid and
// viscous storage) and, in the scalar form of two variables, for the k-omega
// pair's k and omega; the other layout's pair and a list laid out otherwise
// run the two table kernels; the pairs that have a fused kernel.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/solver_state.h"
#include "numerics/lanes.h"
#include "recon_env.h"
#include "system/sys_eqb_slots.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_reconstruction.h"
#include "zone/zone_slots.h"
#include "zone/zone_tasks.h"

using grid_fixture::shape;

namespace {

using point_t = grid_fixture::point_t;

constexpr std::uint32_t kN = 5;
constexpr std::int32_t kOwn = -2;

// A run of cell or node slots that a system's storage claims (kOwn) or
// leaves (SLOT_UNSET), beside the slots of recon_fixture.h.
struct slot_run_t {
  bool node;
  std::uint32_t first, count;
  std::int32_t kind;
};

// Five variables (or the first n) as the slot map lays out a system's, its
// storage, the slots between them in the rows that the kernels never store
// (filled with infinities and NaNs), and the scales of its limiter.
struct variables_t {
  const char* name;
  reconstruction_layout_e layout;
  std::uint32_t values[kN], nodes[kN], gradients[kN], phi[kN];
  double scale[kN];
  slot_run_t storage[6];
  std::uint32_t gap_values[5], gap_nodes[2];
  std::uint32_t n = kN;
};

constexpr std::uint32_t kPhi[kN] = {ZONE_SLOT_LIMITER, ZONE_SLOT_LIMITER + 4, ZONE_SLOT_LIMITER + 1,
                                    ZONE_SLOT_LIMITER + 2, ZONE_SLOT_LIMITER + 3};
constexpr std::uint32_t kNone = ~0u;

// The mean flow's r, p, u, v, w; the gradient row of 15.
constexpr variables_t kMeanFlow = {
    "mean flow",
    reconstruction_layout_e::mean_flow,
    {ZONE_SLOT_R, ZONE_SLOT_P, ZONE_SLOT_U, ZONE_SLOT_V, ZONE_SLOT_W},
    {ZONE_NODE_R, ZONE_NODE_P, ZONE_NODE_U, ZONE_NODE_V, ZONE_NODE_W},
    {ZONE_SLOT_GRAD_R, ZONE_SLOT_GRAD_P, ZONE_SLOT_GRAD_U, ZONE_SLOT_GRAD_V, ZONE_SLOT_GRAD_W},
    {kPhi[0], kPhi[1], kPhi[2], kPhi[3], kPhi[4]},
    {1.2, 1e5, 340.0, 340.0, 290.0},
    {{false, ZONE_SLOT_R, 1, kOwn}, {true, ZONE_NODE_W, 1, kOwn}},
    {ZONE_SLOT_T, kNone, kNone, kNone, kNone},
    {ZONE_NODE_T, kNone}};
// The equilibrium gas's r, epsilon, u, v, w, as its inviscid system stores
// them: the expanded state with epsilon (and E, H, c between), node values
// with epsilon, the gradient row r, u, v, w of 12 and epsilon's gradient in
// a block of its own.
constexpr variables_t kEquilibriumGas = {
    "equilibrium gas",
    reconstruction_layout_e::equilibrium_gas,
    {ZONE_SLOT_R, ZONE_SLOT_EPSILON, ZONE_SLOT_U, ZONE_SLOT_V, ZONE_SLOT_W},
    {ZONE_NODE_R, ZONE_NODE_EPSILON, ZONE_NODE_U, ZONE_NODE_V, ZONE_NODE_W},
    {ZONE_SLOT_GRAD_R, ZONE_SLOT_GRAD_EPSILON, ZONE_SLOT_GRAD_U, ZONE_SLOT_GRAD_V, ZONE_SLOT_GRAD_W},
    {kPhi[0], kPhi[1], kPhi[2], kPhi[3], kPhi[4]},
    {1.2, 2.5e5, 340.0, 340.0, 290.0},
    {{false, ZONE_SLOT_R, 1, kOwn},
     {false, ZONE_SLOT_E, ZONE_SLOT_DPDRE - ZONE_SLOT_E + 1, kOwn},
     {false, ZONE_SLOT_GRAD_P, 3, SLOT_UNSET},
     {false, ZONE_SLOT_GRAD_EPSILON, 3, kOwn},
     {true, ZONE_NODE_W, ZONE_NODE_EPSILON - ZONE_NODE_W + 1, kOwn}},
    {ZONE_SLOT_P, ZONE_SLOT_T, ZONE_SLOT_E, ZONE_SLOT_H, ZONE_SLOT_C},
    {ZONE_NODE_P, ZONE_NODE_T}};
// The same as its viscous systems store them: epsilon's gradient after T's
// (a block of six).
constexpr variables_t viscous_storage(variables_t v)
{
  v.name = "equilibrium gas, viscous storage";
  v.storage[3] = {false, ZONE_SLOT_GRAD_T, 6, kOwn};
  return v;
}
constexpr variables_t kEquilibriumGasViscous = viscous_storage(kEquilibriumGas);
// The k-omega pair's k and omega: the expanded values, node values, the
// gradient block of six and the two limiter values, as its system stores
// them (the mean flow's r beside them, whose node value sits between).
constexpr variables_t kTurbulence = {
    "k and omega",
    reconstruction_layout_e::two_scalars,
    {ZONE_SLOT_K, ZONE_SLOT_OMEGA},
    {ZONE_NODE_K, ZONE_NODE_OMEGA},
    {ZONE_SLOT_GRAD_K, ZONE_SLOT_GRAD_OMEGA},
    {ZONE_SLOT_TRB_LIMITER, ZONE_SLOT_TRB_LIMITER + 1},
    {1.0e2, 5.0e3},
    {{false, ZONE_SLOT_K, 2, kOwn},
     {false, ZONE_SLOT_GRAD_K, 6, kOwn},
     {false, ZONE_SLOT_TRB_LIMITER, 2, kOwn},
     {true, ZONE_NODE_K, 2, kOwn}},
    {kNone, kNone, kNone, kNone, kNone},
    {kNone, kNone},
    2};
// Two variables in rows of other variables (the mean flow's r and p): the
// scalar form one variable after the other.
constexpr variables_t first_two(variables_t v)
{
  v.name = "the mean flow's r and p";
  v.layout = reconstruction_layout_e::two_scalars;
  v.n = 2;
  return v;
}
constexpr variables_t kTwoOfTheMeanFlow = first_two(kMeanFlow);
constexpr const variables_t* kVariableSets[] = {&kMeanFlow, &kEquilibriumGas, &kEquilibriumGasViscous, &kTurbulence,
                                                &kTwoOfTheMeanFlow};

point_t skewed(const point_t& p)
{
  return {p[0] + 0.23 * p[1] + 0.06 * std::sin(3.0 * p[2]), p[1] + 0.17 * p[2] + 0.05 * std::cos(2.0 * p[0]),
          p[2] + 0.11 * p[0] + 0.03 * std::sin(2.5 * p[1])};
}

// A number in [0, 1) fixed by a point and a variable, so that every rank
// gives a cell or node the same value.
double hash(const double* x, std::uint32_t k)
{
  std::uint64_t h = 0x9E3779B97F4A7C15ull * (k + 1);
  for (int a = 0; a < 3; ++a) {
    h ^= std::bit_cast<std::uint64_t>(x[a] + 0.0) + 0x7F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

enum class state_e { smooth, steps, odd };

// Variable k of a set at x (k = kN: a value between the variables in the
// rows, which the kernels never store).
double state(const variables_t& vars, state_e kind, const double* x, std::uint32_t k)
{
  const double noise = hash(x, k) - 0.5;
  if (k == kN) return noise < 0.0 ? std::nan("") : std::numeric_limits<double>::infinity();
  const double s = vars.scale[k];
  switch (kind) {
    case state_e::smooth:
      return s * (1.0 + 0.2 * std::sin(2.0 * x[0] + x[1] - 0.5 * x[2] + k) + 0.05 * noise);
    case state_e::steps:  // constant pieces: zero gradients and increments that set no bound
      return s * (x[0] < 0.5 ? 1.0 : 0.125) * (x[1] < 0.4 ? 1.0 : 2.0);
    case state_e::odd: {
      const double odd[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::nan(""), 0.0, -0.0};
      const double pick = hash(x, k + 7);
      if (pick < 0.06) return odd[static_cast<int>(pick * 1e4) % 5];
      return s * (pick < 0.5 ? noise : 1.0 + noise);
    }
  }
  return 0.0;
}

std::uint64_t bits(double x)
{
  return std::bit_cast<std::uint64_t>(x);
}

// The same bits, or both not numbers: which of two NaN operands an
// operation passes on is the compiler's choice of operand order, which C++
// leaves open.
bool same_bits(double a, double b)
{
  return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b));
}

// ---- the per-cell formulas ------------------------------------------------------------

// Green-Gauss by nodes: per face the sum of its node values, by the area
// (signed outward) shared by the nodes and the unit normal; over the volume.
void reference_gradient(const variables_t& vars, const zone_t* zone, std::uint32_t c, double grad[kN][3])
{
  const uns_cell_t& cell = zone->grid.uns.cell.data[c];
  const zone_face_geometry_t fg = zone_face_geometry(zone);
  double sum[kN][3] = {};
  for (std::uint32_t i = 0; i < cell.cell_face_count; ++i) {
    const std::uint32_t f = zone->grid.uns.cell_face.data[cell.cell_face_first + i];
    const std::uint32_t p0 = zone->stack.face_node_offset[f], p1 = zone->stack.face_node_offset[f + 1];
    const double* x = fg.of(f);
    const double area = zone->stack.face_cell_0[f] == c ? x[ZONE_FACE_AREA] : -x[ZONE_FACE_AREA];
    const double a = area / static_cast<double>(p1 - p0);
    const double normal[3] = {a * x[ZONE_FACE_NX], a * x[ZONE_FACE_NY], a * x[ZONE_FACE_NZ]};
    for (std::uint32_t k = 0; k < vars.n; ++k) {
      double s = 0.0;
      for (std::uint32_t p = p0; p < p1; ++p) s += zone->stack.node[vars.nodes[k]][zone->face_node_list[p]];
      for (int d = 0; d < 3; ++d) sum[k][d] += normal[d] * s;
    }
  }
  const double inv_volume = 1.0 / zone_cell_geometry(zone).of(c)[ZONE_CELL_VOLUME];
  for (std::uint32_t k = 0; k < vars.n; ++k)
    for (int d = 0; d < 3; ++d) grad[k][d] = g_axis_active.axis[d] ? sum[k][d] * inv_volume : 0.0;
}

// Green-Gauss by cells: per face the sum of the values of the cell and the
// cell across, by the area (signed outward) and the unit normal; over twice
// the volume.
void reference_cell_gradient(const variables_t& vars, const zone_t* zone, std::uint32_t c, double grad[kN][3])
{
  const uns_cell_t& cell = zone->grid.uns.cell.data[c];
  const zone_face_geometry_t fg = zone_face_geometry(zone);
  double sum[kN][3] = {};
  for (std::uint32_t i = 0; i < cell.cell_face_count; ++i) {
    const std::uint32_t f = zone->grid.uns.cell_face.data[cell.cell_face_first + i];
    const bool first = zone->stack.face_cell_0[f] == c;
    const std::uint32_t m = first ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
    const double* x = fg.of(f);
    const double a = first ? x[ZONE_FACE_AREA] : -x[ZONE_FACE_AREA];
    const double normal[3] = {a * x[ZONE_FACE_NX], a * x[ZONE_FACE_NY], a * x[ZONE_FACE_NZ]};
    for (std::uint32_t k = 0; k < vars.n; ++k) {
      const double s = zone->stack.cell[vars.values[k]][m] + zone->stack.cell[vars.values[k]][c];
      for (int d = 0; d < 3; ++d) sum[k][d] += normal[d] * s;
    }
  }
  const double scale = 1.0 / (2.0 * zone_cell_geometry(zone).of(c)[ZONE_CELL_VOLUME]);
  for (std::uint32_t k = 0; k < vars.n; ++k)
    for (int d = 0; d < 3; ++d) grad[k][d] = g_axis_active.axis[d] ? sum[k][d] * scale : 0.0;
}

// Venkatakrishnan's limiter: the bounds of the cell and its face neighbours,
// the smallest smooth limiting over the faces of the increments whose square
// exceeds 1e-40 s^2, in [0, 1] (a NaN stored as 0).
void reference_phi(const variables_t& vars, const zone_t* zone, std::uint32_t c, const double grad[kN][3],
                   const limiter_list_t& list, bool two_d, double phi[kN])
{
  const uns_cell_t& cell = zone->grid.uns.cell.data[c];
  const double* xc = zone_cell_geometry(zone).of(c);
  const double V = xc[ZONE_CELL_VOLUME], b = list.settings->venka_k / list.l_ref;
  const double area = V / g_zone_2d_width;
  const double e = two_d ? area * std::sqrt(area) * b * b * b : ((V * b) * b) * b;
  for (std::uint32_t k = 0; k < vars.n; ++k) {
    const zone_field_t q = zone->stack.cell[vars.values[k]];
    const double qc = q[c], s2 = list.scale[k] * list.scale[k];
    double lo = qc, hi = qc, limited = 1.0;
    for (std::uint32_t i = 0; i < cell.cell_face_count; ++i) {
      const std::uint32_t f = zone->grid.uns.cell_face.data[cell.cell_face_first + i];
      const std::uint32_t m = zone->stack.face_cell_0[f] == c ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
      lo = lo < q[m] ? lo : q[m];
      hi = hi > q[m] ? hi : q[m];
    }
    for (std::uint32_t i = 0; i < cell.cell_face_count; ++i) {
      const double* xf = zone_face_geometry(zone).of(zone->grid.uns.cell_face.data[cell.cell_face_first + i]);
      const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
      const double dm = grad[k][0] * d[0] + grad[k][1] * d[1] + grad[k][2] * d[2];
      if (!(dm * dm > 1e-40 * s2)) continue;
      const double dp = (dm > 0.0 ? hi : lo) - qc, eps2 = e * s2;
      const double f = (dp * dp + 2.0 * dp * dm + eps2) / (dp * dp + dp * dm + 2.0 * dm * dm + eps2);
      limited = limited < f ? limited : f;
    }
    phi[k] = limited > 0.0 ? (limited < 1.0 ? limited : 1.0) : 0.0;
  }
}

// ---- the fixture -----------------------------------------------------------------------

struct case_t {
  const char* name;
  shape kind;
  state_e state;
  bool two_d;
};

class Reconstruction : public recon::ReconEnv {
 protected:
  const variables_t* vars = &kMeanFlow;
  // The processor's answer, which the tests restore.
  const bool processor_avx2 = lanes::avx2_forms();

  void SetUp() override
  {
    ReconEnv::SetUp();
    claim_storage();
    sys.limiter = {LIMITER_VENKA_3D, 0.0, 0.0, 3.0};
    sys.reference_length = 0.7;
  }
  // Beside the fixture's slots, the storage of the variable set: before a
  // grid is read.
  void claim_storage()
  {
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    for (const slot_run_t& run : vars->storage)
      for (std::uint32_t i = 0; i < run.count; ++i)
        (run.node ? fv.node_slots : fv.cell_slots)[run.first + i] = run.kind;
  }
  void TearDown() override
  {
    lanes::avx2_forms() = processor_avx2;
    g_axis_active.axis[2] = 1;
    g_zone_2d_width = 1.0;
    ReconEnv::TearDown();
  }

  void load_case(const case_t& t, const variables_t& v)
  {
    vars = &v;
    claim_storage();
    if (t.two_d) {
      load(grid_fixture::make_box(3 * g_world_size, 4, 1, t.kind, {1.0, 0.9, 0.05}, nullptr));
      g_axis_active.axis[2] = 0;
      g_zone_2d_width = 0.05;
    } else {
      load(grid_fixture::make_box(2 * g_world_size, 3, 3, t.kind, {1.0, 0.9, 1.1}, skewed));
    }
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        for (std::uint32_t k = 0; k < v.n; ++k) zone->stack.cell[v.values[k]][c] = state(v, t.state, g.of(c), k);
        for (std::uint32_t gap : v.gap_values)
          if (gap != kNone) zone->stack.cell[gap][c] = state(v, t.state, g.of(c), kN);
      }
      for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
        // Node values of their own, not the cells' interpolated.
        double x[3];
        for (int a = 0; a < 3; ++a) x[a] = zone_node_xyz(zone, n)[a] + 0.013;
        for (std::uint32_t k = 0; k < v.n; ++k) zone->stack.node[v.nodes[k]][n] = state(v, t.state, x, k);
        for (std::uint32_t gap : v.gap_nodes)
          if (gap != kNone) zone->stack.node[gap][n] = state(v, t.state, x, kN);
      }
    }
  }

  limiter_list_t limited() const
  {
    return {vars->n, vars->values, vars->gradients, vars->phi, &sys.limiter, vars->scale, 0.7, ZONE_SLOT_P};
  }

  // The pair over the own cells as the system's pack step runs it (the mean
  // flow chunk by chunk, the equilibrium gas whole), after stale outputs that
  // a missed store would leave; whether it takes its fused kernel on every zone.
  void run(const reconstruction_pair_t& pair, bool fused)
  {
    const gradient_list_t gradients{vars->n, vars->values, vars->nodes, vars->gradients};
    const limiter_list_t list = limited();
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (std::uint32_t c = 0; c < zone->ncells; ++c)
        for (std::uint32_t k = 0; k < vars->n; ++k) {
          zone->stack.cell[vars->phi[k]][c] = -7.0;
          for (std::uint32_t d = 0; d < 3; ++d) zone->stack.cell[vars->gradients[k] + d][c] = -7.0;
        }
      zone_worker_t w = recon::worker_of(zone, &sys);
      EXPECT_EQ(sys_uns_reconstruction_fuses(&w, pair, gradients, list), fused);
      const zone_range_t cells = recon::own_cells(zone);
      if (vars->layout == reconstruction_layout_e::mean_flow)
        ASSERT_EQ(pair.run_by_chunks(&w, cells, sys.limiter.kind, gradients, list), 1);
      else
        ASSERT_EQ(pair.run(&w, cells, gradients, list), 1);
    }
  }

  // Own cells whose gradients or limiter values differ in any bit from the
  // per-cell formulas, over the ranks; the first one is reported.
  int mismatches(bool two_d, std::int32_t method)
  {
    int bad = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
        double grad[kN][3], phi[kN];
        if (method == GRADIENT_GREEN_GAUSS_NODE)
          reference_gradient(*vars, zone, c, grad);
        else
          reference_cell_gradient(*vars, zone, c, grad);
        reference_phi(*vars, zone, c, grad, limited(), two_d, phi);
        const std::uint32_t* gradients = vars->gradients;
        bool same = true;
        for (std::uint32_t k = 0; k < vars->n; ++k) {
          same = same && same_bits(zone->stack.cell[vars->phi[k]][c], phi[k]);
          for (std::uint32_t d = 0; d < 3; ++d)
            same = same && same_bits(zone->stack.cell[gradients[k] + d][c], grad[k][d]);
        }
        if (!same && bad++ == 0)
          for (std::uint32_t k = 0; k < vars->n; ++k)
            ADD_FAILURE() << "rank " << g_world_rank << " cell " << c << " variable " << k << ": phi "
                          << zone->stack.cell[vars->phi[k]][c] << " (want " << phi[k] << "), gradient "
                          << zone->stack.cell[gradients[k]][c] << ", " << zone->stack.cell[gradients[k] + 1][c]
                          << ", " << zone->stack.cell[gradients[k] + 2][c] << " (want " << grad[k][0] << ", "
                          << grad[k][1] << ", " << grad[k][2] << ")";
      }
    }
    int total = 0;
    MPI_Allreduce(&bad, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    return total;
  }
};

constexpr case_t kCases[] = {
    {"hexa, smooth", shape::hexa, state_e::smooth, false},
    {"tetra, smooth", shape::tetra, state_e::smooth, false},
    {"prism, steps", shape::prism, state_e::steps, false},
    {"pyramid, odd values", shape::pyramid, state_e::odd, false},
    {"tetra, odd values", shape::tetra, state_e::odd, false},
    {"hexa, steps", shape::hexa, state_e::steps, false},
    {"2-D hexa, smooth", shape::hexa, state_e::smooth, true},
    {"2-D prism, odd values", shape::prism, state_e::odd, true},
};

// The fused kernels of both gradient methods, both rows and both forms give
// the per-cell formulas' numbers bit for bit on the storage of each layout;
// there the pairs of the other layout run the two table kernels, which give
// them too.
TEST_F(Reconstruction, FusedGreenGaussVenkaMatchesThePerCellFormulas)
{
  for (const case_t& t : kCases)
    for (const variables_t* v : kVariableSets) {
      SCOPED_TRACE(t.name);
      SCOPED_TRACE(v->name);
      load_case(t, *v);
      // The other layout's pair: the five-variable sets take the scalar
      // form's, which fits no list of five, the two scalars the mean flow's.
      const reconstruction_layout_e other = v->layout == reconstruction_layout_e::mean_flow
                                                ? reconstruction_layout_e::equilibrium_gas
                                            : v->layout == reconstruction_layout_e::equilibrium_gas
                                                ? reconstruction_layout_e::two_scalars
                                                : reconstruction_layout_e::mean_flow;
      for (int form = 0; form < 16; ++form) {
        const bool own_layout = form < 8;
        const int row = form % 2;
        const bool avx2 = form % 4 < 2;
        const std::int32_t method = form % 8 < 4 ? GRADIENT_GREEN_GAUSS_NODE : GRADIENT_GREEN_GAUSS_CELL;
        SCOPED_TRACE(own_layout ? "the pair of its layout" : "the pair of the other layout");
        SCOPED_TRACE(row == 0 ? "values row" : "stack row");
        SCOPED_TRACE(avx2 ? "the AVX2 form where the processor has it" : "the baseline form");
        SCOPED_TRACE(method == GRADIENT_GREEN_GAUSS_NODE ? "by nodes" : "by cells");
        lanes::avx2_forms() = avx2 && processor_avx2;
        const std::int32_t kind = t.two_d ? LIMITER_VENKA_2D : LIMITER_VENKA_3D;
        const reconstruction_pair_t pair =
            sys_uns_reconstruction_pair(g_gradient_table[row * GRADIENT_METHODS + method],
                                        row == 0 ? g_limiter_table[kind] : g_limiter_table_stack[kind],
                                        own_layout ? v->layout : other);
        ASSERT_NE(pair.fused, nullptr);
        sys.limiter.kind = kind;
        run(pair, own_layout);
        EXPECT_EQ(mismatches(t.two_d, method), 0);
      }
    }
}

// Variables laid out otherwise (the fixture's own slots) run the two table
// kernels: the fused pairs of both layouts give their numbers.
TEST_F(Reconstruction, OtherLayoutsRunTheTwoKernels)
{
  load(grid_fixture::make_box(2 * g_world_size, 3, 3, shape::tetra, {1, 1, 1}, skewed));
  fill([](const double* x, double* q) {
    for (std::uint32_t k = 0; k < recon::kN; ++k) q[k] = state(kMeanFlow, state_e::smooth, x, k);
  });
  const gradient_list_t gradients = recon::gradient_list();
  const limiter_list_t list = recon::limiter_list(sys);
  const auto outputs = [&](const auto& pass) {
    std::vector<double> out;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = recon::worker_of(zone, &sys);
      const zone_range_t cells = recon::own_cells(zone);
      EXPECT_EQ(pass(&w, cells), 1);
      for (std::uint32_t c = 0; c < cells.count; ++c)
        for (std::uint32_t k = 0; k < recon::kN; ++k) {
          out.push_back(recon::phi(zone, k, c));
          for (std::uint32_t d = 0; d < 3; ++d) out.push_back(recon::gradient(zone, k, d, c));
        }
    }
    return out;
  };
  const std::vector<double> two = outputs([&](zone_worker_t* w, zone_range_t cells) {
    return sys_uns_gradient_green_gauss_node_zone(w, cells, gradients) &&
           sys_uns_limiter_venka_3d_stack(w, cells, list);
  });
  for (const reconstruction_layout_e layout : {reconstruction_layout_e::mean_flow,
                                              reconstruction_layout_e::equilibrium_gas,
                                              reconstruction_layout_e::two_scalars}) {
    const reconstruction_pair_t fused =
        sys_uns_reconstruction_pair(sys_uns_gradient_green_gauss_node_zone, sys_uns_limiter_venka_3d_stack, layout);
    ASSERT_NE(fused.fused, nullptr);
    const std::vector<double> one = outputs([&](zone_worker_t* w, zone_range_t cells) {
      EXPECT_FALSE(sys_uns_reconstruction_fuses(w, fused, gradients, list));
      return fused.run(w, cells, gradients, list);
    });
    ASSERT_EQ(one.size(), two.size());
    for (std::size_t i = 0; i < one.size(); ++i) ASSERT_TRUE(same_bits(one[i], two[i])) << i;
  }
}

// Green-Gauss by nodes or by cells (either row) with venka.3d or venka.2d
// (either row) has a fused kernel for each layout, the mean flow's by
// default; no other pair has.
TEST_F(Reconstruction, FusedPairs)
{
  for (int g = 0; g < 2 * GRADIENT_METHODS; ++g)
    for (int row = 0; row < 2; ++row)
      for (int kind = 0; kind < LIMITER_KINDS; ++kind) {
        SCOPED_TRACE("gradient " + std::to_string(g) + " row " + std::to_string(row) + " kind " + std::to_string(kind));
        const limiter_kernel_f limiter = row == 0 ? g_limiter_table[kind] : g_limiter_table_stack[kind];
        const reconstruction_pair_t pair = sys_uns_reconstruction_pair(g_gradient_table[g], limiter);
        const reconstruction_pair_t mean_flow =
            sys_uns_reconstruction_pair(g_gradient_table[g], limiter, reconstruction_layout_e::mean_flow);
        const reconstruction_pair_t eqb =
            sys_uns_reconstruction_pair(g_gradient_table[g], limiter, reconstruction_layout_e::equilibrium_gas);
        const reconstruction_pair_t scalars =
            sys_uns_reconstruction_pair(g_gradient_table[g], limiter, reconstruction_layout_e::two_scalars);
        const std::int32_t method = g % GRADIENT_METHODS;
        const bool fused = (method == GRADIENT_GREEN_GAUSS_NODE || method == GRADIENT_GREEN_GAUSS_CELL) &&
                           (kind == LIMITER_VENKA_3D || kind == LIMITER_VENKA_2D);
        EXPECT_EQ(pair.fused != nullptr, fused);
        EXPECT_EQ(eqb.fused != nullptr, fused);
        EXPECT_EQ(scalars.fused != nullptr, fused);
        EXPECT_EQ(pair.fused, mean_flow.fused);
        if (fused) {
          EXPECT_NE(eqb.fused, mean_flow.fused);
          EXPECT_NE(scalars.fused, mean_flow.fused);
          EXPECT_NE(scalars.fused, eqb.fused);
        }
        for (const reconstruction_pair_t* p : {&pair, &eqb, &scalars}) {
          EXPECT_EQ(p->gradient, g_gradient_table[g]);
          EXPECT_EQ(p->limiter, limiter);
        }
      }
}

}  // namespace
