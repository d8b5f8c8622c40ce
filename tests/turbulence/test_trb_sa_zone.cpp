// The Spalart-Allmaras kernel library on real zones: a viscous mean flow on a
// box with a Spalart-Allmaras system bound by a test constructor (what a
// constructor of the model would do: claim the model's slots, install its
// selectors and hooks), so that the real kernel choice picks every kernel.
// Checked against exact values: linear fields (gradients, reconstruction,
// diffusive fluxes exact), uniform flows (the mass flux carries nu~), the
// eddy-viscosity law, the derivative of the thin-layer flux, and the update
// checks with their reports.
#include <gtest/gtest.h>
#include <petscvec.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/domain.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/solver_state.h"
#include "flux/flux_fixture.h"
#include "flux/flx_trb_sa.h"
#include "grid/cluster.h"
#include "models/bc_mf.h"
#include "models/mf_viscous_fixture.h"
#include "system/cluster_pass.h"
#include "system/sys_ctor.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "support/petsc_environment.h"
#include "support/run_command.h"
#include "turbulence/sys_trb_sa.h"
#include "turbulence/trb_sa.h"
#include "turbulence/trb_sa_kernels.h"

namespace {

// GoogleTest takes ownership of the environment, so the `new` has no matching delete. The variable
// is here for its initialiser, which registers the PETSc environment before main runs the tests.
const testing::Environment* const g_petsc = testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment());

using grid_fixture::shape;
using mf_viscous::kMu;
using mf_viscous::primitive_t;

// What the test constructor binds.
struct sa_options_t {
  std::int32_t cell_gradient = 1;  // least.square.1: exact for linear fields
  std::int32_t face_gradient = 2;  // thin.layer
  std::int32_t variant = TRB_SA_PLAIN;
};
// The constructor callback has a fixed signature, so the choices of a test reach it through this
// global. SetUp puts the defaults back, so a test has to change it after SetUp and before make,
// which is when bind_spalart_allmaras reads it.
sa_options_t g_options;

// The selectors of a face-gradient method.
select_face_f diffusion_selector(std::int32_t method)
{
  // Method 0 is Hasselbacher, 1 is the diamond, and any other number, the default 2 included,
  // gives the thin layer. diffusion_jacobian_selector has to map the numbers in the same way, or a
  // system would pair the flux of one method with the derivative of another.
  switch (method) {
    case 0: return sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_hasselbacher_;
    case 1: return sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_diamond_;
    default: return sys_uns_compressible_fluid_trb_dnu_face_rhs_diff_thinlayer_;
  }
}
select_face_pair_f diffusion_jacobian_selector(std::int32_t method)
{
  // The same numbering as in diffusion_selector: 0 Hasselbacher, 1 diamond, anything else thin
  // layer. A new method needs a case in both functions, since a forgotten one falls silently to
  // the thin layer.
  switch (method) {
    case 0: return sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_hasselbacher_;
    case 1: return sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_diamond_;
    default: return sys_uns_compressible_fluid_trb_dnu_face_lhs_diff_dig_odg_thinlayer_;
  }
}

int bind_spalart_allmaras(system_t* s, const char*, const std::vector<std::string>&)
{
  // The binding first sets the choices on the system, then claims storage on the solver, and last
  // fills and installs the selector table. It returns 1 on success and 0 when a gradient group
  // cannot be claimed. The name and the arguments of the callback are ignored: what varies comes
  // from g_options.
  solver_t* solver = &g_solver.solver[PARALLEL_SOLVER_FV];
  std::int32_t* cells = solver->cell_slots;
  s->viscous_model = TRB_SA_VISCOUS_MODEL;
  s->turbulence_variant = g_options.variant;
  s->cell_gradient = g_options.cell_gradient;
  s->face_gradient = g_options.face_gradient;
  s->limiter.kind = 0;  // none: the reconstruction of a linear field is exact
  // TimeTermsOfTheOperator relies on this value: its expected time term is one over the cell's
  // step factor times 2.0. With a factor of 0.01 that is 1 / (0.01 * 2) = 50.
  s->ramp_value = 2.0;
  s->print_summary = sys_uns_compressible_fluid_trb_dnu_print_summary;
  s->init_state = sys_uns_compressible_fluid_trb_dnu_init_freestream;
  s->complete_state = sys_trb_sa_complete_reference;
  sys_ctor_request_sets(solver, s, TRB_SA_EQUATIONS, TRB_SA_SETS);
  sys_ctor_request(cells, ZONE_SLOT_MU_T, 1);
  sys_ctor_request(cells, ZONE_SLOT_NU, 1);
  sys_ctor_request(cells, ZONE_CELL_WALL_DISTANCE, 1, -2);
  // Pairs of a first slot and a slot count. The density gradient of the model has its own three
  // slots apart from the flow's ZONE_SLOT_GRAD_R, so the model's gradient kernel does not
  // overwrite what the flow computed; the gradient test checks this with a marker value.
  const int groups[][2] = {{ZONE_SLOT_GRAD_NU, 3}, {ZONE_SLOT_TRB_GRAD_R, 3}, {ZONE_SLOT_TRB_LIMITER_NU, 1}};
  for (const auto& group : groups)
    if (!sys_ctor_request_gradient_group(solver, group[0], group[1])) return 0;
  sys_ctor_request(solver->node_slots, ZONE_NODE_NU, 1);
  sys_ctor_request(solver->node_slots, ZONE_NODE_R, 1);
  // The diamond is switched on for the solver as a whole, and just for method 1. The node values
  // of nu~ and density are claimed above whatever the method is.
  if (s->face_gradient == 1) solver->diamond = 1;
  if (s->cell_gradient >= 1 && s->cell_gradient <= 3) g_least_squares_gradient = 1;
  system_selectors_t& sel = s->select;
  // The empty table clears whatever was there, so a role not assigned below stays unset. `sel` is
  // a reference into the system, so no copy back is needed before the installation.
  sel = {};
  sel.cell[FPTR_CELL_PACK] = sys_uns_compressible_fluid_trb_dnu_packed_cell_;
  sel.cell[FPTR_CELL_XPND] = sys_uns_compressible_fluid_trb_dnu_expand_cell_;
  sel.cell[FPTR_CELL_RHS_SORC] = sys_uns_compressible_fluid_trb_dnu_cell_rhs_sorc_sa_2012_;
  sel.cell[FPTR_CELL_LHS_SORC] = sys_uns_compressible_fluid_trb_dnu_face_lhs_sorc_sa_2012_;
  sel.cell[FPTR_CELL_LHS_DT] = sys_uns_compressible_fluid_trb_dnu_cell_lhs_dt_;
  sel.node[FPTR_NODE_PACK] = sys_uns_compressible_fluid_trb_dnu_packed_node_;
  sel.face[FPTR_FACEF_XPND] = sys_uns_compressible_fluid_trb_dnu_expand_facef_;
  sel.face[FPTR_FACEC_XPND_RHS] = sys_uns_compressible_fluid_trb_dnu_expand_facec_rhs_;
  sel.face[FPTR_FACEC_XPND_LHS] = sys_uns_compressible_fluid_trb_dnu_expand_facec_lhs_;
  sel.face[FPTR_FACE_RHS_CONV] = sys_uns_compressible_fluid_trb_dnu_face_rhs_conv_;
  sel.face[FPTR_FACE_RHS_DIFF] = diffusion_selector(s->face_gradient);
  sel.face[FPTR_FACE_RHS_ZERO] = sys_uns_compressible_fluid_trb_dnu_face_rhs_zero_;
  sel.face[FPTR_FACE_DELTA_ZERO] = sys_uns_compressible_fluid_trb_dnu_face_delta_zero_;
  sel.boundary = sys_uns_compressible_fluid_trb_dnu_face_boundary_condition_;
  sel.face_pair_conv = sys_uns_compressible_fluid_trb_dnu_face_lhs_conv_dig_odg_;
  sel.face_pair_diff = diffusion_jacobian_selector(s->face_gradient);
  sys_uns_install_selection(s);
  return 1;
}

// A linear nu~ and density.
constexpr double kNu0 = 2e-4, kR0 = 1.1, kP = 1.0e5;
const double kGradNu[3] = {3e-4, -1e-4, 2e-4};
const double kGradR[3] = {0.05, 0.02, -0.03};
double nu_of(const double* x) { return kNu0 + kGradNu[0] * x[0] + kGradNu[1] * x[1] + kGradNu[2] * x[2]; }
double rho_of(const double* x) { return kR0 + kGradR[0] * x[0] + kGradR[1] * x[1] + kGradR[2] * x[2]; }

// Saves the global settings the tests change, builds flow and model with make, and hands out
// workers and views bound to the model. A test usually calls make, takes sa_worker for a zone,
// runs the roles it needs with run_role and compares the slots. Tests that loop over
// configurations call TearDown and SetUp themselves between two calls of make.
class SaZone : public mf_viscous::Fixture {
 protected:
  void SetUp() override
  {
    // The base fixture comes first and the registry and the domains after it; TearDown undoes
    // these in the opposite order. The globals are saved here before a test can touch them.
    Fixture::SetUp();
    init_registry_init();
    domain_init();
    saved_dual_ = g_dual_time;
    saved_dt_ = g_dt;
    saved_flux_ = g_convection_flux;
    saved_jacobian_ = g_convection_jacobian;
    saved_run_ = g_trb_sa;
    g_options = {};
    // Starting values for flux and Jacobian, so a test does not inherit what an earlier one chose.
    // Both are restored from the saved copies in TearDown.
    g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
    g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
  }
  void TearDown() override
  {
    g_convection_flux = saved_flux_;
    g_convection_jacobian = saved_jacobian_;
    g_trb_sa = saved_run_;
    g_dual_time = saved_dual_;
    g_dt = saved_dt_;
    // One test points this at its own buffer to act as a run started from a loaded solution.
    // Cleared here, it cannot make a later test look like a restart.
    g_run.load_path = nullptr;
    // The face slots of the zones point into these vectors, so no face kernel may run past this
    // line.
    face_storage_.clear();
    domain_free();
    init_registry_free();
    Fixture::TearDown();
  }

