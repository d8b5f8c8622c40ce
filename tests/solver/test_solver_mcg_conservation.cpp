// Conservation of the multi-component system through whole runs, on 1, 2 and
// 4 ranks, on hexahedra, prisms and tetrahedra:
//   - a uniform flow of five-species air (Mach 0.5 along a diagonal, or at
//     rest for the stagnation inlet) is kept to round-off with every open
//     boundary kind on all sides (their BC state the free stream), at first
//     and second order;
//   - a closed box of symmetry planes with a hot block of another
//     composition keeps the mass of every species and the total energy to
//     1e-12 while its waves run, second order, time accurate;
//   - the same box, one grid for every rank count, ends alike on 1, 2 and
//     4 ranks: the run on one rank writes its cells' conserved sets, the
//     others agree with them within 1e-13 of each column's largest value
//     (gradients sum over faces in an order that follows the partition).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "solver_support.h"

#include "mcg_whole_run.h"

namespace {

using grid_fixture::shape;
using solver_test::given;

constexpr double kP = 1e5, kT = 300.0;

struct totals_t {
  double species[5] = {0, 0, 0, 0, 0};
  double energy = 0;
  double deviation = 0;  // largest |Q - Q_ref| over |Q_ref| of any cell
  int status = 0;
};

class McgConservation : public solver_test::McgWholeRun {
 protected:
  McgConservation() : McgWholeRun("mcgcons") {}
  void SetUp() override
  {
    McgWholeRun::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  }

  const mcg_t* air()
  {
    return mixture(air5(), false);
  }

  system_t* declare_inviscid() { return declare("--system -type mcg.inviscid", {"-inviscid"}); }

  // Every own cell's conserved set against ref (null: none), and the totals.
  totals_t collect(system_t* sys, const double* ref)
  {
    totals_t t;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), sys->neq, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
        const double* Q = q.of(c);
        const double V = g.of(c)[ZONE_CELL_VOLUME];
        for (int s = 0; s < 5; ++s) t.species[s] += Q[4 + s] * V;
        t.energy += Q[3] * V;
        if (!ref) continue;
        for (std::uint32_t k = 0; k < sys->neq; ++k) {
          const double scale = std::fabs(ref[k]) > 0.0 ? std::fabs(ref[k]) : (k < 3 ? 100.0 * ref[4] : 1.0);
          t.deviation = std::fmax(t.deviation, std::fabs(Q[k] - ref[k]) / scale);
        }
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, t.species, 5, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &t.energy, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, &t.deviation, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return t;
  }

  system_t* closed_box(shape cells, double length, int nx);

  void write_box(shape kind)
  {
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(2 * g_world_size, 2, 2, kind,
                                                                {0.5 * g_world_size, 1.0, 1.0}),
                           g_world_size);
  }
};

const char* name_of(shape s) { return s == shape::hexa ? "hexa" : (s == shape::prism ? "prism" : "tetra"); }

TEST_F(McgConservation, UniformFlowIsKeptWithEveryOpenKind)
{
  const std::int32_t kinds[] = {BC_INLET, BC_OUTLET, BC_INOUT, BC_FIXED, BC_EXTRAP, BC_STAGNATION_INLET};
  for (shape cells : {shape::hexa, shape::prism, shape::tetra})
    for (std::int32_t kind : kinds)
      for (int order : {1, 2}) {
        const std::string what = std::string(name_of(cells)) + " kind " + std::to_string(kind) + " order " +
                                 std::to_string(order);
        restart();
        const mcg_t* gas = air();
        ASSERT_NE(gas, nullptr) << what;
        g_spatial_order = order;
        g_convection_flux = CONVECTION_FLUX_AUSM;
        g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
        g_time_march = TIME_MARCH_EXPLICIT_RK3;
        g_steps = 0, g_dual_time = 0, g_iterations = 5;
        g_freestream.p = given(kP), g_freestream.T = given(kT);
        // The stagnation inlet holds a reservoir: the gas at rest.
        const double speed = kind == BC_STAGNATION_INLET ? 0.0 : 0.5 * 347.0;
        g_freestream.u = given(speed * 0.6), g_freestream.v = given(speed * 0.64), g_freestream.w = given(speed * 0.48);
        system_t* sys = declare_inviscid();
        ASSERT_NE(sys, nullptr) << what;
        for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = kind;
        write_box(cells);
        const int status = run_grid(dir_ + "/box");
        ASSERT_EQ(status, 1) << what;
        // The free stream's conserved set.
        double Yc[5];
        for (int s = 0; s < 5; ++s) Yc[s] = gas->species[s].Y;
        const double r = kP / (mcg_gas_constant(gas, Yc) * kT);
        const double V2 = speed * speed;
        double ref[9] = {r * speed * 0.6, r * speed * 0.64, r * speed * 0.48, r * (mcg_e(gas, Yc, kT) + 0.5 * V2)};
        for (int s = 0; s < 5; ++s) ref[4 + s] = r * Yc[s];
        const totals_t t = collect(sys, ref);
        // At rest the stagnation inlet forms its inflow speed as the
        // difference of two terms of the order of c / (gamma - 1): its
        // rounding, some 1e-12 c, is the velocity the gas may take.
        EXPECT_LT(t.deviation, kind == BC_STAGNATION_INLET ? 1e-8 : 1e-12) << what;
      }
}

