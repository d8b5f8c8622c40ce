// The small cell passes of a mean-flow stage on irregular boxes over 1, 2
// and 4 ranks, bit for bit against their plain forms kept here: the
// expansion and the positivity check through the gas's slots, the local
// time step with the normal's orientation and std::fmin, the forward
// update, the explicit increment and the zeroed sets cell by cell over the
// sets' own widths. The fast forms are met with the ideal gas inlined and
// with a gas behind its slots, the expanded values in the stack's rows and
// spread over other arrays, ranges of every stride, and cells whose values
// are not finite.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/solver_state.h"
#include "grid/cluster.h"
#include "mf_box_env.h"
#include "models/sys_mf_positivity.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_flags.h"
#include "system/system_update.h"

namespace {

using mf_box::bits;
using mf_box::shape;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The ideal gas behind a slot the fast forms do not recognise.
double wrapped_p_cons(const eos_t* e, double r, double ru, double rv, double rw, double rE, double k)
{
  return eos_ideal_gas_p_cons(e, r, ru, rv, rw, rE, k);
}

class MeanFlowCellPasses : public mf_box::Fixture {
 protected:
  static constexpr std::uint32_t kMu = ZONE_SLOT_MU, kMuT = 443;
  void SetUp() override
  {
    Fixture::SetUp();
    saved_uref_ = g_reference_velocity;
    g_reference_velocity = 23.0;
    ASSERT_EQ(declare(1), 1);
    // The viscosities the viscous time-step forms read.
    g_solver.solver[PARALLEL_SOLVER_FV].cell_slots[kMu] = -1;
    g_solver.solver[PARALLEL_SOLVER_FV].cell_slots[kMuT] = -1;
    bc_get(0)->type = BC_IMPERMEABLE_WALL;
    bc_get(3)->type = BC_NOSLIP_WALL;
    ASSERT_EQ(build(shape::tetra, 2, 2, 2), 1);
    fill();
    zone_ = zone_zone(0);
    own_ = zone_->grid.uns.build.idx_last_own;
    slots_ = *eos_get(0);
    slots_.p_cons = wrapped_p_cons;
  }
  void TearDown() override
  {
    g_reference_velocity = saved_uref_;
    if (sys_) sys_->petsc_system[0].x_loc = nullptr;
    Fixture::TearDown();
  }

  // The two gas forms: the run's ideal gas and the same behind its slots.
  std::array<eos_t*, 2> gases() { return {eos_get(0), &slots_}; }

  // Every value of a set filled by f(cell, k).
  template <class F>
  void set_values(zone_set_e s, F f)
  {
    const zone_set_view_t v = view(zone_, s);
    for (std::uint32_t c = 0; c < zone_->ncells; ++c)
      for (std::uint32_t k = 0; k < 5; ++k) v.of(c)[k] = f(c, k);
  }

