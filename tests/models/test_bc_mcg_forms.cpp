// The zone forms of the multi-component ghost states on a converted box of
// five-species air: the batch kernel of every kind, fixed and moving,
// writes the ghost the state form computes from the interior cell and the
// condition's BC state, bit for bit, and the conserved set of that ghost;
// the single-face cell form writes the same; a face stored with its ghost
// first gets the same ghost; a no-slip batch reads each condition's
// temperature and composition flags (the wall table's entry); the kernel
// table gives moving wall functions the moving no-slip ghost and moving
// outlets and inlets their own rules; unsupported ghosts report and fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/log.h"
#include "grid/cluster.h"
#include "models/bc_mcg.h"
#include "models/mcg_env.h"
#include "models/sys_mcg_expand.h"
#include "models/sys_mcg_freestream.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"

namespace {

using grid_fixture::shape;

struct kind_t {
  const char* name;
  std::int32_t type;
  bc_mcg_cell_f cell, cell_dof;
  bc_mcg_state_f state;
  bc_mcg_state_dof_f state_dof;
  zone_kernel_f faces, faces_dof;
};

#define KIND(kind, type)                                                                                      \
  kind_t                                                                                                      \
  {                                                                                                           \
    #kind, type, bc_mcg_idealgas_##kind##_, bc_mcg_idealgas_##kind##_dof_, bc_mcg_idealgas_##kind##_state,    \
        bc_mcg_idealgas_##kind##_dof_state, bc_mcg_##kind##_faces, bc_mcg_##kind##_dof_faces                  \
  }

const kind_t kKinds[] = {
    KIND(turkel, BC_TURKEL),   KIND(turkel_outlet, BC_TURKEL_OUTLET), KIND(turkel_inlet, BC_TURKEL_INLET),
    KIND(outlet, BC_OUTLET),   KIND(inlet, BC_INLET),                 KIND(inout, BC_INOUT),
    KIND(fixed, BC_FIXED),     KIND(stagnation_inlet, BC_STAGNATION_INLET), KIND(symmetry, BC_SYMMETRY),
    KIND(extrap, BC_EXTRAP),
};

// The nine values and the five mass fractions of a state.
void expect_same(const bc_mcg_state_t& a, const bc_mcg_state_t& b, const std::string& what)
{
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(double) * 9)) << what;
  EXPECT_EQ(0, std::memcmp(a.Y, b.Y, sizeof(double) * 5)) << what;
}

class BcMcgForms : public mcg_env::Fixture {
 protected:
  void SetUp() override
  {
    Fixture::SetUp();
    model_kernels_ = true;
    ASSERT_NE(mixture(mcg_env::kAir5, false), nullptr);
    ASSERT_EQ(declare({}, "-inviscid"), 1);
  }

  // Random consistent states in every cell (ghosts too), expanded.
  void fill(zone_t* zone, unsigned seed)
  {
    const mcg_t* gas = mcg_get(0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    zone_worker_t w = worker_on(zone);
    const zone_set_view_t q = view(zone, ZONE_SET_Q);
    const mcg_view_t v = mcg_view_t::of(&w);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      mcg_env::primitive_t s;
      s.r = 0.05 + unit(rng);
      for (double& u : s.u) u = -300.0 + 600.0 * unit(rng);
      s.T = 300.0 + 3000.0 * unit(rng);
      s.Y = {0.6 + 0.1 * unit(rng), 0.2, 0.05, 0.05 * unit(rng), 0.02};
      double sum = 0.0;
      for (double y : s.Y) sum += y;
      for (double& y : s.Y) y /= sum;
      const std::vector<double> Q = mcg_env::conserved(gas, s);
      for (std::uint32_t k = 0; k < sys_->neq; ++k) q.of(c)[k] = Q[k];
      sys_mcg_expand_one(v, c, Q.data(), 0.0, false);
    }
  }

  static bc_mcg_state_t load(zone_worker_t* w, std::uint32_t c)
  {
    const mcg_view_t v = mcg_view_t::of(w);
    bc_mcg_state_t s{};
    s.r = v.rho[c];
    s.p = v.x[MCG_X_P][c], s.T = v.x[MCG_X_T][c];
    s.u = v.x[MCG_X_U][c], s.v = v.x[MCG_X_V][c], s.w = v.x[MCG_X_W][c];
    s.E = v.x[MCG_X_E][c], s.H = v.x[MCG_X_H][c], s.c = v.x[MCG_X_C][c];
    for (std::uint32_t k = 0; k < v.ns; ++k) s.Y[k] = v.Y[k][c];
    return s;
  }

