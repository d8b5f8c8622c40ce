// The named multi-component Jacobian kernels and the zero blocks: each
// gathers its cells from the zone's slots and the mixture and calls the pure
// form of jac_mcg_blocks.h.
#include "flux/jac_mcg.h"

#include "chemistry/mcg_transport.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/system_list.h"
#include "gas/eos_mcg.h"
#include "system/mcg_kinetics_kernels.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone.h"

// Turns cell and face data of a multi-component gas into Jacobian blocks for Steger-Warming
// fluxes, slip walls, viscous faces and the axisymmetric source. The public kernels mainly choose
// the cell, sign, grid speed and turbulence; shared helpers gather the state, get pressure or
// temperature derivatives from the mixture and call the pure form. The block order is the system's
// neq, of which four unknowns are momentum and energy and the rest species. Viscous kernels go
// through viscous_face_t, whose constructor reads ctx->face, so that index must be set to the
// current face beforehand.
static_assert(static_cast<std::uint32_t>(ZONE_SLOT_Y) == static_cast<std::uint32_t>(ZONE_SLOT_Y), "the mass fractions of the expanded state");

// --- Zero blocks -----------------------------------------------------------------------

void jac_5x5_zero(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double A[25])
{
  for (int e = 0; e < 25; ++e) A[e] = 0.0;
}

success_t jac_12x12_zero(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*)
{
  // Logs and returns without touching the matrix argument, so the caller's array keeps its
  // contents.
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 9, "jac", "jac_12x12_zero");
  return 0;
}

void jac_1x2_zero(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double A[2]) { A[0] = A[1] = 0.0; }

void jac_1x1_zero(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double A[1]) { A[0] = 0.0; }

namespace {

// Reads the slot's array without a check, so it suits slots that must exist; optional ones go
// through value_or_zero.
double value(const zone_worker_t* ctx, std::uint32_t slot, std::uint32_t index) { return ctx->pack->cell[slot][index]; }

// The stored value, or 0 where the slot has no array (no turbulence system).
double value_or_zero(const zone_worker_t* ctx, std::uint32_t slot, std::uint32_t index)
{
  const zone_field_t& f = ctx->pack->cell[slot];
  return f ? f[index] : 0.0;
}

std::uint32_t equations(const zone_worker_t* ctx) { return ctx->system->neq; }

// The expanded values of one cell.
struct mcg_cell_t {
  // Sized for the largest mixture: gather fills the first ns entries of Y and leaves the rest
  // without a value.
  double r, p, T, u[3], H, c;
  double Y[MCG_SPECIES_MAX];
};

// Species s is read from slot ZONE_SLOT_Y + s, so the fractions must occupy consecutive slots. ns
// must not exceed MCG_SPECIES_MAX, because the loop has no bound of its own.
void gather(const zone_worker_t* ctx, std::uint32_t cell, std::uint32_t ns, mcg_cell_t* c)
{
  c->r = value(ctx, ZONE_SLOT_R, cell);
  c->p = value(ctx, ZONE_SLOT_P, cell);
  c->T = value(ctx, ZONE_SLOT_T, cell);
  for (int i = 0; i < 3; ++i) c->u[i] = value(ctx, ZONE_SLOT_U + i, cell);
  c->H = value(ctx, ZONE_SLOT_H, cell);
  c->c = value(ctx, ZONE_SLOT_C, cell);
  for (std::uint32_t s = 0; s < ns; ++s) c->Y[s] = value(ctx, ZONE_SLOT_Y + s, cell);
}

// dp/dQ of a cell (exact for the mixture's equation of state).
void pressure_derivatives(const mcg_t* gas, const mcg_cell_t& c, double* P)
{
  eos_mcg_dpdU(gas, c.Y, P, c.r, c.u[0], c.u[1], c.u[2], c.T);
}

double face_grid_speed(const zone_worker_t* ctx, std::uint32_t face, const double n[3])
{
  return flx_mf_face_grid_speed(ctx, face, n);
}

}  // namespace

// --- Steger-Warming -----------------------------------------------------------------------

