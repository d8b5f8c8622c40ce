// The relaxation zone of a reacting normal shock at second order, on 1, 2
// and 4 ranks, against the tests' own relaxation ODE (mcg_relaxation.h):
// five-species air with its 17 reactions at 4 km/s, 1 kPa and 300 K enters
// a tube through a fixed inflow; the outlet holds a pressure. The tube has
// 8 um cells over its first 4 mm, where the gas relaxes, then cells growing
// by 3 % each, 676 cells to 53.6 mm (the finer grid of the disabled test
// halves the first cells and takes the square root of the growth: 1351
// cells).
//   - From the exact profile (the free stream ahead of the shock, the ODE's
//     states at the cell centres behind it), the outlet at the pressure of
//     the equilibrium jump: the steady second-order march keeps the
//     profile, its temperature within 0.1 % of the drop from the frozen to
//     the equilibrium jump and its O2 within 4e-4, and converges 3.5
//     decades in 4000 iterations. (The least of all species' limiter values
//     for the whole mixture was 0.29 % and 6.9e-4, and 3.2 decades; limiter
//     values of their own for the partial densities 0.06 % and 1.1e-4 with
//     the elements 3.5 % apart.)
//   - From the start a user gives (the free stream ahead, the frozen jump
//     behind, one box), the point-implicit march with either split flux
//     and the PETSc march with Steger-Warming's converge 5 decades, keep
//     their CFL number once the shock has found its place (a cell whose
//     update would leave no temperature takes a share of it), end at the
//     equilibrium jump, on the profile and with the free stream's elements,
//     the shock in the tube.
// A shock in a tube of constant section stands wherever the start and the
// march put it. Its place is found from the mass in the tube, which for a
// shock at x_s is r1 x_s plus the integral of the profile's density behind
// it; the profile is compared behind the shock that fits it best within a
// cell of that place, since where a captured shock sits inside its cells
// is not the profile's accuracy. At the end of this tube the gas has not
// quite reached equilibrium (its temperature 5.4e-5 off the jump's):
// against the equilibrium pressure no steady state exists there (the
// profile's pressure there is 4.7e-6 above it), and the shock creeps
// upstream at a speed that holds the residual near 4.8 decades. The plain start's
// outlet therefore holds the pressure the profile has there.
#include <gtest/gtest.h>
#include <petscsys.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/solver_state.h"
#include "mcg_implicit_run.h"
#include "mcg_relaxation.h"
#include "support/oblique_shock.h"

namespace {

using namespace mcg_implicit;

constexpr double kP1 = 1000.0, kT1 = 300.0, kU1 = 4000.0;
constexpr double kThickness = 1e-3;

// Cell faces along the tube: `uniform` cells of h, then `growing` cells each
// `growth` times the last.
struct tube_t {
  int uniform;
  double h;
  int growing;
  double growth;

