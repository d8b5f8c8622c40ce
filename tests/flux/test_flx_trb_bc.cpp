// The k-omega ghost values by boundary kind: a table of every kind against
// both signs of the reference velocity's normal component, and the no-slip
// mirror against the face values k = 0, omega = 800 nu / y^2.
#include <gtest/gtest.h>

#include <cmath>

#include "flux/flx_trb_bc.h"

namespace {

const trb_kw_values_t kInterior{0.5, 10.0, 3e-4};
const trb_kw_values_t kReference{0.06, 900.0, 2e-5};
constexpr double kRhoGhost = 1.7;

// The ghost of one face by the kind's rule, as a boundary kernel would form it.
trb_kw_ghost_t ghost_of(bc_type_e kind, const double n[3], const double u_b[3])
{
  switch (trb_kw_bc_rule(kind)) {
    case trb_bc_rule_e::copy: return trb_kw_ghost_of(kInterior, kRhoGhost);
    case trb_bc_rule_e::impose: return trb_kw_ghost_of(kReference, kRhoGhost);
    case trb_bc_rule_e::direction: return trb_kw_bc_direction(n, u_b, kInterior, kReference, kRhoGhost);
    default: break;
  }
  return {NAN, NAN, NAN, NAN, NAN};
}

TEST(TrbKwBoundaries, KindsByTheDirectionOfTheReferenceVelocity)
{
  enum want_e { interior, reference };
  struct row_t {
    bc_type_e kind;
    want_e inflow, outflow;
  };
  const row_t rows[] = {
      {BC_IMPERMEABLE_WALL, interior, interior}, {BC_SOLID_WALL, interior, interior},
      {BC_RIEMANN, reference, interior},         {BC_RIEMANN_OUTLET, interior, interior},
      {BC_RIEMANN_INLET, reference, reference},  {BC_TURKEL, reference, interior},
      {BC_TURKEL_OUTLET, interior, interior},    {BC_TURKEL_INLET, reference, reference},
      {BC_INOUT, reference, interior},           {BC_OUTLET, interior, interior},
      {BC_INLET, reference, reference},          {BC_FIXED, reference, reference},
      {BC_STAGNATION_INLET, reference, reference}, {BC_SYMMETRY, interior, interior},
      {BC_EXTRAP, interior, interior},           {BC_2D, interior, interior},
      {BC_AXIS, interior, interior},
  };
  const double n[3] = {0.0, 0.0, 1.0};  // out of the domain
  const double in[3] = {50.0, 0.0, -3.0}, out[3] = {50.0, 0.0, 3.0};
  for (const row_t& r : rows)
    for (int leaving = 0; leaving < 2; ++leaving) {
      const trb_kw_ghost_t g = ghost_of(r.kind, n, leaving ? out : in);
      const trb_kw_values_t& want = ((leaving ? r.outflow : r.inflow) == interior) ? kInterior : kReference;
      EXPECT_EQ(g.k, want.k) << r.kind << " leaving " << leaving;
      EXPECT_EQ(g.w, want.w) << r.kind << " leaving " << leaving;
      EXPECT_EQ(g.mu_t, want.mu_t) << r.kind << " leaving " << leaving;
      // The conserved values take the ghost's density, even when copied.
      EXPECT_EQ(g.rho_k, want.k * kRhoGhost) << r.kind;
      EXPECT_EQ(g.rho_w, want.w * kRhoGhost) << r.kind;
    }
  EXPECT_EQ(trb_kw_bc_rule(BC_NOSLIP_WALL), trb_bc_rule_e::noslip);
  EXPECT_EQ(trb_kw_bc_rule(BC_AUTOMATIC_WALL_FUNCTION), trb_bc_rule_e::automatic_wf);
  EXPECT_EQ(trb_kw_bc_rule(BC_NICHOLS_WALL_FUNCTION), trb_bc_rule_e::nichols_wf);
  EXPECT_EQ(trb_kw_bc_rule(BC_CONNECTOR), trb_bc_rule_e::nothing);
}

TEST(TrbKwBoundaries, TangentialAndUndefinedReferenceVelocities)
{
  const double n[3] = {1.0, 0.0, 0.0};
  const double along[3] = {0.0, 70.0, 0.0}, nan[3] = {NAN, 0.0, 0.0};
  EXPECT_EQ(trb_kw_bc_direction(n, along, kInterior, kReference, 1.0).w, kInterior.w);
  EXPECT_EQ(trb_kw_bc_direction(n, nan, kInterior, kReference, 1.0).w, kReference.w);
}

TEST(TrbKwBoundaries, NoSlipFaceCarriesZeroKAndTheWallOmega)
{
  const double mu = 1.8e-5, rho = 1.2;
  for (double y : {1e-6, 1e-5, 3e-4}) {
    const double d2 = 4.0 * y * y;  // centroid to ghost: twice the wall distance
    const trb_kw_ghost_t g = trb_kw_bc_noslip(kInterior, mu, rho, d2, rho);
    EXPECT_EQ(0.5 * (g.k + kInterior.k), 0.0);
    EXPECT_NEAR(0.5 * (g.w + kInterior.w), 800.0 * (mu / rho) / (y * y), 1e-12 * g.w);
    EXPECT_EQ(g.mu_t, kInterior.mu_t);
    EXPECT_EQ(g.rho_k, -kInterior.k * rho);
    EXPECT_EQ(g.rho_w, g.w * rho);
  }
  // The worked case: k 0.5, omega 10, omega_w 1000 give -0.5 and 1990.
  const double d2 = 4.0 * 800.0 * 1.8e-5 / (1.2 * 1000.0);
  const trb_kw_ghost_t g = trb_kw_bc_noslip(kInterior, 1.8e-5, 1.2, d2, 1.2);
  EXPECT_DOUBLE_EQ(g.k, -0.5);
  EXPECT_NEAR(g.w, 1990.0, 1e-9);
}

}  // namespace
