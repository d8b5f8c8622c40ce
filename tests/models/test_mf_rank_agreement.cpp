// The second-order pack and reconstruction of the mean flow do not depend
// on the partition: one grid is read twice, its cells numbered so that the
// even split over the ranks cuts it once across z and once across x; both
// hold the same smooth field, and after the pack (with the halo exchanges of
// the march) every own cell of the first holds the gradients, limiter values
// and expanded state of the same cell of the second, every face with an own
// cell reconstructs the same two states, and a face that two ranks both
// reconstruct gets the same states on both. Explicit marches exchange the
// packed state; the single pass exchanges only the conserved state and lets
// the halo cells beside own cells compute their own.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bc/bc_mf_dispatch.h"
#include "core/bc_list.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/sys_mf.h"
#include "models/sys_mf_kernels.h"
#include "solver/solver_exchange.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"

namespace {

using grid_fixture::shape;

// Per cell: gradients of r, u, v, w, p, T (slots 13 to 30), the five
// limiter values and the eight expanded values.
std::vector<std::uint32_t> cell_slots()
{
  std::vector<std::uint32_t> s;
  for (std::uint32_t k = MF_SLOT_GRAD_R; k < MF_SLOT_GRAD_P + 3; ++k) s.push_back(k);
  for (std::uint32_t k = 0; k < 5; ++k) s.push_back(MF_SLOT_LIMITER + k);
  for (std::uint32_t k = 0; k < 8; ++k) s.push_back(MF_WORK_EXPANDED + k);
  return s;
}
constexpr int kStateValues = 9;

void conserved(const double* x, double* q)
{
  const double r = 1.2 + 0.1 * std::sin(3.0 * x[0]) * std::cos(2.0 * x[1]) + 0.05 * x[2] * x[2];
  const double u = 50.0 + 20.0 * std::sin(2.0 * x[1] + x[2]), v = -10.0 * std::cos(3.0 * x[0]), w = 5.0 * x[0] * x[1];
  const double p = 1.0e5 * (1.0 + 0.05 * std::sin(x[0] + 2.0 * x[1] + 3.0 * x[2]));
  q[0] = r, q[1] = r * u, q[2] = r * v, q[3] = r * w;
  q[4] = p / 0.4 + 0.5 * r * (u * u + v * v + w * w);
}

struct march_case_t {
  const char* what;
  int march;
};

class RankAgreement : public zone_env::Env, public testing::WithParamInterface<march_case_t> {
 protected:
  void SetUp() override
  {
    Env::SetUp();
    sys_uns_selection_reset_reports();
    molecular_init();
    eos_init();
    ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state"), 1);
    g_eos_index = 0;
    saved_order_ = g_spatial_order;
    g_spatial_order = 2;
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    fv.ndesignations = 2;
    fv.designations[0] = EXCHANGE_MAP_CELLS;
    fv.designations[1] = EXCHANGE_MAP_FACE_NEIGHBOURS;
    fv.designations[2] = EXCHANGE_MAP_KINDS;
    dir_ = zone_env::shared_dir("mfranks");
    // The system is declared under an explicit march (the constructor refuses
    // the implicit ones until their kernels exist); the march under test
    // then decides the halo layers and the kernels.
    const std::vector<std::string> args = {"-inviscid"};
    sys_ = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                       "--system -type ideal.gas.mf.inviscid", args);
    ASSERT_NE(sys_, nullptr);
    bc_mf_install_dispatch(sys_);
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = BC_EXTRAP;
    sys_->reference_scale[0] = 1.2;
    sys_->reference_scale[2] = 1.0e5;
    sys_->reference_scale[4] = 340.0;
    sys_->reference_length = 1.0;
    g_time_march = static_cast<time_march_e>(GetParam().march);
  }
  void TearDown() override
  {
    solver_exchange_free();
    solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
    std::free(x.index[0]);
    x.index[0] = nullptr;
    x.count[0] = 0;
    g_spatial_order = saved_order_;
    g_eos_index = -1;
    Env::TearDown();
    eos_dealloc();
    molecular_dealloc();
  }

  // Own cells from the field; then the exchanges and the pack of the march.
  int stage()
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys_), 5, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) conserved(g.of(c) + ZONE_CELL_X, q.of(c));
    }
    if (!solver_send_sync()) return 0;
    if (!solver_exchange_run(solver_exchange_q, EXCHANGE_MAP_CELLS)) return 0;
    if (!ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_PACK, nullptr)) return 0;
    if (system_time_march_is_petsc_single_pass(g_time_march)) return 1;
    return solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS);
  }

  // Both clusters declared, then read and given their geometry once.
  int read_both()
  {
    const transform_t t = zone_env::identity();
    int ok = 1;
    for (const char* name : {"across_z", "across_x"})
      ok = ok && cluster_add(1, name, (dir_ + "/" + name).c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr,
                             nullptr, PARALLEL_SOLVER_FV) != nullptr;
    if (!mpi_and_reduce(PARALLEL_ALL, ok)) return 0;
    if (!parallel_run_world_mstr_first(cluster_read, nullptr)) return 0;
    if (!parallel_run_world_all(cluster_split, nullptr)) return 0;
    if (!parallel_run_world_all(cluster_read_parts, nullptr)) return 0;
    if (!ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr)) return 0;
    return ZONE_WORKER_RUN(g_designation, zone_geom, zone_env::geom_flags(ZONE_GEOM_ALL));
  }

  system_t* sys_ = nullptr;
  std::string dir_;
  int saved_order_ = 1;
};

