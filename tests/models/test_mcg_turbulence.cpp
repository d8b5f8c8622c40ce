// The k-omega diffusive kernels of the multi-component system on real zones,
// through the program's set-up ("mcg.tnt" / "mcg.sst" with their
// "turbulent.kw.*" system, frozen five-species air over a no-slip wall) on
// 1, 2 and 4 ranks:
// - with k = 0 everywhere (so mu_t = k_t = 0 and no diffusion of k) every
//   turbulent flux and Jacobian kernel the selectors chose gives exactly the
//   laminar kernel of its face-gradient method, for the three methods and
//   both models;
// - with the turbulence on, the fluxes differ from the laminar ones, the
//   energy component by the turbulence system's own diffusion of k plus the
//   turbulent stresses and conduction, and the Jacobian blocks are the
//   turbulent blocks (flux/jac_mcg.h) of the face's k-omega values, which
//   the face view computes from the mixture's viscosity and cp of the face's
//   mean state;
// - on a gas of constant properties, the thin-layer blocks of both models
//   are the central differences of the thin-layer flux kernel itself.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/list.h"
#include "core/march.h"
#include "core/solver_state.h"
#include "core/status.h"
#include "core/system_list.h"
#include "flux/flx_trb_face.h"
#include "flux/jac_mcg.h"
#include "flux/jac_real_gas.h"
#include "input/global_parse_system_lines.h"
#include "mcg_whole_run.h"
#include "support/positivity_check.h"
#include "models/sys_mcg_diffusive.h"
#include "models/sys_mcg_expand.h"
#include "solver/solver_exchange.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace {

using solver_test::given;

constexpr double kP = 1e5, kT = 300.0;
constexpr std::uint32_t kWall = 4;  // the box's zmin patch

// Each turbulent kernel and the laminar kernel of its method.
const std::map<zone_kernel_f, zone_kernel_f> kLaminarOf = {
    {sys_uns_flx_mcg_diff_trb_kw_thinlayer, sys_uns_flx_mcg_diff_laminar_thinlayer},
    {sys_uns_flx_mcg_diff_trb_kw_hasselbacher, sys_uns_flx_mcg_diff_laminar_hasselbacher},
    {sys_uns_flx_mcg_diff_trb_kw_diamond, sys_uns_flx_mcg_diff_laminar_diamond},
    {sys_uns_jac_mcg_diff_trb_kw_thinlayer, sys_uns_jac_mcg_diff_laminar_thinlayer},
    {sys_uns_jac_mcg_diff_trb_kw_hasselbacher, sys_uns_jac_mcg_diff_laminar_hasselbacher},
    {sys_uns_jac_mcg_diff_trb_kw_diamond, sys_uns_jac_mcg_diff_laminar_diamond},
};

struct case_t {
  const char* model;     // "tnt" or "sst"
  const char* gradient;  // the "-face.gradient" word of both systems
};

class McgTurbulence : public solver_test::McgWholeRun {
 protected:
  std::string thermo_, transport_;  // the databases of the gas of constant properties

  McgTurbulence() : McgWholeRun("mcg-trb") {}
  void SetUp() override
  {
    McgWholeRun::SetUp();
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
    status_clear();
  }

  static system_t* flow() { return system_get(PARALLEL_SOLVER_FV, 0); }
  static system_t* turbulence() { return system_get(PARALLEL_SOLVER_FV, 1); }

