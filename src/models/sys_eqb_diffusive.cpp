/*
 * Supplies the viscous and heat-conduction face fluxes of the equilibrium gas by plugging its own
 * face values into the diffusive loops shared by the flow systems. A run first asks
 * sys_eqb_diffusive_selector for a selector matching its viscous model and gradient method. That
 * selector then maps each face's flags to a kernel. Laminar kernels come from the table kLaminar,
 * while the k-omega ones are built by the shared turbulent selection from eqb_gas_t.
 */
#include "models/sys_eqb_diffusive.h"

#include "flux/flx_eqb_diff.h"
#include "models/sys_flow_diffusive.h"
#include "models/sys_flow_turbulent.h"
#include "models/sys_mf.h"

namespace {

using flow_diff::diff_view_t;
using flow_diff::face_gradient_e;

// The equilibrium gas's face values: the means of p, T and the velocity, the
// molecular model's viscosity and conductivity at the mean p and T.
struct eqb_face_values_t {
  // The viscosity is evaluated at the averaged state, not averaged from two cell viscosities:
  // pressures of 1.0e5 and 1.2e5 give one call at 1.1e5. The hoop term takes the mean of the third
  // velocity component and the face's z coordinate.
  flx_mf_diff_face_t operator()(const diff_view_t& v, std::uint32_t f, std::uint32_t a, std::uint32_t b) const
  {
    const double p = 0.5 * (v.p[a] + v.p[b]), T = 0.5 * (v.T[a] + v.T[b]);
    double u[3];
    for (int k = 0; k < 3; ++k) u[k] = 0.5 * (v.value[flow_diff::DIFF_U + k][a] + v.value[flow_diff::DIFF_U + k][b]);
    const molecular_t* m = v.molecular;
    const double mu = m->mu_pT(v.eos, m, p, T);
    return flx_eqb_diff_face(v.eos, m, p, T, u, mu, 0.0, 0.0, v.hoop(u[2], v.faces.of(f)[ZONE_FACE_Z]));
  }
};

// The k-omega flows add the turbulence system's diffusion of k to the
// energy of every face, wall-function faces too.
struct eqb_gas_t {
  using laminar_t = eqb_face_values_t;
  // The contribution goes into the same out_cell blocks as the face fluxes and covers the same
  // range of faces, so those fluxes must already be there when this runs.
  static success_t finish(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
  {
    return flx_eqb_diff_add_trb_kw_faces(w, first, count, w->out_cell);
  }
};

template <face_gradient_e Method>
success_t face_diff_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return flow_diff::face_diff<Method>(w, first, count, eqb_face_values_t{});
}

// The order here is thin layer, hasselbacher, diamond, which is not the order of the numeric
// gradient codes in sys_eqb_diffusive_selector. Reordering either list to match the other would
// silently swap methods.
const flow_diff::method_kernels_t kLaminar{sys_uns_flx_eqb_diff_laminar_thinlayer,
                                          sys_uns_flx_eqb_diff_laminar_hasselbacher,
                                          sys_uns_flx_eqb_diff_laminar_diamond};

}  // namespace

success_t sys_uns_flx_eqb_diff_laminar_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff_laminar<face_gradient_e::thin_layer>(w, first, count);
}
success_t sys_uns_flx_eqb_diff_laminar_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff_laminar<face_gradient_e::hasselbacher>(w, first, count);
}
success_t sys_uns_flx_eqb_diff_laminar_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff_laminar<face_gradient_e::diamond>(w, first, count);
}

zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_thinlayer_(zone_worker_t*, std::uint64_t flags)
{
  return flow_diff::select_by_method(flags, face_gradient_e::thin_layer, kLaminar);
}
zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_hasselbacher_(zone_worker_t*, std::uint64_t flags)
{
  return flow_diff::select_by_method(flags, face_gradient_e::hasselbacher, kLaminar);
}
zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_diamond_(zone_worker_t*, std::uint64_t flags)
{
  return flow_diff::select_by_method(flags, face_gradient_e::diamond, kLaminar);
}

// Unlike the laminar selectors, the turbulent ones pass the worker on, as the selection depends on
// more than the face's flags and the method.
zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_thinlayer_(zone_worker_t* w, std::uint64_t flags)
{
  return flow_diff::select_turbulent<eqb_gas_t>(w, flags, face_gradient_e::thin_layer);
}
zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_hasselbacher_(zone_worker_t* w, std::uint64_t flags)
{
  return flow_diff::select_turbulent<eqb_gas_t>(w, flags, face_gradient_e::hasselbacher);
}
zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_diamond_(zone_worker_t* w, std::uint64_t flags)
{
  return flow_diff::select_turbulent<eqb_gas_t>(w, flags, face_gradient_e::diamond);
}

// Columns follow the gradient code: 0 hasselbacher, 1 diamond, 2 thin layer. For example,
// MF_KW_SST with code 1 gives the k-omega diamond selector.
select_face_f sys_eqb_diffusive_selector(int viscous_model, int face_gradient)
{
  static const select_face_f kTable[2][3] = {
      {sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_hasselbacher_,
       sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_diamond_,
       sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_thinlayer_},
      {sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_hasselbacher_,
       sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_diamond_,
       sys_uns_compressible_fluid_eqb_face_rhs_diff_trb_kw_thinlayer_},
  };
  // The code is checked before it indexes the table. An inviscid model also ends in null, through
  // the default case below.
  if (face_gradient < 0 || face_gradient > 2) return nullptr;
  switch (viscous_model) {
    case MF_LAMINAR: return kTable[0][face_gradient];
    case MF_KW_TNT:
    case MF_KW_SST: return kTable[1][face_gradient];
    default: return nullptr;
  }
}
