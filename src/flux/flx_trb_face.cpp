// The SST turbulence values of a batch of faces in the lanes of a vector.
#include "flux/flx_trb_face.h"

#include "numerics/lanes.h"
#include "system/phys_table.h"

namespace {

struct faces_in_lanes_t {
  const trb_kw_face_view_t& v;
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;
  std::uint32_t first;
  const double* mu;
  trb_kw_face_t* out;
};

// Faces first + i .. first + i + width - 1 in the lanes of V: the cells'
// means and the face velocity gradient one lane at a time as of_face forms
// them, the eddy viscosity and the turbulent conductivity in the lanes.
template <class V>
[[gnu::always_inline]] inline void faces_in_lanes(const faces_in_lanes_t& t, std::uint32_t i)
{
  constexpr unsigned width = lanes::width<V>;
  const trb_kw_face_view_t& v = t.v;
  const bool scaled = v.tau_w && v.mu_cell;  // else every cell's scale is 1
  const bool hoop = v.hoop != sys_uns_hoop_zero;
  V rho, mu, k, w, d, h, g[9];
  for (unsigned l = 0; l < width; ++l) {
    const std::uint32_t f = t.first + i + l, a = t.cell_0[f], b = t.cell_1[f];
    rho[l] = trb_kw_face_view_t::mean(v.rho, a, b);
    k[l] = trb_kw_face_view_t::mean(v.k, a, b);
    w[l] = trb_kw_face_view_t::mean(v.w, a, b);
    d[l] = trb_kw_face_view_t::mean(v.d, a, b);
    mu[l] = t.mu[i + l];
    const double* ga = v.grad_u_row + a * v.grad_u_stride;
    const double* gb = v.grad_u_row + b * v.grad_u_stride;
    if (scaled) {
      const double sa = v.strain_scale(a), sb = v.strain_scale(b);
      for (int c = 0; c < 9; ++c) g[c][l] = 0.5 * (sa * ga[c] + sb * gb[c]);
    } else {
      // 0.5 (ga + gb), two components at a time.
      using v2_t = lanes::pair_t;
      double m[9];
      for (int c = 0; c < 8; c += 2)
        lanes::store(m + c, lanes::splat(0.5) * (lanes::load<v2_t>(ga + c) + lanes::load<v2_t>(gb + c)));
      m[8] = 0.5 * (ga[8] + gb[8]);
      for (int c = 0; c < 9; ++c) g[c][l] = m[c];
    }
    h[l] = hoop ? v.hoop(trb_kw_face_view_t::mean(v.velocity_w, a, b), v.faces.of(f)[ZONE_FACE_Z]) : 0.0;
  }
  const V mu_t = trb_kw_eddy_viscosity_sst_of<V>(rho, mu, k, w, d, g, h);
  const V k_t = v.eos->cp * mu_t * TRB_KW_PRANDTL_FACTOR;
  for (unsigned l = 0; l < width; ++l) t.out[i + l] = {rho[l], k[l], w[l], mu[l], mu_t[l], k_t[l], d[l]};
}

// The faces left after the last full vector, one at a time.
void remaining_faces(const faces_in_lanes_t& t, std::uint32_t from, std::uint32_t count)
{
  for (std::uint32_t i = from; i < count; ++i) {
    const std::uint32_t f = t.first + i;
    t.out[i] = t.v.of_face(t.cell_0[f], t.cell_1[f], f, &t.mu[i]);
  }
}

__attribute__((target("avx2"))) void faces_avx2(const faces_in_lanes_t& t, std::uint32_t count)
{
  std::uint32_t i = 0;
  for (; i + 4 <= count; i += 4) faces_in_lanes<lanes::four_t>(t, i);
  remaining_faces(t, i, count);
}

void faces_in_pairs(const faces_in_lanes_t& t, std::uint32_t count)
{
  std::uint32_t i = 0;
  for (; i + 2 <= count; i += 2) faces_in_lanes<lanes::pair_t>(t, i);
  remaining_faces(t, i, count);
}

}  // namespace

void trb_kw_face_values_in_lanes(const trb_kw_face_view_t& v, const std::uint32_t* cell_0, const std::uint32_t* cell_1,
                                 std::uint32_t first, std::uint32_t count, const double* mu, trb_kw_face_t* out)
{
  const faces_in_lanes_t t{v, cell_0, cell_1, first, mu, out};
  if (lanes::avx2_forms())
    faces_avx2(t, count);
  else
    faces_in_pairs(t, count);
}
