// The finite-element zone tasks on zones read over ranks: shape functions of
// every element in the cells of mapped boxes against exact volumes and
// integrals of the radius, partition of unity and exactly reproduced linear
// fields; face blocks against the face areas; the slot sequences of the node
// tasks; the recession masks and the displacement steps of the grid movement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "grid/str2bin.h"
#include "zone/fe.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone_env.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

// The lattice of the boxes, stretched along x by 1 + 0.3 y: every face stays
// planar, no cell is a parallelepiped.
grid_fixture::point_t stretch(const grid_fixture::point_t& p) { return {p[0] * (1 + 0.3 * p[1]), p[1], p[2]}; }
// Over the unit box: the volume and the integral of y of the stretched box.
constexpr double kVolume = 1.15;
constexpr double kRadiusIntegral = 0.6;

// Recorded calls: kind 0 operation, 1 node kernel, 2 cell kernel, 3 face kernel.
struct call_t {
  int kind;
  int slot;
  std::uint32_t entity;
};
std::vector<call_t> g_calls;

// An operation records every entity of its range (an operation called once
// per system gets an empty range and records one call); a kernel records
// every entity of its batch.
template <int Slot>
success_t record_op(zone_worker_t*, zone_range_t range)
{
  if (range.count == 0) g_calls.push_back({0, Slot, 0});
  for (std::uint32_t i = 0; i < range.count; ++i)
    g_calls.push_back({0, Slot, static_cast<std::uint32_t>(static_cast<std::int64_t>(range.first) + range.stride * i)});
  return 1;
}

template <int Kind, int Slot>
success_t record(zone_worker_t*, std::uint32_t first, std::uint32_t count)
{
  for (std::uint32_t e = first; e < first + count; ++e) g_calls.push_back({Kind, Slot, e});
  return 1;
}

template <int... Slots>
void fill_ops(system_t* s, std::integer_sequence<int, Slots...>)
{
  ((s->ops[Slots] = record_op<Slots>), ...);
}

// Every entity of every role gets the recording kernel.
template <int Kind, int... Slots>
void fill_kernels(zone_batch_list_t* lists, std::uint32_t n, std::integer_sequence<int, Slots...>)
{
  ((void)zone_batch_fill(&lists[Slots], record<Kind, Slots>, 0, n), ...);
}

// The integral of y over a hexahedron of the stretched lattice, from the
// lattice box it was mapped from.
double stretched_radius_integral(const zone_t* zone, std::uint32_t cell)
{
  const uns_grid_t& g = zone->grid.uns;
  const uns_cell_t& rec = g.cell.data[cell];
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (std::uint32_t k = 0; k < rec.cell_node_count; ++k) {
    const double* p = zone_node_xyz(zone, g.cell_node.data[rec.cell_node_first + k]);
    const double q[3] = {p[0] / (1 + 0.3 * p[1]), p[1], p[2]};
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], q[a]), hi[a] = std::max(hi[a], q[a]);
  }
  auto primitive = [](double y) { return y * y / 2 + 0.1 * y * y * y; };  // of y (1 + 0.3 y)
  return (hi[0] - lo[0]) * (hi[2] - lo[2]) * (primitive(hi[1]) - primitive(lo[1]));
}

class FeTasks : public Env {
 protected:
  std::string dir;
  system_t fe;

  void SetUp() override
  {
    Env::SetUp();
    dir = shared_dir("zone_fe");
    g_calls.clear();
    g_ablation_axisymmetric = 0;
    g_recession = 1;
    fe = system_t{};
    system_pending_defaults(&fe);
    fe.designation = PARALLEL_SOLVER_FE;
    fill_ops(&fe, std::make_integer_sequence<int, FPTR_SYSTEM_MAX>{});
    system_pending_add(&fe);
  }
  void TearDown() override
  {
    g_ablation_axisymmetric = 0;
    g_recession = 1;
    Env::TearDown();
  }

  int read_box(shape kind, const char* name)
  {
    const std::string prefix = dir + "/" + name;
    const auto w = write_shared(prefix, grid_fixture::make_box(2, 2, 2, kind, {1, 1, 1}, stretch), g_world_size);
    // Finite-element zones also read the node counts.
    int ok = g_world_rank != 0 || str2bin_write_counts(prefix.c_str(), w.nnodes, w.ncells, w.nbnd);
    if (!mpi_and_reduce(PARALLEL_ALL, ok)) return 0;
    return read(prefix);
  }