  // The two systems' lines through the reader's parser, in order.
  int declare(const std::vector<std::string>& lines)
  {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) g_lines = list_push(g_lines, strdup(it->c_str()));
    return global_parse_system_lines(nullptr);
  }

  // One species of constant properties: cp = 3.5 R (R = 287.22 J/(kg K)),
  // mu = 1.85e-5 Pa s, kappa = 0.026 W/(m K) at every temperature.
  mcg_setup_t constant_gas()
  {
    thermo_ = write_file("one.inp",
                         "S000              constant cp/R = 3.5\n"
                         " 1 test   N   2.00    0.00    0.00    0.00    0.00 0   28.9480538          0.000\n"
                         "    200.000   6000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8678.000\n"
                         " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
                         " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n");
    transport_ = write_file("one.dat",
                            "S000              V1C1  constant mu and kappa\n"
                            " V  200.0     6000.0     0.00000000E+00 0.00000000E+00 0.00000000E+00 0.52203558E+01\n"
                            " C  200.0     6000.0     0.00000000E+00 0.00000000E+00 0.00000000E+00 0.55606816E+01\n");
    mcg_setup_t o;
    o.name = "one";
    o.composition = "S000=1, ";
    o.ns = 1;
    o.kinetics = MCG_KINETICS_NONE;
    o.thrm_db = thermo_.c_str();
    o.trns_db = transport_.c_str();
    return o;
  }

  // Frozen air (or the gas of constant properties) over a no-slip wall at
  // z = 0 on a box, the two systems set up.
  int set_up(const case_t& c, bool constant_properties = false)
  {
    if (!mixture(constant_properties ? constant_gas() : air5(), true)) return 0;
    g_spatial_order = 2;
    g_convection_flux = CONVECTION_FLUX_AUSM;
    g_convection_jacobian = CONVECTION_JACOBIAN_STEGER;
    g_time_march = TIME_MARCH_IMPLICIT_PGS;
    g_steps = 0, g_dual_time = 0, g_iterations = 1, g_sweeps = 2;
    g_freestream.p = given(kP), g_freestream.T = given(kT), g_freestream.mach = given(0.2);
    g_freestream.trb_intensity = given(0.01);
    g_freestream.trb_mt = given(10.0);
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = b == kWall ? BC_NOSLIP_WALL : BC_EXTRAP;
    const std::string words = std::string(" -face.gradient ") + c.gradient + " -time.step 1 1 cfl.linear 5";
    if (declare({std::string("--system -name flow -type mcg.") + c.model + words,
                 std::string("--system -name trb -type turbulent.kw.") + c.model + words}) != 1)
      return 0;
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(5, 4, 3, grid_fixture::shape::hexa, {1.0, 0.7, 0.4}),
                           g_world_size);
    if (!read(dir_ + "/box")) return 0;
    return solver_finite_volume_setup(nullptr);
  }

  // A state of every cell where everything varies: a stream sheared over the
  // wall, warmer near it, O2 partly turned to O, k (scaled by k_scale) and
  // omega positive.
  static void fill(double k_scale)
  {
    const mcg_t* gas = mcg_get(0);
    const std::uint32_t ns = gas->ns;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, flow()), 4 + ns, ZONE_SET_Q);
      const zone_set_view_t t = zone_set_view_of(zone, zone_kernel_set_of(zone, turbulence()), 2, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        const double* x = g.of(c) + ZONE_CELL_X;
        const double T = kT * (1.0 + 0.1 * (1.0 - x[2] / 0.4) + 0.02 * std::sin(3.0 * x[0]));
        double Y[5] = {0.767, 0.233 * (1.0 - 0.2 * x[0]), 0.0, 0.0, 0.233 * 0.2 * x[0]};  // N2, O2, NO, N, O
        double Yn[MCG_SPECIES_MAX];
        for (std::uint32_t s = 0; s < ns; ++s) Yn[s] = ns == 1 ? 1.0 : 1e-12;
        const char* names[5] = {"N2", "O2", "NO", "N", "O"};
        for (int i = 0; i < 5; ++i)
          for (std::uint32_t s = 0; s < ns; ++s)
            if (std::strcmp(gas->species[s].name, names[i]) == 0) Yn[s] = std::max(Y[i], 1e-12);
        const double r = kP / (mcg_gas_constant(gas, Yn) * T);
        const double u[3] = {70.0 * (0.2 + x[2] / 0.4), 8.0 * std::sin(2.0 * x[0]), 3.0 * std::cos(x[1])};
        const double k = k_scale * 20.0 * (1.0 + 0.5 * std::sin(2.0 * x[0] + 1.0) * std::cos(3.0 * x[1]) + x[2]);
        const double omega = 3.0e4 * (1.0 + 0.3 * std::cos(4.0 * x[0] * x[2]) + 0.5 * x[1]);
        double* Q = q.of(c);
        for (int a = 0; a < 3; ++a) Q[a] = r * u[a];
        Q[3] = r * (mcg_e(gas, Yn, T) + 0.5 * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) + k);
        for (std::uint32_t s = 0; s < ns; ++s) Q[4 + s] = r * Yn[s];
        t.of(c)[0] = r * k;
        t.of(c)[1] = r * omega;
      }
    }
  }

  // Expansions, boundaries, node values and gradients of both systems.
  static void pack()
  {
    ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_PACK, nullptr), 1);
    ASSERT_EQ(solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS), 1);
  }

  static zone_worker_t flow_worker(zone_t* zone)
  {
    zone_worker_t w;
    zone_worker_prepare(&w, zone, g_designation, nullptr);
    w.system = flow();
    w.kernels = zone_kernel_set_of(zone, w.system);
    return w;
  }

  // The flux role's batches of a zone, each kernel or (laminar) the laminar
  // kernel of its method; n values per face. The batch kernels chosen.
  static std::vector<double> fluxes(zone_t* zone, bool laminar, std::vector<zone_kernel_f>* chosen = nullptr)
  {
    zone_worker_t w = flow_worker(zone);
    const std::uint32_t n = w.system->neq;
    std::vector<double> out(std::size_t{n} * zone->nfaces, 0.0);
    const zone_batch_list_t& list = w.kernels->face[FPTR_FACE_RHS_DIFF];
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      zone_kernel_f k = batch.kernel;
      if (chosen) chosen->push_back(k);
      if (laminar && kLaminarOf.count(k)) k = kLaminarOf.at(k);
      w.out_cell = out.data() + std::size_t{n} * batch.first;
      w.face = batch.first;
      EXPECT_EQ(k(&w, batch.first, batch.count), 1);
    }
    return out;
  }

  // The Jacobian role's blocks of a zone (first cell as owner, then the
  // second), each kernel or its laminar one.
  static std::vector<double> blocks(zone_t* zone, bool laminar, std::vector<zone_kernel_f>* chosen = nullptr)
  {
    zone_worker_t w = flow_worker(zone);
    const std::size_t n = w.system->neq, nn = n * n;
    std::vector<double> out;
    for (int side : {FPTR_FACE_DIG_ODG_DIFF_L, FPTR_FACE_DIG_ODG_DIFF_R}) {
      const zone_batch_list_t& list = w.kernels->face[side];
      for (std::uint32_t b = 0; b < list.count; ++b) {
        const zone_batch_t& batch = list.data[b];
        zone_kernel_f k = batch.kernel;
        if (chosen) chosen->push_back(k);
        if (laminar && kLaminarOf.count(k)) k = kLaminarOf.at(k);
        std::vector<double> dig(nn * batch.count, 0.0), odg(nn * batch.count, 0.0);
        w.out_cell_0 = dig.data(), w.out_cell_1 = odg.data();
        w.face_scalar = side == FPTR_FACE_DIG_ODG_DIFF_L ? 1.0 : -1.0;
        EXPECT_EQ(k(&w, batch.first, batch.count), 1);
        out.insert(out.end(), dig.begin(), dig.end());
        out.insert(out.end(), odg.begin(), odg.end());
      }
    }
    return out;
  }
};