  // A BC state of the condition: a subsonic inflow of another composition.
  void set_records(zone_worker_t* w)
  {
    g_freestream.p = {1e5, 1}, g_freestream.T = {300.0, 1}, g_freestream.mach = {0.5, 1};
    ASSERT_EQ(cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr), 1);
    const mcg_t* gas = mcg_get(0);
    for (std::uint32_t b = 0; b < bc_count(); ++b) {
      auto* record = const_cast<double*>(bc_mf_cluster_record(w->cluster, b));
      ASSERT_NE(record, nullptr);
      bc_mcg_state_t s{};
      s.p = 5.0e4 + 1e3 * b, s.T = 800.0 + 10.0 * b, s.u = -120.0, s.v = 40.0 * b, s.w = 10.0;
      const double Y[5] = {0.7, 0.1, 0.1, 0.05, 0.05};
      for (int k = 0; k < 5; ++k) s.Y[k] = Y[k];
      bc_mcg_complete_pT(gas, 0.0, &s);
      record[MCG_CELL_RHO] = s.r;
      const double x[8] = {s.p, s.T, s.u, s.v, s.w, s.E, s.H, s.c};
      for (int k = 0; k < 8; ++k) record[MCG_CELL_P + k] = x[k];
      for (int k = 0; k < 5; ++k) record[MCG_CELL_Y + k] = s.Y[k];
    }
  }

  // The boundary faces of the zone: interior, ghost and the outward normal.
  struct face_t {
    std::uint32_t f, interior, ghost, condition;
    double n[3];
  };
  static std::vector<face_t> boundary_faces(const zone_t* zone)
  {
    std::vector<face_t> out;
    const uns_face_classes_t& classes = zone->grid.uns.faces;
    const auto* flags = static_cast<const std::uint64_t*>(zone->face_flags.data);
    const zone_face_geometry_t g = zone_face_geometry(zone);
    for (std::uint32_t b = 0; b < classes.nbc; ++b)
      for (std::uint32_t f = classes.bc[b].first; f < classes.bc[b].first + classes.bc[b].count; ++f) {
        const bool second = flags[f] & FACE_FLAG_GHOST_IS_CELL_1;
        const std::uint32_t c0 = zone->stack.face_cell_0[f], c1 = zone->stack.face_cell_1[f];
        const double s = second ? 1.0 : -1.0;
        const double* nf = g.of(f) + ZONE_FACE_NX;
        out.push_back({f, second ? c0 : c1, second ? c1 : c0, b, {s * nf[0], s * nf[1], s * nf[2]}});
      }
    return out;
  }
};

TEST_F(BcMcgForms, BatchCellAndStateFormsAgreeBitwise)
{
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  zone_t* zone = zone_zone(0);
  fill(zone, 11);
  zone_worker_t w = worker_on(zone);
  ASSERT_NE(w.cluster, nullptr);
  set_records(&w);
  w.cluster->movement.states[0].velocity[0] = 30.0;
  w.cluster->movement.states[0].omega[2] = 2.0;
  const std::vector<face_t> faces = boundary_faces(zone);
  ASSERT_FALSE(faces.empty());
  const zone_cell_geometry_t geometry = zone_cell_geometry(zone);
  for (const kind_t& k : kKinds) {
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = k.type;
    for (bool moving : {false, true}) {
      const std::string what = std::string(k.name) + (moving ? " moving" : "");
      ASSERT_EQ(int((moving ? k.faces_dof : k.faces)(&w, zone->grid.uns.faces.first_boundary,
                                                      zone->nfaces - zone->grid.uns.faces.first_boundary)),
                1)
          << what;
      for (const face_t& f : faces) {
        const bc_mcg_state_t batch = load(&w, f.ghost);
        const bc_mcg_state_t interior = load(&w, f.interior);
        bc_mcg_state_t record_state{};
        bc_mcg_state_of_record(bc_mf_cluster_record(w.cluster, f.condition), 5, &record_state);
        bc_mcg_state_t s{};
        w.face = f.f;
        w.kernel_cell_0 = f.interior;
        if (moving)
          k.state_dof(&w, f.n, &interior, &s, &record_state, geometry.of(f.interior) + ZONE_CELL_X,
                      geometry.of(f.ghost) + ZONE_CELL_X);
        else
          k.state(&w, f.n, &interior, &s, &record_state);
        expect_same(s, batch, what + " state form, face " + std::to_string(f.f));
        // The ghost's conserved set is formed from its own values.
        const double* q = view(zone, ZONE_SET_Q).of(f.ghost);
        EXPECT_EQ(q[0], batch.r * batch.u) << what;
        EXPECT_EQ(q[3], batch.r * batch.E) << what;
        EXPECT_EQ(q[4 + 2], batch.r * batch.Y[2]) << what;
        (moving ? k.cell_dof : k.cell)(&w, f.n, f.interior, f.ghost, &record_state);
        expect_same(load(&w, f.ghost), batch, what + " cell form");
        EXPECT_EQ(w.kernel_cell_0, f.interior);
        EXPECT_EQ(w.kernel_cell_1, f.ghost);
      }
    }
  }
}