  // The flow and the model on a box (every patch extrapolates unless `kinds`
  // says otherwise), the fields of nu_of and rho_of set, nu~ expanded.
  // With a flux scheme, one the flow takes is declared and `flux` set after.
  int make(int order, std::map<int, bc_type_e> kinds = {}, shape kind = shape::hexa,
           convection_flux_e flux = CONVECTION_FLUX_HLLC_ROE)
  {
    // Returns 1 when flow, model and fields are ready and 0 at the first step that fails, so
    // callers assert on it. The order counts: spatial order and patch types are set before the
    // flow is declared, the model is constructed before the grid is built, and the fields are
    // filled last, once the zones exist.
    g_spatial_order = order;
    for (const auto& [patch, type] : kinds) bc_get(static_cast<std::uint32_t>(patch))->type = type;
    if (!declare({})) return 0;
    // The constructor runs bind_spalart_allmaras, whose slot requests have to be in place before
    // build makes the zones. The class string and the option text stand in the places a command
    // line would fill.
    sa_ = system_ctor(unique_next_id(), "trb", PARALLEL_SOLVER_FV, bind_spalart_allmaras, "--system -type turbulent.sa",
                      {});
    if (!sa_) return 0;
    // Set between the declaration and the build on purpose: the flow is declared with the scheme
    // that was in force before, while the kernels are chosen during the build with this one. That
    // is how a scheme the model has no kernel for reaches the choice.
    g_convection_flux = flux;
    if (!build(kind, 3, 3, 4, {1.0, 1.2, 1.6})) return 0;
    // Velocity and pressure are uniform and the density is linear. The temperature therefore
    // varies from cell to cell, while the velocity has no gradient. The convective Jacobian test
    // reuses the velocity (20, -5, 8) as its reference.
    fill([](const double* x) { return primitive_t{rho_of(x), 20.0, -5.0, 8.0, kP}; });
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      claim_face_slots(zone);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      const zone_set_view_t q = sa_view(zone, ZONE_SET_Q);
      if (!q) return 0;
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        const double* x = g.of(c) + ZONE_CELL_X;
        // The system stores the product rho nu~, which is quadratic in space. Exactness is
        // expected of nu~ itself, which the expansion below recovers by dividing by the density.
        q.of(c)[0] = rho_of(x) * nu_of(x);
        // A made-up distance that grows with z. The offset of 0.1 keeps it away from zero at z =
        // 0, where the source terms that use it could not be evaluated.
        zone->stack.cell[ZONE_CELL_WALL_DISTANCE][c] = 0.1 + x[2];
      }
      for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
        // Node values are written directly from the linear fields. The node kernels take
        // inverse-distance means, which do not in general reproduce a linear field, so a face
        // gradient that reads nodes would no longer be exact.
        zone->stack.node[ZONE_NODE_NU][n] = nu_of(zone_node_xyz(zone, n));
        zone->stack.node[ZONE_NODE_R][n] = rho_of(zone_node_xyz(zone, n));
      }
      // The worker is taken after the face slots are attached and the fields set. The
      // least-squares setup precedes any cell packing, since the gradients computed there depend
      // on it.
      zone_worker_t w = sa_worker(zone);
      if (!sys_uns_gradient_least_square_setup(&w)) return 0;
      // Covers the whole cell range, halos and boundary ghosts included, so nu~ is defined on both
      // sides of a face before any kernel runs.
      if (!sys_uns_compressible_fluid_trb_dnu_expand_cell(&w, 0, zone->ncells)) return 0;
    }
    return 1;
  }

  // The face work slots the face kernels read and write, one double per face.
  void claim_face_slots(zone_t* zone)
  {
    std::vector<std::uint32_t> slots = {ZONE_SLOT_FACE_NU_LEFT, ZONE_SLOT_FACE_NU_RIGHT, ZONE_SLOT_FACE_MU_T,
                                        ZONE_SLOT_FACE_K_T, ZONE_SLOT_FACE_MU};
    // Nine flow quantities per side, in the order the convection test fills them: r, p, T, u, v,
    // w, E, H, c. With the five slots above this makes 5 + 2 * 9 = 23 arrays per zone.
    for (std::uint32_t k = 0; k < 9; ++k) {
      slots.push_back(ZONE_SLOT_FACE_LEFT + k);
      slots.push_back(ZONE_SLOT_FACE_RIGHT + k);
    }
    for (std::uint32_t s : slots) {
      // The outer vector may reallocate as it grows, but that moves the inner vectors and leaves
      // their heap buffers where they are, so pointers taken on earlier rounds stay valid.
      // Resizing an inner vector later would break its slot. The table is the one of the cell
      // slots, yet these entries are indexed by face.
      face_storage_.emplace_back(zone->nfaces, 0.0);
      zone->stack.cell[s] = {face_storage_.back().data(), 1};
    }
    // Has to follow the loop above, which attaches the viscosity slot filled with zeros.
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) zone->stack.cell[ZONE_SLOT_FACE_MU][f] = kMu;
  }

  zone_worker_t sa_worker(zone_t* zone)
  {
    // The worker of the base fixture is rebound to the model: with the flow's system or kernel set
    // the views and batches would be those of the flow. It is returned by value, so the output
    // pointers a test sets on its copy do not reach other workers.
    zone_worker_t w = worker_on(zone);
    w.system = sa_;
    w.kernels = zone_kernel_set_of(zone, sa_);
    return w;
  }
  // The view tests false when the zone does not hold the set. Tests check this for sets that
  // depend on the march, such as ZONE_SET_RKN or the dual-time levels.
  zone_set_view_t sa_view(zone_t* zone, zone_set_e s) { return zone_set_view_of(zone, zone_kernel_set_of(zone, sa_), 1, s); }

  // Runs the batches of a role over the zone: each batch's kernel with out_cell.
  void run_role(zone_t* zone, const zone_batch_list_t& list, std::vector<double>* out = nullptr)
  {
    // A fresh worker per call, so the caller's own output pointers stay untouched. A kernel that
    // reports failure fails the test, but the remaining batches still run.
    zone_worker_t w = sa_worker(zone);
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      // Kernels write their output from index 0 of the batch, so the pointer is moved to the first
      // item. A batch with first = 40 and count = 10 fills entries 40 to 49 of `out`, which lets
      // callers index the result by face or cell number. `out` has to be as long as the range the
      // role covers.
      if (out) w.out_cell = out->data() + batch.first;
      EXPECT_EQ(batch.kernel(&w, batch.first, batch.count), 1);
    }
  }

  static bool own_interior_face(const zone_t* zone, std::uint32_t f)
  {
    // Own cells have the lowest indices, halos follow and boundary ghosts come last. Requiring
    // both cells below the limit drops boundary faces as well as faces shared with another rank,
    // whose halo values the tests do not exchange.
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    return zone->stack.face_cell_0[f] < own && zone->stack.face_cell_1[f] < own;
  }

  // The faces of patch 4 ("zmin") whose interior cell is an own cell.
  static std::uint32_t own_wall_faces(const zone_t* zone)
  {
    const uns_face_range_t& r = zone->grid.uns.faces.bc[4];
    std::uint32_t n = 0;
    // The ghost of a boundary face has the higher index, so the smaller of the two cells is the
    // interior one, whichever side it is on. Tests use the count to decide whether a zone must
    // have met a wall at all, since with several ranks some zones may not touch zmin.
    for (std::uint32_t f = r.first; f < r.first + r.count; ++f)
      n += std::min(zone->stack.face_cell_0[f], zone->stack.face_cell_1[f]) < zone->grid.uns.build.idx_last_own ? 1 : 0;
    return n;
  }

  // Set by make and null until then, so sa_worker and sa_view are of use only after a successful
  // make. The fixture does not delete it.
  system_t* sa_ = nullptr;
  std::vector<std::vector<double>> face_storage_;
  convection_flux_e saved_flux_;
  convection_jacobian_e saved_jacobian_;
  trb_sa_run_t saved_run_;
  std::int32_t saved_dual_ = 0;
  double saved_dt_ = 0.0;
};

TEST_F(SaZone, TheModelsSlotsAreClaimedOnEveryZone)
{
  ASSERT_EQ(make(2), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    // The slots are written as plain numbers, not through the constants the constructor uses, so a
    // shift in the numbering fails here too, not just a missing claim.
    for (std::uint32_t slot : {442u, 443u, 446u, 447u, 448u, 452u, 453u, 454u, 457u, 529u})
      EXPECT_TRUE(zone->stack.cell[slot]) << slot;
    EXPECT_TRUE(zone->stack.node[9]);
    // The rho nu~ slot and the solution set share one memory: a value written through the view of
    // Q is read back through the slot. The boundary test relies on this.
    EXPECT_EQ(zone->stack.cell[ZONE_SLOT_RHO_NU].base, sa_view(zone_zone(z), ZONE_SET_Q).data);
    EXPECT_TRUE(sa_view(zone_zone(z), ZONE_SET_RHS));
    EXPECT_TRUE(sa_view(zone_zone(z), ZONE_SET_DQ));
  }
  EXPECT_EQ(sa_->neq, 1u);
  EXPECT_EQ(sa_->first_slot, 442);
}