const case_t kCases[] = {{"tnt", "thin.layer"},   {"tnt", "hasselbacher"}, {"tnt", "diamond"},
                         {"sst", "thin.layer"},   {"sst", "hasselbacher"}, {"sst", "diamond"}};

bool turbulent(zone_kernel_f k) { return kLaminarOf.count(k) != 0; }

TEST_F(McgTurbulence, WithoutTurbulenceTheKernelsAreTheLaminarOnes)
{
  for (const case_t& c : kCases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.gradient);
    ASSERT_EQ(set_up(c), 1);
    fill(0.0);
    pack();
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      std::vector<zone_kernel_f> chosen;
      const std::vector<double> trb = fluxes(zone, false, &chosen), lam = fluxes(zone, true);
      EXPECT_EQ(std::count_if(chosen.begin(), chosen.end(), turbulent), static_cast<long>(chosen.size()));
      ASSERT_EQ(trb.size(), lam.size());
      for (std::size_t i = 0; i < trb.size(); ++i) ASSERT_EQ(trb[i], lam[i]) << "entry " << i;
      chosen.clear();
      const std::vector<double> jt = blocks(zone, false, &chosen), jl = blocks(zone, true);
      EXPECT_GT(std::count_if(chosen.begin(), chosen.end(), turbulent), 0);
      ASSERT_EQ(jt.size(), jl.size());
      for (std::size_t i = 0; i < jt.size(); ++i) ASSERT_EQ(jt[i], jl[i]) << "block entry " << i;
    }
    restart();
  }
}

