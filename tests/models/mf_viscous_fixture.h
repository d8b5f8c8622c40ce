#pragma once
// A mean-flow (or equilibrium-gas) system on a converted box with a gas of constant viscosity and
// conductivity (so exact laminar solutions stay exact), fields filled from
// the cell centroids (ghost cells included, so linear fields extend through
// the boundaries), node values set from the node coordinates, and the
// diffusive part of the residual summed by hand from the face kernels the
// system chose.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/bc_eqb_system.h"
#include "models/bc_mf_dispatch.h"
#include "models/sys_eqb.h"
#include "models/sys_eqb_kernels.h"
#include "models/sys_mf.h"
#include "models/sys_mf_diffusive.h"
#include "models/sys_mf_kernels.h"
#include "solver/solver.h"
#include "system/sys_eqb_slots.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_setup.h"
#include "system/sys_uns_diamond.h"
#include "zone/zone_env.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"

namespace mf_viscous {

using grid_fixture::shape;

inline constexpr double kMu = 0.5;   // [Pa s], large so viscous terms dominate rounding
inline constexpr double kKa = 40.0;  // [W/(m K)]

inline double constant_mu(const eos_t*, const molecular_t*, double, double, double) { return kMu; }
inline double constant_ka(const eos_t*, const molecular_t*, double, double, double, double) { return kKa; }
inline double constant_mu_pT(const eos_t*, const molecular_t*, double, double) { return kMu; }
inline double constant_ka_pT(const eos_t*, const molecular_t*, double, double) { return kKa; }
inline int print_nothing(const molecular_t*, std::FILE*) { return 1; }

struct primitive_t {
  double r, u, v, w, p;
};

inline void conserved(const eos_t* eos, const primitive_t& s, double* q)
{
  q[0] = s.r;
  q[1] = s.r * s.u;
  q[2] = s.r * s.v;
  q[3] = s.r * s.w;
  q[4] = s.p / (eos->gamma - 1.0) + 0.5 * s.r * (s.u * s.u + s.v * s.v + s.w * s.w);
}

using field_f = std::function<primitive_t(const double* x)>;

// The five-equation systems the fixture builds: the perfect-gas mean flow,
// or the equilibrium gas on the same gas's closed forms (AUSM+-up fluxes and
// Steger-Warming Jacobians, the schemes it takes).
enum class model_e { mean_flow, equilibrium };

class Fixture : public zone_env::Env {
 public:
  void SetUp() override
  {
    Env::SetUp();
    sys_uns_selection_reset_reports();
    molecular_init();
    eos_init();
    molecular_param_t none[MOLECULAR_PARAM_COUNT] = {};
    ASSERT_NE(molecular_add(unique_next_id(), "constant", none, constant_mu, constant_ka, constant_mu_pT,
                            constant_ka_pT, print_nothing),
              nullptr);
    ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", 0, eos_line().c_str()), 1);
    g_eos_index = 0;
    saved_order_ = g_spatial_order;
    saved_flux_ = g_convection_flux;
    saved_jacobian_ = g_convection_jacobian;
    g_spatial_order = 1;
    dir_ = zone_env::shared_dir("mfvisc");
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = BC_EXTRAP;
  }
  void TearDown() override
  {
    g_spatial_order = saved_order_;
    g_convection_flux = saved_flux_;
    g_convection_jacobian = saved_jacobian_;
    g_eos_index = -1;
    g_axisymmetric = 0;
    Env::TearDown();
    eos_dealloc();
    molecular_dealloc();
  }
  virtual std::string eos_line() const { return "--equation.of.state"; }