TEST_F(SaZone, TheSelectionChoosesTheModelsKernels)
{
  for (int order : {1, 2}) {
    SCOPED_TRACE(order);
    // GoogleTest calls SetUp once before the body and TearDown once after it. Each round therefore
    // closes the previous state and opens a new one, which leaves the last SetUp to be closed by
    // the framework. Without it a second make would declare the flow and the model on top of the
    // first.
    TearDown();
    SetUp();
    ASSERT_EQ(make(order, {{4, BC_NOSLIP_WALL}, {1, BC_INLET}}), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = sa_worker(zone);
      // Three index ranges follow from these limits: own cells in [0, own), halos in [own, neig),
      // boundary ghosts in [neig, ncells). At first order one pack kernel serves own cells and
      // ghosts; at second order the ghosts get a kernel of their own, as they have no gradient to
      // compute.
      const std::uint32_t own = zone->grid.uns.build.idx_last_own, neig = zone->grid.uns.build.idx_last_neig;
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        const zone_kernel_f pack = zone_batch_kernel_of(&w.kernels->cell[FPTR_CELL_PACK], c);
        if (c < own)
          EXPECT_EQ(pack, order == 1 ? sys_uns_compressible_fluid_trb_dnu_pack_first_order
                                     : sys_uns_compressible_fluid_trb_dnu_pack);
        else if (c < neig)
          EXPECT_EQ(pack, ZONE_KERNEL_NONE);  // halos take their values by exchange
        else
          EXPECT_EQ(pack, order == 1 ? sys_uns_compressible_fluid_trb_dnu_pack_first_order
                                     : sys_uns_compressible_fluid_trb_dnu_pack_ghost);
        EXPECT_EQ(zone_batch_kernel_of(&w.kernels->cell[FPTR_CELL_RHS_SORC], c),
                  c < own ? sys_uns_trb_dnu_cell_rhs_sorc_sa_2012 : ZONE_KERNEL_NONE);
      }
      // Boundary faces: the kind of their patch.
      const uns_face_classes_t& classes = zone->grid.uns.faces;
      // One patch of each kind this set-up produces: 0 keeps the extrapolation, 1 was made an
      // inlet and 4 a no-slip wall. For the wall the kind changes three roles at once, namely
      // boundary condition, convection and face expansion; the inlet differs from the
      // extrapolating patch in the boundary condition alone.
      const struct {
        int patch;
        zone_kernel_f kernel;
      } patches[] = {{0, sys_uns_bc_trb_dnu_extrap}, {1, sys_uns_bc_trb_dnu_inlet}, {4, sys_uns_bc_trb_dnu_noslip}};
      for (const auto& p : patches) {
        const uns_face_range_t& r = classes.bc[p.patch];
        for (std::uint32_t f = r.first; f < r.first + r.count; ++f) {
          EXPECT_EQ(zone_batch_kernel_of(&w.kernels->face[FPTR_FACE_BOUNDARY_CONDITION], f), p.kernel) << p.patch;
          EXPECT_EQ(zone_batch_kernel_of(&w.kernels->face[FPTR_FACE_RHS_CONV], f),
                    p.patch == 4 ? sys_uns_flx_trb_dnu_conv_wall : sys_uns_flx_trb_dnu_conv_hllc_roe);
          EXPECT_EQ(zone_batch_kernel_of(&w.kernels->face[FPTR_FACEF_XPND], f),
                    p.patch == 4 ? sys_uns_compressible_fluid_trb_dnu_expand_face_noslip
                                 : sys_uns_compressible_fluid_trb_dnu_expand_face);
        }
      }
    }
  }
}

TEST_F(SaZone, ANotConvectingFluxIsRefusedAtSetUp)
{
  // The flow's fluxes all convect rho nu~; a scheme without such a form
  // ("ausm.dv", as another flow model may take) is refused at the choice.
  sys_uns_selection_reset_reports();
  // The capture has to start before make, because the refusal is reported while the kernels are
  // chosen. The reset before it keeps a report from an earlier test from suppressing this one.
  testing::internal::CaptureStderr();
  const int ok = make(1, {}, shape::hexa, CONVECTION_FLUX_AUSM_DV);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ok, 0);
  // One report is expected, not one per face or zone that is refused.
  EXPECT_EQ(kavex_test::count_occurrences(err, "unimplemented: system 'trb' has no kernel for role "), 1) << err;
  EXPECT_NE(err.find("system 'trb' has no kernel for role " + std::string(zone_fptr_face_name(FPTR_FACE_RHS_CONV))),
            std::string::npos)
      << err;
}

TEST_F(SaZone, EddyViscosityOfTheLawAndTheZonesLargest)
{
  ASSERT_EQ(make(1), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    // The kernel keeps a running record across batches, so it is reset first. With -1 as the
    // starting value even an eddy viscosity of zero takes the record.
    zone->maximal_eddy_viscosity = {-1.0, -1, -1};
    zone_worker_t w = sa_worker(zone);
    run_role(zone, w.kernels->cell[FPTR_CELL_PACK]);
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    const zone_field_t* c = zone->stack.cell;
    double largest = -1.0;
    std::int32_t at = -1;
    for (std::uint32_t k = 0; k < zone->ncells; ++k) {
      const double chi = c[ZONE_SLOT_NU][k] / (kMu / c[ZONE_SLOT_R][k]);
      // The law is rho nu~ times chi^3 / (chi^3 + 357.911), with chi the ratio of nu~ to mu / rho.
      // For chi = 1 the factor is 1 / 358.911, about 0.0028, and for chi = 10 it is 1000 /
      // 1357.911, about 0.74, so small values of nu~ give almost no eddy viscosity.
      const double want = c[ZONE_SLOT_R][k] * c[ZONE_SLOT_NU][k] * chi * chi * chi / (chi * chi * chi + 357.911);
      if (k < own || k >= zone->grid.uns.build.idx_last_neig)
        EXPECT_NEAR(c[ZONE_SLOT_MU_T][k], want, 1e-12 * want + 1e-300) << k;
      // The record belongs to own cells: ghosts also get a viscosity but do not compete. The
      // strict comparison keeps the first of equal cells, as the kernel does.
      if (k < own && c[ZONE_SLOT_MU_T][k] > largest) largest = c[ZONE_SLOT_MU_T][k], at = static_cast<std::int32_t>(k);
    }
    EXPECT_EQ(zone->maximal_eddy_viscosity.value, largest);
    EXPECT_EQ(zone->maximal_eddy_viscosity.cell, at);
    EXPECT_EQ(zone->maximal_eddy_viscosity.orig, static_cast<std::int32_t>(zone->grid.uns.cell.data[at].orig));
    // Equal values: the first own cell keeps the record.
    const zone_set_view_t q = sa_view(zone, ZONE_SET_Q);
    // Density and rho nu~ are made uniform, so the eddy viscosity is equal everywhere and the
    // record depends on the rule for ties alone. A kernel that compared with >= would end on the
    // last own cell instead of cell 0.
    for (std::uint32_t k = 0; k < zone->ncells; ++k) {
      c[ZONE_SLOT_R][k] = 1.0;
      q.of(k)[0] = 1e-3;
    }
    // Writing Q does not change the nu~ slot. Without this expansion the pack kernels would still
    // see the old linear field and the values would not tie.
    ASSERT_EQ(sys_uns_compressible_fluid_trb_dnu_expand_cell(&w, 0, zone->ncells), 1);
    zone->maximal_eddy_viscosity = {-1.0, -1, -1};
    run_role(zone, w.kernels->cell[FPTR_CELL_PACK]);
    EXPECT_EQ(zone->maximal_eddy_viscosity.cell, 0);
  }
}

TEST_F(SaZone, GradientsOfLinearFieldsAreExactAndTheFlowsAreLeftAlone)
{
  ASSERT_EQ(make(2), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    const zone_field_t* c = zone->stack.cell;
    for (std::uint32_t k = 0; k < zone->ncells; ++k)
      for (std::uint32_t d = 0; d < 3; ++d) c[ZONE_SLOT_GRAD_R + d][k] = -7.0;  // the flow's own
    run_role(zone, w.kernels->cell[FPTR_CELL_PACK]);
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    for (std::uint32_t k = 0; k < zone->ncells; ++k) {
      // Ghosts are expected to hold a zero gradient and a limiter of 1, so a reconstruction from a
      // ghost gives back the ghost's own value. Halos are skipped, because no kernel fills them
      // and the test makes no exchange.
      const bool ghost = k >= zone->grid.uns.build.idx_last_neig;
      if (!ghost && k >= own) continue;
      for (std::uint32_t d = 0; d < 3; ++d) {
        EXPECT_NEAR(c[ZONE_SLOT_GRAD_NU + d][k], ghost ? 0.0 : kGradNu[d], 1e-12) << k;
        EXPECT_NEAR(c[ZONE_SLOT_TRB_GRAD_R + d][k], ghost ? 0.0 : kGradR[d], 1e-10) << k;
        EXPECT_EQ(c[ZONE_SLOT_GRAD_R + d][k], -7.0) << k;
      }
      if (ghost) EXPECT_EQ(c[ZONE_SLOT_TRB_LIMITER_NU][k], 1.0) << k;
    }
  }
}