  zone_t* zone_ = nullptr;
  std::uint32_t own_ = 0;
  eos_t slots_{};
  double saved_uref_ = 23.0;
};

// ---- expansion ---------------------------------------------------------------------------

// p, T, u, v, w, E, H, c of a conserved state through the gas's slots.
std::array<double, 8> plain_expansion(const eos_t* eos, const double* s)
{
  const double r = s[0], inv = 1.0 / r;
  const double u = s[1] * inv, v = s[2] * inv, w = s[3] * inv, E = s[4] * inv;
  const double p = eos->p_cons(eos, r, s[1], s[2], s[3], s[4], 0.0);
  const double T = eos->T(eos, r, p);
  return {p, T, u, v, w, E, E + p * inv, eos->cRPT(eos, r, p, T)};
}

TEST_F(MeanFlowCellPasses, ExpansionIsTheSlotFormulas)
{
  // A few states the gas cannot mean: no pressure, no density, no finite energy.
  const zone_set_view_t q = view(zone_, ZONE_SET_Q);
  q.of(1)[4] = 0.5 * q.of(1)[4] * 1e-3;
  q.of(2)[0] = 0.0;
  q.of(3)[4] = kInf;
  q.of(4)[0] = -q.of(4)[0];
  // The enthalpy in an array of its own: the expanded values leave the rows.
  std::vector<double> H(zone_->ncells);
  zone_pack_record_t spread = zone_->stack;
  spread.cell[ZONE_SLOT_H] = {H.data(), 1};
  for (eos_t* gas : gases())
    for (zone_pack_record_t* pack : {&zone_->stack, &spread}) {
      SCOPED_TRACE(std::string(gas == eos_get(0) ? "ideal gas" : "slots") + (pack == &spread ? ", spread" : ", rows"));
      for (std::uint32_t c = 0; c < zone_->ncells; ++c)
        for (int k = 0; k < 8; ++k) pack->cell[ZONE_SLOT_EXPANDED + k][c] = -1.0;
      zone_worker_t w = worker_on(zone_);
      w.eos = gas;
      w.pack = pack;
      ASSERT_EQ(sys_mf_expand_cells(&w, 0, zone_->ncells), 1);
      for (std::uint32_t c = 0; c < zone_->ncells; ++c) {
        const std::array<double, 8> want = plain_expansion(eos_get(0), q.of(c));
        for (int k = 0; k < 8; ++k) {
          const double got = pack->cell[ZONE_SLOT_EXPANDED + k][c];
          ASSERT_EQ(bits(got), bits(want[k])) << "cell " << c << " value " << k << ": " << got << " vs " << want[k];
        }
      }
    }
}

// ---- positivity --------------------------------------------------------------------------

// The first failing test of the perfect gas's check, null when none fails.
const char* plain_failure(const eos_t* eos, const double s[5], double* value)
{
  const auto positive = [](double v) { return v > 0.0 && std::isfinite(v); };
  const double p = eos->p_cons(eos, s[0], s[1], s[2], s[3], s[4], 0.0);
  const double T = eos->T(eos, s[0], p);
  const std::array<std::pair<const char*, double>, 7> tests = {
      {{"density", s[0]}, {"momentum-x", s[1]}, {"momentum-y", s[2]}, {"momentum-z", s[3]}, {"energy", s[4]},
       {"pressure", p}, {"temperature", T}}};
  for (std::size_t k = 0; k < tests.size(); ++k) {
    const double v = tests[k].second;
    const bool pass = (k >= 1 && k <= 3) ? std::isfinite(v) : positive(v);
    if (!pass) {
      *value = v;
      return tests[k].first;
    }
  }
  return nullptr;
}

enum class form_e { in_place, q_based, time_accurate };

// The candidate state of cell c with the increment d.
std::array<double, 5> plain_candidate(form_e form, const double* q, const double* rk, const double* d, double c1,
                                      double c2, double c3)
{
  std::array<double, 5> s;
  for (int e = 0; e < 5; ++e) {
    if (form == form_e::time_accurate)
      s[e] = c2 * q[e] + c3 * rk[e] + c1 * d[e];
    else
      s[e] = c3 * q[e] + c1 * d[e] + (form == form_e::q_based ? c2 * rk[e] : 0.0);
  }
  return s;
}

// Increments that drive the candidate out of every test in turn (and one
// that keeps it sound), cell c of kind c % 12.
double increment(std::uint32_t c, std::uint32_t k, const double* q)
{
  switch (c % 12) {
    case 1: return k == 0 ? -5.0 * q[0] : 0.0;
    case 2: return k == 1 ? kInf : 0.0;
    case 3: return k == 2 ? kNaN : 0.0;
    case 4: return k == 3 ? -kInf : 0.0;
    case 5: return k == 4 ? -10.0 * q[4] : 0.0;
    case 6: return k == 1 ? 1e3 * q[1] + 1e4 : 0.0;   // kinetic energy beyond the energy
    case 7: return k == 0 ? kInf : 0.0;
    case 8: return k == 4 ? kNaN : 0.0;
    case 9: return k == 0 ? 1e307 : 0.0;              // r R overflows: T = 0
    case 10: return k == 0 ? -q[0] / 0.6 : 0.0;       // a density of about 0
    default: return 0.01 * (1.0 + 0.1 * k) * q[k];
  }
}

TEST_F(MeanFlowCellPasses, PositivityVerdictsAndMessagesAreThePlainChecks)
{
  struct form_case_t {
    const char* what;
    form_e form;
    system_op_f op;
    int dropped;  // -1: the increment set; else the mapped solution without that momentum
  };
  const form_case_t forms[] = {
      {"in place", form_e::in_place, sys_uns_compressible_fluid_mf_cell_positivity, -1},
      {"from the start state", form_e::q_based, sys_uns_compressible_fluid_mf_cell_positivity_rkq, -1},
      {"time-accurate", form_e::time_accurate, sys_uns_compressible_fluid_mf_cell_positivity_explicit, -1},
      {"solution block", form_e::in_place, sys_uns_compressible_fluid_mf_cell_positivity_petsc, 0},
      {"solution block without y", form_e::in_place, sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xz, 2},
  };
  const zone_set_view_t q = view(zone_, ZONE_SET_Q), dq = view(zone_, ZONE_SET_DQ), rk = view(zone_, ZONE_SET_RKN);
  set_values(ZONE_SET_DQ, [&](std::uint32_t c, std::uint32_t k) { return increment(c, k, q.of(c)); });
  set_values(ZONE_SET_RKN, [&](std::uint32_t c, std::uint32_t k) { return q.of(c)[k] * (1.0 - 0.003 * k); });
  // The mapped solution: the increment's block, one momentum left out.
  std::vector<double> solution(5 * own_);
  uns_cell_t* records = zone_->grid.uns.cell.data;
  for (std::uint32_t c = 0; c < own_; ++c) records[c].petsc_local = c;
  const march_stage_t stage{0.6, 0.3, 0.45, 1.0};
  sys_->relax.omega = 0.7;
  for (const form_case_t& f : forms) {
    for (std::uint32_t c = 0; c < own_; ++c)
      for (int e = 0, j = 0; e < 5; ++e)
        if (f.dropped <= 0 || e != f.dropped) solution[(f.dropped > 0 ? 4 : 5) * c + j++] = dq.of(c)[e];
    sys_->petsc_system[0].x_loc = f.dropped >= 0 ? solution.data() : nullptr;
    const double c1 = stage.c1 * (f.form == form_e::time_accurate ? 1.0 : sys_->relax.omega);
    for (eos_t* gas : gases()) {
      SCOPED_TRACE(std::string(f.what) + (gas == eos_get(0) ? ", ideal gas" : ", slots"));
      zone_worker_t w = worker_on(zone_);
      w.eos = gas;
      w.stage = &stage;
      int failures = 0;
      for (std::uint32_t c = 0; c < own_; ++c) {
        double d[5];
        for (int e = 0; e < 5; ++e) d[e] = f.dropped > 0 && e == f.dropped ? 0.0 : dq.of(c)[e];
        const std::array<double, 5> s = plain_candidate(f.form, q.of(c), rk.of(c), d, c1, stage.c2, stage.c3);
        double value = 0.0;
        const char* failure = plain_failure(eos_get(0), s.data(), &value);
        g_solver.report.positivity_reports = 0;
        testing::internal::CaptureStderr();
        const success_t ok = f.op(&w, zone_range_t{c, 1, 1});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, failure ? 0 : 1) << "cell " << c;
        if (!failure) {
          EXPECT_EQ(err, "") << "cell " << c;
          continue;
        }
        ++failures;
        char head[128];
        std::snprintf(head, sizeof head, "non physical %15s: %+.14e", failure, value);
        EXPECT_NE(err.find(head), std::string::npos) << "cell " << c << ": " << err;
      }
      EXPECT_GT(failures, 0);
      testing::internal::CaptureStderr();
      EXPECT_EQ(f.op(&w, zone_range_t{0, own_, 1}), failures ? 0 : 1);
      testing::internal::GetCapturedStderr();
    }
  }
}

