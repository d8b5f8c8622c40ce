// The Spalart-Allmaras mean flow's own kernels (the type is refused at its
// declaration; a viscous flow given the model's word and diffusive selector
// stands in for it): the diffusive fluxes are the laminar ones with mu + mu_t
// and lambda + cp mu_t / 0.9, mu_t the model's law at the face; a
// wall-function face is refused at the choice and its kernels report and
// fail; the axisymmetric source and its row take mu + mu_t.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flux/flx_mf_diff.h"
#include "flux/flx_trb_sa.h"
#include "models/sys_mf_cell.h"
#include "models/sys_mf_diffusive.h"
#include "mf_viscous_fixture.h"
#include "support/run_command.h"
#include "system/phys_table.h"
#include "system/sys_ctor.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"

namespace {

using grid_fixture::shape;
using mf_viscous::kKa;
using mf_viscous::kMu;
using mf_viscous::primitive_t;

constexpr double kP = 1.0e5, kNu = 5.0;  // chi about 10 with mu = 0.5: mu_t of the order of mu

class MeanFlowSa : public mf_viscous::Fixture {
 protected:
  // A viscous flow turned into the model's flow before the grid is read: its
  // word, its diffusive selector, the slots of nu~ and mu_t.
  int declare_sa(const char* face_gradient)
  {
    if (!declare({"-face.gradient", face_gradient, "-cell.gradient", "least.square.1"})) return 0;
    sys_->viscous_model = MF_SA;
    sys_->select.face[FPTR_FACE_RHS_DIFF] = sys_mf_diffusive_selector(MF_SA, sys_->face_gradient);
    if (g_axisymmetric) {
      sys_->select.cell[FPTR_CELL_RHS_AXI_SORC] = sys_uns_compressible_fluid_mean_flow_cell_rhs_axi_sorc_;
      sys_->select.cell[FPTR_CELL_LHS_AXI_SORC] = sys_uns_compressible_fluid_mean_flow_cell_lhs_axi_sorc_;
    }
    std::int32_t* cells = g_solver.solver[PARALLEL_SOLVER_FV].cell_slots;
    sys_ctor_request(cells, ZONE_SLOT_NU, 1);
    sys_ctor_request(cells, ZONE_SLOT_MU_T, 1);
    return 1;
  }
  void set_nu(double nu)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) zone->stack.cell[ZONE_SLOT_NU][c] = nu;
    }
  }
  // The flux of face f by a kernel.
  std::array<double, 5> flux(zone_t* zone, zone_kernel_f kernel, std::uint32_t f)
  {
    std::array<double, 5> out{};
    zone_worker_t w = worker_on(zone);
    w.face = f;
    w.out_cell = out.data();
    EXPECT_EQ(kernel(&w, f, 1), 1);
    return out;
  }
};

struct method_t {
  const char* option;
  zone_kernel_f sa, laminar;
};
const method_t kMethods[] = {
    {"thin.layer", sys_uns_flx_mf_diff_trb_dnu_thinlayer, sys_uns_flx_mf_diff_laminar_thinlayer},
    {"hasselbacher", sys_uns_flx_mf_diff_trb_dnu_hasselbacher, sys_uns_flx_mf_diff_laminar_hasselbacher},
    {"diamond", sys_uns_flx_mf_diff_trb_dnu_diamond, sys_uns_flx_mf_diff_laminar_diamond},
};

