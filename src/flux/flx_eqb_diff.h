#pragma once
// Diffusive face fluxes and axisymmetric sources of the equilibrium gas.
//
// The stresses, masks, hoop term and face means are those of the mean flow
// (flx_mf_diff.h); what differs is where the face values come from: the
// molecular viscosity mu_f and the conductivity are the molecular model's
// at the face's mean pressure and temperature (mu_pT, ka_pT), and the
// turbulent forms add the face's eddy viscosity mu_t and turbulent
// conductivity k_t to them:
//   laminar          mu_e = mu_f,         lambda_e = ka_pT(p_f, T_f)
//   eddy viscosity   mu_e = mu_f + mu_t,  lambda_e = ka_pT(p_f, T_f) + k_t
// The equilibrium gas has no Spalart-Allmaras wall-function flux.
//
// The radial-momentum sources of an axisymmetric cell are the mean flow's
// rows (p - tau_tt from the cell's own values, component 3).
#include <cstdint>

#include "flux/flx_mf_diff.h"

struct eos_t;
struct molecular_t;

// The face values of an equilibrium-gas diffusive flux: the mean velocity,
// the mean pressure and temperature, the face's molecular viscosity, the
// turbulent additions and the hoop strain.
flx_mf_diff_face_t flx_eqb_diff_face(const eos_t* eos, const molecular_t* m, double p_f, double T_f, const double u_f[3],
                                     double mu_f, double mu_t, double k_t, double hoop);

// The named kernels (calling form flx_diff_kernel_f): the cells' means of
// p, T and velocity, the face's molecular viscosity from its slot where a
// system keeps one (else mu_pT at the means), the face centre's z for the
// hoop strain; the eddy-viscosity form also the face's eddy viscosity and
// turbulent conductivity slots. They return 1.
int flx_eqb_diff_laminar(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                         const double grad_u[3], const double grad_v[3], const double grad_w[3], const double grad_T[3],
                         const double n[3], const double d[3], double F[5]);
int flx_eqb_diff_trb_dnu(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                         const double grad_u[3], const double grad_v[3], const double grad_w[3], const double grad_T[3],
                         const double n[3], const double d[3], double F[5]);
// The k-omega form: the eddy viscosity, turbulent conductivity and rho k of
// the face as the turbulence system's own diffusion takes them
// (flux/flx_trb_face.h, SST for a flow of viscous model 3), with the
// turbulence system's diffusive flux of k added to the energy.
int flx_eqb_diff_trb_kw(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                        const double grad_u[3], const double grad_v[3], const double grad_w[3], const double grad_T[3],
                        const double n[3], const double d[3], double F[5]);

// The total energy of a k-omega flow carries k, so its energy flux carries
// the diffusion of k: the turbulence system's diffusive flux of k, as its
// own face kernel computes it for the face (per unit area along the stored
// normal), is added to the energy component F[4]. The turbulence system is
// the designation's system of a "turbulent.kw" type. The batch form adds
// to the fluxes of the faces [first, first + count), five per face from
// first; the one-face form to the context's face. 0 (nothing added) when
// the designation has no such system or its kernel fails.
struct system_t;
system_t* flx_eqb_turbulence_system(const zone_worker_t* ctx);
int flx_eqb_diff_add_trb_kw_faces(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count, double* F);
int flx_eqb_diff_add_trb_kw(zone_worker_t* ctx, double F[5]);

// The Spalart-Allmaras wall-function form does not exist for this gas:
// called, it reports message 9 naming its module and itself, writes
// nothing and returns 0. The system refuses every input that would reach it.
int flx_eqb_diff_trb_dnu_wf(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face, const double grad_T[3],
                            const double n[3], double F[5]);

// The axisymmetric sources of a cell (S[3] only).
inline constexpr auto flx_eqb_axi_sorc_inviscid = flx_mf_axi_sorc_inviscid;
inline constexpr auto flx_eqb_axi_sorc_laminar = flx_mf_axi_sorc_laminar;
inline constexpr auto flx_eqb_axi_sorc_trb_kw = flx_mf_axi_sorc_trb_kw;
inline constexpr auto flx_eqb_axi_sorc_trb_dnu = flx_mf_axi_sorc_trb_dnu;