TEST_F(SaZone, FaceValuesOfNuTilde)
{
  ASSERT_EQ(make(2), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    // The reconstruction reads the cell gradients, so the packing has to run before it.
    run_role(zone, w.kernels->cell[FPTR_CELL_PACK]);
    run_role(zone, w.kernels->face[FPTR_FACEC_XPND_RHS]);
    const zone_field_t* c = zone->stack.cell;
    const zone_face_geometry_t fg = zone_face_geometry(zone);
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
      if (own_interior_face(zone, f)) {
        // A linear field reconstructs exactly to the face centroid.
        const double want = nu_of(fg.of(f) + ZONE_FACE_X);
        EXPECT_NEAR(c[ZONE_SLOT_FACE_NU_LEFT][f], want, 1e-15) << f;
        EXPECT_NEAR(c[ZONE_SLOT_FACE_NU_RIGHT][f], want, 1e-15) << f;
      } else if (static_cast<const std::uint64_t*>(zone->face_flags.data)[f] & FACE_FLAG_BOUNDARY) {
        // On boundary faces both sides take the plain cell values, with no extrapolation to the
        // face, even at second order.
        EXPECT_EQ(c[ZONE_SLOT_FACE_NU_LEFT][f], c[ZONE_SLOT_NU][a]) << f;
        EXPECT_EQ(c[ZONE_SLOT_FACE_NU_RIGHT][f], c[ZONE_SLOT_NU][b]) << f;
      }
    }
    // The floor of a reconstruction, and the first-order copy without one.
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    // Searches for the first face between two own cells, so that the change below goes through the
    // reconstruction and not through the boundary copy.
    std::uint32_t f = 0;
    while (f < zone->nfaces && !own_interior_face(zone, f)) ++f;
    ASSERT_LT(f, zone->nfaces);
    const std::uint32_t a = zone->stack.face_cell_0[f];
    ASSERT_LT(a, own);
    // The gradients in this field are of the order of 1e-4, so the reconstructed value stays close
    // to -1 and has to meet the floor of 1e-20. The first-order kernel has no floor and returns
    // the -1 as it is.
    c[ZONE_SLOT_NU][a] = -1.0;
    ASSERT_EQ(sys_uns_compressible_fluid_trb_dnu_face_states(&w, f, 1), 1);
    EXPECT_EQ(c[ZONE_SLOT_FACE_NU_LEFT][f], 1e-20);
    ASSERT_EQ(sys_uns_compressible_fluid_trb_dnu_face_states_first_order(&w, f, 1), 1);
    EXPECT_EQ(c[ZONE_SLOT_FACE_NU_LEFT][f], -1.0);
    // The floor must let a NaN through. Were it replaced by 1e-20, a broken solution would look
    // valid to what follows.
    c[ZONE_SLOT_NU][a] = NAN;
    ASSERT_EQ(sys_uns_compressible_fluid_trb_dnu_face_states(&w, f, 1), 1);
    EXPECT_TRUE(std::isnan(c[ZONE_SLOT_FACE_NU_LEFT][f]));
  }
}

TEST_F(SaZone, FaceEddyViscosityAndConductivity)
{
  ASSERT_EQ(make(1, {{4, BC_NOSLIP_WALL}}), 1);
  const eos_t* eos = eos_get(0);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    run_role(zone, w.kernels->face[FPTR_FACEF_XPND]);
    const zone_field_t* c = zone->stack.cell;
    const auto* flags = static_cast<const std::uint64_t*>(zone->face_flags.data);
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
      // On a no-slip face the eddy viscosity and conductivity are exactly zero, not the mean of
      // the two cells.
      if (flags[f] & BCF_NOSLIP) {
        EXPECT_EQ(c[ZONE_SLOT_FACE_MU_T][f], 0.0);
        EXPECT_EQ(c[ZONE_SLOT_FACE_K_T][f], 0.0);
        continue;
      }
      const double rho = 0.5 * (c[ZONE_SLOT_R][a] + c[ZONE_SLOT_R][b]);
      const double nu = 0.5 * (c[ZONE_SLOT_NU][a] + c[ZONE_SLOT_NU][b]);
      const double mu_t = trb_sa_eddy_viscosity(rho, nu, kMu);
      // The law is applied to the averaged density and nu~, which differs from averaging the two
      // cell viscosities because the law is not linear. The heat capacity is taken at the same
      // averaged state, with the uniform pressure of the set-up. For example, cp = 1000 and mu_t =
      // 9e-4 give a conductivity of 1000 * 9e-4 / 0.9 = 1.
      const double cp = eos->cp_fn(eos, rho, kP, 0.5 * (c[ZONE_SLOT_T][a] + c[ZONE_SLOT_T][b]));
      EXPECT_DOUBLE_EQ(c[ZONE_SLOT_FACE_MU_T][f], mu_t) << f;
      EXPECT_NEAR(c[ZONE_SLOT_FACE_K_T][f], cp * mu_t / 0.9, 1e-12 * cp * mu_t) << f;
    }
  }
}

TEST_F(SaZone, NodeValuesAreInverseDistanceMeans)
{
  ASSERT_EQ(make(1, {{4, BC_NOSLIP_WALL}}), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    const auto* node_flags = static_cast<const std::uint32_t*>(zone->node_flags.data);
    std::uint32_t noslip_nodes = 0;
    for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
      // The kernels are called directly, one node at a time and chosen by the node's own flag, so
      // this checks their arithmetic and not the selection.
      ASSERT_EQ((node_flags[n] & BCF_NOSLIP) ? sys_uns_compressible_fluid_trb_dnu_pack_node_noslip(&w, n, 1)
                                              : sys_uns_compressible_fluid_trb_dnu_pack_node(&w, n, 1),
                1);
      noslip_nodes += (node_flags[n] & BCF_NOSLIP) ? 1 : 0;
      const uns_node_t& rec = zone->grid.uns.node.data[n];
      double W = 0.0, S = 0.0;
      const double* xn = zone_node_xyz(zone, n);
      for (std::uint32_t k = 0; k < rec.node_cell_count; ++k) {
        const std::uint32_t c = zone->grid.uns.node_cell.data[rec.node_cell_first + k];
        const double* xc = g.of(c) + ZONE_CELL_X;
        const double d = std::sqrt((xn[0] - xc[0]) * (xn[0] - xc[0]) + (xn[1] - xc[1]) * (xn[1] - xc[1]) +
                                   (xn[2] - xc[2]) * (xn[2] - xc[2]));
        // Weights are inverse distances. Two cells at distances 1 and 2 holding 3 and 6 give W =
        // 1.5 and S = 3 + 3 = 6, so the node gets 4, nearer to the closer cell's value.
        W += 1.0 / d;
        S += zone->stack.cell[ZONE_SLOT_NU][c] / d;
      }
      // No wall value at no-slip nodes: the same mean, ghosts included.
      EXPECT_NEAR(zone->stack.node[ZONE_NODE_NU][n], S / W, 1e-15) << n;
    }
    if (own_wall_faces(zone) > 0) EXPECT_GT(noslip_nodes, 0u);
    ASSERT_EQ(sys_uns_compressible_fluid_trb_dnu_pack_node_zero(&w, 0, zone->nnodes), 1);
    for (std::uint32_t n = 0; n < zone->nnodes; ++n) EXPECT_EQ(zone->stack.node[ZONE_NODE_NU][n], 0.0);
  }
}

// (mu + rho_f nu_f) / sigma (grad nu~ . n) with the exact gradient on every
// face between own cells, for every face gradient.
TEST_F(SaZone, DiffusiveFluxesOfALinearFieldAreExact)
{
  for (std::int32_t method : {2, 0, 1}) {
    SCOPED_TRACE(method);
    TearDown();
    SetUp();
    // Has to come after SetUp, which resets the options, and before make, whose constructor picks
    // the flux and Jacobian selectors from this number.
    g_options.face_gradient = method;
    ASSERT_EQ(make(2), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = sa_worker(zone);
        // Face gradients that draw on the cell gradients need this first.
        run_role(zone, w.kernels->cell[FPTR_CELL_PACK]);
      // Filled with NaN, so a face that no batch covers fails the comparison instead of passing
      // with a stale number.
      std::vector<double> out(zone->nfaces, NAN);
      run_role(zone, w.kernels->face[FPTR_FACE_RHS_DIFF], &out);
      const zone_field_t* c = zone->stack.cell;
      const zone_face_geometry_t fg = zone_face_geometry(zone);
      std::uint32_t checked = 0;
      for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
        if (!own_interior_face(zone, f)) continue;
        const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
        const double rho = 0.5 * (c[ZONE_SLOT_R][a] + c[ZONE_SLOT_R][b]);
        const double nu = 0.5 * (c[ZONE_SLOT_NU][a] + c[ZONE_SLOT_NU][b]);
        const double* n = fg.of(f) + ZONE_FACE_NX;
        // Dividing by 2/3 is a factor of 1.5. On a face whose normal is (1, 0, 0) the gradient
        // gives 3e-4, so the expected flux is 4.5e-4 * (mu + rho nu~), with rho and nu~ the means
        // of the two cells.
        const double want = (kMu + rho * nu) / (2.0 / 3.0) * trb_dot3(kGradNu, n);
        EXPECT_NEAR(out[f], want, 1e-12 * std::fabs(kMu * 3e-4)) << f;
        ++checked;
      }
      // Guards against an empty pass: without it a zone where the filter rejects all faces would
      // count as correct.
      EXPECT_GT(checked, 0u);
    }
  }
}

