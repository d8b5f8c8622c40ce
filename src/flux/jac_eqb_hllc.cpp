// The equilibrium-gas HLLC Jacobians and star-state derivatives: the case
// split of the face's signal speeds and the reports that end every path.
#include "flux/jac_eqb_hllc.h"

#include "flux/jac_eqb.h"
#include "flux/jac_mcg.h"
#include "system/sys_flow_slots.h"
#include "zone/zone.h"

namespace {

// Picks the HLLC region of a face from its signal speeds and passes the work to one cell's
// analytic block or to a contact-speed derivative. The public Jacobians are macro-made wrappers
// around hllc_jacobian that differ in signal routine, use of enthalpies and requested blocks. That
// function gathers both cell states, evaluates the gas properties the variant needs, computes the
// speeds and follows the region. The star-state functions further down do not read the zone: they
// fill out[5] through a pure form and then report under their own name.
constexpr const char* kModule = "jac_eqb_hllc";

success_t report(const char* function) { return jac_eqb_unsupported(kModule, function); }

// Tells hllc_jacobian which output pointers are usable: with owner odg is null, with neighbour dig
// is null. A write to a block must therefore be guarded by the matching flag.
enum class blocks_e { owner, neighbour, both };

using signal_f = void (*)(zone_worker_t* ctx, const double v_L[3], const double v_R[3], const double n[3],
                          hllc_signal_t* out, double rho_L, double p_L, double T_L, double H_L, double rho_R,
                          double p_R, double T_R, double H_R, double w_n);

// H and g start at 0 because hllc_jacobian fills them just for the sides that need them; the other
// members have no value until side_of has run.
struct side_t {
  double r, p, T, E, u[3];
  double H = 0.0, g = 0.0;
};

side_t side_of(const zone_worker_t* ctx, std::uint32_t cell)
{
  const zone_field_t* f = ctx->pack->cell;
  side_t s;
  s.r = f[ZONE_SLOT_R][cell];
  s.p = f[ZONE_SLOT_P][cell];
  s.T = f[ZONE_SLOT_T][cell];
  s.E = f[ZONE_SLOT_E][cell];
  // Relies on the three velocity components occupying consecutive slots from ZONE_SLOT_U.
  for (int i = 0; i < 3; ++i) s.u[i] = f[ZONE_SLOT_U + i][cell];
  return s;
}

void zero(double A[25])
{
  for (int e = 0; e < 25; ++e) A[e] = 0.0;
}

// One HLLC Jacobian: Roe speeds read both enthalpies, Davis speeds only that
// of the side it differentiates; the ratio of specific heats is evaluated for
// the sides of its blocks, in the order H_L, g_L, H_R, g_R.
success_t hllc_jacobian(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3], blocks_e which,
                        bool roe, signal_f signal, const char* name, double* dig, double* odg)
{
  const eos_t* eos = ctx->eos;
  // A tabulated gas has neither the ratio of specific heats nor the speed of
  // sound of (H, |V|^2) the Roe speeds read.
  if (!jac_eqb_gas_has_gamma(eos)) return report(name);
  side_t L = side_of(ctx, c0), R = side_of(ctx, c1);
  // Asking for both blocks makes both flags true, since each one excludes just the opposite side.
  const bool owner = which != blocks_e::neighbour, neighbour = which != blocks_e::owner;
  // The Roe speeds need H of both cells even when one block is wanted, whereas a Davis variant
  // evaluates H for the differentiated side alone. For a Davis owner block, R.H and R.g stay 0.
  if (roe || owner) L.H = eos->h_rpe(eos, L.r, L.p, L.E);
  if (owner) L.g = eos->gamma_fn(eos);
  if (roe || neighbour) R.H = eos->h_rpe(eos, R.r, R.p, R.E);
  if (neighbour) R.g = eos->gamma_fn(eos);
  hllc_signal_t s;
  // Davis variants pass 0.0 for both enthalpies, including one evaluated above, so the speeds
  // cannot depend on which blocks were requested. The last argument, w_n, is 0 here for all
  // variants.
  signal(ctx, L.u, R.u, n, &s, L.r, L.p, L.T, roe ? L.H : 0.0, R.r, R.p, R.T, roe ? R.H : 0.0, 0.0);
  // The tests are ordered and the first match wins. Speeds (-300, -50, 200) for left, contact and
  // right give star, because the right speed is not negative; (-300, -50, -10) give right. A left
  // speed of exactly 0 is not left, and a right speed of exactly 0 is still star.
  switch (jac_eqb_hllc_region(s)) {
    case jac_eqb_hllc_region_e::left:
      if (owner) return jac_eqb_conv_analytic_dr_ru_rv_rw_re(ctx, c0, n, dig);
      zero(odg);
      return report(name);
    case jac_eqb_hllc_region_e::star: {
      // Local scratch for the derivative: its values are dropped on return, and the call matters
      // for its report. When both blocks are requested the owner's side is taken and the
      // neighbour's derivative is not evaluated.
      double dsm[5];
      const double D = s.mass_right - s.mass_left;
      if (owner) return conv_eqb_hllc_dsm_dr_ru_rv_rw_re_1(L.u, n, dsm, D, s.un_left, s.s_left, s.s_contact, L.g);
      return conv_eqb_hllc_dsm_dr_ru_rv_rw_re_2(R.u, n, dsm, D, s.un_right, s.s_right, s.s_contact, R.g);
    }
    case jac_eqb_hllc_region_e::right:
      // The zero must be written before the return below, which leaves through the neighbour's
      // analytic block. With the owner block alone there is nothing further to call, so the
      // function reports itself.
      if (owner) zero(dig);
      if (neighbour) return jac_eqb_conv_analytic_dr_ru_rv_rw_re(ctx, c1, n, odg);
      return report(name);
  }
  // Each region returns inside the switch, so this is reached just for a value outside the
  // enumeration.
  return 0;
}

}  // namespace