  int cells() const { return uniform + growing; }
  std::vector<double> faces() const
  {
    std::vector<double> x = {0.0};
    double dx = h;
    for (int i = 0; i < cells(); ++i) {
      if (i >= uniform) dx *= growth;
      x.push_back(x.back() + dx);
    }
    return x;
  }
  double length() const { return faces().back(); }
};

const tube_t kCoarse{500, 8e-6, 176, 1.03};
const tube_t kFine{1000, 4e-6, 351, std::sqrt(1.03)};
// The shock of the start, 50 cells of the coarse grid from the inflow.
constexpr double kShockAt = 4e-4;
// How far a plain start's shock may travel before it settles: under the
// point-implicit sweeps, and under the PETSc march (the fine cells end 3.6
// mm behind the start).
constexpr double kShockTravel = 2e-3;
constexpr double kPetscShockTravel = 3e-3;

auto tube_writer(const tube_t& t)
{
  return [t](const std::string& prefix) {
    const std::vector<double> x = t.faces();
    const grid_fixture::mesh_t m =
        grid_fixture::make_box(t.cells(), 1, 1, grid_fixture::shape::hexa, {1.0 * t.cells(), kThickness, kThickness},
                               [&x](const grid_fixture::point_t& p) {
                                 return grid_fixture::point_t{x[static_cast<std::size_t>(std::lround(p[0]))], p[1],
                                                              p[2]};
                               });
    zone_env::write_shared(prefix, m, g_world_size);
  };
}

// The point-implicit march as a user starts it: CFL 1 to 50 over 200
// iterations, six sweeps.
const march_t kPgs{"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, {"1", "200", "cfl.linear", "50"}, 6};
// The same ramp with the Krylov solves of the PETSc march.
const march_t kPetsc{"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, {"1", "200", "cfl.linear", "50"}, 1};

// The march's history, recorded by the system's iteration hook (after the
// iteration's residual is gathered): the residual of every iteration and
// the iterations whose ramp a CFL reduction changed.
struct history_t {
  system_t* system = nullptr;
  system_iteration_hook_f inner = nullptr;
  system_ramp_t ramp{};
  std::vector<double> residuals;
  std::vector<std::uint32_t> reductions;
  std::vector<int> first_order;  // whether the iteration's shocks took first-order states
} g_history;

success_t record_iteration()
{
  history_t& h = g_history;
  const system_t* s = h.system;
  h.residuals.push_back(s->res_count > 0 ? std::sqrt(s->res) / static_cast<double>(s->res_count) : 0.0);
  h.first_order.push_back(g_solver.report.shocks_first_order);
  if (s->ramp.steps != h.ramp.steps || s->ramp.start != h.ramp.start) {
    h.reductions.push_back(static_cast<std::uint32_t>(h.residuals.size()));
    h.ramp = s->ramp;
  }
  if (h.inner) return h.inner();
  return KAVEX_SUCCESS;
}

// The linear solves of a run as a user gets them (the PETSc sub-systems'
// own tolerances), in place of the tight ones of this binary's PETSc
// environment; put back afterwards.
class user_petsc_defaults {
 public:
  user_petsc_defaults()
  {
    for (option_t& o : options_) {
      PetscBool set = PETSC_FALSE;
      char value[64] = {0};
      if (PetscOptionsGetString(nullptr, nullptr, o.name, value, sizeof value, &set) == 0 && set) o.value = value;
      (void)PetscOptionsClearValue(nullptr, o.name);
    }
  }
  ~user_petsc_defaults()
  {
    for (const option_t& o : options_)
      if (!o.value.empty()) (void)PetscOptionsSetValue(nullptr, o.name, o.value.c_str());
  }
  user_petsc_defaults(const user_petsc_defaults&) = delete;
  user_petsc_defaults& operator=(const user_petsc_defaults&) = delete;

 private:
  struct option_t {
    const char* name;
    std::string value;
  };
  option_t options_[2] = {{"-ksp_rtol", {}}, {"-ksp_max_it", {}}};
};

struct outcome_t {
  field_t field;
  std::vector<double> residuals;  // of every iteration
  std::vector<std::uint32_t> reductions;
  std::vector<int> first_order;

  // log10 of the last residual over the first's.
  double decades() const { return residuals.size() < 2 ? 0.0 : std::log10(residuals.back() / residuals.front()); }
  // The first iteration whose residual is `d` decades below the first's (0: none).
  std::uint32_t reached(double d) const
  {
    for (std::size_t i = 1; i < residuals.size(); ++i)
      if (std::log10(residuals[i] / residuals.front()) <= -d) return static_cast<std::uint32_t>(i + 1);
    return 0;
  }
};

// A cell's primitive state from the gathered row.
struct cell_t {
  double x, r, p, T, u;
  std::vector<double> Y;
};

cell_t cell_of(const mcg_t* gas, const field_t& f, const std::vector<double>& c)
{
  const double* Q = c.data() + 3;
  cell_t s{c[0], 0.0, c[3 + f.n], 0.0, 0.0, {}};
  for (std::uint32_t k = 4; k < f.n; ++k) s.r += Q[k];
  for (std::uint32_t k = 4; k < f.n; ++k) s.Y.push_back(Q[k] / s.r);
  s.u = Q[0] / s.r;
  s.T = s.p / (s.r * mcg_gas_constant(gas, s.Y.data()));
  return s;
}

// How far a steady field is from the relaxation profile.
struct departure_t {
  double shock = 0.0;        // x of the shock by the mass in the tube [m]
  double fitted = 0.0;       // x of the shock of the best fit [m]
  double temperature = 0.0;  // largest |T - T_ref| over the drop T_frozen - T_eq, best fit
  double oxygen = 0.0;       // largest |Y_O2 - Y_O2,ref|, best fit
  double temperature_at_mass = 0.0, oxygen_at_mass = 0.0;  // the same behind the shock of the mass
  double elements = 0.0;     // largest relative departure of an element's amount
  double p_end = 0.0, T_end = 0.0, u_end = 0.0;  // the last cell over the equilibrium jump, less 1
};

class McgRelaxation : public McgImplicit {
 protected:
  // The free stream and the two jumps (restart() runs SetUp again, so they
  // are made here, once per test).
  void prepare()
  {
    const mcg_t* gas = air(reacting("steger"));
    ASSERT_NE(gas, nullptr);
    Y1_.resize(gas->ns);
    for (std::uint32_t s = 0; s < gas->ns; ++s) Y1_[s] = gas->species[s].Y;
    frozen_ = shock_test::normal_shock(gas, Y1_, kP1, kT1, kU1, false);
    relaxed_ = relaxation_test::equilibrium_jump(gas, Y1_, kP1, kT1, kU1);
    ASSERT_TRUE(frozen_.ok);
    ASSERT_TRUE(relaxed_.ok);
    g_tube_outlet_p = relaxed_.p;
    restart();
  }

  static case_t reacting(const char* flux, const char* decades = "-12")
  {
    return {"laminar", kP1, kT1, kU1, flux, 2, decades};
  }

  // The profile's state at distance x behind the shock.
  relaxation_test::point_t profile_at(double x)
  {
    relaxation_test::relaxation_t ode(air(reacting("steger")), Y1_, kP1, kT1, kU1);
    const relaxation_test::point_t s = ode.at(x);
    restart();
    return s;
  }

  // The cells' centroids of the tube, each with the free stream's state.
  field_t centroids(const tube_t& t)
  {
    const march_t one{"explicit.euler", TIME_MARCH_EXPLICIT_EULER, {"0.1", "1", "cfl.linear", "0.1"}};
    return run({"laminar", kP1, kT1, kU1, "steger", 1, "-12"}, one, 1, tube_writer(t), tube_boundaries);
  }

  // The exact profile on the cells of `f`: the free stream ahead of x_s,
  // the ODE's state at the centroid behind it.
  field_t exact_profile(field_t f, double x_s)
  {
    const mcg_t* gas = air(reacting("steger"));
    relaxation_test::relaxation_t ode(gas, Y1_, kP1, kT1, kU1);
    for (auto& c : f.cells) {
      if (c[0] < x_s) continue;
      const relaxation_test::point_t s = ode.at(c[0] - x_s);
      double* Q = c.data() + 3;
      Q[0] = s.r * s.u, Q[1] = Q[2] = 0.0;
      Q[3] = s.r * (mcg_e(gas, s.Y.data(), s.T) + 0.5 * s.u * s.u);
      for (std::size_t k = 0; k < s.Y.size(); ++k) Q[4 + k] = s.r * s.Y[k];
    }
    restart();
    return f;
  }

  // A steady run of the shock on tube t, the linear solves a user's: from
  // `start` (every cell), or from the free stream with the frozen jump
  // behind kShockAt in one box; at most `limit` iterations.
  outcome_t run_shock(const case_t& c, const march_t& m, const tube_t& t, std::uint32_t limit,
                      const field_t* start)
  {
    outcome_t out;
    const user_petsc_defaults user;
    g_time_step_reduction = 100;
    if (!start) {
      init_registry_t behind{};
      behind.param = g_freestream;
      behind.param.p = given(frozen_.p);
      behind.param.T = given(frozen_.T);
      behind.param.u = given(frozen_.speed), behind.param.v = given(0.0), behind.param.w = given(0.0);
      if (!init_registry_add(unique_next_id(), "behind", &behind)) return out;
      domain_t box{};
      domain_defaults(&box);
      box.init = init_registry_get(init_registry_count() - 1);
      box.min[0] = kShockAt;
      if (!domain_add(unique_next_id(), "downstream", &box)) return out;
    }
    out.field = run(c, m, limit, tube_writer(t), tube_boundaries, start, nullptr, [](system_t* sys) {
      g_history = history_t{sys, sys->update_iteration, sys->ramp, {}, {}, {}};
      sys->update_iteration = record_iteration;
    });
    out.residuals = g_history.residuals;
    out.reductions = g_history.reductions;
    out.first_order = g_history.first_order;
    return out;
  }

  // The field against the profile of a shock where its mass puts it.
  departure_t departure(const field_t& f)
  {
    departure_t d;
    const mcg_t* gas = air(reacting("steger"));
    std::vector<cell_t> cells;
    for (const auto& c : f.cells) cells.push_back(cell_of(gas, f, c));
    const std::size_t n = cells.size();
    std::vector<double> faces(n + 1);
    faces[0] = 0.0;
    for (std::size_t i = 0; i < n; ++i) faces[i + 1] = 2.0 * cells[i].x - faces[i];
    double mass = 0.0;
    for (std::size_t i = 0; i < n; ++i) mass += cells[i].r * (faces[i + 1] - faces[i]);
    // The mass of the profile with its shock at x_s, by the midpoint rule
    // on eight parts of every cell: it falls as x_s grows.
    const double r1 = kP1 / (mcg_gas_constant(gas, Y1_.data()) * kT1);
    const auto mass_of = [&](double x_s) {
      relaxation_test::relaxation_t ode(gas, Y1_, kP1, kT1, kU1);
      double total = r1 * x_s;
      for (std::size_t i = 0; i < n; ++i) {
        const double a = std::max(faces[i], x_s), b = faces[i + 1];
        if (b <= a) continue;
        const int parts = 8;
        for (int k = 0; k < parts; ++k) total += ode.at(a + (b - a) * (k + 0.5) / parts - x_s).r * (b - a) / parts;
      }
      return total;
    };
    double lo = 0.0, hi = faces[n];
    for (int it = 0; it < 40; ++it) {
      const double mid = 0.5 * (lo + hi);
      (mass_of(mid) > mass ? lo : hi) = mid;
    }
    d.shock = 0.5 * (lo + hi);
    const double drop = frozen_.T - relaxed_.T;
    const std::uint32_t o2 = mcg_find_specie(gas, "O2");
    // Clear of the cells that hold the shock: three of the first cells
    // behind it.
    const double h = faces[1] - faces[0], clear = 3.0 * h;
    // The largest departures of T and Y_O2 from the profile behind x_s.
    const auto against = [&](double x_s, double* oxygen) {
      relaxation_test::relaxation_t ode(gas, Y1_, kP1, kT1, kU1);
      double worst = 0.0, o = 0.0;
      for (const cell_t& c : cells) {
        if (c.x < x_s + clear) continue;
        const relaxation_test::point_t s = ode.at(c.x - x_s);
        worst = std::max(worst, std::fabs(c.T - s.T) / drop);
        o = std::max(o, std::fabs(c.Y[o2] - s.Y[o2]));
      }
      if (oxygen) *oxygen = o;
      return worst;
    };
    d.temperature_at_mass = against(d.shock, &d.oxygen_at_mass);
    // The shock of the best fit within a cell of it, by golden sections.
    double a = d.shock - h, b = d.shock + h;
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double x1 = b - g * (b - a), x2 = a + g * (b - a), f1 = against(x1, nullptr), f2 = against(x2, nullptr);
    for (int it = 0; it < 30; ++it) {
      if (f1 < f2) {
        b = x2, x2 = x1, f2 = f1, x1 = b - g * (b - a), f1 = against(x1, nullptr);
      } else {
        a = x1, x1 = x2, f1 = f2, x2 = a + g * (b - a), f2 = against(x2, nullptr);
      }
    }
    d.fitted = 0.5 * (a + b);
    d.temperature = against(d.fitted, &d.oxygen);
    for (const cell_t& c : cells)
      for (std::uint32_t e = 0; e < gas->ne; ++e)
        d.elements = std::max(d.elements, std::fabs(element_amount(gas, c.Y.data(), gas->elements[e].name) /
                                                        gas->elements[e].b0 -
                                                    1.0));
    const cell_t& end = cells.back();
    d.p_end = end.p / relaxed_.p - 1.0;
    d.T_end = end.T / relaxed_.T - 1.0;
    d.u_end = end.u / relaxed_.speed - 1.0;
    restart();
    return d;
  }

  // 4000 iterations from the exact profile of a shock at kShockAt, the
  // outlet at the equilibrium pressure.
  outcome_t from_the_profile(const tube_t& tube)
  {
    const field_t start = exact_profile(centroids(tube), kShockAt);
    EXPECT_EQ(start.cells.size(), static_cast<std::size_t>(tube.cells()));
    g_tube_outlet_p = relaxed_.p;
    return run_shock(reacting("steger"), kPgs, tube, 4000, &start);
  }

  void print(const std::string& label, const outcome_t& o, const departure_t& d) const
  {
    if (g_world_rank != 0) return;
    std::printf("%s: %u iterations, %.2f decades, %zu CFL reductions (last at iteration %u), shock at %.4f mm "
                "(fit %+.2f um); T within %.3f %% of the drop (%.3f %% behind the shock of the mass), O2 within "
                "%.1e (%.1e); elements %.1e; end p %+.1e T %+.1e u %+.1e\n",
                label.c_str(), o.field.iterations, -o.decades(), o.reductions.size(),
                o.reductions.empty() ? 0u : o.reductions.back(), 1e3 * d.shock, 1e6 * (d.fitted - d.shock),
                100.0 * d.temperature, 100.0 * d.temperature_at_mass, d.oxygen, d.oxygen_at_mass, d.elements,
                d.p_end, d.T_end, d.u_end);
  }

  std::vector<double> Y1_;
  shock_test::jump_t frozen_, relaxed_;
};

// From the exact profile, the outlet at the equilibrium pressure, 4000
// iterations of the point-implicit march with Steger-Warming's flux.
TEST_F(McgRelaxation, SecondOrderKeepsTheRelaxationProfile)
{
  prepare();
  const outcome_t o = from_the_profile(kCoarse);
  ASSERT_EQ(o.field.status, 1);
  const departure_t d = departure(o.field);
  print("exact start, 676 cells, steger, implicit.pgs", o, d);
  EXPECT_LT(d.temperature, 1e-3);
  EXPECT_LT(d.oxygen, 4e-4);
  EXPECT_LT(o.decades(), -3.5);
  // The free stream's traces recombine ahead of the creeping shock, and the
  // floor of a partial density an update left negative moves elements a
  // little; the reacting tube of test_solver_mcg_sod keeps them to 1e-10.
  EXPECT_LT(d.elements, 1e-9);
}

// The same on the finer grid (about 4 CPU minutes on one rank; run with
// --gtest_also_run_disabled_tests).
TEST_F(McgRelaxation, DISABLED_SecondOrderKeepsTheRelaxationProfileOnTheFinerGrid)
{
  prepare();
  const outcome_t o = from_the_profile(kFine);
  ASSERT_EQ(o.field.status, 1);
  const departure_t d = departure(o.field);
  print("exact start, 1351 cells, steger, implicit.pgs", o, d);
  EXPECT_LT(d.temperature, 5e-4);
  EXPECT_LT(o.decades(), -3.5);
}

// A criterion the first-order states at the shock reach: the PETSc march
// goes on at second order after them and converges there (the shock's
// first-order states had met 2 decades by iteration 300; the iteration that
// ends them never counts, and they start again in no later iteration).
TEST_F(McgRelaxation, PetscMarchConvergesOnlyAtSecondOrder)
{
  prepare();
  g_tube_outlet_p = profile_at(kCoarse.length() - kShockAt).p;
  const outcome_t o = run_shock(reacting("steger", "-2"), kPetsc, kCoarse, 3000, nullptr);
  ASSERT_EQ(o.field.status, 1);
  ASSERT_GE(o.first_order.size(), 3u);
  EXPECT_EQ(o.first_order.front(), 1);
  EXPECT_EQ(o.first_order.back(), 0);
  const auto first_second = std::find(o.first_order.begin(), o.first_order.end(), 0);
  EXPECT_TRUE(std::all_of(first_second, o.first_order.end(), [](int f) { return f == 0; }));
  EXPECT_LT(o.field.iterations, 3000u);
  EXPECT_LT(o.decades(), -2.0);
}

// The plain start under a steady implicit march with a split flux; how far
// its shock may travel before it settles.
struct plain_start_t {
  const char* label;
  march_t march;
  const char* flux;
  double travel;
};

void PrintTo(const plain_start_t& c, std::ostream* os) { *os << c.march.name << ", " << c.flux; }

class McgPlainStart : public McgRelaxation, public testing::WithParamInterface<plain_start_t> {};

TEST_P(McgPlainStart, ConvergesAtSecondOrder)
{
  const plain_start_t& c = GetParam();
  prepare();
  g_tube_outlet_p = profile_at(kCoarse.length() - kShockAt).p;
  EXPECT_NEAR(g_tube_outlet_p / relaxed_.p - 1.0, 4.7e-6, 1e-6);
  const std::string label = std::string("plain start, 676 cells, ") + c.flux + ", " + c.march.name;
  const outcome_t o = run_shock(reacting(c.flux, "-6"), c.march, kCoarse, 3000, nullptr);
  ASSERT_EQ(o.field.status, 1);
  const departure_t d = departure(o.field);
  print(label, o, d);
  EXPECT_LT(o.decades(), -5.0);
  // The CFL number is kept once the shock has found its place: no
  // reduction after the residual first fell three decades.
  const std::uint32_t settled = o.reached(3.0);
  EXPECT_GT(settled, 0u);
  if (!o.reductions.empty()) {
    EXPECT_LT(o.reductions.back(), settled);
  }
  // The shock stands in the tube's fine cells: the point-implicit sweeps
  // leave it 0.7 to 0.8 mm downstream of where it started, the PETSc
  // march's start with first-order states at the shock 1.5 to 1.6 mm. (A
  // shock that left the tube leaves the supersonic stream, the end state
  // 99 % below the jump's pressure, and its run converged.)
  EXPECT_NEAR(d.shock, kShockAt, c.travel);
  EXPECT_NEAR(d.p_end, 0.0, 1e-4);
  EXPECT_NEAR(d.T_end, 0.0, 1e-4);
  EXPECT_NEAR(d.u_end, 0.0, 1e-4);
  // Where the march leaves the shock within its cells moves the fit of
  // the profile (0.01 % to 0.1 % of the drop with the two fluxes and the
  // rank counts, O2 1e-4 to 4.3e-4); the start of the user's march without
  // the shares of its increments was 270 % off, the shock unsettled.
  EXPECT_LT(d.temperature, 3e-3);
  EXPECT_LT(d.oxygen, 5e-4);
  // While the shock travels, the floor of a partial density an update
  // left negative (its mass taken from the others) moves elements; six
  // decades down a few 1e-10 of it are left.
  EXPECT_LT(d.elements, 1e-9);
}

const plain_start_t kPointImplicitStarts[] = {{"Steger", kPgs, "steger", kShockTravel},
                                               {"Ausm", kPgs, "ausm", kShockTravel}};
INSTANTIATE_TEST_SUITE_P(PointImplicit, McgPlainStart, testing::ValuesIn(kPointImplicitStarts),
                         [](const testing::TestParamInfo<plain_start_t>& i) { return std::string(i.param.label); });

// The PETSc march: its exact solves (on one rank the additive Schwarz
// blocks are the whole tube) with local time steps carried the shock on,
// two thirds of a cell per iteration at CFL 50, while its cells took
// second-order states, until it left the tube (Steger-Warming; the run then
// converged to the supersonic stream) or the cell ahead of it lost its
// temperature a hundred times (AUSM+-up, message 134). Its start takes
// first-order states at the shock until the residual is four decades down
// (solver_fv.cpp), and the shock settles 1.5 to 1.6 mm downstream of its
// start.
const plain_start_t kPetscStarts[] = {{"Steger", kPetsc, "steger", kPetscShockTravel}};
INSTANTIATE_TEST_SUITE_P(Petsc, McgPlainStart, testing::ValuesIn(kPetscStarts),
                         [](const testing::TestParamInfo<plain_start_t>& i) { return std::string(i.param.label); });

// Not yet reached (run with --gtest_also_run_disabled_tests): with AUSM+-up
// the shock settles 2.3 mm downstream under the first-order states, and the
// second-order march after them converges 6 decades on four ranks, but on
// one and two ranks limit-cycles 2.5 decades down (the limiter values the
// operator does not see; lagging their rise as the sweeps do took it to
// 5.2 and 3.9 decades in 3000 iterations).
const plain_start_t kPetscAusmStarts[] = {{"Ausm", kPetsc, "ausm", kPetscShockTravel}};
INSTANTIATE_TEST_SUITE_P(DISABLED_Petsc, McgPlainStart, testing::ValuesIn(kPetscAusmStarts),
                         [](const testing::TestParamInfo<plain_start_t>& i) { return std::string(i.param.label); });

}  // namespace