// With k and omega on: the kernels' fluxes and blocks move off the laminar
// ones; the blocks are the turbulent blocks of the face's k-omega values.
TEST_F(McgTurbulence, WithTurbulenceTheBlocksTakeTheFaceKOmegaValues)
{
  for (const case_t& c : {kCases[2], kCases[3]}) {
    SCOPED_TRACE(std::string(c.model) + " " + c.gradient);
    ASSERT_EQ(set_up(c), 1);
    fill(1.0);
    pack();
    double moved = 0.0, scale = 0.0;
    int turbulent_faces = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const std::vector<double> trb = fluxes(zone, false), lam = fluxes(zone, true);
      for (std::size_t i = 0; i < trb.size(); ++i) {
        moved = std::max(moved, std::fabs(trb[i] - lam[i]));
        scale = std::max(scale, std::fabs(lam[i]));
      }
      // Blocks of the thin-layer kernel, face by face, seen from the first cell.
      zone_worker_t w = flow_worker(zone);
      const std::uint32_t n = w.system->neq;
      const trb_kw_face_view_t tv = trb_kw_face_view_t::of(&w, std::strcmp(c.model, "sst") == 0);
      ASSERT_TRUE(tv.complete());
      const zone_face_geometry_t faces = zone_face_geometry(zone);
      const zone_cell_geometry_t cells = zone_cell_geometry(zone);
      const mcg_view_t v = mcg_view_t::of(&w);
      for (std::uint32_t f = 0; f < zone->nfaces; f += 7) {
        const std::uint32_t a = w.pack->face_cell_0[f], b = w.pack->face_cell_1[f];
        std::vector<double> dig(std::size_t{n} * n), odg(dig.size()), want_dig(dig.size()), want_odg(dig.size());
        w.out_cell_0 = dig.data(), w.out_cell_1 = odg.data();
        w.face_scalar = 1.0;
        ASSERT_EQ(sys_uns_jac_mcg_diff_trb_kw_thinlayer(&w, f, 1), 1);
        // The thin-layer gradients of u, v, w and the partial densities.
        const double* nf = faces.of(f) + ZONE_FACE_NX;
        double d[3], N[3];
        for (int e = 0; e < 3; ++e) d[e] = cells.of(b)[ZONE_CELL_X + e] - cells.of(a)[ZONE_CELL_X + e];
        const double dn = std::max(std::fabs(nf[0] * d[0] + nf[1] * d[1] + nf[2] * d[2]),
                                   0.1 * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
        double g[3][3], gs[MCG_SPECIES_MAX][3];
        const flx_axis_mask_t mask = flx_axis_mask();
        const double m[3] = {mask.x, mask.y, mask.z};
        const auto thin_layer = [&](double difference, double* out) {
          const double q = difference / dn;
          for (int e = 0; e < 3; ++e) out[e] = m[e] * nf[e] * q;
        };
        for (int i = 0; i < 3; ++i) thin_layer(v.x[MCG_X_U + i][b] - v.x[MCG_X_U + i][a], g[i]);
        for (std::uint32_t s = 0; s < v.ns; ++s) thin_layer(v.partial_density(b, s) - v.partial_density(a, s), gs[s]);
        jac_thin_layer_weights(nf, d, N);
        double Yf[MCG_SPECIES_MAX];
        for (std::uint32_t s = 0; s < v.ns; ++s) Yf[s] = 0.5 * (v.Y[s][a] + v.Y[s][b]);
        const double Tf = 0.5 * (v.x[MCG_X_T][a] + v.x[MCG_X_T][b]), pf = 0.5 * (v.x[MCG_X_P][a] + v.x[MCG_X_P][b]);
        const double mu = v.gas->mu(v.gas, Yf, Tf, pf), cp = mcg_cp(v.gas, Yf, Tf);
        const trb_kw_face_t t = tv.of_face(a, b, f, &mu, &cp);
        if (t.mu_t > 0.0) ++turbulent_faces;  // all but the no-slip wall's, where the mean k is 0
        jac_mcg_diff_dig_odg_trb(&w, a, b, g[0], g[1], g[2], N[0], N[1], N[2], t.mu_t, t.k_t, t.k, gs, nf,
                                 want_dig.data(), want_odg.data());
        for (std::size_t i = 0; i < dig.size(); ++i) {
          EXPECT_NEAR(dig[i], want_dig[i], 1e-10 * (1.0 + std::fabs(want_dig[i]))) << "face " << f << " entry " << i;
          EXPECT_NEAR(odg[i], want_odg[i], 1e-10 * (1.0 + std::fabs(want_odg[i]))) << "face " << f << " entry " << i;
        }
      }
    }
    EXPECT_GT(moved, 1e-3 * scale);
    EXPECT_GT(turbulent_faces, 0);
    restart();
  }
}