TEST_F(SaZone, ConvectionCarriesNuTildeOnTheFlowsMassFlux)
{
  const struct {
    convection_flux_e flux;
    const char* name;
  } fluxes[] = {{CONVECTION_FLUX_HLLC_ROE, "hllc.roe"}, {CONVECTION_FLUX_HLLC_DAVIS, "hllc.davis"},
                {CONVECTION_FLUX_AUSM, "ausm"}};
  for (const auto& s : fluxes) {
    SCOPED_TRACE(s.name);
    TearDown();
    SetUp();
    g_convection_flux = s.flux;
    ASSERT_EQ(make(1), 1);
    const eos_t* eos = eos_get(0);
    // Both sides of a face get this same state, so there is no jump and the upwind flux reduces to
    // the exact flux of the state.
    const double r = 1.2, u = 800.0, v = -30.0, wv = 10.0;  // supersonic along x
    const flx_mf_state_t state = flux_test::state(*eos, r, u, v, wv, kP);
    // The order has to match the nine consecutive slots after ZONE_SLOT_FACE_LEFT and
    // ZONE_SLOT_FACE_RIGHT. The face states are written here by hand, so no expansion role runs
    // before the flux.
    const double values[9] = {state.r, state.p, state.T, state.u, state.v, state.w, state.E, state.H, state.c};
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = sa_worker(zone);
      const zone_field_t* c = zone->stack.cell;
      for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
        for (std::uint32_t k = 0; k < 9; ++k) c[ZONE_SLOT_FACE_LEFT + k][f] = c[ZONE_SLOT_FACE_RIGHT + k][f] = values[k];
        c[ZONE_SLOT_FACE_NU_LEFT][f] = c[ZONE_SLOT_FACE_NU_RIGHT][f] = 3e-4;
      }
      std::vector<double> out(zone->nfaces, NAN);
      run_role(zone, w.kernels->face[FPTR_FACE_RHS_CONV], &out);
      const zone_face_geometry_t fg = zone_face_geometry(zone);
      for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
        if (!own_interior_face(zone, f)) continue;
        const double* n = fg.of(f) + ZONE_FACE_NX;
        // The mass flux through the face, times nu~, is the flux of rho nu~. For the normal (1, 0,
        // 0) it is 1.2 * 800 = 960, and the expected flux is 3e-4 * 960 = 0.288.
        const double mass = r * (u * n[0] + v * n[1] + wv * n[2]);
        EXPECT_NEAR(out[f], 3e-4 * mass, 1e-12 * r * u * 3e-4) << f;
      }
    }
  }
}

// The thin-layer Jacobian blocks of a linear field are the derivatives of
// the thin-layer flux with respect to rho nu~ of either cell.
TEST_F(SaZone, DiffusiveJacobiansAreTheFluxsDerivatives)
{
  ASSERT_EQ(make(2, {{4, BC_NOSLIP_WALL}}), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    run_role(zone, w.kernels->cell[FPTR_CELL_PACK]);
    zone_field_t* c = zone->stack.cell;
    const auto* flags = static_cast<const std::uint64_t*>(zone->face_flags.data);
    std::uint32_t walls = 0, inner = 0;
    for (std::uint32_t f = 0; f < zone->nfaces; ++f)
      for (int side : {0, 1}) {  // the row cell: the face's first cell, then its second
        // A face is visited twice, once for the matrix row of either cell, and the two visits have
        // separate roles. A visit without a kernel is skipped, as for a row that belongs to a
        // ghost.
        const zone_kernel_f kernel =
            zone_batch_kernel_of(&w.kernels->face[side ? FPTR_FACE_DIG_ODG_DIFF_R : FPTR_FACE_DIG_ODG_DIFF_L], f);
        if (kernel == ZONE_KERNEL_NONE) continue;
        // The neighbour block starts from a marker of -5, so a kernel that leaves it alone can be
        // told from one that writes a zero.
        double dig = 0.0, odg = -5.0, speed = 0.0;
        w.out_cell_0 = &dig, w.out_cell_1 = &odg, w.out_cell = &speed;
        // The face normal has one fixed direction. The sign turns it to point out of the row cell,
        // which is the second cell when `side` is 1; `a` and `b` below are swapped to match.
        w.face_scalar = side ? -1.0 : 1.0;
        ASSERT_EQ(kernel(&w, f, 1), 1);
        const std::uint32_t a = side ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
        const std::uint32_t b = side ? zone->stack.face_cell_0[f] : zone->stack.face_cell_1[f];
        if (flags[f] & BCF_NOSLIP) {
          EXPECT_EQ(kernel, sys_uns_jac_trb_dnu_diff_dig_odg_wall);
          EXPECT_EQ(odg, -5.0);  // the neighbour block is left as it was
          const zone_cell_geometry_t g = zone_cell_geometry(zone);
          const double delta = std::fabs(g.of(b)[ZONE_CELL_Z] - g.of(a)[ZONE_CELL_Z]);
          // The ghost behind the wall mirrors nu~ with opposite sign, so the difference across the
          // face is -2 nu~ over the distance delta. Times mu / (2/3) this gives -3 mu nu~ / delta,
          // and since the unknown is rho nu~ the derivative carries a further 1 / rho. The centres
          // differ in z only, as patch 4 is normal to z.
          EXPECT_NEAR(dig, -3.0 * kMu / (c[ZONE_SLOT_R][a] * delta), 1e-10 * kMu / delta) << f;
          ++walls;
          continue;
        }
        if (!own_interior_face(zone, f)) continue;
        EXPECT_EQ(kernel, sys_uns_jac_trb_dnu_diff_dig_odg_thinlayer);
        // Central differences of the thin-layer flux kernel, along the
        // normal out of the row cell.
        const double sign = side ? -1.0 : 1.0;
        auto flux = [&](std::uint32_t cell, double dq) {
          const double saved = c[ZONE_SLOT_NU][cell];
          // The derivative is taken with respect to rho nu~ at fixed density, so a step dq in the
          // unknown becomes dq / rho in nu~. The cell value is put back before returning, because
          // the next evaluation starts from it.
          c[ZONE_SLOT_NU][cell] = saved + dq / c[ZONE_SLOT_R][cell];
          double out = 0.0;
          // The worker now points at a local of the lambda. That does no harm because the output
          // pointers are set again at the start of the next visit, before a kernel is called.
          w.out_cell = &out;
          EXPECT_EQ(sys_uns_flx_trb_dnu_diff_thinlayer(&w, f, 1), 1);
          c[ZONE_SLOT_NU][cell] = saved;
          return sign * out;
        };
        const double h = 1e-6;
        // The flux is a product of two factors linear in nu~, so a central difference has no
        // truncation error and the tolerance has to cover just rounding.
        const double d_a = (flux(a, h) - flux(a, -h)) / (2.0 * h);
        const double d_b = (flux(b, h) - flux(b, -h)) / (2.0 * h);
        EXPECT_NEAR(dig, d_a, 1e-6 * std::fabs(d_a)) << f;
        EXPECT_NEAR(odg, d_b, 1e-6 * std::fabs(d_b)) << f;
        ++inner;
      }
    EXPECT_GT(inner, 0u);
    if (own_wall_faces(zone) > 0) EXPECT_GT(walls, 0u);
  }
}

TEST_F(SaZone, ConvectiveJacobianKernelsLeaveTheTransportSpeed)
{
  g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
  ASSERT_EQ(make(1, {{4, BC_NOSLIP_WALL}}), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    const auto* flags = static_cast<const std::uint64_t*>(zone->face_flags.data);
    std::uint32_t walls = 0;
    for (std::uint32_t f = 0; f < zone->nfaces; ++f)
      for (int side : {0, 1}) {
        const zone_kernel_f kernel =
            zone_batch_kernel_of(&w.kernels->face[side ? FPTR_FACE_DIG_ODG_CONV_R : FPTR_FACE_DIG_ODG_CONV_L], f);
        if (kernel == ZONE_KERNEL_NONE) continue;
        // Both blocks start from the marker here: at a wall the kernel must write a zero to the
        // diagonal block and leave the neighbour block untouched.
        double dig = -5.0, odg = -5.0, speed = 0.0;
        w.out_cell_0 = &dig, w.out_cell_1 = &odg, w.out_cell = &speed;
        w.face_scalar = side ? -1.0 : 1.0;
        ASSERT_EQ(kernel(&w, f, 1), 1);
        if (flags[f] & BCF_NOSLIP) {
          EXPECT_EQ(kernel, sys_uns_jac_trb_dnu_conv_dig_odg_wall);
          EXPECT_EQ(dig, 0.0);
          EXPECT_EQ(odg, -5.0);
          ++walls;
          continue;
        }
        EXPECT_EQ(kernel, sys_uns_jac_trb_dnu_conv_dig_odg_hllc_roe);
        // The flow runs at (20, -5, 8) m/s: the advective form's speed is the
        // normal velocity out of the row cell, the blocks those of the upwind side.
        const double* n = zone_face_geometry(zone).of(f) + ZONE_FACE_NX;
        const double un = (side ? -1.0 : 1.0) * (20.0 * n[0] - 5.0 * n[1] + 8.0 * n[2]);
        EXPECT_NEAR(speed, un, 1e-6 * 20.0) << f;
        // Where the flow leaves the row cell both blocks vanish. Where it enters, the two blocks
        // are opposite: a speed of -8 gives a diagonal of 8 and a neighbour block of -8. They
        // cancel for equal values in both cells, so a uniform field has no convective
        // contribution.
        if (speed > 0.0) {
          EXPECT_EQ(dig, 0.0);
          EXPECT_EQ(odg, 0.0);
        } else {
          EXPECT_EQ(dig, -speed);
          EXPECT_EQ(odg, speed);
        }
      }
    if (own_wall_faces(zone) > 0) EXPECT_GT(walls, 0u);
  }
}