// The faces stored with their ghost first (flag bit 33 clear, normal
// reversed) get the ghosts of the usual storage, every kind.
TEST_F(BcMcgForms, GhostStoredFirstGetsTheSameState)
{
  ASSERT_EQ(build(shape::tetra, 2, 2, 2), 1);
  zone_t* zone = zone_zone(0);
  fill(zone, 5);
  zone_worker_t w = worker_on(zone);
  set_records(&w);
  const std::uint32_t first = zone->grid.uns.faces.first_boundary, count = zone->nfaces - first;
  const std::vector<face_t> faces = boundary_faces(zone);
  for (const kind_t& k : kKinds) {
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = k.type;
    ASSERT_EQ(int(k.faces(&w, first, count)), 1);
    std::vector<bc_mcg_state_t> usual;
    for (const face_t& f : faces) usual.push_back(load(&w, f.ghost));
    // Turn every other face.
    auto* flags = static_cast<std::uint64_t*>(zone->face_flags.data);
    zone_face_geometry_t g = zone_face_geometry(zone);
    for (std::size_t i = 0; i < faces.size(); i += 2) {
      const std::uint32_t f = faces[i].f;
      std::swap(zone->stack.face_cell_0[f], zone->stack.face_cell_1[f]);
      flags[f] &= ~static_cast<std::uint64_t>(FACE_FLAG_GHOST_IS_CELL_1);
      double* n = const_cast<double*>(g.of(f)) + ZONE_FACE_NX;
      for (int e = 0; e < 3; ++e) n[e] = -n[e];
    }
    ASSERT_EQ(int(k.faces(&w, first, count)), 1);
    for (std::size_t i = 0; i < faces.size(); ++i)
      expect_same(load(&w, faces[i].ghost), usual[i], std::string(k.name) + " face " + std::to_string(faces[i].f));
    // Back to the usual storage for the next kind.
    for (std::size_t i = 0; i < faces.size(); i += 2) {
      const std::uint32_t f = faces[i].f;
      std::swap(zone->stack.face_cell_0[f], zone->stack.face_cell_1[f]);
      flags[f] |= FACE_FLAG_GHOST_IS_CELL_1;
      double* n = const_cast<double*>(g.of(f)) + ZONE_FACE_NX;
      for (int e = 0; e < 3; ++e) n[e] = -n[e];
    }
  }
}

// A no-slip batch over several conditions takes each condition's wall
// table entry: T_given + 2 species_given, fixed and moving.
TEST_F(BcMcgForms, NoSlipWallsFollowTheirConditionsFlags)
{
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  zone_t* zone = zone_zone(0);
  fill(zone, 3);
  zone_worker_t w = worker_on(zone);
  set_records(&w);
  w.cluster->movement.states[0].velocity[1] = -20.0;
  for (std::uint32_t b = 0; b < bc_count(); ++b) {
    bc_t* bc = bc_get(b);
    bc->type = BC_NOSLIP_WALL;
    bc->param.T.given = static_cast<std::int32_t>(b % 2);
    bc->param.species_given = static_cast<std::int32_t>((b / 2) % 2);
  }
  const zone_cell_geometry_t geometry = zone_cell_geometry(zone);
  const std::uint32_t first = zone->grid.uns.faces.first_boundary, count = zone->nfaces - first;
  for (bool moving : {false, true}) {
    ASSERT_EQ(int((moving ? bc_mcg_noslip_dof_faces : bc_mcg_noslip_faces)(&w, first, count)), 1);
    for (const face_t& f : boundary_faces(zone)) {
      const bc_t* bc = bc_get(f.condition);
      const int entry = (moving ? BC_MCG_NOSLIP_MOVING_STATE : BC_MCG_NOSLIP_STATE) + bc->param.T.given +
                        2 * bc->param.species_given;
      bc_mcg_state_t record_state{}, s{};
      bc_mcg_state_of_record(bc_mf_cluster_record(w.cluster, f.condition), 5, &record_state);
      const bc_mcg_state_t interior = load(&w, f.interior);
      w.face = f.f;
      if (moving)
        g_bc_mcg_table[entry].state_dof(&w, f.n, &interior, &s, &record_state, geometry.of(f.interior) + ZONE_CELL_X,
                                        geometry.of(f.ghost) + ZONE_CELL_X);
      else
        g_bc_mcg_table[entry].state(&w, f.n, &interior, &s, &record_state);
      expect_same(s, load(&w, f.ghost), "entry " + std::to_string(entry));
      // The face mean holds the wall's temperature where given, unless the
      // first cell is more than 1.9 times as hot as the wall: then the ghost
      // is floored at 0.1 T_w.
      const double T_ghost = load(&w, f.ghost).T, T_w = record_state.T;
      const double T_face = 0.5 * (interior.T + T_ghost);
      if (!bc->param.T.given)
        EXPECT_NEAR(T_face, interior.T, 1e-9 * T_face);
      else if (interior.T <= 1.9 * T_w)
        EXPECT_NEAR(T_face, T_w, 1e-9 * T_face);
      else
        EXPECT_DOUBLE_EQ(T_ghost, 0.1 * T_w);
    }
  }
}