void jac_mcg_conv_steger_split(int sigma, zone_worker_t* ctx, std::uint32_t cell, double* block, double nx, double ny,
                               double nz, double v_gn)
{
  const mcg_t* gas = mcg_get(0);
  const std::uint32_t n = equations(ctx);
  mcg_cell_t c;
  // The species count is the order less three momentum unknowns and one energy unknown, so 9
  // equations mean 5 species. The subtraction is unsigned: an order below 4 would wrap to a huge
  // count.
  gather(ctx, cell, n - 4, &c);
  double P[JAC_MCG_N_MAX];
  pressure_derivatives(gas, c, P);
  // dp/d(r E) = gamma - 1 with the mixture's gamma at (Y, T).
  const jac_mcg_steger_state_t st{c.r, c.p, {c.u[0], c.u[1], c.u[2]}, c.H, c.c, 1.0 + P[3], c.Y};
  const double nrm[3] = {nx, ny, nz};
  // st carries a pointer to c.Y rather than a copy, so c has to stay alive until this call is
  // done. The integer sigma becomes the +1.0 or -1.0 of the split part.
  jac_mcg_steger_block(static_cast<double>(sigma), st, P, n, nrm, v_gn, g_steger_eps_lhs, block);
}

void jac_mcg_conv_dig_odg_steger(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double n[3],
                                 double* dig, double* odg)
{
  // The owner contributes the +1 part and the neighbour the -1 part. Each call reads its own
  // cell's state alone, so the two blocks do not depend on each other.
  jac_mcg_conv_steger_split(+1, ctx, c0, dig, n[0], n[1], n[2], 0.0);
  jac_mcg_conv_steger_split(-1, ctx, c1, odg, n[0], n[1], n[2], 0.0);
}

void jac_mcg_conv_dig_odg_steger_dof(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                                     const double n[3], double* dig, double* odg)
{
  // Both halves of the split must see the same face motion, so the grid speed is evaluated once
  // and shared.
  const double v_gn = face_grid_speed(ctx, face, n);
  jac_mcg_conv_steger_split(+1, ctx, c0, dig, n[0], n[1], n[2], v_gn);
  jac_mcg_conv_steger_split(-1, ctx, c1, odg, n[0], n[1], n[2], v_gn);
}

void jac_mcg_conv_dig_steger(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t, const double n[3], double* dig)
{
  jac_mcg_conv_steger_split(+1, ctx, c0, dig, n[0], n[1], n[2], 0.0);
}

void jac_mcg_conv_dig_steger_dof(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t, std::uint32_t face,
                                 const double n[3], double* dig)
{
  jac_mcg_conv_steger_split(+1, ctx, c0, dig, n[0], n[1], n[2], face_grid_speed(ctx, face, n));
}

// --- Slip wall ----------------------------------------------------------------------------

namespace {

// The moving flag is separate from v_gn: the _dof kernels pass true even on a face whose grid
// speed happens to be 0. Pressure derivatives come from the cell itself, with no face average.
void wall_rows(zone_worker_t* ctx, std::uint32_t cell, const double n[3], bool moving, double v_gn, double* block)
{
  const mcg_t* gas = mcg_get(0);
  const std::uint32_t neq = equations(ctx);
  mcg_cell_t c;
  gather(ctx, cell, neq - 4, &c);
  double P[JAC_MCG_N_MAX];
  pressure_derivatives(gas, c, P);
  jac_mcg_wall_rows(P, neq, n, moving, v_gn, block);
}

}  // namespace

void jac_mcg_conv_wall_dig(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t, const double n[3], double* dig)
{
  wall_rows(ctx, c0, n, false, 0.0, dig);
}
void jac_mcg_conv_wall_dig_dof(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t, std::uint32_t face,
                               const double n[3], double* dig)
{
  wall_rows(ctx, c0, n, true, face_grid_speed(ctx, face, n), dig);
}
void jac_mcg_conv_wall_dru_rv_rw_re_rs(zone_worker_t* ctx, std::uint32_t cell, const double n[3], double* block)
{
  wall_rows(ctx, cell, n, false, 0.0, block);
}
void jac_mcg_conv_wall_dru_rv_rw_re_rs_dof(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face,
                                           const double n[3], double* block)
{
  wall_rows(ctx, cell, n, true, face_grid_speed(ctx, face, n), block);
}

// --- Viscous ---------------------------------------------------------------------------------