TEST_F(SaZone, SourcesAndTheirDerivativesGatherTheCell)
{
  ASSERT_EQ(make(2), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    // The source kernels read the model's gradients, which this packing computes; the two roles
    // after it just gather them.
    run_role(zone, w.kernels->cell[FPTR_CELL_PACK]);
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    std::vector<double> rhs(zone->ncells, NAN), lhs(zone->ncells, NAN);
    run_role(zone, w.kernels->cell[FPTR_CELL_RHS_SORC], &rhs);
    run_role(zone, w.kernels->cell[FPTR_CELL_LHS_SORC], &lhs);
    const zone_field_t* c = zone->stack.cell;
    for (std::uint32_t k = 0; k < own; ++k) {
      // The same point function is evaluated from independently gathered inputs. The gradients of
      // density and nu~ are the exact constants, not the computed slots, so a kernel that read the
      // wrong gradient slot would be noticed.
      trb_sa_cell_t x{};
      x.rho = c[ZONE_SLOT_R][k];
      x.mu = c[ZONE_SLOT_MU][k];
      x.nu = c[ZONE_SLOT_NU][k];
      for (std::uint32_t i = 0; i < 9; ++i) x.grad_u[i] = c[ZONE_SLOT_GRAD_U + i][k];
      for (std::uint32_t i = 0; i < 3; ++i) {
        x.grad_rho[i] = kGradR[i];
        x.grad_nu[i] = kGradNu[i];
      }
      x.c = c[ZONE_SLOT_C][k];
      const double d = c[ZONE_CELL_WALL_DISTANCE][k];
      EXPECT_NEAR(rhs[k], flx_trb_sa_source(x, d, false), 1e-9 * std::fabs(flx_trb_sa_source(x, d, false))) << k;
      // The cell's faces close, so its gradient does not change with its own value.
      double g[3];
      // Justifies the zero vector passed to the derivative below. If a cell's gradient did depend
      // on its own value, the expected number would need that term.
      trb_sa_gradient_self_derivative(&w, k, g);
      EXPECT_LT(std::fabs(g[0]) + std::fabs(g[1]) + std::fabs(g[2]), 1e-9) << k;
      const double zero[3] = {0.0, 0.0, 0.0};
      EXPECT_NEAR(lhs[k], jac_trb_sa_source(x, d, zero, false), 1e-9 * std::fabs(jac_trb_sa_source(x, d, zero, false)))
          << k;
    }
  }
}

// ---- update checks ----------------------------------------------------------------------------

TEST_F(SaZone, PositivityReportsEachNonFiniteOwnCellByTheKernelsName)
{
  ASSERT_EQ(make(1), 1);
  const march_stage_t stage{0.5, 0.25, 1.0, 1.0};
  struct form_t {
    const char* name;
    system_op_f op;
    const char* reported;
    bool local_solution;
  };
  // The three forms differ in where the increment comes from and in the name they report: the
  // first two read the DQ set, the last one the local PETSc array.
  const form_t forms[] = {
      {"rk", sys_uns_compressible_fluid_trb_dnu_positivity_rk, "turbulent-dnu", false},
      {"plain", sys_uns_compressible_fluid_trb_dnu_positivity, "turbulent-rdnu", false},
      {"petsc", sys_uns_compressible_fluid_trb_dnu_positivity_petsc, "turbulent-rdnu", true},
  };
  for (const form_t& form : forms)
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      SCOPED_TRACE(form.name);
      zone_t* zone = zone_zone(z);
      zone_worker_t w = sa_worker(zone);
      w.stage = &stage;
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      const zone_set_view_t dq = sa_view(zone, ZONE_SET_DQ), rk = sa_view(zone, ZONE_SET_RKN);
      // The local PETSc rows of the own cells, as the PETSc marches number them.
      for (std::uint32_t k = 0; k < own; ++k) zone->grid.uns.cell.data[k].petsc_local = k;
      std::vector<double> x_loc(own, 0.0);
      sa_->petsc_system[0].x_loc = form.local_solution ? x_loc.data() : nullptr;
      for (std::uint32_t k = 0; k < zone->ncells; ++k) {
        dq.of(k)[0] = -1e6;  // a negative prediction passes: the floor follows the update
        if (rk) rk.of(k)[0] = 0.0;
      }
      const zone_range_t all{0, zone->ncells, 1};
      // The counter is global, so it is set back for each form and zone before the single report
      // is counted.
      g_solver.report.positivity_reports = 0;
      EXPECT_EQ(form.op(&w, all), 1);
      // A ghost and a halo with a value that is not a number are not checked.
      dq.of(zone->ncells - 1)[0] = NAN;
      // The first halo cell follows directly after the own cells. It exists only when the zone has
      // neighbours; on a single rank this index could be a boundary ghost.
      if (zone->grid.uns.build.idx_last_neig > own) dq.of(own)[0] = NAN;
      EXPECT_EQ(form.op(&w, all), 1);
      const std::uint32_t bad = own / 2;
      // The bad value goes where the form reads its increment, and the two branches cover both
      // kinds of non-finite number, infinity and NaN.
      if (form.local_solution)
        x_loc[zone->grid.uns.cell.data[bad].petsc_local] = INFINITY;
      else
        dq.of(bad)[0] = NAN;
      testing::internal::CaptureStderr();
      EXPECT_EQ(form.op(&w, all), 0);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(g_solver.report.positivity_reports, 1u);
      char name[64];
      // The name is padded to 15 characters: "turbulent-dnu" has 13 and gets two extra blanks,
      // "turbulent-rdnu" has 14 and gets one.
      std::snprintf(name, sizeof name, "non physical %15s (positivity check): ", form.reported);
      EXPECT_EQ(kavex_test::count_occurrences(err, name), 1) << err;
      char cell[32];
      // The report counts cells from 1 and uses the original numbering of the grid, not the index
      // inside the zone.
      std::snprintf(cell, sizeof cell, "cell: %6d", static_cast<int>(zone->grid.uns.cell.data[bad].orig + 1));
      EXPECT_NE(err.find(cell), std::string::npos) << err;
      // x_loc dies at the end of this round, so the system must not keep a pointer to it.
      sa_->petsc_system[0].x_loc = nullptr;
    }
}

TEST_F(SaZone, TheFloorRaisesLowValuesAndLeavesNaN)
{
  ASSERT_EQ(make(1), 1);
  // TearDown puts the saved model settings back, so this floor does not reach other tests.
  g_trb_sa.floor = 1e-12;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    const zone_set_view_t q = sa_view(zone, ZONE_SET_Q);
    q.of(0)[0] = -3.0;
    q.of(1)[0] = NAN;
    q.of(2)[0] = 0.5e-12;
    q.of(3)[0] = 7.0;
    // Covers cells 0 to 3. Values below the floor, negative or just too small, become 1e-12, the
    // 7.0 is left as it is, and the NaN stays so that a later check can still find it.
    ASSERT_EQ(sys_uns_compressible_fluid_trb_dnu_realizability(&w, {0, 4, 1}), 1);
    EXPECT_EQ(q.of(0)[0], 1e-12);
    EXPECT_TRUE(std::isnan(q.of(1)[0]));
    EXPECT_EQ(q.of(2)[0], 1e-12);
    EXPECT_EQ(q.of(3)[0], 7.0);
  }
}

// ---- boundaries and initial states ----------------------------------------------------------

