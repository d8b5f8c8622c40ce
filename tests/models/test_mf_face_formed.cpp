// The perfect gas's reconstructed face sides carry a speed of sound and a
// total enthalpy that the HLLC fluxes read instead of forming them again.
// That is only sound while both are bit for bit what the flux's gas forms
// from the side's own values: the sides are made here by the mean flow's
// row reconstruction, and the fluxes from them are compared with the fluxes
// that form c and H themselves, for every speed estimate and region.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "flux/flx_mf_hllc.h"
#include "models/sys_mf_face_state.h"
#include "system/sys_flow_slots.h"

namespace {

// One cell's storage in the layout of the zone's blocks: the state block,
// the expanded block, one gradient block and one limiter block.
struct cell_rows_t {
  std::array<double, 5> q{};
  std::array<double, ZONE_EXPANDED_VALUES> x{};
  std::array<double, 15> grad{};
  std::array<double, 5> phi{};

  mf_face::recon_rows_t rows() const
  {
    return {q.data(), x.data(), grad.data(), phi.data(), 5, ZONE_EXPANDED_VALUES, 15, 5};
  }
};

// A cell with primitive values (r, p, u, v, w), the same gradient direction
// for every variable scaled per variable, and limiter values phi.
cell_rows_t cell_of(const std::array<double, 5>& prim, const std::array<double, 5>& slope, double phi)
{
  using mf_face::recon_rows_t;
  cell_rows_t c;
  c.q[0] = prim[0];
  for (int k = 1; k < 5; ++k) c.x[recon_rows_t::value_offset(k)] = prim[k];
  const double dir[3] = {0.3, -0.2, 0.1};
  for (int k = 0; k < 5; ++k) {
    for (int d = 0; d < 3; ++d) c.grad[recon_rows_t::grad_offset(k, d)] = slope[k] * dir[d];
    c.phi[recon_rows_t::phi_offset(k)] = phi;
  }
  return c;
}

struct face_case_t {
  const char* name;
  std::array<double, 5> left, right;  // r, p, u, v, w
  std::array<double, 5> slope;
  double n[3];
  double w_n;
};

// Subsonic and supersonic either way, a contact at rest, a strong jump and
// a face moving with the flow: every HLLC region is reached.
const face_case_t kCases[] = {
    {"subsonic", {1.2, 1.0e5, 40.0, -5.0, 3.0}, {1.0, 0.9e5, 35.0, 2.0, -1.0}, {0.5, 4e3, 20.0, 5.0, 1.0}, {1, 0, 0}, 0.0},
    {"supersonic right", {1.0, 1.0e5, 900.0, 10.0, 0.0}, {0.9, 0.8e5, 850.0, 0.0, 5.0}, {0.1, 1e3, 50.0, 0.0, 0.0}, {0.6, 0.8, 0}, 0.0},
    {"supersonic left", {0.5, 2.0e4, -800.0, 0.0, 0.0}, {0.6, 2.5e4, -700.0, 0.0, 0.0}, {-0.2, 5e2, 10.0, 1.0, 0.0}, {1, 0, 0}, 0.0},
    {"contact at rest", {1.0, 1.0e5, 0.0, 0.0, 0.0}, {0.125, 1.0e5, 0.0, 0.0, 0.0}, {0, 0, 0, 0, 0}, {0, 0, 1}, 0.0},
    {"strong jump", {5.0, 1.0e6, 0.0, 0.0, 0.0}, {0.1, 1.0e3, 0.0, 0.0, 0.0}, {1.0, 1e5, 100.0, 0, 0}, {0, 1, 0}, 0.0},
    {"moving face", {1.1, 1.1e5, 120.0, -40.0, 8.0}, {0.95, 0.95e5, 80.0, -20.0, 0.0}, {0.3, 2e3, 5.0, 3.0, 1.0}, {0.48, 0.6, 0.64}, 60.0},
};

class FormedSides : public ::testing::Test {
 protected:
  mf_face::ideal_gas_t side_gas_{287.22, 1.4, 0.0};
  flx_ideal_gas_t flux_gas_{1.4, 0.0};
  zone_set_view_t no_state_{};
  mf_face::expanded_t no_expanded_{};