// ---- local time step -------------------------------------------------------------------

// The step of cell i by the plain form: the normal turned towards the cell's
// outside, the library's fmin.
double plain_step(const zone_worker_t& w, std::uint32_t i, int mode, bool preconditioned)
{
  const zone_t* zone = w.zone;
  const zone_cell_geometry_t cells = zone_cell_geometry(zone);
  const zone_face_geometry_t faces = zone_face_geometry(zone);
  const zone_field_t* f = w.pack->cell;
  const zone_field_t c_of = f[ZONE_SLOT_C], u = f[ZONE_SLOT_U], v = f[ZONE_SLOT_V], wv = f[ZONE_SLOT_W];
  const zone_field_t rho = f[ZONE_SLOT_R], mu = f[ZONE_SLOT_MU], mu_t = f[443];
  const auto* face_words = static_cast<const std::uint64_t*>(zone->face_flags.data);
  const double three_uref2 = 3.0 * g_reference_velocity * g_reference_velocity;
  const double* x = cells.of(i) + ZONE_CELL_X;
  const double V = cells.of(i)[ZONE_CELL_VOLUME];
  double ug[3] = {0.0, 0.0, 0.0};
  if (w.cluster && g_moving_grid) movement_grid_velocity(x, &w.cluster->movement, ug);
  const double vel[3] = {u[i], v[i], wv[i]};
  const double rel[3] = {vel[0] - ug[0], vel[1] - ug[1], vel[2] - ug[2]};
  const double c = c_of[i], c2 = c * c;
  const double mu_eff = mode == 0 ? 0.0 : mode == 1 ? mu[i] : mu[i] + mu_t[i];
  const double q2 = vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2];
  const double cell_ur2 = std::fmin(std::fmax(q2, three_uref2), c2);
  double best = DBL_MAX;
  const uns_cell_t& rec = zone->grid.uns.cell.data[i];
  for (std::uint32_t k = 0; k < rec.cell_face_count; ++k) {
    const std::uint32_t face = zone->grid.uns.cell_face.data[rec.cell_face_first + k];
    const double* g = faces.of(face);
    const double s = w.pack->face_cell_0[face] == i ? 1.0 : -1.0;
    const double n[3] = {s * g[ZONE_FACE_NX], s * g[ZONE_FACE_NY], s * g[ZONE_FACE_NZ]};
    double L = V / g[ZONE_FACE_AREA];
    if (!(face_words[face] & FACE_FLAG_SKEWED)) {
      const double d = (g[ZONE_FACE_X] - x[0]) * n[0] + (g[ZONE_FACE_Y] - x[1]) * n[1] + (g[ZONE_FACE_Z] - x[2]) * n[2];
      L = std::fmin(L, 2.0 * std::fabs(d));
    }
    const double rel_n = std::fabs(rel[0] * n[0] + rel[1] * n[1] + rel[2] * n[2]);
    double lambda = c + rel_n;
    if (preconditioned) {
      double ur2 = cell_ur2;
      if (mode >= 1) {
        const double diffusive = mu_eff / (rho[i] * L);
        ur2 = std::fmin(std::fmax(std::fmax(q2, three_uref2), diffusive * diffusive), c2);
      }
      // The face's pressure jump, by the cell's density.
      const std::uint32_t other = s > 0.0 ? w.pack->face_cell_1[face] : w.pack->face_cell_0[face];
      const double jump = std::fabs(f[ZONE_SLOT_P][i] - f[ZONE_SLOT_P][other]) / rho[i];
      if (jump > ur2) ur2 = std::fmin(jump, c2);
      const double M2 = ur2 / c2;
      const double a = 0.5 * (1.0 + M2), b = 0.5 * (1.0 - M2);
      const double bun = b * (vel[0] * n[0] + vel[1] * n[1] + vel[2] * n[2]);
      lambda = a * rel_n + std::sqrt(bun * bun + ur2);
    }
    best = std::fmin(best, L / lambda);
    if (mode >= 1) best = std::fmin(best, 0.375 * rho[i] * L * L / mu_eff);
  }
  return best;
}