// The flow's update check takes the k that the coming turbulence update
// leaves: an increment of rho k of 1e6 rho (more than the cell's internal
// energy) leaves a cell without a temperature though the flow's increment is
// 0, and is refused; the same state with the turbulence at rest passes. A
// state at 6.6 K (below the species' viscosity fits, where the mixture's
// viscosity is no number: its residual would be NaN, and the sweeps carry
// that into every cell) is refused by its viscosity; one at 150 K (below the
// fits too, with a viscosity) passes.
TEST_F(McgTurbulence, TheFlowsCheckTakesTheComingKAndTheViscosity)
{
  ASSERT_EQ(set_up(kCases[2]), 1);
  fill(1.0);
  pack();
  const mcg_t* gas = mcg_get(0);
  march_stage_t stage{1.0, 0.0, 1.0, 1.0};
  const system_op_f check = flow()->ops[FPTR_SYSTEM_CELL_POSITIVITY];
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = flow_worker(zone);
    w.stage = &stage;
    const std::uint32_t n = w.system->neq, own = zone->grid.uns.build.idx_last_own;
    const zone_set_view_t q = zone_set_view_of(zone, w.kernels, n, ZONE_SET_Q);
    const zone_set_view_t dq = zone_set_view_of(zone, w.kernels, n, ZONE_SET_DQ);
    const zone_set_view_t tq = zone_set_view_of(zone, zone_kernel_set_of(zone, turbulence()), 2, ZONE_SET_Q);
    const zone_set_view_t tdq = zone_set_view_of(zone, zone_kernel_set_of(zone, turbulence()), 2, ZONE_SET_DQ);
    ASSERT_TRUE(q && dq && tq && tdq);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      for (std::uint32_t e = 0; e < n; ++e) dq.of(c)[e] = 0.0;
      tdq.of(c)[0] = tdq.of(c)[1] = 0.0;
    }
    const auto checked = [&](std::string* err) { return positivity_checked(check, &w, own, err); };
    std::string err;
    ASSERT_GT(own, 0u);
    EXPECT_EQ(checked(&err), 1) << err;
    const std::uint32_t c = own / 2;
    double r = 0.0;
    for (std::uint32_t s = 0; s < gas->ns; ++s) r += q.of(c)[4 + s];
    tdq.of(c)[0] = 1e6 * r;
    EXPECT_EQ(checked(&err), 0);
    EXPECT_NE(err.find("non physical"), std::string::npos) << err;
    tdq.of(c)[0] = 0.0;
    // The cell's state at a temperature T, its density, velocity,
    // composition and k kept.
    const std::vector<double> kept(q.of(c), q.of(c) + n);
    const auto at = [&](double T) {
      double Y[MCG_SPECIES_MAX], V2 = 0.0;
      for (std::uint32_t s = 0; s < gas->ns; ++s) Y[s] = kept[4 + s] / r;
      for (int a = 0; a < 3; ++a) V2 += (kept[a] / r) * (kept[a] / r);
      q.of(c)[3] = r * (mcg_e(gas, Y, T) + 0.5 * V2 + tq.of(c)[0] / r);
    };
    at(6.6);
    EXPECT_EQ(checked(&err), 0);
    EXPECT_NE(err.find("non physical       viscosity (positivity check): "), std::string::npos) << err;
    at(150.0);
    EXPECT_EQ(checked(&err), 1) << err;
    for (std::uint32_t e = 0; e < n; ++e) q.of(c)[e] = kept[e];
  }
  restart();
}

