// The named turbulence kernels on zone slots: the diffusion hooks gather the
// same face values as the pure forms, and the perfect gas's wall-function
// fluxes take the wall cell's slip relative to the wall and its slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "flux/flx_trb_kw.h"
#include "flux/flx_trb_wall.h"
#include "core/system_list.h"
#include "system/phys_table.h"
#include "flux_fixture.h"
#include "gas/molecular.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"

namespace {

using namespace flux_test;

class FlxTrbNamed : public ::testing::Test {
 protected:
  void SetUp() override
  {
    gas_ = ideal_gas(1.4, 287.0, 0.0);
    std::memset(&mol_, 0, sizeof mol_);
    mol_.cmu[1] = 1.458e-6;
    mol_.cmu[2] = 110.4;
    mol_.cka[1] = 2.495e-3;
    mol_.cka[2] = 194.0;
    mol_.mu = molecular_mu_sutherland;
    mol_.ka = molecular_ka_sutherland;
    ctx_.eos = &gas_;
    ctx_.molecular = &mol_;
    ctx_.pack = slots_.pack.get();
    system_.model = sys_uns_model_defaults();
    ctx_.system = &system_;
    set_cell(0, 1.2, 1e5, 300.0, 0.5, 400.0, 0.01);
    set_cell(1, 1.0, 0.9e5, 310.0, 0.3, 900.0, 0.03);
    slots_.cell(ZONE_SLOT_FACE_MU_T)[0] = 4e-4;
    slots_.cell(ZONE_SLOT_FACE_K_T)[0] = 0.3;
    slots_.pack->face_cell_0 = cells_0_;
    slots_.pack->face_cell_1 = cells_1_;
  }
  void set_cell(std::uint32_t c, double r, double p, double T, double k, double w, double d)
  {
    slots_.cell(ZONE_SLOT_R)[c] = r;
    slots_.cell(ZONE_SLOT_P)[c] = p;
    slots_.cell(ZONE_SLOT_T)[c] = T;
    slots_.cell(ZONE_SLOT_K)[c] = k;
    slots_.cell(528)[c] = w;
    slots_.cell(529)[c] = 1e-4 * (c + 1);
    slots_.cell(ZONE_CELL_WALL_DISTANCE)[c] = d;
  }
  double mean(std::uint32_t slot) { return 0.5 * (slots_.cell(slot)[0] + slots_.cell(slot)[1]); }
  double face_mu() { return mol_.mu(&gas_, &mol_, mean(ZONE_SLOT_R), mean(ZONE_SLOT_P), mean(ZONE_SLOT_T)); }