TEST_F(MeanFlowCellPasses, LocalTimeStepIsThePlainForm)
{
  struct dt_case_t {
    system_op_f form;
    int mode;
    bool preconditioned;
  };
  const dt_case_t forms[] = {
      {sys_uns_cell_local_dt_mode0, 0, false},
      {sys_uns_cell_local_dt_mode1, 1, false},
      {sys_uns_cell_local_dt_mode2, 2, false},
      {sys_uns_cell_local_dt_mode0_preconditioned, 0, true},
      {sys_uns_cell_local_dt_mode1_preconditioned, 1, true},
      {sys_uns_cell_local_dt_mode2_preconditioned, 2, true},
  };
  zone_field_t* f = zone_->stack.cell;
  for (std::uint32_t c = 0; c < zone_->ncells; ++c) {
    f[kMu][c] = 1.8e-5 * (1.0 + 1e5 * (c % 3));  // some cells limited by the viscous step
    f[kMuT][c] = c % 5 == 0 ? 0.0 : 40.0 * c;
  }
  f[kMu][5] = 0.0;             // a viscous limit of 0.375 r L^2 / 0
  f[ZONE_SLOT_C][6] = kNaN;    // a radius that is not a number: fmin keeps the other value
  f[ZONE_SLOT_U][7] = kInf;
  auto* words = static_cast<std::uint64_t*>(zone_->face_flags.data);
  for (std::uint32_t face = 0; face < zone_->nfaces; face += 3) words[face] |= FACE_FLAG_SKEWED;
  cluster_t* cluster = cluster_cluster(zone_->cluster);
  for (int moving = 0; moving < 2; ++moving) {
    g_moving_grid = moving;
    cluster->movement.states[0].velocity[0] = moving ? 150.0 : 0.0;
    cluster->movement.states[0].velocity[2] = moving ? -40.0 : 0.0;
    for (const dt_case_t& k : forms) {
      SCOPED_TRACE("mode " + std::to_string(k.mode) + (k.preconditioned ? " preconditioned" : "") +
                   (moving ? ", moving" : ""));
      zone_worker_t w = worker_on(zone_);
      ASSERT_EQ(k.form(&w, zone_range_t{0, own_, 1}), 1);
      for (std::uint32_t c = 0; c < own_; ++c) {
        const double want = plain_step(w, c, k.mode, k.preconditioned);
        ASSERT_EQ(bits(f[ZONE_CELL_DT_FACTOR][c]), bits(want)) << "cell " << c << ": " << f[ZONE_CELL_DT_FACTOR][c]
                                                               << " vs " << want;
      }
    }
  }
  cluster->movement.states[0].velocity[0] = cluster->movement.states[0].velocity[2] = 0.0;
}