// Along directions that keep each cell's density and composition (its
// velocity at constant temperature, its temperature at constant velocity),
// a gas of constant properties keeps the face's viscosity, conductivity and
// heat capacity, and TNT's eddy viscosity rho_f k_f / omega_f (SST's too,
// with the pack's velocity gradients held, as the blocks hold them): the
// thin-layer blocks are then the derivatives of the thin-layer flux kernel.
// Central differences of that kernel, face by face, for each of its two
// cells, against the blocks times the direction. The blocks hold the face
// density of -2/3 rho_f k_f at the mean of the cells' (the flux takes that
// of the mean pressure and temperature, which the temperature moves): the
// comparison allows that term's change and difference, and no more.
TEST_F(McgTurbulence, ThinLayerBlocksAreTheFluxKernelsDerivatives)
{
  for (const case_t& c : {kCases[0], kCases[3]}) {
    SCOPED_TRACE(std::string(c.model) + " " + c.gradient);
    ASSERT_EQ(set_up(c, true), 1);
    fill(1.0);
    pack();
    const mcg_t* gas = mcg_get(0);
    const double one[1] = {1.0};
    const double R = mcg_gas_constant(gas, one), cv = mcg_cp(gas, one, kT) - R;
    int compared = 0, rows = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = flow_worker(zone);
      const std::uint32_t n = w.system->neq;
      EXPECT_EQ(n, 5u);
      const zone_set_view_t q = zone_set_view_of(zone, w.kernels, n, ZONE_SET_Q);
      const zone_field_t k = w.pack->cell[ZONE_SLOT_K];
      const std::uint32_t own = zone->grid.uns.build.idx_last_own;
      const auto flux = [&](std::uint32_t f) {
        std::vector<double> F(n, 0.0);
        w.out_cell = F.data();
        w.face = f;
        EXPECT_EQ(sys_uns_flx_mcg_diff_trb_kw_thinlayer(&w, f, 1), 1);
        return F;
      };
      const auto set_state = [&](std::uint32_t cell, const std::vector<double>& Q) {
        for (std::uint32_t e = 0; e < n; ++e) q.of(cell)[e] = Q[e];
        EXPECT_EQ(sys_mcg_expand_cells_viscous(&w, cell, 1), 1);
      };
      // The flux's face density, of the mean pressure and temperature.
      const auto face_density = [&](std::uint32_t a, std::uint32_t b) {
        const mcg_view_t v = mcg_view_t::of(&w);
        return 0.5 * (v.x[MCG_X_P][a] + v.x[MCG_X_P][b]) / (R * 0.5 * (v.x[MCG_X_T][a] + v.x[MCG_X_T][b]));
      };
      for (std::uint32_t f = 0; f < zone->nfaces; f += 3) {
        const std::uint32_t a = w.pack->face_cell_0[f], b = w.pack->face_cell_1[f];
        if (a >= own || b >= own) continue;
        std::vector<double> dig(std::size_t{n} * n), odg(dig.size());
        w.out_cell_0 = dig.data(), w.out_cell_1 = odg.data();
        w.face_scalar = 1.0;
        EXPECT_EQ(sys_uns_jac_mcg_diff_trb_kw_thinlayer(&w, f, 1), 1);
        const mcg_view_t v = mcg_view_t::of(&w);
        const double* nf = zone_face_geometry(zone).of(f) + ZONE_FACE_NX;
        const double k_f = 0.5 * (k[a] + k[b]);
        const double held = std::fabs(0.5 * (v.rho[a] + v.rho[b]) - face_density(a, b));
        double u_n = 0.0;
        for (int i = 0; i < 3; ++i) u_n += 0.5 * (v.x[MCG_X_U + i][a] + v.x[MCG_X_U + i][b]) * nf[i];
        for (const auto& [cell, block] : {std::pair{a, &dig}, std::pair{b, &odg}}) {
          const std::vector<double> Q0(q.of(cell), q.of(cell) + n);
          const double rho = Q0[4];
          // u, v, w at constant temperature (the energy takes u_i d(rho u_i)),
          // then the temperature (the energy alone).
          for (int d = 0; d < 4; ++d) {
            std::vector<double> dQ(n, 0.0);
            if (d < 3) {
              dQ[d] = rho, dQ[3] = Q0[d];
            } else {
              dQ[3] = rho * cv;
            }
            const double eps = 1e-3;
            std::vector<double> Qp = Q0, Qm = Q0;
            for (std::uint32_t e = 0; e < n; ++e) Qp[e] += eps * dQ[e], Qm[e] -= eps * dQ[e];
            set_state(cell, Qp);
            const std::vector<double> Fp = flux(f);
            const double rp = face_density(a, b);
            set_state(cell, Qm);
            const std::vector<double> Fm = flux(f);
            const double rm = face_density(a, b);
            set_state(cell, Q0);
            // The held density's part of -2/3 r_f k_f n (momentum) and of
            // its work -2/3 r_f k_f u_f . n (energy): the face density's
            // change, and the mean the blocks take under the velocity's.
            const double dr = std::fabs(rp - rm) / (2.0 * eps);
            const double du_n = d < 3 ? 0.5 * std::fabs(nf[d]) : 0.0;
            std::vector<double> allowance(n, 0.0);
            for (int r = 0; r < 3; ++r) allowance[r] = 2.0 / 3.0 * k_f * dr * std::fabs(nf[r]);
            allowance[3] = 2.0 / 3.0 * k_f * (dr * std::fabs(u_n) + held * du_n);
            double scale = 0.0;
            std::vector<double> fd(n), jd(n, 0.0);
            for (std::uint32_t r = 0; r < n; ++r) {
              fd[r] = (Fp[r] - Fm[r]) / (2.0 * eps);
              for (std::uint32_t e = 0; e < n; ++e) jd[r] += (*block)[std::size_t{r} * n + e] * dQ[e];
              scale = std::max({scale, std::fabs(fd[r]), std::fabs(jd[r])});
            }
            // A row where that part is not small against the direction's
            // largest is left out (a face across which the temperature hardly
            // changes); the others are compared to rounding.
            for (std::uint32_t r = 0; r < n; ++r) {
              ++rows;
              if (allowance[r] > 1e-3 * scale) continue;
              EXPECT_NEAR(jd[r], fd[r], 1e-7 * scale + allowance[r])
                  << "face " << f << (cell == a ? " first" : " second") << " cell, direction " << d << ", row " << r;
              ++compared;
            }
          }
        }
      }
    }
    EXPECT_GT(compared, 0.9 * rows);
    restart();
  }
}

}  // namespace