TEST_F(SaZone, BoundaryKernelsSetTheGhostsByKind)
{
  // The free stream runs along x, so it crosses the xmin and xmax patches and is tangential to
  // ymin. That tangential direction is what makes the "inout" patch take its copying branch.
  g_freestream.u = {120.0, 1};
  g_freestream.v = {0.0, 1};
  g_freestream.w = {0.0, 1};
  // xmin an inlet with its own nu~ ratio, xmax an outlet, zmin a no-slip wall,
  // ymin "inout" (the free stream runs along it), the rest extrapolate.
  bc_get(0)->param.trb_dnu = {6.0, 1};
  ASSERT_EQ(make(1, {{0, BC_INLET}, {1, BC_OUTLET}, {2, BC_INOUT}, {4, BC_NOSLIP_WALL}}), 1);
  // Prepares the reference states of the conditions, which the inflow kernel and the expected
  // value below both read. It has to run before the boundary role.
  ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    const zone_field_t* c = zone->stack.cell;
    // Ghosts start from a marker so that a kernel which writes nothing is caught. Interior cells
    // get one known eddy viscosity, whose copy or mirrored value can then be recognised in the
    // ghost.
    for (std::uint32_t k = zone->grid.uns.build.idx_last_neig; k < zone->ncells; ++k)
      c[ZONE_SLOT_MU_T][k] = c[ZONE_SLOT_NU][k] = -99.0;
    for (std::uint32_t k = 0; k < zone->grid.uns.build.idx_last_neig; ++k) c[ZONE_SLOT_MU_T][k] = 1e-3;
    run_role(zone, w.kernels->face[FPTR_FACE_BOUNDARY_CONDITION]);
    const auto* flags = static_cast<const std::uint64_t*>(zone->face_flags.data);
    for (int patch : {0, 1, 2, 4}) {
      const uns_face_range_t& r = zone->grid.uns.faces.bc[patch];
      for (std::uint32_t f = r.first; f < r.first + r.count; ++f) {
        // The ghost may be either cell of a boundary face; the flag tells which. Assuming one
        // fixed side would compare the wrong pair on some faces.
        const bool second = flags[f] & FACE_FLAG_GHOST_IS_CELL_1;
        const std::uint32_t i = second ? zone->stack.face_cell_0[f] : zone->stack.face_cell_1[f];
        const std::uint32_t g = second ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
        const double q_i = c[ZONE_SLOT_RHO_NU][i], q_g = c[ZONE_SLOT_RHO_NU][g];
        switch (patch) {
          case 0: {  // inflow: 6 mu / rho of the condition's state, the law's eddy viscosity
            const double* record = bc_mf_cluster_record(w.cluster, 0);
            ASSERT_NE(record, nullptr);
            // nu~ comes from the density of the condition's state, but rho nu~ and the eddy
            // viscosity are formed with the density in the ghost itself. The two densities need
            // not agree.
            const double nu_b = 6.0 * kMu / record[ZONE_SLOT_R];
            EXPECT_NEAR(c[ZONE_SLOT_NU][g], nu_b, 1e-12 * nu_b);
            EXPECT_NEAR(q_g, c[ZONE_SLOT_R][g] * nu_b, 1e-12 * nu_b);
            EXPECT_NEAR(c[ZONE_SLOT_MU_T][g], trb_sa_eddy_viscosity(c[ZONE_SLOT_R][g], nu_b, kMu), 1e-12 * kMu);
            break;
          }
          case 1:  // outflow copies
          case 2:  // the reference velocity runs along the face: copy
            EXPECT_EQ(q_g, q_i);
            EXPECT_EQ(c[ZONE_SLOT_MU_T][g], 1e-3);
            // The copy is made of rho nu~. The ghost's nu~ is that product over the ghost's
            // density, so it differs from the interior nu~ when the densities differ.
            EXPECT_DOUBLE_EQ(c[ZONE_SLOT_NU][g], q_i / c[ZONE_SLOT_R][g]);
            break;
          default:  // no-slip mirror
            // With opposite signs the mean of the two cells is zero on the face, which agrees with
            // nu~ vanishing at the wall.
            EXPECT_EQ(q_g, -q_i);
            EXPECT_EQ(c[ZONE_SLOT_MU_T][g], -1e-3);
        }
      }
    }
  }
}

TEST_F(SaZone, FreeStreamInitialisationFillsEveryCell)
{
  ASSERT_EQ(make(1), 1);
  // Computes the free-stream state of the cluster and sets the floor of the model. Both are read
  // below, so this comes before the zones are visited.
  ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_initialize_freestream, nullptr),
            1);
  const double floor = g_trb_sa.floor;
  EXPECT_GT(floor, 0.0);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    ASSERT_EQ(sys_uns_trb_dnu_cell_init_freestream(&w, {0, zone->ncells, 1}), 1);
    const double* state = w.cluster->freestream[0].values;
    // With a ratio of 3, nu~ is 3 mu / rho and the density cancels in the product, so every cell
    // is expected to hold 3 mu.
    const double want = state[ZONE_SLOT_R] * 3.0 * kMu / state[ZONE_SLOT_R];
    const zone_set_view_t q = sa_view(zone, ZONE_SET_Q);
    for (std::uint32_t k = 0; k < zone->ncells; ++k) EXPECT_DOUBLE_EQ(q.of(k)[0], want);
    EXPECT_DOUBLE_EQ(floor, 1e-20 * want);
    // The summary of the designated master.
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    const int printed = sys_uns_compressible_fluid_trb_dnu_print_summary(sa_, stream);
    // The buffer and size of a memory stream are valid only after a flush or close, so the stream
    // is closed before the text is read. The buffer belongs to the caller and is freed once it has
    // been copied.
    std::fclose(stream);
    const std::string out(text, size);
    std::free(text);
    // Rank 0 alone prints. Elsewhere the function returns 0 and must leave the stream empty.
    if (g_world_rank == 0) {
      EXPECT_EQ(printed, 1);
      EXPECT_NE(out.find("kw-model\n"), std::string::npos) << out;
      char line[128];
      std::snprintf(line, sizeof line, " %16s = %+.14e %s\n", "trb-dnu", 3.0 * kMu / state[ZONE_SLOT_R], "");
      EXPECT_NE(out.find(line), std::string::npos) << out;
      EXPECT_NE(out.find("           jacobi = no\n"), std::string::npos) << out;
      EXPECT_NE(out.find("        cell grad = least.square.1\n"), std::string::npos) << out;
      EXPECT_NE(out.find("        face grad = thin.layer\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(printed, 0);
      EXPECT_EQ(out, "");
    }
  }
}

TEST_F(SaZone, TimeTermsOfTheOperator)
{
  g_options = {};
  ASSERT_EQ(make(1), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    // A different factor per cell, so an index shifted by one shows up. The expected values fall
    // from 50 in cell 0 to 25 in cell 1, with the ramp of 2.0 from the constructor in the product.
    for (std::uint32_t k = 0; k < own; ++k) zone->stack.cell[ZONE_CELL_DT_FACTOR][k] = 0.01 * (k + 1);
    std::vector<double> out(zone->ncells, NAN);
    run_role(zone, w.kernels->cell[FPTR_CELL_LHS_DT], &out);
    for (std::uint32_t k = 0; k < own; ++k) EXPECT_DOUBLE_EQ(out[k], 1.0 / (0.01 * (k + 1) * 2.0));
  }
}

// The dual-time diagonal: 3 / (2 dt), larger where rho nu~ fell over the
// last physical step: (3 + max(Q_-1 - Q_0, 0) / Q) / (2 dt).
TEST_F(SaZone, DualTimeDiagonal)
{
  // Set before make so that the zones are built with the two older time levels; the assertion on
  // dt0 and dt1 depends on it.
  g_dual_time = 1;
  g_dt = 0.25;
  ASSERT_EQ(make(1), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    const zone_set_view_t q = sa_view(zone, ZONE_SET_Q), dt0 = sa_view(zone, ZONE_SET_DT0), dt1 = sa_view(zone, ZONE_SET_DT1);
    ASSERT_TRUE(dt0 && dt1);
    struct level_t {
      double q, q0, q1, want;
    };
    // With dt = 0.25 the divisor is 0.5. In the second row the older level is 3 and the newer 1,
    // so the fall is 2, over Q = 2 gives 1, and the result is (3 + 1) / 0.5 = 8. In the third row
    // the difference is negative and clipped to 0, which leaves 6. The last row gives 1 / 2 = 0.5
    // and a result of 7.
    const level_t rows[] = {
        {2.0, 2.0, 2.0, 3.0 / 0.5},            // steady
        {2.0, 1.0, 3.0, 4.0 / 0.5},            // fell by Q over the step
        {2.0, 3.0, 1.0, 3.0 / 0.5},            // rose: no increase
        {2.0, 1.5, 2.5, (3.0 + 0.5) / 0.5},
    };
    for (std::uint32_t k = 0; k < 4; ++k) {
      q.of(k)[0] = rows[k].q;
      dt0.of(k)[0] = rows[k].q0;
      dt1.of(k)[0] = rows[k].q1;
    }
    double out[4];
    w.out_cell = out;
    ASSERT_EQ(sys_uns_trb_dnu_cell_lhs_dualtime_bdf2(&w, 0, 4), 1);
    for (std::uint32_t k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(out[k], rows[k].want) << k;
  }
}

TEST_F(SaZone, WallFunctionFacesZeroTheirCells)
{
  ASSERT_EQ(make(1), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    const zone_set_view_t rhs = sa_view(zone, ZONE_SET_RHS), dq = sa_view(zone, ZONE_SET_DQ);
    for (std::uint32_t k = 0; k < zone->ncells; ++k) rhs.of(k)[0] = dq.of(k)[0] = 5.0;
    const std::uint32_t f = 0, a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
    // The two kernels are run one after the other, and the check between them shows that zeroing
    // the right-hand side leaves the increment alone.
    ASSERT_EQ(sys_uns_trb_dnu_face_wf_zero_rhs(&w, f, 1), 1);
    EXPECT_EQ(rhs.of(a)[0], 0.0);
    EXPECT_EQ(rhs.of(b)[0], 0.0);
    EXPECT_EQ(dq.of(a)[0], 5.0);
    ASSERT_EQ(sys_uns_trb_dnu_face_wf_zero_dq(&w, f, 1), 1);
    EXPECT_EQ(dq.of(a)[0], 0.0);
    EXPECT_EQ(dq.of(b)[0], 0.0);
    // The mapped PETSc arrays: the entries of the face's own cells only.
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    for (std::uint32_t k = 0; k < own; ++k) zone->grid.uns.cell.data[k].petsc_local = k;
    // The arrays hold own cells only. If a cell of the face is a halo or a ghost, the kernel has
    // to skip it, since it has no row here.
    std::vector<double> b_loc(own, 5.0), x_loc(own, 5.0);
    sa_->petsc_system[0].b_loc = b_loc.data();
    sa_->petsc_system[0].x_loc = x_loc.data();
    ASSERT_EQ(sys_uns_trb_dnu_face_wf_zero_rhs_petsc(&w, f, 1), 1);
    ASSERT_EQ(sys_uns_trb_dnu_face_wf_zero_dq_petsc(&w, f, 1), 1);
    for (std::uint32_t k = 0; k < own; ++k) {
      const bool on_face = k == a || k == b;
      EXPECT_EQ(b_loc[k], on_face ? 0.0 : 5.0) << k;
      EXPECT_EQ(x_loc[k], on_face ? 0.0 : 5.0) << k;
    }
    sa_->petsc_system[0].b_loc = sa_->petsc_system[0].x_loc = nullptr;
    // With the arrays unmapped the kernel must report failure instead of writing.
    EXPECT_EQ(sys_uns_trb_dnu_face_wf_zero_rhs_petsc(&w, f, 1), 0);  // nothing mapped
  }
}

// Initial domains: rho nu~ of the domain's own state (its "-trb.dnu"); a
// state the model refuses fails the call, steady or not; after a loaded
// solution only the rewritten cells' time levels change, and the boundary
// ghosts are not rewritten.
class SaDomains : public SaZone {
 protected:
  init_registry_t* add_init(const char* name, double ratio, bool loaded, bool refused = false)
  {
    // Builds an initial state from the current free stream with its own nu~ ratio. `loaded` marks
    // the record as coming from defaults, which matters after a restart. `refused` adds an
    // eddy-viscosity ratio, an input this model rejects. The free stream is copied at the call, so
    // later changes to it do not reach the record.
    init_registry_t rec{};
    rec.from_defaults = loaded ? 1 : 0;
    rec.param = g_freestream;
    rec.param.trb_dnu = {ratio, 1};
    if (refused) rec.param.trb_mt = {0.5, 1};
    return init_registry_add(unique_next_id(), name, &rec);
  }
  void add_domain(const char* name, init_registry_t* init, double x_max)
  {
    domain_t d{};
    // The defaults give the domain its extent, and only the upper x limit is narrowed. An
    // assertion in a helper returns from the helper alone, so a test goes on after a failed
    // registration, though it is marked as failed.
    domain_defaults(&d);
    d.init = init;
    d.max[0] = x_max;
    ASSERT_NE(domain_add(unique_next_id(), name, &d), nullptr);
  }
};

TEST_F(SaDomains, TheDomainsNuTildeRatio)
{
  ASSERT_EQ(make(1), 1);
  add_domain("low", add_init("L", 7.0, false), 0.5);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    const zone_set_view_t q = sa_view(zone, ZONE_SET_Q);
    // A marker the model would not produce: cells outside the domain must still hold it
    // afterwards.
    for (std::uint32_t k = 0; k < zone->ncells; ++k) q.of(k)[0] = -1.0;
    ASSERT_EQ(sys_uns_trb_dnu_cell_init_domain(&w, {0, zone->ncells, 1}), 1);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    // Ghosts are included: in this steady call without a loaded solution the position of the cell
    // centre alone decides. A centre exactly on x = 0.5 counts as inside.
    for (std::uint32_t k = 0; k < zone->ncells; ++k) {
      // The domain's state is the free stream's density: rho nu~ = 7 mu.
      if (g.of(k)[ZONE_CELL_X] <= 0.5)
        EXPECT_NEAR(q.of(k)[0], 7.0 * kMu, 1e-12 * kMu) << k;
      else
        EXPECT_EQ(q.of(k)[0], -1.0) << k;
    }
  }
}