// Couette flow u = a z at uniform p and T, uniform nu~: the stresses (and the
// work they do) are the laminar ones times (mu + mu_t) / mu; a linear
// temperature at rest conducts (lambda + cp mu_t / 0.9) / lambda times the
// laminar heat flux.
TEST_F(MeanFlowSa, DiffusionTakesTheEddyViscosityAndConductivityOfTheFace)
{
  struct field_t {
    const char* name;
    mf_viscous::field_f field;
    int component;  // the component compared
  };
  const double r = 1.1;
  const field_t fields[] = {
      {"couette", [r](const double* x) { return primitive_t{r, 200.0 * x[2], 0.0, 0.0, kP}; }, 1},
      {"couette work", [r](const double* x) { return primitive_t{r, 200.0 * x[2], 0.0, 0.0, kP}; }, 4},
      {"conduction", [](const double* x) { return primitive_t{kP / (287.0 * (300.0 + 50.0 * x[2])), 0.0, 0.0, 0.0, kP}; }, 4},
  };
  for (const method_t& m : kMethods)
    for (const field_t& fc : fields) {
      SCOPED_TRACE(std::string(m.option) + ", " + fc.name);
      TearDown();
      SetUp();
      if (std::string(m.option) == "diamond") g_solver.solver[PARALLEL_SOLVER_FV].diamond = 1;
      ASSERT_EQ(declare_sa(m.option), 1);
      ASSERT_EQ(build(shape::hexa, 2, 2, 4, {1, 1, 1}), 1);
      fill(fc.field);
      pack_gradients();
      set_nu(kNu);
      const eos_t* eos = eos_get(0);
      std::uint32_t checked = 0;
      for (std::uint32_t z = 0; z < zone_count(); ++z) {
        zone_t* zone = zone_zone(z);
        const zone_field_t* c = zone->stack.cell;
        for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
          const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
          const std::uint32_t own = zone->grid.uns.build.idx_last_own;
          if (a >= own || b >= own) continue;
          const double rho = 0.5 * (c[ZONE_SLOT_R][a] + c[ZONE_SLOT_R][b]);
          const double T = 0.5 * (c[ZONE_SLOT_T][a] + c[ZONE_SLOT_T][b]);
          const double mu_t = trb_sa_eddy_viscosity(rho, kNu, kMu);
          ASSERT_GT(mu_t, 0.1 * kMu);
          const double k_t = eos->cp_fn(eos, rho, kP, T) * mu_t / 0.9;
          const double factor = fc.component == 4 && std::string(fc.name) == "conduction" ? (kKa + k_t) / kKa
                                                                                          : (kMu + mu_t) / kMu;
          const std::array<double, 5> sa = flux(zone, m.sa, f), laminar = flux(zone, m.laminar, f);
          const double want = laminar[fc.component] * factor;
          EXPECT_NEAR(sa[fc.component], want, 1e-12 * std::fabs(want) + 1e-12) << f;
          EXPECT_EQ(sa[0], 0.0);
          ++checked;
        }
      }
      EXPECT_GT(checked, 0u);
    }
}

TEST_F(MeanFlowSa, WallFunctionFacesAreRefusedAndTheirKernelsFail)
{
  // The selectors: no kernel on "2d"/"axis" faces, the model's on the
  // others, unsupported where a wall function would act.
  for (int method : {0, 1, 2}) {
    const select_face_f select = sys_mf_diffusive_selector(MF_SA, method);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select(nullptr, FACE_FLAG_BOUNDARY | BCF_2D_AXIS), ZONE_KERNEL_NONE);
    EXPECT_EQ(select(nullptr, FACE_FLAG_BOUNDARY | BCF_NOSLIP | BCF_AUTOMATIC_WF), SYS_UNS_UNSUPPORTED);
    EXPECT_EQ(select(nullptr, FACE_FLAG_BOUNDARY | BCF_NOSLIP | BCF_NICHOLS_WF | FACE_FLAG_T_GIVEN), SYS_UNS_UNSUPPORTED);
    EXPECT_EQ(select(nullptr, FACE_FLAG_BOUNDARY | BCF_NOSLIP), method == 1 ? sys_uns_flx_mf_diff_trb_dnu_diamond
                                                                            : sys_uns_flx_mf_diff_trb_dnu_thinlayer);
    EXPECT_EQ(select(nullptr, 0), kMethods[method == 0 ? 1 : method == 1 ? 2 : 0].sa);
  }
  // A box with a wall-function boundary: the choice fails, once, naming the role.
  bc_get(4)->type = BC_AUTOMATIC_WALL_FUNCTION;
  ASSERT_EQ(declare_sa("thin.layer"), 1);
  sys_uns_selection_reset_reports();
  testing::internal::CaptureStderr();
  const int ok = build(shape::hexa, 2, 2, 2, {1, 1, 1});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(kavex_test::count_occurrences(err, "unimplemented: system 'flow' has no kernel for role " +
                                                   std::string(zone_fptr_face_name(FPTR_FACE_RHS_DIFF))),
            1)
      << err;
}