  // The codes the cell flag builder gives, and the four-node bit of faces.
  static void flag(zone_t* zone)
  {
    auto* cells = static_cast<flag_word_t*>(zone->cell_flags.data);
    const uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t c = 0; c < zone->ncells; ++c)
      cells[c].type = static_cast<std::uint32_t>(
          c < g.build.idx_last_neig ? fe_shape_code_of_count(g.cell.data[c].cell_node_count) : int{FE_SHAPE_GHOST});
    auto* faces = static_cast<std::uint64_t*>(zone->face_flags.data);
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) faces[f] = zone_face_node_count(zone->stack, f) == 4 ? FE_FACE_FOUR_NODES : 0;
  }

  static int shapes_pass()
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) flag(zone_zone(z));
    return ZONE_WORKER_RUN(PARALLEL_SOLVER_FE, zone_calc_shape_functions, nullptr);
  }

  static double value(const zone_t* zone, int g, int family, std::uint32_t i) { return zone->fe_gauss[g][family].data[i]; }
  static const double* xyz(const zone_t* zone, std::uint32_t entry)
  {
    return zone_node_xyz(zone, zone->grid.uns.cell_node.data[entry]);
  }
};

// The cells of every shape: partition of unity, gradients that sum to zero
// and reproduce a linear field, weights that sum to the cell's volume and,
// over all ranks, to the volume of the box.
TEST_F(FeTasks, ElementsOfEveryShapeIntegrateExactly)
{
  const struct {
    shape kind;
    const char* name;
    int code;
  } cases[] = {{shape::hexa, "hexa", FE_SHAPE_HEXA},
               {shape::prism, "prism", FE_SHAPE_PRISM},
               {shape::pyramid, "pyramid", FE_SHAPE_PYRAMID},
               {shape::tetra, "tetra", FE_SHAPE_TETRA}};
  const double grad[3] = {2.0, -3.0, 0.5};
  auto field = [&](const double* x) { return 1.0 + grad[0] * x[0] + grad[1] * x[1] + grad[2] * x[2]; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_EQ(read_box(c.kind, c.name), 1);
    ASSERT_EQ(shapes_pass(), 1);
    double total = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      for (std::uint32_t cell = 0; cell < g.build.idx_last_neig; ++cell) {
        const uns_cell_t& rec = g.cell.data[cell];
        ASSERT_EQ(static_cast<const flag_word_t*>(zone->cell_flags.data)[cell].type, static_cast<std::uint32_t>(c.code));
        const int points = c.code == FE_SHAPE_TETRA ? 1 : FE_GAUSS_POINTS;
        double weights = 0.0;
        for (int p = 0; p < FE_GAUSS_POINTS; ++p) {
          weights += value(zone, p, ZONE_FE_WEIGHT, cell);
          if (p >= points) {
            // The one-point element leaves nothing in the other slots.
            EXPECT_EQ(value(zone, p, ZONE_FE_WEIGHT, cell), 0.0);
            EXPECT_EQ(value(zone, p, ZONE_FE_DSHAPE_DX, rec.cell_node_first), 0.0);
            continue;
          }
          double sum = 0.0, dsum[3] = {}, reproduced[3] = {};
          for (std::uint32_t k = 0; k < rec.cell_node_count; ++k) {
            const std::uint32_t e = rec.cell_node_first + k;
            sum += value(zone, p, ZONE_FE_SHAPE, e);
            const double d[3] = {value(zone, p, ZONE_FE_DSHAPE_DX, e), value(zone, p, ZONE_FE_DSHAPE_DY, e),
                                 value(zone, p, ZONE_FE_DSHAPE_DZ, e)};
            for (int a = 0; a < 3; ++a) dsum[a] += d[a], reproduced[a] += field(xyz(zone, e)) * d[a];
          }
          EXPECT_NEAR(sum, 1.0, 1e-12);
          for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(dsum[a], 0.0, 1e-10);
            EXPECT_NEAR(reproduced[a], grad[a], 1e-10);
          }
          EXPECT_EQ(value(zone, p, ZONE_FE_RADIUS, cell), 1.0);
        }
        // The fixture's pyramids turn their bases outwards: their weights
        // come out negative, as for any element whose nodes run the other way.
        // The nine-digit Gauss abscissa integrates the quadratic terms of a
        // collapsed element to about 1e-10 only.
        if (c.kind == shape::pyramid) weights = -weights;
        EXPECT_NEAR(weights, zone->stack.cell[ZONE_CELL_VOLUME][cell], 1e-11);
        if (cell < g.build.idx_last_own) total += weights;
      }
    }
    double sum = 0.0;
    MPI_Allreduce(&total, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_NEAR(sum, kVolume, 1e-9);
  }
}

