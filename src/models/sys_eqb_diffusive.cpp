#include "models/sys_eqb_diffusive.h"

#include "flux/flx_eqb_diff.h"
#include "models/sys_flow_diffusive.h"

namespace {

using flow_diff::diff_view_t;
using flow_diff::face_gradient_e;

// The equilibrium gas's face values: the means of p, T and the velocity, the
// molecular model's viscosity and conductivity at the mean p and T.
struct eqb_face_values_t {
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

template <face_gradient_e Method>
success_t face_diff_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return flow_diff::face_diff<Method>(w, first, count, eqb_face_values_t{});
}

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

select_face_f sys_eqb_diffusive_selector(int face_gradient)
{
  switch (face_gradient) {
    case 0: return sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_hasselbacher_;
    case 1: return sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_diamond_;
    case 2: return sys_uns_compressible_fluid_eqb_face_rhs_diff_laminar_thinlayer_;
    default: return nullptr;
  }
}