TEST_F(SaDomains, ARefusedStateFailsSteadyAndUnsteady)
{
  g_dual_time = 1;
  ASSERT_EQ(make(1), 1);
  // The limit of 1e9 puts the whole box inside the domain, so the refused state is met in any
  // zone.
  add_domain("bad", add_init("B", 7.0, false, true), 1e9);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sys_uns_trb_dnu_cell_init_domain(&w, {0, zone->ncells, 1}), 0);
    EXPECT_EQ(sys_uns_trb_dnu_cell_init_domain_unsteady(&w, {0, zone->ncells, 1}), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("incompatible inputs: turbulent.sa && -trb.mt'"), std::string::npos) << err;
  }
}

TEST_F(SaDomains, ALoadedSolutionKeepsTheLevelsOfCellsNoDomainRewrites)
{
  static char path[] = "restart";
  g_dual_time = 1;
  ASSERT_EQ(make(1), 1);
  // Set once the grid is built, so that only the initialisation below sees a run with a loaded
  // solution. TearDown clears it.
  g_run.load_path = path;
  add_domain("low", add_init("L", 7.0, true), 0.5);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = sa_worker(zone);
    const zone_set_view_t q = sa_view(zone, ZONE_SET_Q), dt0 = sa_view(zone, ZONE_SET_DT0), dt1 = sa_view(zone, ZONE_SET_DT1);
    // Three different numbers for the solution and its two older levels, so a level that was
    // copied, swapped or left alone can be told apart afterwards.
    for (std::uint32_t k = 0; k < zone->ncells; ++k) {
      q.of(k)[0] = 1.0;
      dt0.of(k)[0] = 2.0;
      dt1.of(k)[0] = 3.0;
    }
    ASSERT_EQ(sys_uns_trb_dnu_cell_init_domain_unsteady(&w, {0, zone->ncells, 1}), 1);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    const flag_word_t* flags = sys_uns_cell_words(&w);
    ASSERT_NE(flags, nullptr);
    for (std::uint32_t k = 0; k < zone->ncells; ++k) {
      // A boundary ghost holds no loaded state (its condition gives it one
      // before every residual): the domain leaves it and its levels alone.
      const bool ghost = (flags[k].flags & CELL_FLAG_BOUNDARY) != 0;
      const bool in = g.of(k)[ZONE_CELL_X] <= 0.5 && !ghost;
      // In a rewritten cell both older levels take the new solution, so the time derivative there
      // starts from a steady history. Elsewhere the levels keep their loaded 2 and 3.
      EXPECT_EQ(dt0.of(k)[0], in ? q.of(k)[0] : 2.0) << k;
      EXPECT_EQ(dt1.of(k)[0], in ? q.of(k)[0] : 3.0) << k;
      if (in) {
        EXPECT_NE(q.of(k)[0], 1.0) << k;
      }
    }
  }
}

// The three-term check of the PETSc marches reads the increment from the
// solution vector at the cell's global row.
TEST_F(SaZone, PositivityReadsTheSolutionVector)
{
  const time_march_e saved_march = g_time_march;
  // The march matters only while the zones are built, so that they hold the stage's start state.
  // It is restored before the result is asserted, because a failed assertion leaves the test at
  // once.
  g_time_march = TIME_MARCH_IMPLICIT_RK3_Q_PGS;  // a march that keeps the stage's start state
  const int made = make(1);
  g_time_march = saved_march;
  ASSERT_EQ(made, 1);
  const march_stage_t stage{0.5, 0.25, 1.0, 1.0};
  zone_t* zone = zone_zone(0);
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  std::uint32_t offset = 0;
  // An exclusive sum gives each rank the number of cells on the ranks before it: counts of 10, 12
  // and 8 give offsets 0, 10 and 22. Rank 0 receives no defined result, so its offset relies on
  // the initial zero.
  MPI_Exscan(&own, &offset, 1, MPI_UINT32_T, MPI_SUM, MPI_COMM_WORLD);
  for (std::uint32_t k = 0; k < own; ++k) {
    zone->grid.uns.cell.data[k].petsc_local = k;
    zone->grid.uns.cell.data[k].petsc_global = offset + k;
  }
  Vec x;
  // PETSc hands out contiguous blocks of rows in rank order, which matches the global numbers
  // assigned above.
  ASSERT_EQ(VecCreateMPI(MPI_COMM_WORLD, static_cast<PetscInt>(own), PETSC_DETERMINE, &x), 0);
  ASSERT_EQ(VecSet(x, -3.0), 0);
  const std::uint32_t bad = own / 2;
  // One own row on each rank becomes NaN while the others hold -3, which is negative but finite
  // and must pass. A value set this way is usable only after the assembly calls that follow.
  ASSERT_EQ(VecSetValue(x, static_cast<PetscInt>(offset + bad), NAN, INSERT_VALUES), 0);
  ASSERT_EQ(VecAssemblyBegin(x), 0);
  ASSERT_EQ(VecAssemblyEnd(x), 0);
  sa_->petsc_system[0].x = x;
  zone_worker_t w = sa_worker(zone);
  w.stage = &stage;
  const zone_set_view_t rk = sa_view(zone, ZONE_SET_RKN);
  ASSERT_TRUE(rk);
  for (std::uint32_t k = 0; k < zone->ncells; ++k) rk.of(k)[0] = 0.0;
  g_solver.report.positivity_reports = 0;
  testing::internal::CaptureStderr();
  const int ok = sys_uns_compressible_fluid_trb_dnu_positivity_rk_petsc(&w, {0, zone->ncells, 1});
  const std::string err = testing::internal::GetCapturedStderr();
  // The system is detached from the vector before it is destroyed, so no stale handle remains in
  // it.
  sa_->petsc_system[0].x = nullptr;
  VecDestroy(&x);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(g_solver.report.positivity_reports, 1u);
  EXPECT_EQ(kavex_test::count_occurrences(err, "non physical   turbulent-dnu (positivity check): "), 1) << err;
}

}  // namespace