// With the axisymmetric switch the volumes become the integrals of the
// radius; ghost cells, which have no element, keep their volumes.
TEST_F(FeTasks, AxisymmetricVolumesAreIntegralsOfTheRadius)
{
  for (shape kind : {shape::hexa, shape::tetra, shape::prism}) {
    TearDown();
    SetUp();
    ASSERT_EQ(read_box(kind, "axi"), 1);
    std::vector<std::vector<double>> volumes;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      std::vector<double> v(zone->ncells);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) v[c] = zone->stack.cell[ZONE_CELL_VOLUME][c];
      volumes.push_back(v);
    }
    // Without the switch the geometry's volumes stay.
    ASSERT_EQ(shapes_pass(), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      for (std::uint32_t c = 0; c < zone_zone(z)->ncells; ++c)
        ASSERT_EQ(zone_zone(z)->stack.cell[ZONE_CELL_VOLUME][c], volumes[z][c]);

    g_ablation_axisymmetric = 1;
    ASSERT_EQ(shapes_pass(), 1);
    double total = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      const zone_field_t& volume = zone->stack.cell[ZONE_CELL_VOLUME];
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        if (c >= g.build.idx_last_neig) {
          EXPECT_EQ(volume[c], volumes[z][c]);
          continue;
        }
        if (kind == shape::tetra) {
          // A tetrahedron's node centroid is its centroid.
          EXPECT_NEAR(volume[c], volumes[z][c] * zone->stack.cell[ZONE_CELL_Y][c], 1e-11);
        } else if (kind == shape::hexa) {
          EXPECT_NEAR(volume[c], stretched_radius_integral(zone, c), 1e-11);
        }
        if (c < g.build.idx_last_own) total += volume[c];
      }
    }
    double sum = 0.0;
    MPI_Allreduce(&total, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_NEAR(sum, kRadiusIntegral, 1e-9);
  }
}

TEST_F(FeTasks, FaceBlocksOfQuadrilateralsOnly)
{
  ASSERT_EQ(read_box(shape::prism, "faces"), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) flag(zone_zone(z));
  const zone_t* zone = zone_zone(0);
  zone_worker_t w;
  zone_worker_prepare(&w, zone_zone(0), PARALLEL_SOLVER_FE, nullptr);
  int quads = 0, triangles = 0;
  for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
    w.face = f;
    for (double& v : w.fe_face_weight) v = -1.0;
    fe_face_shape_functions(&w);
    if (zone_face_node_count(zone->stack, f) == 3) {
      ++triangles;
      for (double v : w.fe_face_weight) EXPECT_EQ(v, -1.0);
      continue;
    }
    ++quads;
    double area = 0.0;
    for (int g = 0; g < FE_FACE_GAUSS_POINTS; ++g) {
      area += w.fe_face_weight[g];
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += w.fe_face_shape[4 * k + g];
      EXPECT_NEAR(sum, 1.0, 1e-14);
    }
    EXPECT_NEAR(area, zone->stack.face[ZONE_FACE_AREA][f], 1e-13);
  }
  EXPECT_GT(quads, 0);
  EXPECT_GT(triangles, 0);
}

// A cell whose flags name a code beyond the table, or a shape with more nodes
// than the cell has, stops the pass on every rank instead of reading astray.
TEST_F(FeTasks, ACodeThatDoesNotFitTheCellFailsThePass)
{
  ASSERT_EQ(read_box(shape::tetra, "bad"), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) flag(zone_zone(z));
  for (std::uint32_t bad : {static_cast<std::uint32_t>(FE_SHAPE_HEXA), 17u}) {
    if (g_world_rank == 0) static_cast<flag_word_t*>(zone_zone(0)->cell_flags.data)[0].type = bad;
    EXPECT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FE, zone_calc_shape_functions, nullptr), 0);
  }
}