TEST_F(MeanFlowSa, WallFunctionKernelsReportAndWriteNothing)
{
  ASSERT_EQ(declare_sa("thin.layer"), 1);
  ASSERT_EQ(build(shape::hexa, 2, 2, 2, {1, 1, 1}), 1);
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone);
  double out[5] = {7, 7, 7, 7, 7};
  w.out_cell = out;
  const struct {
    zone_kernel_f kernel;
    const char* reported;
  } kernels[] = {
      {sys_uns_flx_mf_diff_trb_dnu_thinlayer_automatic_wf_adiabatic,
       "sys_uns_flx_mf_diff_trb_dnu_thinlayer_automatic_wf_adiabatic"},
      {sys_uns_flx_mf_diff_trb_dnu_thinlayer_automatic_wf_isothermic,
       "sys_uns_flx_mf_diff_trb_dnu_thinlayer_automatic_wf_isothermic"},
      {sys_uns_flx_mf_diff_trb_dnu_thinlayer_nichols_wf_adiabatic,
       "sys_uns_flx_mf_diff_trb_dnu_thinlayer_nichols_wf_adiabatic"},
      {sys_uns_flx_mf_diff_trb_dnu_thinlayer_nichols_wf_isothermic,
       "sys_uns_flx_mf_diff_trb_dnu_thinlayer_nichols_wf_isothermic"},
      {sys_uns_flx_mf_diff_trb_dnu_hasselbacher_automatic_wf_adiabatic, "flx_mf_diff_trb_dnu_wf"},
      {sys_uns_flx_mf_diff_trb_dnu_hasselbacher_automatic_wf_isothermic, "flx_mf_diff_trb_dnu_wf"},
      {sys_uns_flx_mf_diff_trb_dnu_hasselbacher_nichols_wf_adiabatic, "flx_mf_diff_trb_dnu_wf"},
      {sys_uns_flx_mf_diff_trb_dnu_hasselbacher_nichols_wf_isothermic, "flx_mf_diff_trb_dnu_wf"},
      {sys_uns_flx_mf_diff_trb_dnu_diamond_automatic_wf_adiabatic, "flx_mf_diff_trb_dnu_wf"},
      {sys_uns_flx_mf_diff_trb_dnu_diamond_automatic_wf_isothermic, "flx_mf_diff_trb_dnu_wf"},
      {sys_uns_flx_mf_diff_trb_dnu_diamond_nichols_wf_adiabatic, "flx_mf_diff_trb_dnu_wf"},
      {sys_uns_flx_mf_diff_trb_dnu_diamond_nichols_wf_isothermic, "flx_mf_diff_trb_dnu_wf"},
  };
  for (const auto& k : kernels) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(k.kernel(&w, 0, 1), 0) << k.reported;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("unimplemented: wall functions of the Spalart-Allmaras model (") + k.reported + ")"),
              std::string::npos)
        << err;
    for (double x : out) EXPECT_EQ(x, 7.0);
  }
}

// The axisymmetric source and row of the model's flow are the laminar ones
// of a cell whose viscosity is mu + mu_t.
TEST_F(MeanFlowSa, AxisymmetricSourceTakesTheEddyViscosity)
{
  g_axisymmetric = 1;  // the systems take its hooks
  ASSERT_EQ(declare_sa("thin.layer"), 1);
  ASSERT_EQ(build(shape::hexa, 3, 1, 3, {1, 0.2, 1},
                  [](const grid_fixture::point_t& p) { return grid_fixture::point_t{p[0], p[1], p[2] + 1.0}; }),
            1);
  fill([](const double* x) { return primitive_t{1.2, 50.0 + 10.0 * x[0], 0.0, 30.0 + 20.0 * x[2], kP}; });
  pack_gradients();
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone);
  const std::uint32_t c = 1;
  zone_field_t* cell = zone->stack.cell;
  const double mu_t = 0.3;
  cell[ZONE_SLOT_MU_T][c] = mu_t;
  EXPECT_EQ(zone_batch_kernel_of(&w.kernels->cell[FPTR_CELL_RHS_AXI_SORC], c), sys_uns_mf_cell_rhs_axi_sorc_trb_dnu);
  EXPECT_EQ(zone_batch_kernel_of(&w.kernels->cell[FPTR_CELL_LHS_AXI_SORC], c), sys_uns_mf_cell_lhs_axi_sorc_trb_dnu);
  double S[5] = {}, J[25] = {};
  w.out_cell = S;
  ASSERT_EQ(sys_uns_mf_cell_rhs_axi_sorc_trb_dnu(&w, c, 1), 1);
  w.out_cell = J;
  ASSERT_EQ(sys_uns_mf_cell_lhs_axi_sorc_trb_dnu(&w, c, 1), 1);
  // The laminar kernels with the viscosity mu + mu_t.
  const double mu = cell[ZONE_SLOT_MU][c];
  cell[ZONE_SLOT_MU][c] = mu + mu_t;
  double S_l[5] = {}, J_l[25] = {};
  w.out_cell = S_l;
  ASSERT_EQ(sys_uns_mf_cell_rhs_axi_sorc_laminar(&w, c, 1), 1);
  w.out_cell = J_l;
  ASSERT_EQ(sys_uns_mf_cell_lhs_axi_sorc_laminar(&w, c, 1), 1);
  cell[ZONE_SLOT_MU][c] = mu;
  EXPECT_DOUBLE_EQ(S[3], S_l[3]);
  for (int k = 0; k < 25; ++k) EXPECT_DOUBLE_EQ(J[k], J_l[k]) << k;
  // The named source of the flux layer agrees, before the radius factor.
  double named[5] = {};
  flx_mf_axi_sorc_trb_dnu(&w, c, named);
  EXPECT_NEAR(S[3] * cell[ZONE_CELL_VOLUME_WEIGHT][c], named[3], 1e-9 * std::fabs(named[3]));
}

}  // namespace