// The grid with its cells sorted by centroid x first (then y, z), so that
// an even split cuts it across x.
grid_fixture::mesh_t sorted_along_x(const grid_fixture::mesh_t& m)
{
  std::vector<std::array<double, 4>> keys;
  for (std::size_t c = 0; c < m.cells.size(); ++c) {
    std::array<double, 4> k{0.0, 0.0, 0.0, static_cast<double>(c)};
    for (std::uint32_t n : m.cells[c])
      for (int a = 0; a < 3; ++a) k[a] += std::round(m.nodes[n][a] * 1e6) / 8.0;
    keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end());
  grid_fixture::mesh_t out;
  out.nodes = m.nodes;
  for (const auto& k : keys) out.cells.push_back(m.cells[static_cast<std::size_t>(k[3])]);
  return out;
}

// A position as an exact key (the two grids share their node coordinates,
// so centroids agree to rounding).
using key_t = std::array<long long, 3>;
key_t key_of(const double* x)
{
  return {std::llround(x[0] * 1e9), std::llround(x[1] * 1e9), std::llround(x[2] * 1e9)};
}

std::vector<double> face_values(zone_worker_t* w, std::uint32_t f)
{
  flx_mf_state_t L, R;
  sys_mf_face_states(w, f, &L, &R);
  const double* l = &L.r;
  const double* r = &R.r;
  std::vector<double> v(l, l + kStateValues);
  v.insert(v.end(), r, r + kStateValues);
  return v;
}