// SPEEDS is pasted into the function names, the reported name and the alias of the signal routine;
// ROE says whether that routine reads the enthalpies. A block that is not requested is passed as
// nullptr, in step with its blocks_e value.
#define KAVEX_JAC_EQB_HLLC(SPEEDS, ROE)                                                                           \
  success_t jac_eqb_conv_dig_hllc_##SPEEDS(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1,               \
                                           const double n[3], double dig[25])                                    \
  {                                                                                                              \
    return hllc_jacobian(ctx, c0, c1, n, blocks_e::owner, ROE, hllc_##SPEEDS##_init_signal_velocities_alias,     \
                         "jac_eqb_conv_dig_hllc_" #SPEEDS, dig, nullptr);                                        \
  }                                                                                                              \
  success_t jac_eqb_conv_odg_hllc_##SPEEDS(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1,               \
                                           const double n[3], double odg[25])                                    \
  {                                                                                                              \
    return hllc_jacobian(ctx, c0, c1, n, blocks_e::neighbour, ROE, hllc_##SPEEDS##_init_signal_velocities_alias, \
                         "jac_eqb_conv_odg_hllc_" #SPEEDS, nullptr, odg);                                        \
  }                                                                                                              \
  success_t jac_eqb_conv_dig_odg_hllc_##SPEEDS(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1,           \
                                               const double n[3], double dig[25], double odg[25])                \
  {                                                                                                              \
    return hllc_jacobian(ctx, c0, c1, n, blocks_e::both, ROE, hllc_##SPEEDS##_init_signal_velocities_alias,      \
                         "jac_eqb_conv_dig_odg_hllc_" #SPEEDS, dig, odg);                                        \
  }

namespace {
// The signal-speed routine of each variant, under one name pattern.
constexpr signal_f hllc_roe_init_signal_velocities_alias = hllc_roe_init_signal_velocities;
constexpr signal_f hllc_davis_init_signal_velocities_alias = hllc_davis_init_signal_velocities;
// The preconditioned routines carry their suffix at the end of the name, where the macro's pasting
// cannot put it; the alias moves it. The aliases must precede the macro's uses, not its
// definition, as names are looked up where it expands.
constexpr signal_f hllc_roe_preconditioned_init_signal_velocities_alias =
    hllc_roe_init_signal_velocities_preconditioned;
constexpr signal_f hllc_davis_preconditioned_init_signal_velocities_alias =
    hllc_davis_init_signal_velocities_preconditioned;
}  // namespace

// The flag must agree with the routine: a Roe variant marked false would compute its speeds from
// enthalpies of 0.
KAVEX_JAC_EQB_HLLC(roe, true)
KAVEX_JAC_EQB_HLLC(davis, false)
KAVEX_JAC_EQB_HLLC(roe_preconditioned, true)
KAVEX_JAC_EQB_HLLC(davis_preconditioned, false)
#undef KAVEX_JAC_EQB_HLLC

// --- Star-state derivatives ------------------------------------------------------------

success_t conv_eqb_hllc_dsm_dr_ru_rv_rw_re_1(const double u[3], const double n[3], double out[5], double D, double q,
                                             double S, double sm, double g)
{
  // The pure form runs first, so out is filled by the time the report is made. __func__ supplies
  // the name, which keeps the message right if the function is renamed.
  jac_eqb_hllc_dsm_1(u, n, out, D, q, S, sm, g);
  return report(__func__);
}
success_t conv_eqb_hllc_dsm_dr_ru_rv_rw_re_2(const double u[3], const double n[3], double out[5], double D, double q,
                                             double S, double sm, double g)
{
  jac_eqb_hllc_dsm_2(u, n, out, D, q, S, sm, g);
  return report(__func__);
}
success_t conv_eqb_hllc_dps_dr_ru_rv_rw_re_1(const double dsm[5], double out[5], double r_2, double q_2, double S_2)
{
  // Differentiating by the state of side 1 takes r, q and S from side 2, and the reverse below.
  // Written from the opposite side, the star pressure depends on the differentiated state through
  // the contact speed alone, hence dsm as the sole vector input.
  jac_eqb_hllc_dps(dsm, out, r_2, q_2, S_2);
  return report(__func__);
}
success_t conv_eqb_hllc_dps_dr_ru_rv_rw_re_2(const double dsm[5], double out[5], double r_1, double q_1, double S_1)
{
  jac_eqb_hllc_dps(dsm, out, r_1, q_1, S_1);
  return report(__func__);
}
success_t conv_eqb_hllc_drs1_dr_ru_rv_rw_re_1(const double n[3], const double dsm[5], double out[5], double W,
                                              double S, double rs)
{
  // The digit after drs names the star state, the last digit the side differentiated by. Where
  // they match, the "own" form also takes n and S; where they differ, the "other" form works from
  // dsm, W and rs.
  jac_eqb_hllc_drs_own(n, dsm, out, W, S, rs);
  return report(__func__);
}
success_t conv_eqb_hllc_drs1_dr_ru_rv_rw_re_2(const double dsm[5], double out[5], double W, double rs)
{
  jac_eqb_hllc_drs_other(dsm, out, W, rs);
  return report(__func__);
}
success_t conv_eqb_hllc_drs2_dr_ru_rv_rw_re_1(const double dsm[5], double out[5], double W, double rs)
{
  jac_eqb_hllc_drs_other(dsm, out, W, rs);
  return report(__func__);
}
success_t conv_eqb_hllc_drs2_dr_ru_rv_rw_re_2(const double n[3], const double dsm[5], double out[5], double W,
                                              double S, double rs)
{
  jac_eqb_hllc_drs_own(n, dsm, out, W, S, rs);
  return report(__func__);
}

// Q gives the name and M the momentum row, so (drv, 1) yields conv_eqb_hllc_drvs1_dr_ru_rv_rw_re_1
// and three siblings. Matching digits use the own form, differing digits the other form. The own
// form of side 1 gets q from its caller, while that of side 2 computes it as flx_dot(u, n).
#define KAVEX_JAC_EQB_HLLC_MOMENTUM(Q, M)                                                                           \
  success_t conv_eqb_hllc_##Q##s1_dr_ru_rv_rw_re_1(const double u[3], const double n[3], const double dps[5],       \
                                                   const double dsm[5], double out[5], double W, double S,          \
                                                   double rms, double g, double q)                                  \
  {                                                                                                                 \
    jac_eqb_hllc_drms_own(M, u, n, dps, dsm, out, W, S, rms, g, q);                                                 \
    return report(__func__);                                                                                        \
  }                                                                                                                 \
  success_t conv_eqb_hllc_##Q##s1_dr_ru_rv_rw_re_2(const double n[3], const double dps[5], const double dsm[5],     \
                                                   double out[5], double W, double rms)                             \
  {                                                                                                                 \
    jac_eqb_hllc_drms_other(M, n, dps, dsm, out, W, rms);                                                           \
    return report(__func__);                                                                                        \
  }                                                                                                                 \
  success_t conv_eqb_hllc_##Q##s2_dr_ru_rv_rw_re_1(const double n[3], const double dps[5], const double dsm[5],     \
                                                   double out[5], double W, double rms)                             \
  {                                                                                                                 \
    jac_eqb_hllc_drms_other(M, n, dps, dsm, out, W, rms);                                                           \
    return report(__func__);                                                                                        \
  }                                                                                                                 \
  success_t conv_eqb_hllc_##Q##s2_dr_ru_rv_rw_re_2(const double u[3], const double n[3], const double dps[5],       \
                                                   const double dsm[5], double out[5], double W, double S,          \
                                                   double rms, double g)                                            \
  {                                                                                                                 \
    jac_eqb_hllc_drms_own(M, u, n, dps, dsm, out, W, S, rms, g, flx_dot(u, n));                                     \
    return report(__func__);                                                                                        \
  }