class FeNodeTasks : public FeTasks {
 protected:
  void SetUp() override
  {
    FeTasks::SetUp();
    // The grid movement's node storage.
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    for (std::uint32_t a = 0; a < 3; ++a)
      for (std::uint32_t slot : {ZONE_NODE_DISPLACEMENT_INCREMENT, ZONE_NODE_RECESSION_MASK, ZONE_NODE_DISPLACEMENT})
        fv.node_slots[slot + a] = -2;
    ASSERT_EQ(read_box(shape::hexa, "nodes"), 1);
    zone = zone_zone(0);
    auto* set = zone_kernel_set_of(zone, &fe);
    fill_kernels<1>(set->node, zone->nnodes, std::make_integer_sequence<int, FPTR_NODE_MAX>{});
    fill_kernels<2>(set->cell, zone->ncells, std::make_integer_sequence<int, FPTR_CELL_MAX>{});
    fill_kernels<3>(set->face, zone->nfaces, std::make_integer_sequence<int, FPTR_FACE_MAX>{});
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FE, nullptr);
  }
  zone_t* zone = nullptr;
  zone_worker_t w;

  // (kind, slot) in call order, runs of equal pairs merged.
  static std::vector<std::pair<int, int>> sequence()
  {
    std::vector<std::pair<int, int>> out;
    for (const call_t& c : g_calls)
      if (out.empty() || out.back() != std::make_pair(c.kind, c.slot)) out.emplace_back(c.kind, c.slot);
    return out;
  }
  zone_field_t node(std::uint32_t slot) { return zone->stack.node[slot]; }
};