  // The system of a "--system" line's options (the boundaries of the box
  // extrapolate unless a test sets their kinds before building).
  int declare(std::vector<std::string> options, bool viscous = true)
  {
    g_solver.solver[PARALLEL_SOLVER_FV].diamond = 0;
    options.push_back(viscous ? "-viscous" : "-inviscid");
    if (model_ == model_e::equilibrium) {
      g_convection_flux = CONVECTION_FLUX_AUSM;
      g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
      sys_ = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_eqb_ctor,
                         viscous ? "--system -type eqb.viscous" : "--system -type eqb.inviscid", options);
      if (sys_) bc_eqb_install_dispatch(sys_);
      return sys_ ? 1 : 0;
    }
    sys_ = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                       viscous ? "--system -type ideal.gas.mf.viscous" : "--system -type ideal.gas.mf.inviscid",
                       options);
    if (!sys_) return 0;
    bc_mf_install_dispatch(sys_);
    return 1;
  }

  int build(shape kind, int nx, int ny, int nz, grid_fixture::point_t length = {1, 1, 1},
            std::function<grid_fixture::point_t(const grid_fixture::point_t&)> map = nullptr)
  {
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(nx * g_world_size, ny, nz, kind, length, map),
                           g_world_size);
    if (!read(dir_ + "/box")) return 0;
    if (g_solver.solver[PARALLEL_SOLVER_FV].diamond && !ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_diamond, nullptr))
      return 0;
    return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr);
  }

  zone_worker_t worker_on(zone_t* zone)
  {
    zone_worker_t w{};
    w.zone = zone;
    w.pack = &zone->stack;
    w.system = sys_;
    w.kernels = zone_kernel_set_of(zone, sys_);
    w.eos = eos_get(0);
    w.molecular = molecular_get(0);
    w.cluster = cluster_of(parallel_designation(), zone->cluster);
    return w;
  }

  zone_set_view_t view(zone_t* zone, zone_set_e s) { return zone_set_view_of(zone, zone_kernel_set_of(zone, sys_), 5, s); }

  // Every cell (ghosts included) from its centroid, expanded; node values
  // (r, p, T, u, v, w) from the node coordinates where the system keeps them.
  void fill(const field_f& field)
  {
    const eos_t* eos = eos_get(0);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = view(zone, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) conserved(eos, field(g.of(c) + ZONE_CELL_X), q.of(c));
      zone_worker_t w = worker_on(zone);
      ASSERT_EQ(model_ == model_e::equilibrium ? sys_eqb_expand_cells_inviscid(&w, 0, zone->ncells)
                                               : sys_mf_expand_cells(&w, 0, zone->ncells),
                1);
      if (zone->stack.cell[ZONE_SLOT_MU])
        for (std::uint32_t c = 0; c < zone->ncells; ++c) zone->stack.cell[ZONE_SLOT_MU][c] = kMu;
      if (!zone->stack.node[0]) continue;
      for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
        const double* x = zone_node_xyz(zone, n);
        const primitive_t s = field(x);
        const double T = s.p / (s.r * eos->R);
        const double values[6] = {s.r, s.p, T, s.u, s.v, s.w};
        for (int k = 0; k < 6; ++k) zone->stack.node[k][n] = values[k];
        if (zone->stack.node[ZONE_NODE_EPSILON]) zone->stack.node[ZONE_NODE_EPSILON][n] = eos->epsilon_pT(eos, s.p, T);
      }
    }
  }

  // Cell gradients of own and halo cells by the system's pack (least-squares
  // weights first when the method needs them).
  void pack_gradients()
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      if (sys_->cell_gradient >= 1 && sys_->cell_gradient <= 3) {
        ASSERT_EQ(sys_uns_gradient_least_square_setup(&w), 1);
      }
      const std::uint32_t n = zone->grid.uns.build.idx_last_neig;
      if (model_ == model_e::equilibrium) {
        ASSERT_EQ(g_spatial_order >= 2 ? sys_eqb_pack_viscous(&w, 0, n) : sys_eqb_pack_first_order_viscous(&w, 0, n), 1);
      } else {
        ASSERT_EQ(sys_mf_pack_cells_viscous(&w, 0, n), 1);
      }
    }
  }

  // The diffusive face fluxes summed per cell: A wf F to the first cell,
  // minus it to the second; 5 doubles per cell of the zone.
  std::vector<double> diffusive_residual(zone_t* zone)
  {
    std::vector<double> sum(5 * static_cast<std::size_t>(zone->ncells), 0.0);
    zone_worker_t w = worker_on(zone);
    const zone_batch_list_t& list = w.kernels->face[FPTR_FACE_RHS_DIFF];
    const zone_face_geometry_t g = zone_face_geometry(zone);
    std::vector<double> out;
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      out.assign(5 * static_cast<std::size_t>(batch.count), 0.0);
      w.face = batch.first;
      w.out_cell = out.data();
      EXPECT_EQ(batch.kernel(&w, batch.first, batch.count), 1);
      for (std::uint32_t i = 0; i < batch.count; ++i) {
        const std::uint32_t f = batch.first + i;
        const double A = g.of(f)[ZONE_FACE_AREA] * g.of(f)[ZONE_FACE_AREA_WEIGHT];
        for (int k = 0; k < 5; ++k) {
          sum[5 * std::size_t{zone->stack.face_cell_0[f]} + k] += A * out[5 * i + k];
          sum[5 * std::size_t{zone->stack.face_cell_1[f]} + k] -= A * out[5 * i + k];
        }
      }
    }
    return sum;
  }

  // The diffusive flux per unit area of one face.
  std::array<double, 5> face_flux(zone_t* zone, std::uint32_t f)
  {
    std::array<double, 5> out{};
    zone_worker_t w = worker_on(zone);
    const zone_kernel_f kernel = zone_batch_kernel_of(&w.kernels->face[FPTR_FACE_RHS_DIFF], f);
    w.face = f;
    w.out_cell = out.data();
    EXPECT_EQ(kernel(&w, f, 1), 1);
    return out;
  }

  // Own cells all of whose faces lead to other own cells.
  static bool inner(const zone_t* zone, std::uint32_t c)
  {
    const uns_cell_t& rec = zone->grid.uns.cell.data[c];
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    for (std::uint32_t k = 0; k < rec.cell_face_count; ++k) {
      const std::uint32_t f = zone->grid.uns.cell_face.data[rec.cell_face_first + k];
      const std::uint32_t other = zone->stack.face_cell_0[f] == c ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
      if (other >= own) return false;
    }
    return true;
  }

  system_t* sys_ = nullptr;
  model_e model_ = model_e::mean_flow;
  std::string dir_;
  int saved_order_ = 1;
  convection_flux_e saved_flux_{};
  convection_jacobian_e saved_jacobian_{};
};

}  // namespace mf_viscous