namespace {

// The turbulent coefficients of one face: eddy viscosity, turbulent
// conductivity and turbulent kinetic energy (all 0 laminar).
struct turbulence_t {
  double mu_t, kappa_t, K;
};

turbulence_t face_turbulence(const zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                             bool with_k)
{
  // The face value is the plain mean of the two cells: 2 and 4 give 3. Without a K array both
  // terms are 0, and models that pass with_k as false skip the reads.
  const double K = with_k ? 0.5 * (value_or_zero(ctx, ZONE_SLOT_K, c0) + value_or_zero(ctx, ZONE_SLOT_K, c1)) : 0.0;
  return {value_or_zero(ctx, ZONE_SLOT_FACE_MU_T, face), value_or_zero(ctx, ZONE_SLOT_FACE_K_T, face), K};
}

// The face state and transport of one viscous face, with their storage.
struct viscous_face_t {
  // f points into the arrays a and b of this same object, and nrm into the caller's normal. A copy
  // would still point at the original's arrays, so the object is used in place, as a local or a
  // temporary.
  jac_mcg_viscous_face_t f;
  double a[MCG_SPECIES_MAX], b[MCG_SPECIES_MAX];
  const mcg_t* gas;
  std::uint32_t n;
  double N[3];
  const double* nrm;

  viscous_face_t(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double* gu, const double* gv,
                 const double* gw, double Nx, double Ny, double Nz, const double (*grad_rs)[3], const double* normal,
                 const turbulence_t& trb)
      : gas(mcg_get(0)), n(equations(ctx)), N{Nx, Ny, Nz}, nrm(normal)
  {
    const std::uint32_t ns = n - 4;
    // Face values are arithmetic means of the two cells, without distance weights.
    const auto mean = [&](std::uint32_t slot) { return 0.5 * (value(ctx, slot, c0) + value(ctx, slot, c1)); };
    const double r = mean(ZONE_SLOT_R), p = mean(ZONE_SLOT_P), T = mean(ZONE_SLOT_T);
    for (int i = 0; i < 3; ++i) f.u[i] = mean(ZONE_SLOT_U + i);
    double Y[MCG_SPECIES_MAX], h[MCG_SPECIES_MAX], cp[MCG_SPECIES_MAX], D[MCG_SPECIES_MAX];
    double g[MCG_SPECIES_MAX][3];
    for (std::uint32_t s = 0; s < ns; ++s) Y[s] = mean(ZONE_SLOT_Y + s);
    // The face's stored viscosity, or, where the system keeps none per face,
    // the mixture's at the face means (the viscosity of its flux).
    const zone_field_t& stored = ctx->pack->cell[ZONE_SLOT_FACE_MU];
    // Indexed by ctx->face, not by a parameter; the face number given to the turbulent kernels
    // selects just the turbulent coefficients.
    const double mu = stored ? stored[ctx->face] : gas->mu(gas, Y, T, p);
    f.mu = mu + trb.mu_t;
    f.kappa = gas->ka(gas, Y, T, p) + trb.kappa_t;
    gas->h(gas, T, h);
    gas->cp(gas, T, cp);
    // Takes the laminar mu, not f.mu, since the turbulent share of the diffusion is added per
    // species below; passing the sum would count the eddy viscosity twice.
    gas->D(gas, Y, T, p, r, mu, D);
    // Fills g from grad_rs and the face fractions, and must run before the loop that sums g into
    // f.S.
    mcg_diffusion_flux_correction(Y, grad_rs, ns, g);
    for (int l = 0; l < 3; ++l) f.S[l] = 0.0;
    for (std::uint32_t s = 0; s < ns; ++s) {
      // Laminar kernels pass mu_t as 0, so they share this path with the turbulent ones.
      const double De = D[s] + mcg_diffusion_coefficient(r, trb.mu_t, gas->species[s].Sc_trb);
      a[s] = r * De;
      b[s] = a[s] * h[s];
      // cp[s] is the temperature derivative of h[s], so this sum is how the enthalpy carried by
      // diffusion responds to the face temperature.
      for (int l = 0; l < 3; ++l) f.S[l] += cp[s] * De * g[s][l];
    }
    // The face temperature is the mean of two cells, so raising one cell by 2 K raises the face by
    // 1 K. The halving turns a derivative by face temperature into one by a single cell's
    // temperature.
    for (int l = 0; l < 3; ++l) f.S[l] *= 0.5;
    f.ns = ns;
    // The pure form reads a and b through these pointers, and their first ns entries are the ones
    // filled.
    f.a = a;
    f.b = b;
    f.mask = flx_axis_mask();
    const zone_field_t& zf = ctx->pack->face[ZONE_FACE_Z];
    // The hoop strain of the divergence (w_f / z_f in axisymmetric runs: the
    // hook is finite on the axis), held in the derivatives.
    const double hoop = ctx->system->model.phys.hoop(f.u[2], zf ? zf[ctx->face] : 0.0);
    // Built last because it needs the finished f.mu, f.kappa, f.u and f.mask. The call below
    // stores the stress in f.tau for block(); its other result, t, is not kept.
    const jac_mf_viscous_face_t stress{{gu, gv, gw}, hoop, r * trb.K, f.mu, f.kappa, {f.u[0], f.u[1], f.u[2]}, f.mask};
    double t[3];
    jac_mf_viscous_stress(stress, normal, f.tau, t);
  }

