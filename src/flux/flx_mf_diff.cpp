// The named mean-flow diffusive kernels and axisymmetric sources: each reads
// its cell and face values from the zone's slots and calls the inline form.
#include "flux/flx_mf_diff.h"

#include "gas/molecular.h"
#include "numerics/axis.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"

// Diffusive kernels and axisymmetric sources work in two layers: thin named functions choose the
// turbulence values, and one general function per kind does the gathering. The face kernels all
// end in flx_mf_diff_trb, which averages the two cells, adds the face viscosity and the hoop
// strain and calls the inline flux. The viscous sources all end in axi_source, which uses the
// cell's own values and writes only S[3]. The axis masks come from g_axis_active, where a nonzero
// flag becomes 1.0 and zero becomes 0.0.
flx_axis_mask_t flx_axis_mask()
{
  const axis_active_t& a = g_axis_active;
  return {static_cast<double>(a.axis[0] != 0), static_cast<double>(a.axis[1] != 0),
          static_cast<double>(a.axis[2] != 0), static_cast<double>(a.xy != 0),
          static_cast<double>(a.xz != 0),      static_cast<double>(a.yz != 0)};
}

namespace {

// Both cells weigh the same, whatever their distances from the face.
double face_mean(const zone_pack_record_t* pack, std::uint32_t slot, std::uint32_t c0, std::uint32_t c1)
{
  const zone_field_t& f = pack->cell[slot];
  return 0.5 * (f[c0] + f[c1]);
}

double cell_value(const zone_worker_t* ctx, std::uint32_t slot, std::uint32_t cell) { return ctx->pack->cell[slot][cell]; }

// The viscous sources: mu_e and rho k of the cell by the model.
void axi_source(zone_worker_t* ctx, std::uint32_t cell, double mu_e, double rho_k, double* S)
{
  const double w = cell_value(ctx, ZONE_SLOT_W, cell);
  // The cell's z is the radius and divides w in the hoop stress, so it must not be zero.
  const double r = cell_value(ctx, ZONE_CELL_Z, cell);
  // Each gradient takes three consecutive slots, so the offsets 0, 1 and 2 pick du/dx, dv/dy and
  // dw/dz. With w = 2, r = 0.5, mu_e = 0.01, rho_k = 3, zero gradients and a hook value of 4,
  // tau_tt = 0.08 - 2/3 (0.04 + 3) = -1.947, so the source is p + 1.947.
  S[3] = flx_mf_axi_radial_source(cell_value(ctx, ZONE_SLOT_P, cell), w, r, mu_e, rho_k,
                                  cell_value(ctx, ZONE_SLOT_GRAD_U, cell), cell_value(ctx, ZONE_SLOT_GRAD_V + 1, cell),
                                  cell_value(ctx, ZONE_SLOT_GRAD_W + 2, cell), ctx->system->model.phys.hoop(w, r));
}

}  // namespace

// The scalars mu_t, k_t and k stand between grad_v and grad_w, unlike in the named kernels. All
// three are doubles, so a swapped pair still compiles. The unnamed pointer is ignored.
int flx_mf_diff_trb(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                    const double grad_u[3], const double grad_v[3], double mu_t, double k_t, double k,
                    const double grad_w[3], const double grad_T[3], const double n[3], const double*, double F[5])
{
  const zone_pack_record_t* pack = ctx->pack;
  const double rho = face_mean(pack, ZONE_SLOT_R, c0, c1);
  const double p = face_mean(pack, ZONE_SLOT_P, c0, c1);
  const double T = face_mean(pack, ZONE_SLOT_T, c0, c1);
  // Although it is reached through pack->cell, this slot is indexed by face and needs no
  // averaging.
  const double mu = pack->cell[ZONE_SLOT_FACE_MU][face];
  const molecular_t* m = ctx->molecular;
  flx_mf_diff_face_t f;
  f.u = face_mean(pack, ZONE_SLOT_U, c0, c1);
  f.v = face_mean(pack, ZONE_SLOT_V, c0, c1);
  f.w = face_mean(pack, ZONE_SLOT_W, c0, c1);
  f.mu_e = mu + mu_t;
  f.lambda_e = m->ka(ctx->eos, m, rho, p, T, mu) + k_t;
  // This is the product of two means, not the mean of the products: densities 1 and 3 with k = 2
  // and 4 give 2 * 3 = 6, not 7.
  f.rho_k = rho * k;
  // The hoop strain takes the radius of the face centre, not the mean radius of the two cells.
  f.hoop = ctx->system->model.phys.hoop(f.w, pack->face[ZONE_FACE_Z][face]);
  flx_mf_diff(f, grad_u, grad_v, grad_w, grad_T, n, flx_axis_mask(), F);
  return 1;
}