TEST_F(BcMcgForms, KernelTableAndWallTable)
{
  // Moving wall functions: the moving no-slip ghost (the wall's velocity).
  EXPECT_EQ(bc_mcg_faces_kernel(BC_AUTOMATIC_WALL_FUNCTION, true), bc_mcg_noslip_dof_faces);
  EXPECT_EQ(bc_mcg_faces_kernel(BC_NICHOLS_WALL_FUNCTION, true), bc_mcg_noslip_dof_faces);
  EXPECT_EQ(bc_mcg_faces_kernel(BC_NOSLIP_WALL, false), bc_mcg_noslip_faces);
  // Moving outlets and inlets keep their own rules.
  EXPECT_EQ(bc_mcg_faces_kernel(BC_OUTLET, true), bc_mcg_outlet_faces);
  EXPECT_EQ(bc_mcg_faces_kernel(BC_INLET, true), bc_mcg_inlet_dof_faces);
  EXPECT_EQ(bc_mcg_faces_kernel(BC_INOUT, true), bc_mcg_inout_dof_faces);
  // Every kind with a ghost has both forms; overset and connector faces none.
  for (std::int32_t type = 0; type <= BC_SOLID_WALL; ++type)
    for (bool moving : {false, true}) {
      const zone_kernel_f k = bc_mcg_faces_kernel(type, moving);
      const bool none = type == BC_OVERSET || type == BC_CONNECTOR;
      EXPECT_EQ(k == SYS_UNS_UNSUPPORTED, none) << type << " " << moving;
      EXPECT_NE(k, nullptr) << type << " " << moving;
    }
  EXPECT_EQ(g_bc_mcg_table[3].cell, bc_mcg_idealgas_noslip_isothermic_species_);
  EXPECT_EQ(g_bc_mcg_table[11].cell, bc_mcg_idealgas_noslip_isothermic_species_dof_);
  EXPECT_EQ(g_bc_mcg_table[14].state_dof, bc_mcg_idealgas_noslip_adiabatic_species_dof_state);
  EXPECT_EQ(g_bc_mcg_table[17].cell, bc_mcg_idealgas_impermeable_isothermic_);
  EXPECT_EQ(g_bc_mcg_table[22].state_dof, bc_mcg_idealgas_impermeable_adiabatic_dof_state);
  for (const bc_mcg_wall_entry_t& e : g_bc_mcg_table)
    EXPECT_EQ((e.cell != nullptr) + (e.state != nullptr) + (e.state_dof != nullptr), 1);
}

// A slip wall with a temperature and the subsonic-only Riemann kinds have
// no ghost: message 12 naming the kernel, and a failure.
TEST_F(BcMcgForms, UnsupportedGhostsReportAndFail)
{
  ASSERT_EQ(build(shape::hexa, 2, 2, 2), 1);
  zone_t* zone = zone_zone(0);
  fill(zone, 7);
  zone_worker_t w = worker_on(zone);
  set_records(&w);
  const std::uint32_t first = zone->grid.uns.faces.first_boundary, count = zone->nfaces - first;
  for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->param.T.given = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(int(bc_mcg_impermeable_faces(&w, first, count)), 0);
  EXPECT_EQ(int(bc_mcg_riemann_inlet_faces(&w, first, count)), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("bc_mcg_idealgas_impermeable_"), std::string::npos) << err;
  EXPECT_NE(err.find("bc_mcg_idealgas_riemann_inlet_"), std::string::npos) << err;
}

}  // namespace