TEST_F(FeNodeTasks, TasksCallTheirSlotsOnEveryEntity)
{
  using task_f = zone_task_f;
  const struct {
    task_f task;
    std::vector<std::pair<int, int>> calls;
  } cases[] = {
      {zone_initialize_ablation, {{0, FPTR_SYSTEM_NODE_INIT}}},
      {zone_PACK_finite_elements, {{1, FPTR_NODE_XPND}, {2, FPTR_CELL_XPND}, {1, FPTR_NODE_PACK}, {2, FPTR_CELL_PACK}}},
      {zone_petsc_finite_elements_assemble, {{0, FPTR_SYSTEM_FE_ASSEMBLE}}},
      {zone_petsc_finite_elements_get_solution, {{0, FPTR_SYSTEM_GET_SOLUTION}}},
      {zone_LHS_finite_elements_explicit, {{1, FPTR_NODE_LHS_EXPLICIT}}},
      {zone_LHS_finite_elements_sweep, {{1, FPTR_NODE_LHS_PGS}}},
      {zone_node_copy_gauss_to_jacobi, {{1, FPTR_NODE_COPY_GAUSS_TO_JACOBI}}},
      {zone_finite_elements_calc_residual, {{0, FPTR_SYSTEM_NODE_CALC_RESIDUAL}}},
      {zone_node_forward, {{0, FPTR_SYSTEM_NODE_FORWARD_DQ}}},
      {zone_node_copy_Q_to_RKn, {{0, FPTR_SYSTEM_NODE_COPY_SOLUTION_RKN}}},
      {zone_node_linres, {{0, FPTR_SYSTEM_NODE_SUM_LINRES}}},
      {zone_RHS_finite_elements,
       {{0, FPTR_SYSTEM_NODE_INIT_RHS}, {0, FPTR_SYSTEM_NODE_INIT_RESIDUAL}, {0, FPTR_SYSTEM_NODE_INIT_DQ},
        {1, FPTR_NODE_RHS_SORC}, {2, FPTR_CELL_RHS_SORC}, {3, FPTR_FACE_BOUNDARY_CONDITION}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    g_calls.clear();
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FE, nullptr);
    EXPECT_EQ(cases[i].task(&w), 1);
    EXPECT_EQ(sequence(), cases[i].calls);
    const call_t& first = g_calls.front();
    const std::uint32_t n = first.kind == 2 ? zone->ncells : first.kind == 3 ? zone->nfaces : zone->nnodes;
    std::size_t same = 0;
    for (const call_t& c : g_calls) same += c.kind == first.kind && c.slot == first.slot;
    EXPECT_EQ(same, first.kind == 0 && (first.slot == FPTR_SYSTEM_FE_ASSEMBLE || first.slot == FPTR_SYSTEM_GET_SOLUTION)
                        ? 1u
                        : n);
  }
  // Boundary conditions are initialised face by face.
  g_calls.clear();
  EXPECT_EQ(zone_finite_elements_bc_init(&w), 1);
  ASSERT_EQ(g_calls.size(), zone->nfaces);
  EXPECT_EQ(g_calls.back().slot, FPTR_SYSTEM_FACEF_INIT_BC);
}

TEST_F(FeNodeTasks, ResidualStatisticsResetInTheFirstStageOnly)
{
  kernel_array_set_t* set = zone_kernel_set_of(zone, &fe);
  set->residual_sum = 5.0;
  set->residual_count = 3;
  set->linres_sum = 2.0;
  set->linres_count = 7;
  g_solver.report.stage = 1;
  EXPECT_EQ(zone_RHS_finite_elements(&w), 1);
  EXPECT_EQ(set->residual_sum, 5.0);
  g_solver.report.stage = 0;
  EXPECT_EQ(zone_RHS_finite_elements(&w), 1);
  EXPECT_EQ(set->residual_sum, 0.0);
  EXPECT_EQ(set->residual_count, 0u);
  EXPECT_EQ(set->residual_min_cell, -1);
  // Every system's linear residual is reset, tested or not.
  EXPECT_EQ(zone_node_linres(&w), 1);
  EXPECT_EQ(set->linres_sum, 0.0);
  EXPECT_EQ(set->linres_count, 0u);
}

TEST_F(FeNodeTasks, RecessionMasksHoldNodesAlongTheirAxes)
{
  for (int recession : {1, 0}) {
    SCOPED_TRACE(recession);
    g_recession = recession;
    for (std::uint32_t i = 0; i < zone->nnodes; ++i)
      for (std::uint32_t a = 0; a < 3; ++a) {
        node(ZONE_NODE_DISPLACEMENT_INCREMENT + a)[i] = 1.0 + a;
        node(ZONE_NODE_RECESSION_MASK + a)[i] = (i + a) % 3 == 0 ? 1.0 : 0.5;
      }
    EXPECT_EQ(zone_RHS_finite_elements(&w), 1);
    for (std::uint32_t i = 0; i < zone->nnodes; ++i)
      for (std::uint32_t a = 0; a < 3; ++a)
        EXPECT_EQ(node(ZONE_NODE_DISPLACEMENT_INCREMENT + a)[i],
                  recession && (i + a) % 3 == 0 ? 0.0 : 1.0 + a);
  }
}

TEST_F(FeNodeTasks, DisplacementStepsMoveTheNodes)
{
  std::vector<double> start;
  for (std::uint32_t i = 0; i < zone->nnodes; ++i)
    for (int a = 0; a < 3; ++a) start.push_back(zone_node_xyz(zone, i)[a]);
  for (std::uint32_t i = 0; i < zone->nnodes; ++i)
    for (std::uint32_t a = 0; a < 3; ++a) node(ZONE_NODE_DISPLACEMENT_INCREMENT + a)[i] = 0.25 * (a + 1);

  // Zeroed increments load nothing.
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FE, zone_node_zero_grid, nullptr), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FE, zone_node_load_grid, nullptr), 1);
  for (std::uint32_t i = 0; i < zone->nnodes; ++i)
    for (int a = 0; a < 3; ++a) ASSERT_EQ(zone_node_xyz(zone, i)[a], start[3 * i + a]);

  for (std::uint32_t i = 0; i < zone->nnodes; ++i)
    for (std::uint32_t a = 0; a < 3; ++a) node(ZONE_NODE_DISPLACEMENT_INCREMENT + a)[i] = 0.25 * (a + 1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FE, zone_node_load_grid, nullptr), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FE, zone_node_update_grid, nullptr), 1);
  for (std::uint32_t i = 0; i < zone->nnodes; ++i)
    for (std::uint32_t a = 0; a < 3; ++a) {
      const double d = 0.25 * (a + 1);
      EXPECT_EQ(zone_node_xyz(zone, i)[a], start[3 * i + a] + 2 * d);
      EXPECT_EQ(node(ZONE_NODE_DISPLACEMENT + a)[i], 2 * d);
      EXPECT_EQ(node(ZONE_NODE_DISPLACEMENT_INCREMENT + a)[i], 2 * d);
    }
}

TEST_F(FeTasks, GridStepsWithoutTheirStorageFailCleanly)
{
  ASSERT_EQ(read_box(shape::hexa, "bare"), 1);
  EXPECT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FE, zone_node_zero_grid, nullptr), 0);
  EXPECT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FE, zone_node_update_grid, nullptr), 0);
  // Without masks there is nothing to hold.
  zone_worker_t w;
  zone_worker_prepare(&w, zone_zone(0), PARALLEL_SOLVER_FE, nullptr);
  EXPECT_EQ(zone_RHS_finite_elements(&w), 1);
}

}  // namespace