// The closed box of symmetry planes, second order and time accurate, with
// a hot block of dissociated air in its lower corner; `length` along x and
// `nx` cells that way; set up (not yet marched), or null.
system_t* McgConservation::closed_box(shape cells, double length, int nx)
{
  if (!air()) return nullptr;
  g_spatial_order = 2;
  g_convection_flux = CONVECTION_FLUX_AUSM;
  g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
  g_steps = 20, g_dual_time = 0, g_iterations = 1;
  g_dt = 2e-5;
  g_time_march = static_cast<time_march_e>(system_time_march_to_time_accurate(TIME_MARCH_EXPLICIT_RK3));
  g_freestream.p = given(kP), g_freestream.T = given(kT);
  g_freestream.u = given(0.0), g_freestream.v = given(0.0), g_freestream.w = given(0.0);
  // Every species present everywhere: a realizability cut-off at a
  // vanishing partial density would move mass between species.
  g_freestream.species_given = 1;
  const double Y0[5] = {0.7, 0.2, 0.05, 0.03, 0.02};
  for (int s = 0; s < 5; ++s) g_freestream.Y[s] = Y0[s];
  init_registry_t hot{};
  hot.param = g_freestream;
  hot.param.p = given(3e5), hot.param.T = given(900.0);
  hot.param.species_given = 1;
  const double Y[5] = {0.6, 0.15, 0.1, 0.1, 0.05};
  for (int s = 0; s < 5; ++s) hot.param.Y[s] = Y[s];
  if (!init_registry_add(unique_next_id(), "hot", &hot)) return nullptr;
  domain_t box{};
  domain_defaults(&box);
  box.init = init_registry_get(0);
  box.max[0] = 0.5 * length, box.max[1] = 0.5, box.max[2] = 0.5;
  if (!domain_add(unique_next_id(), "block", &box)) return nullptr;
  system_t* sys = declare_inviscid();
  if (!sys) return nullptr;
  for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = BC_SYMMETRY;
  zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(nx, 2, 2, cells, {length, 1.0, 1.0}), g_world_size);
  if (read(dir_ + "/box") != 1 || solver_finite_volume_setup(nullptr) != 1) return nullptr;
  return sys;
}

TEST_F(McgConservation, ClosedBoxKeepsEverySpeciesAndTheEnergy)
{
  for (shape cells : {shape::hexa, shape::prism, shape::tetra}) {
    SCOPED_TRACE(name_of(cells));
    restart();
    system_t* sys = closed_box(cells, 0.5 * g_world_size, 2 * g_world_size);
    ASSERT_NE(sys, nullptr);
    const totals_t start = collect(sys, nullptr);
    ASSERT_EQ(solver_finite_volume_loop(1), 1);
    const totals_t end = collect(sys, nullptr);
    double mass = 0.0;
    for (int s = 0; s < 5; ++s) mass += start.species[s];
    for (int s = 0; s < 5; ++s) EXPECT_NEAR(end.species[s], start.species[s], 1e-12 * mass) << "species " << s;
    EXPECT_NEAR(end.energy, start.energy, 1e-12 * start.energy);
    EXPECT_GT(start.species[3], 0.0);
  }
}

TEST_F(McgConservation, RankCountsAgree)
{
  constexpr int kNx = 8;
  system_t* sys = closed_box(shape::prism, 2.0, kNx);
  ASSERT_NE(sys, nullptr);
  ASSERT_EQ(solver_finite_volume_loop(1), 1);
  // Every own cell: its input number, then its conserved set.
  std::vector<double> mine;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), sys->neq, ZONE_SET_Q);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      mine.push_back(zone->grid.uns.cell.data[c].orig);
      mine.insert(mine.end(), q.of(c), q.of(c) + sys->neq);
    }
  }
  const std::vector<double> all = solver_test::gather_all(mine);
  if (g_world_rank != 0) return;
  const std::size_t width = 1 + sys->neq;
  std::map<long, std::vector<double>> cells;
  for (std::size_t i = 0; i + width <= all.size(); i += width)
    cells[static_cast<long>(all[i])] = std::vector<double>(all.begin() + i + 1, all.begin() + i + width);
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(kNx * 2 * 2 * 2));  // two prisms per hexahedron
  const std::string reference = "mcg_conservation_ranks_reference.txt";  // in the tests' working folder
  if (g_world_size == 1) {
    std::ofstream out(reference);
    out.precision(17);
    for (const auto& [orig, Q] : cells) {
      out << orig;
      for (double x : Q) out << ' ' << x;
      out << '\n';
    }
    ASSERT_TRUE(out.good());
    return;
  }
  std::ifstream in(reference);
  ASSERT_TRUE(in.good()) << "the run on one rank writes " << reference;
  std::map<long, std::vector<double>> want;
  std::vector<double> top(sys->neq, 0.0);
  for (long orig; in >> orig;) {
    std::vector<double>& Q = want[orig];
    Q.resize(sys->neq);
    for (double& x : Q) in >> x;
    for (std::uint32_t k = 0; k < sys->neq; ++k) top[k] = std::max(top[k], std::fabs(Q[k]));
  }
  ASSERT_EQ(want.size(), cells.size());
  for (const auto& [orig, Q] : want)
    for (std::uint32_t k = 0; k < sys->neq; ++k)
      EXPECT_LE(std::fabs(cells[orig][k] - Q[k]), 1e-13 * top[k]) << "cell " << orig << " equation " << k;
}

}  // namespace