KAVEX_JAC_EQB_HLLC_MOMENTUM(dru, 0)
KAVEX_JAC_EQB_HLLC_MOMENTUM(drv, 1)
KAVEX_JAC_EQB_HLLC_MOMENTUM(drw, 2)
#undef KAVEX_JAC_EQB_HLLC_MOMENTUM

success_t conv_eqb_hllc_des1_dr_ru_rv_rw_re_1(const double u[3], const double n[3], const double dps[5],
                                              const double dsm[5], double out[5], double W, double ps, double es,
                                              double sm, double S, double g, double q, double H)
{
  jac_eqb_hllc_des_own(u, n, dps, dsm, out, W, ps, es, sm, S, g, q, H);
  return report(__func__);
}
success_t conv_eqb_hllc_des1_dr_ru_rv_rw_re_2(const double dps[5], const double dsm[5], double out[5], double W,
                                              double ps, double es, double sm)
{
  // The product rule on ps * sm gives sm * dps + ps * dsm, and the moving contact speed in the
  // denominator of the star energy adds es * dsm. The weight of dsm is therefore ps + es: with ps
  // = 100000 and es = 250000 it is 350000.
  jac_eqb_hllc_combine(dps, sm, dsm, ps + es, W, out);
  return report(__func__);
}
success_t conv_eqb_hllc_des2_dr_ru_rv_rw_re_1(const double dps[5], const double dsm[5], double out[5], double W,
                                              double ps, double es, double sm)
{
  jac_eqb_hllc_combine(dps, sm, dsm, ps + es, W, out);
  return report(__func__);
}
success_t conv_eqb_hllc_des2_dr_ru_rv_rw_re_2(const double u[3], const double n[3], const double dps[5],
                                              const double dsm[5], double out[5], double W, double ps, double es,
                                              double sm, double S, double g, double H)
{
  // This signature has no q, so the normal velocity is formed here from u and n; the side 1 form
  // expects the caller to pass it.
  jac_eqb_hllc_des_own(u, n, dps, dsm, out, W, ps, es, sm, S, g, flx_dot(u, n), H);
  return report(__func__);
}