// ---- forward update, increment, zeroed sets ---------------------------------------------

// The ranges of own cells a pass may be given: all of them, a part, every
// second one, downwards.
std::vector<zone_range_t> ranges_of(std::uint32_t own)
{
  return {{0, own, 1}, {3, own - 7, 1}, {1, own / 2 - 1, 2}, {own - 1, own, -1}};
}

// The value of cell c and component k before the pass.
double before(std::uint32_t c, std::uint32_t k) { return 1.0 + 0.37 * c - 0.21 * k + 1e-3 * c * k; }

TEST_F(MeanFlowCellPasses, ForwardUpdatesAreThePlainCombination)
{
  struct forward_case_t {
    const char* what;
    system_op_f op;
    bool start;  // reads the start state
  };
  const forward_case_t forms[] = {
      {"from the start state", system_forward_rk, true},
      {"in place", system_forward, false},
      {"time-accurate", system_forward_explicit, true},
  };
  const march_stage_t stage{0.6, 0.3, 0.45, 1.0};
  sys_->relax.omega = 0.7;
  const double omega = sys_->relax.omega;
  const zone_set_view_t q = view(zone_, ZONE_SET_Q), dq = view(zone_, ZONE_SET_DQ), rk = view(zone_, ZONE_SET_RKN);
  for (const forward_case_t& f : forms)
    for (const zone_range_t& range : ranges_of(own_)) {
      SCOPED_TRACE(std::string(f.what) + ", stride " + std::to_string(range.stride));
      set_values(ZONE_SET_Q, before);
      set_values(ZONE_SET_DQ, [](std::uint32_t c, std::uint32_t k) { return 0.01 * before(k, c) - 0.3; });
      set_values(ZONE_SET_RKN, [](std::uint32_t c, std::uint32_t k) { return before(c + 5, k) * 0.97; });
      zone_worker_t w = worker_on(zone_);
      w.stage = &stage;
      ASSERT_EQ(f.op(&w, range), 1);
      std::vector<bool> visited(zone_->ncells, false);
      std::uint32_t c = range.first;
      for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) visited[c] = true;
      for (std::uint32_t cell = 0; cell < zone_->ncells; ++cell)
        for (std::uint32_t k = 0; k < 5; ++k) {
          const double x = before(cell, k), d = dq.of(cell)[k], x0 = rk.of(cell)[k];
          double want = x;
          if (visited[cell] && f.op == system_forward_rk) want = stage.c2 * x0 + stage.c3 * x + stage.c1 * omega * d;
          if (visited[cell] && f.op == system_forward) want = stage.c3 * x + stage.c1 * omega * d;
          if (visited[cell] && f.op == system_forward_explicit) want = stage.c3 * x0 + stage.c2 * x + stage.c1 * d;
          ASSERT_EQ(bits(q.of(cell)[k]), bits(want)) << "cell " << cell << " k " << k;
        }
    }
}