  // The block of cell c, sign -1 (owner) or +1 (neighbour).
  void block(zone_worker_t* ctx, std::uint32_t c, double sign, double* J) const
  {
    mcg_cell_t cell;
    gather(ctx, c, n - 4, &cell);
    double t[JAC_MCG_N_MAX];
    eos_mcg_dTdU(gas, cell.Y, t, cell.r, cell.u[0], cell.u[1], cell.u[2], cell.T);
    const double P[3] = {sign * N[0], sign * N[1], sign * N[2]};
    jac_mcg_viscous_block(f, P, nrm, cell.r, cell.u, cell.Y, t, n, J);
  }
};

}  // namespace

void jac_mcg_diff_dig_laminar(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double gu[3],
                              const double gv[3], const double gw[3], double Nx, double Ny, double Nz,
                              const double (*gs)[3], const double n[3], double* dig)
{
  // The temporary lives to the end of the full expression, so the arrays that f points to are
  // still valid inside block().
  viscous_face_t(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, gs, n, {0.0, 0.0, 0.0}).block(ctx, c0, -1.0, dig);
}
void jac_mcg_diff_odg_laminar(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double gu[3],
                              const double gv[3], const double gw[3], double Nx, double Ny, double Nz,
                              const double (*gs)[3], const double n[3], double* odg)
{
  viscous_face_t(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, gs, n, {0.0, 0.0, 0.0}).block(ctx, c1, +1.0, odg);
}

// CELL and SIGN must be given as a pair, c0 with -1.0 and c1 with +1.0, as block() cannot check
// them against each other. WITH_K decides whether the mean K of the cells enters the stress.
#define KAVEX_JAC_MCG_DIFF_TRB(SIDE, MODEL, CELL, SIGN, WITH_K)                                                  \
  void jac_mcg_diff_##SIDE##_##MODEL(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face, \
                                     const double gu[3], const double gv[3], const double gw[3], double Nx,      \
                                     double Ny, double Nz, const double (*gs)[3], const double n[3], double* J)  \
  {                                                                                                              \
    viscous_face_t(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, gs, n, face_turbulence(ctx, c0, c1, face, WITH_K))      \
        .block(ctx, CELL, SIGN, J);                                                                              \
  }
KAVEX_JAC_MCG_DIFF_TRB(dig, trb_kw, c0, -1.0, true)
KAVEX_JAC_MCG_DIFF_TRB(odg, trb_kw, c1, +1.0, true)
KAVEX_JAC_MCG_DIFF_TRB(dig, trb_dnu, c0, -1.0, false)
KAVEX_JAC_MCG_DIFF_TRB(odg, trb_dnu, c1, +1.0, false)
#undef KAVEX_JAC_MCG_DIFF_TRB

void jac_mcg_diff_dig_trb(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double gu[3],
                          const double gv[3], const double gw[3], double Nx, double Ny, double Nz, double mu_t,
                          double kappa_t, double K, const double (*gs)[3], const double n[3], double* dig)
{
  // The coefficients come from the caller, so no turbulent slots are read; the constructor still
  // uses ctx->face for the stored viscosity and the hoop term.
  viscous_face_t(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, gs, n, {mu_t, kappa_t, K}).block(ctx, c0, -1.0, dig);
}