  eos_t gas_;
  molecular_t mol_;
  slot_record_t slots_{2};
  zone_worker_t ctx_{};
  system_t system_{};  // the system the kernels run for: its physics hooks
  std::uint32_t cells_0_[2] = {0, 0}, cells_1_[2] = {1, 1};
};

TEST_F(FlxTrbNamed, DiffusionHooksTakeTheFaceValuesOfThePureForms)
{
  const double gk[3] = {3.0, -1.0, 0.5}, gw[3] = {-2e4, 1e3, 0.0}, n[3] = {0.0, 0.6, 0.8}, dx[3] = {NAN, NAN, NAN};
  double out[2], want[2];
  flx_trb_kw_diff_coef_tnt(&ctx_, 0, 1, 0, gk, gw, 0.0, n, dx, out);
  flx_trb_kw_diff_tnt(face_mu(), 4e-4, gk, gw, n, want);
  EXPECT_DOUBLE_EQ(out[0], want[0]);
  EXPECT_DOUBLE_EQ(out[1], want[1]);
  const double d = flx_trb_kw_face_wall_distance_mean(&ctx_, 0, 1);
  EXPECT_DOUBLE_EQ(d, 0.02);
  EXPECT_EQ(flx_trb_kw_face_wall_distance_zero(&ctx_, 0, 1), 0.0);
  flx_trb_kw_diff_coef_sst(&ctx_, 0, 1, 0, gk, gw, d, n, dx, out);
  flx_trb_kw_diff_sst(face_mu(), 4e-4, 1.1, 0.4, 650.0, 0.02, gk, gw, n, want);
  EXPECT_DOUBLE_EQ(out[0], want[0]);
  EXPECT_DOUBLE_EQ(out[1], want[1]);
  // A face slot of the molecular viscosity wins over the mean state's.
  slots_.cell(ZONE_SLOT_FACE_MU)[0] = 7e-5;
  flx_trb_kw_diff_coef_tnt(&ctx_, 0, 1, 0, gk, gw, 0.0, n, dx, out);
  EXPECT_DOUBLE_EQ(out[0], (7e-5 + 2.0 / 3.0 * 4e-4) * (-0.6 + 0.4));
  double one[2] = {NAN, -5.0};
  flx_trb_dnu_diff_coef(&ctx_, 0, 1, 0, gk, n, 0.0, dx, one);
  EXPECT_DOUBLE_EQ(one[0], (7e-5 + 1.1 * 1.5e-4) * 1.5 * (-0.6 + 0.4));
  EXPECT_EQ(one[1], -5.0);
}

TEST_F(FlxTrbNamed, WallFunctionFluxesOfThePerfectGas)
{
  const double n[3] = {0.0, -1.0, 0.0}, gT[3] = {0.0, -100.0, 0.0};
  slots_.cell(ZONE_SLOT_U)[0] = 10.0;
  slots_.cell(ZONE_SLOT_V)[0] = -1.0;  // the normal part is no slip
  slots_.cell(ZONE_SLOT_W)[0] = 0.0;
  slots_.cell(ZONE_SLOT_WALL_SHEAR)[0] = 2.5;
  slots_.cell(ZONE_SLOT_WALL_HEAT_FLUX)[0] = 40.0;
  const double lambda = mol_.ka(&gas_, &mol_, 1.1, 0.95e5, 305.0, face_mu());
  double F[5];
  ASSERT_EQ(flx_mf_diff_trb_kw_automatic_wf_adiabatic(&ctx_, 0, 0, gT, n, F), 1);
  EXPECT_EQ(F[0], 0.0);
  EXPECT_DOUBLE_EQ(F[1], -2.5);
  EXPECT_EQ(F[2], 0.0);
  EXPECT_DOUBLE_EQ(F[4], (lambda + 0.3) * 100.0);
  ASSERT_EQ(flx_mf_diff_trb_kw_automatic_wf_isothermic(&ctx_, 0, 0, gT, n, F), 1);
  EXPECT_DOUBLE_EQ(F[4], (lambda + 0.3) * 100.0 - 2.5 * 10.0);
  ASSERT_EQ(flx_mf_diff_trb_kw_nichols_wf_isothermic(&ctx_, 0, 0, gT, n, F), 1);
  EXPECT_DOUBLE_EQ(F[4], -40.0);
  // A wall sliding at the gas's speed: no slip, no shear.
  for (std::uint32_t i = 0; i < 3; ++i) slots_.cell(ZONE_SLOT_FACE_GRID_U + i)[0] = i == 0 ? 10.0 : 0.0;
  ASSERT_EQ(flx_mf_diff_trb_kw_nichols_wf_adiabatic(&ctx_, 0, 0, gT, n, F), 1);
  EXPECT_EQ(F[1], 0.0);
  EXPECT_DOUBLE_EQ(F[4], lambda * 100.0);
  // Sliding at 4 m/s under the gas at 10 m/s: the shear of the slip of 6,
  // and the wall's work on the gas.
  slots_.cell(ZONE_SLOT_FACE_GRID_U)[0] = 4.0;
  ASSERT_EQ(flx_mf_diff_trb_kw_automatic_wf_adiabatic(&ctx_, 0, 0, gT, n, F), 1);
  EXPECT_DOUBLE_EQ(F[1], -2.5);
  EXPECT_DOUBLE_EQ(F[4], (lambda + 0.3) * 100.0 - 2.5 * 4.0);
}

}  // namespace