// Every rank's records, on every rank.
std::vector<double> all_gathered(const std::vector<double>& mine)
{
  int n = static_cast<int>(mine.size());
  std::vector<int> counts(static_cast<std::size_t>(g_world_size)), starts(counts.size());
  MPI_Allgather(&n, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
  int total = 0;
  for (std::size_t r = 0; r < counts.size(); ++r) starts[r] = total, total += counts[r];
  std::vector<double> all(static_cast<std::size_t>(total));
  MPI_Allgatherv(mine.data(), n, MPI_DOUBLE, all.data(), counts.data(), starts.data(), MPI_DOUBLE, MPI_COMM_WORLD);
  return all;
}

zone_worker_t worker_on(zone_t* zone, system_t* sys)
{
  zone_worker_t w{};
  w.zone = zone, w.pack = &zone->stack, w.system = sys, w.eos = eos_get(0);
  w.kernels = zone_kernel_set_of(zone, sys);
  return w;
}

bool close(double a, double b, double scale = 0.0) { return std::fabs(a - b) <= 1e-11 * (1.0 + std::fmax(scale, std::fabs(b))); }

// The size of a stored slot's rounding: a gradient carries the rounding of
// its variable over a cell width (r ~ 1, u ~ 100, p ~ 1e5, T ~ 300, widths
// ~ 0.2); limiter values and expanded values their own size.
double scale_of(std::uint32_t slot)
{
  if (slot >= MF_SLOT_GRAD_R && slot < MF_SLOT_GRAD_U) return 10.0;
  if (slot >= MF_SLOT_GRAD_U && slot < MF_SLOT_GRAD_P) return 1.0e3;
  if (slot >= MF_SLOT_GRAD_P && slot < MF_SLOT_GRAD_T) return 1.0e6;
  if (slot >= MF_SLOT_GRAD_T && slot < MF_SLOT_GRAD_T + 3) return 1.0e4;
  return 0.0;
}

TEST_P(RankAgreement, PackAndReconstructionIndependentOfThePartition)
{
  const std::vector<std::uint32_t> slots = cell_slots();
  const std::size_t width = slots.size();
  const std::size_t cell_record = 3 + width, face_record = 6 + 2 * kStateValues;
  for (shape kind : {shape::hexa, shape::tetra}) {
    SCOPED_TRACE(kind == shape::hexa ? "hexa" : "tetra");
    TearDown();
    SetUp();
    const grid_fixture::mesh_t mesh = grid_fixture::make_box(4, 4, 4, kind, {1.0, 0.8, 0.6});
    const grid_fixture::written_t written = zone_env::write_shared(dir_ + "/across_z", mesh, g_world_size);
    zone_env::write_shared(dir_ + "/across_x", sorted_along_x(mesh), g_world_size);
    ASSERT_EQ(read_both(), 1);
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr), 1);
    ASSERT_EQ(stage(), 1);

    // The second grid's own cells and its faces with an own cell, from every rank.
    std::vector<double> cells_x, faces_x;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      if (zone->cluster != 1) continue;
      zone_worker_t w = worker_on(zone, sys_);
      const zone_cell_geometry_t cg = zone_cell_geometry(zone);
      const zone_face_geometry_t fg = zone_face_geometry(zone);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      for (std::uint32_t c = 0; c < own; ++c) {
        cells_x.insert(cells_x.end(), cg.of(c) + ZONE_CELL_X, cg.of(c) + ZONE_CELL_X + 3);
        for (std::uint32_t slot : slots) cells_x.push_back(zone->stack.cell[slot][c]);
      }
      for (std::uint32_t f = 0; f < zone->grid.uns.faces.first_boundary; ++f) {
        const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
        if (a >= own && b >= own) continue;
        faces_x.insert(faces_x.end(), fg.of(f) + ZONE_FACE_X, fg.of(f) + ZONE_FACE_X + 3);
        faces_x.insert(faces_x.end(), cg.of(a) + ZONE_CELL_X, cg.of(a) + ZONE_CELL_X + 3);
        const std::vector<double> v = face_values(&w, f);
        faces_x.insert(faces_x.end(), v.begin(), v.end());
      }
    }
    std::map<key_t, std::vector<double>> cells, faces;
    const std::vector<double> all_cells = all_gathered(cells_x), all_faces = all_gathered(faces_x);
    for (std::size_t at = 0; at + cell_record <= all_cells.size(); at += cell_record)
      cells[key_of(&all_cells[at])] = std::vector<double>(all_cells.begin() + static_cast<long>(at + 3),
                                                          all_cells.begin() + static_cast<long>(at + cell_record));
    int twice = 0;
    for (std::size_t at = 0; at + face_record <= all_faces.size(); at += face_record) {
      std::vector<double> v(all_faces.begin() + static_cast<long>(at + 3), all_faces.begin() + static_cast<long>(at + face_record));
      const auto [it, fresh] = faces.emplace(key_of(&all_faces[at]), v);
      if (fresh) continue;
      // A partition face, reconstructed by both its ranks: the same states.
      ++twice;
      const bool turned = key_of(&it->second[0]) != key_of(&v[0]);
      for (int k = 0; k < 2 * kStateValues; ++k)
        EXPECT_TRUE(close(v[3 + k], it->second[3 + (turned ? (k + kStateValues) % (2 * kStateValues) : k)]))
            << "partition face value " << k;
    }
    ASSERT_EQ(cells.size(), written.ncells);
    if (g_world_size > 1) EXPECT_GT(twice, 0);

    // The first grid against them.
    int cells_checked = 0, faces_checked = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      if (zone->cluster != 0) continue;
      zone_worker_t w = worker_on(zone, sys_);
      const zone_cell_geometry_t cg = zone_cell_geometry(zone);
      const zone_face_geometry_t fg = zone_face_geometry(zone);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      for (std::uint32_t c = 0; c < own; ++c) {
        const auto it = cells.find(key_of(cg.of(c) + ZONE_CELL_X));
        ASSERT_NE(it, cells.end());
        for (std::size_t k = 0; k < width; ++k)
          EXPECT_TRUE(close(zone->stack.cell[slots[k]][c], it->second[k], scale_of(slots[k])))
              << "cell " << c << " slot " << slots[k] << ": " << zone->stack.cell[slots[k]][c] << " vs " << it->second[k];
        ++cells_checked;
      }
      for (std::uint32_t f = 0; f < zone->grid.uns.faces.first_boundary; ++f) {
        const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
        if (a >= own && b >= own) continue;
        const auto it = faces.find(key_of(fg.of(f) + ZONE_FACE_X));
        ASSERT_NE(it, faces.end());
        const bool turned = key_of(&it->second[0]) != key_of(cg.of(a) + ZONE_CELL_X);
        const std::vector<double> mine = face_values(&w, f);
        for (int k = 0; k < 2 * kStateValues; ++k) {
          const double want = it->second[3 + (turned ? (k + kStateValues) % (2 * kStateValues) : k)];
          EXPECT_TRUE(close(mine[k], want)) << "face " << f << " value " << k << ": " << mine[k] << " vs " << want;
        }
        ++faces_checked;
      }
    }
    int counts[2] = {cells_checked, faces_checked};
    MPI_Allreduce(MPI_IN_PLACE, counts, 2, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(counts[0], static_cast<int>(written.ncells));
    EXPECT_GT(counts[1], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Marches, RankAgreement,
                         testing::Values(march_case_t{"explicit", TIME_MARCH_EXPLICIT_EULER},
                                         march_case_t{"single pass", TIME_MARCH_IMPLICIT_SP_PETSC}),
                         [](const testing::TestParamInfo<march_case_t>& i) {
                           return i.param.march == TIME_MARCH_EXPLICIT_EULER ? "explicit" : "single_pass";
                         });

}  // namespace