namespace {

void both_blocks(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double* gu, const double* gv,
                 const double* gw, double Nx, double Ny, double Nz, const double (*gs)[3], const double* n,
                 const turbulence_t& trb, double* dig, double* odg)
{
  // One construction serves both blocks, so the transport properties and stress are evaluated once
  // per face and are identical on both sides.
  const viscous_face_t face(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, gs, n, trb);
  face.block(ctx, c0, -1.0, dig);
  face.block(ctx, c1, +1.0, odg);
}

}  // namespace

void jac_mcg_diff_dig_odg_laminar(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double gu[3],
                                  const double gv[3], const double gw[3], double Nx, double Ny, double Nz,
                                  const double (*gs)[3], const double n[3], double* dig, double* odg)
{
  both_blocks(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, gs, n, {0.0, 0.0, 0.0}, dig, odg);
}
void jac_mcg_diff_dig_odg_trb_kw(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                                 const double gu[3], const double gv[3], const double gw[3], double Nx, double Ny,
                                 double Nz, const double (*gs)[3], const double n[3], double* dig, double* odg)
{
  both_blocks(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, gs, n, face_turbulence(ctx, c0, c1, face, true), dig, odg);
}
void jac_mcg_diff_dig_odg_trb(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, const double gu[3],
                              const double gv[3], const double gw[3], double Nx, double Ny, double Nz, double mu_t,
                              double kappa_t, double K, const double (*gs)[3], const double n[3], double* dig,
                              double* odg)
{
  both_blocks(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, gs, n, {mu_t, kappa_t, K}, dig, odg);
}
void jac_mcg_diff_dig_odg_trb_dnu(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                                  const double gu[3], const double gv[3], const double gw[3], double Nx, double Ny,
                                  double Nz, const double (*gs)[3], const double n[3], double* dig, double* odg)
{
  both_blocks(ctx, c0, c1, gu, gv, gw, Nx, Ny, Nz, gs, n, face_turbulence(ctx, c0, c1, face, false), dig, odg);
}

// --- Axisymmetric source ---------------------------------------------------------------

namespace {

void axi_row(zone_worker_t* ctx, std::uint32_t cell, double mu_e, double* block)
{
  const mcg_t* gas = mcg_get(0);
  const std::uint32_t n = equations(ctx);
  mcg_cell_t c;
  gather(ctx, cell, n - 4, &c);
  double P[JAC_MCG_N_MAX];
  pressure_derivatives(gas, c, P);
  const double r_c = value(ctx, ZONE_CELL_Z, cell);
  // The test for 0 avoids the division in the inviscid case, where a cell radius of 0 would
  // otherwise give 0/0. With mu_e = 3e-5, density 1.2 and radius 0.5 the result is 4e-5 / 0.6,
  // about 6.7e-5.
  const double coef = mu_e == 0.0 ? 0.0 : 4.0 / 3.0 * mu_e / (c.r * r_c);
  // Passes the address of row 2, the momentum row of u[2], in a block stored row by row: for n = 9
  // it starts at entry 18. The cast makes the offset a size_t product.
  jac_mcg_axi_row(P, n, coef, c.u[2], block + 2 * static_cast<std::size_t>(n));
}

}  // namespace

void jac_mcg_axi_sorc_inviscid(zone_worker_t* ctx, std::uint32_t cell, double* block) { axi_row(ctx, cell, 0.0, block); }
void jac_mcg_axi_sorc_laminar(zone_worker_t* ctx, std::uint32_t cell, double* block)
{
  axi_row(ctx, cell, value(ctx, ZONE_SLOT_MU, cell), block);
}
void jac_mcg_axi_sorc_trb(zone_worker_t* ctx, std::uint32_t cell, double* block)
{
  // The laminar viscosity slot must exist, while a missing eddy viscosity counts as 0, which makes
  // the result equal to the laminar kernel's.
  axi_row(ctx, cell, value(ctx, ZONE_SLOT_MU, cell) + value_or_zero(ctx, ZONE_SLOT_MU_T, cell), block);
}