  // The side of cell c to a face centroid at `offset` from its centroid.
  flx_mf_state_t side(const cell_rows_t& c, double offset, bool* formed) const
  {
    const double xc[3] = {0.0, 0.0, 0.0}, xf[3] = {offset, 0.5 * offset, -offset};
    return mf_face::reconstruct_side_rows(side_gas_, c.rows(), no_state_, no_expanded_, 0, xc, xf, formed);
  }

  template <hllc_speeds_e S, bool Preconditioned>
  void expect_equal_fluxes(const flx_mf_state_t& L, const flx_mf_state_t& R, const face_case_t& fc) const
  {
    const double eps = Preconditioned ? 3.0 * 30.0 * 30.0 : 0.0;
    double formed[5], plain[5];
    flx_mf_hllc_formed<S, Preconditioned>(flux_gas_, L, R, fc.n, fc.w_n, eps, formed);
    flx_mf_hllc<S, Preconditioned>(flux_gas_, L, R, fc.n, fc.w_n, eps, plain);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(std::memcmp(&formed[k], &plain[k], sizeof(double)), 0) << fc.name << " k=" << k;
  }
};

TEST_F(FormedSides, SpeedOfSoundAndEnthalpyAreTheFluxGasesOwn)
{
  for (const face_case_t& fc : kCases) {
    for (double offset : {0.0, 0.01, -0.02}) {
      bool formed = true;
      const flx_mf_state_t s = side(cell_of(fc.left, fc.slope, 0.7), offset, &formed);
      ASSERT_TRUE(formed) << fc.name;
      const double c = flux_gas_.c_rpt(s.r, s.p, s.T), H = flux_gas_.h_rpe(s.r, s.p, s.E);
      EXPECT_EQ(std::memcmp(&s.c, &c, sizeof c), 0) << fc.name;
      EXPECT_EQ(std::memcmp(&s.H, &H, sizeof H), 0) << fc.name;
    }
  }
}

TEST_F(FormedSides, FluxesFromFormedSidesEqualTheFluxesThatFormThem)
{
  for (const face_case_t& fc : kCases) {
    bool formed_L = true, formed_R = true;
    const flx_mf_state_t L = side(cell_of(fc.left, fc.slope, 0.8), 0.01, &formed_L);
    const flx_mf_state_t R = side(cell_of(fc.right, fc.slope, 0.4), -0.01, &formed_R);
    ASSERT_TRUE(formed_L && formed_R) << fc.name;
    expect_equal_fluxes<hllc_speeds_e::roe_einfeldt, false>(L, R, fc);
    expect_equal_fluxes<hllc_speeds_e::davis, false>(L, R, fc);
    expect_equal_fluxes<hllc_speeds_e::roe_einfeldt, true>(L, R, fc);
    expect_equal_fluxes<hllc_speeds_e::davis, true>(L, R, fc);
  }
}

// A reconstruction that is not positive keeps its cell's state, whose c and
// H the expansion formed by other operations: the side says so.
TEST_F(FormedSides, AKeptCellStateIsNotFormed)
{
  cell_rows_t c = cell_of({1.0, 1.0e5, 0.0, 0.0, 0.0}, {0.0, -1e9, 0.0, 0.0, 0.0}, 1.0);
  std::vector<double> state = {1.0, 0.0, 0.0, 0.0, 2.5e5};
  std::vector<double> expanded(ZONE_EXPANDED_VALUES, 0.0);
  const zone_set_view_t q{state.data(), 5};
  mf_face::expanded_t x{};
  zone_field_t* fields[] = {&x.p, &x.T, &x.u, &x.v, &x.w, &x.E, &x.H, &x.c};
  for (std::uint32_t k = 0; k < ZONE_EXPANDED_VALUES; ++k) {
    expanded[k] = 10.0 + k;
    *fields[k] = {expanded.data() + k, ZONE_EXPANDED_VALUES};
  }
  const double xc[3] = {0.0, 0.0, 0.0}, xf[3] = {0.01, 0.005, -0.01};
  bool formed = true;
  const flx_mf_state_t s = mf_face::reconstruct_side_rows(side_gas_, c.rows(), q, x, 0, xc, xf, &formed);
  EXPECT_FALSE(formed);
  EXPECT_EQ(s.r, 1.0);
  EXPECT_EQ(s.p, expanded[MF_X_P]);
  EXPECT_EQ(s.H, expanded[MF_X_H]);
  EXPECT_EQ(s.c, expanded[MF_X_C]);
}

}  // namespace