int flx_mf_diff_laminar(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                        const double grad_u[3], const double grad_v[3], const double grad_w[3],
                        const double grad_T[3], const double n[3], const double d[3], double F[5])
{
  // Three zeros leave mu_e = mu, lambda_e = ka and rho_k = 0.
  return flx_mf_diff_trb(ctx, c0, c1, face, grad_u, grad_v, 0.0, 0.0, 0.0, grad_w, grad_T, n, d, F);
}

int flx_mf_diff_trb_kw(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                       const double grad_u[3], const double grad_v[3], const double grad_w[3],
                       const double grad_T[3], const double n[3], const double d[3], double F[5])
{
  const zone_pack_record_t* pack = ctx->pack;
  // mu_t and k_t are already stored per face, but k is a cell field and has to be averaged here.
  return flx_mf_diff_trb(ctx, c0, c1, face, grad_u, grad_v, pack->cell[ZONE_SLOT_FACE_MU_T][face],
                         pack->cell[ZONE_SLOT_FACE_K_T][face], face_mean(pack, ZONE_SLOT_K, c0, c1), grad_w, grad_T, n, d,
                         F);
}

int flx_mf_diff_trb_dnu(zone_worker_t* ctx, std::uint32_t c0, std::uint32_t c1, std::uint32_t face,
                        const double grad_u[3], const double grad_v[3], const double grad_w[3],
                        const double grad_T[3], const double n[3], const double d[3], double F[5])
{
  const zone_pack_record_t* pack = ctx->pack;
  // With k = 0 the normal stresses keep only their strain and divergence parts.
  return flx_mf_diff_trb(ctx, c0, c1, face, grad_u, grad_v, pack->cell[ZONE_SLOT_FACE_MU_T][face],
                         pack->cell[ZONE_SLOT_FACE_K_T][face], 0.0, grad_w, grad_T, n, d, F);
}

void flx_mf_axi_sorc_inviscid(zone_worker_t* ctx, std::uint32_t cell, double* S)
{
  // This is what the viscous form gives for mu_e = rho_k = 0, but it reads neither the radius nor
  // the gradients.
  S[3] = cell_value(ctx, ZONE_SLOT_P, cell);
}

void flx_mf_axi_sorc_laminar(zone_worker_t* ctx, std::uint32_t cell, double* S)
{
  axi_source(ctx, cell, cell_value(ctx, ZONE_SLOT_MU, cell), 0.0, S);
}

void flx_mf_axi_sorc_trb_kw(zone_worker_t* ctx, std::uint32_t cell, double* S)
{
  // Viscosities, density and k are all the cell's own, so rho k is exact for the cell, unlike the
  // face product of means.
  axi_source(ctx, cell, cell_value(ctx, ZONE_SLOT_MU, cell) + cell_value(ctx, ZONE_SLOT_MU_T, cell),
             cell_value(ctx, ZONE_SLOT_R, cell) * cell_value(ctx, ZONE_SLOT_K, cell), S);
}

void flx_mf_axi_sorc_trb_dnu(zone_worker_t* ctx, std::uint32_t cell, double* S)
{
  axi_source(ctx, cell, cell_value(ctx, ZONE_SLOT_MU, cell) + cell_value(ctx, ZONE_SLOT_MU_T, cell), 0.0, S);
}