TEST_F(MeanFlowCellPasses, IncrementsAndZeroedSetsAreThePlainLoops)
{
  // In dual time the pseudo step tau = ramp dt* becomes tau / (1 + 1.5 tau /
  // dt), dt the physical step: a step far below dt stays nearly what it was,
  // and none reaches 2 dt / 3. The cells' steps here span both sides of dt.
  struct scale_case_t {
    system_op_f op;
    int dropped;
    bool dual;
  };
  const scale_case_t forms[] = {{sys_uns_cell_scale_rhs_to_dq, 0, false},
                                {sys_uns_cell_scale_rhs_to_dq_2d_yz, 1, false},
                                {sys_uns_cell_scale_rhs_to_dq_2d_xz, 2, false},
                                {sys_uns_cell_scale_rhs_to_dq_2d_xy, 3, false},
                                {sys_uns_cell_scale_rhs_to_dq_dual, 0, true},
                                {sys_uns_cell_scale_rhs_to_dq_dual_2d_yz, 1, true},
                                {sys_uns_cell_scale_rhs_to_dq_dual_2d_xz, 2, true},
                                {sys_uns_cell_scale_rhs_to_dq_dual_2d_xy, 3, true}};
  zone_field_t* f = zone_->stack.cell;
  for (std::uint32_t c = 0; c < zone_->ncells; ++c) {
    f[ZONE_CELL_DT_FACTOR][c] = 1e-4 * (1.0 + 0.13 * c);
    f[ZONE_CELL_VOLUME_WEIGHT][c] = 0.5 + 0.01 * c;
  }
  sys_->ramp_value = 1.7;
  const double saved_dt = g_dt;
  g_dt = 3e-4;
  const zone_set_view_t rhs = view(zone_, ZONE_SET_RHS), dq = view(zone_, ZONE_SET_DQ);
  for (const scale_case_t& s : forms)
    for (const zone_range_t& range : ranges_of(own_)) {
      SCOPED_TRACE(std::string(s.dual ? "dual time, " : "") + "dropped " + std::to_string(s.dropped) + ", stride " +
                   std::to_string(range.stride));
      set_values(ZONE_SET_RHS, before);
      set_values(ZONE_SET_DQ, [](std::uint32_t, std::uint32_t) { return -7.0; });
      zone_worker_t w = worker_on(zone_);
      ASSERT_EQ(s.op(&w, range), 1);
      std::uint32_t c = range.first;
      for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) {
        const double tau = sys_->ramp_value * f[ZONE_CELL_DT_FACTOR][c];
        const double step = s.dual ? tau / (1.0 + 1.5 * tau / g_dt) : tau;
        if (s.dual) ASSERT_LT(1.5 * step / g_dt, 1.0);
        const double factor = step / (f[ZONE_CELL_VOLUME][c] * f[ZONE_CELL_VOLUME_WEIGHT][c]);
        for (std::uint32_t k = 0; k < 5; ++k) {
          const double want = s.dropped > 0 && k == static_cast<std::uint32_t>(s.dropped) ? 0.0 : rhs.of(c)[k] * factor;
          // The plain forms are the loop's own arithmetic, bit for bit.
          if (s.dual)
            ASSERT_NEAR(dq.of(c)[k], want, 1e-15 * std::fabs(want)) << "cell " << c << " k " << k;
          else
            ASSERT_EQ(bits(dq.of(c)[k]), bits(want)) << "cell " << c << " k " << k;
        }
      }
    }
  g_dt = saved_dt;
  for (const zone_range_t& range : ranges_of(own_)) {
    SCOPED_TRACE("zeroed, stride " + std::to_string(range.stride));
    set_values(ZONE_SET_RHS, before);
    zone_worker_t w = worker_on(zone_);
    ASSERT_EQ(system_zero_rhs(&w, range), 1);
    std::vector<bool> visited(zone_->ncells, false);
    std::uint32_t c = range.first;
    for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) visited[c] = true;
    for (std::uint32_t cell = 0; cell < zone_->ncells; ++cell)
      for (std::uint32_t k = 0; k < 5; ++k)
        ASSERT_EQ(bits(rhs.of(cell)[k]), bits(visited[cell] ? 0.0 : before(cell, k))) << "cell " << cell << " k " << k;
  }
}

}  // namespace
