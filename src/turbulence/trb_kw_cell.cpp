// The cell and node kernels of the k-omega systems and their per-cell
// operations.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "core/domain.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/log.h"
#include "core/solver_state.h"
#include "flux/flx_trb_coming.h"
#include "flux/flx_trb_kw.h"
#include "grid/cluster.h"
#include "models/sys_cell_init.h"
#include "models/sys_mf_cell.h"
#include "numerics/lanes.h"
#include "system/cluster_pass.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "system/sys_uns_reconstruction.h"
#include "system/sys_uns_time.h"
#include "system/system_update.h"
#include "turbulence/trb_kw.h"
#include "turbulence/trb_kw_face_kernels.h"
#include "turbulence/trb_kw_kernels.h"
#include "turbulence/trb_kw_flow.h"
#include "turbulence/trb_realizability.h"
#include "zone/uns_exchange_list.h"
#include "zone/zone_fptr.h"
#include "zone/zone_node_weights.h"
#include "zone/zone_stack.h"

trb_kw_run_t g_trb_kw{0, TRB_KW_SOURCE_MPK, 1e-20, 1e-20};

namespace {

// ---- views -------------------------------------------------------------------------

// The k-omega values of a batch: the unknowns, k and omega, their gradients
// and limiter values, the eddy viscosity and the omega bound.
struct kw_view_t {
  zone_set_view_t q;
  zone_field_t k, w, mu_t, floor;
  zone_field_t grad_k[3], grad_w[3], phi[2];
  static kw_view_t of(const zone_worker_t* wk)
  {
    const zone_field_t* c = wk->pack->cell;
    kw_view_t v{};
    v.q = zone_set_view(wk, ZONE_SET_Q);
    v.k = c[ZONE_SLOT_K];
    v.w = c[ZONE_SLOT_OMEGA];
    v.mu_t = c[ZONE_SLOT_MU_T];
    v.floor = c[ZONE_SLOT_REALIZABILITY];
    for (int d = 0; d < 3; ++d) {
      v.grad_k[d] = c[ZONE_SLOT_GRAD_K + d];
      v.grad_w[d] = c[ZONE_SLOT_GRAD_OMEGA + d];
    }
    v.phi[0] = c[ZONE_SLOT_TRB_LIMITER];
    v.phi[1] = c[ZONE_SLOT_TRB_LIMITER + 1];
    return v;
  }
  bool complete() const { return q && k && w && mu_t; }
  bool gradients() const { return grad_k[0] && grad_k[1] && grad_k[2] && grad_w[0] && grad_w[1] && grad_w[2]; }
};

// Lane l of x (x itself for one value).
template <class V>
[[gnu::always_inline]] inline void set_lane(V& x, unsigned l, double value)
{
  if constexpr (std::is_same_v<V, double>)
    x = value;
  else
    x[l] = value;
}

// Cells c0 .. c0 + width - 1 as the sources see them, one in each lane of V
// (one cell for V double).
template <class V>
[[gnu::always_inline]] inline trb_kw_cell_of<V> gather_of(const kw_view_t& v, const trb_kw_flow_view_t& f,
                                                          std::uint32_t c0)
{
  trb_kw_cell_of<V> x;
  for (unsigned l = 0; l < lanes::width<V>; ++l) {
    const std::uint32_t c = c0 + l;
    set_lane(x.rho, l, f.rho[c]);
    set_lane(x.mu, l, f.mu ? f.mu[c] : 0.0);
    set_lane(x.rho_k, l, v.q.of(c)[0]);
    set_lane(x.rho_w, l, v.q.of(c)[1]);
    set_lane(x.k, l, v.k[c]);
    set_lane(x.w, l, v.w[c]);
    set_lane(x.mu_t, l, v.mu_t[c]);
    double g[9];
    f.velocity_gradient(c, g);
    for (int i = 0; i < 9; ++i) set_lane(x.grad_u[i], l, g[i]);
    for (int d = 0; d < 3; ++d) {
      set_lane(x.grad_k[d], l, v.grad_k[d][c]);
      set_lane(x.grad_w[d], l, v.grad_w[d][c]);
    }
    set_lane(x.hoop, l, f.hoop(c));
  }
  return x;
}

// One cell as the sources see it.
trb_kw_cell_t gather(const kw_view_t& v, const trb_kw_flow_view_t& f, std::uint32_t c)
{
  return gather_of<double>(v, f, c);
}

// The cells of a range.
template <typename Each>
void for_cells(zone_range_t range, Each each)
{
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) each(c);
}

// ---- expansion -----------------------------------------------------------------------

}  // namespace

success_t trb_kw_expand_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const kw_view_t v = kw_view_t::of(w);
  const zone_field_t rho = w->pack->cell[ZONE_SLOT_R];
  if (!v.q || !v.k || !v.w || !rho) return 0;
  for (std::uint32_t c = first; c < first + count; ++c) {
    const double inv = 1.0 / rho[c];
    v.k[c] = v.q.of(c)[0] * inv;
    v.w[c] = v.q.of(c)[1] * inv;
  }
  return 1;
}

// ---- pack ----------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kValues[2] = {ZONE_SLOT_K, ZONE_SLOT_OMEGA};
constexpr std::uint32_t kNodes[2] = {ZONE_NODE_K, ZONE_NODE_OMEGA};
constexpr std::uint32_t kGradients[2] = {ZONE_SLOT_GRAD_K, ZONE_SLOT_GRAD_OMEGA};
constexpr std::uint32_t kPhi[2] = {ZONE_SLOT_TRB_LIMITER, ZONE_SLOT_TRB_LIMITER + 1};

}  // namespace

// The limiter values of k and omega lowered so that every face value stays
// in (0, 2 q_c), |phi grad q . (x_f - x_c)| <= q_c on every face. The flow
// carries a cell's face values out of it, so a cell whose k or omega is
// small next to a steep rise (the edge of a hypersonic layer at its
// outflow, k of 1e-18 beside 6 and 720) sends out at most twice its own
// value: without the bound such a cell emptied, sat at the floor, and the
// carried speed phi_f / q_c of its convective blocks (jac_trb_kw.h, 1e19)
// froze it and its downstream neighbour.
namespace {

// Whether the gradients lie in one row, x, y, z of k and then of omega (the
// system's storage).
bool gradients_paired(const kw_view_t& v)
{
  const zone_field_t* g[6] = {&v.grad_k[0], &v.grad_k[1], &v.grad_k[2], &v.grad_w[0], &v.grad_w[1], &v.grad_w[2]};
  for (std::ptrdiff_t i = 1; i < 6; ++i)
    if (g[i]->base != g[0]->base + i || g[i]->stride != g[0]->stride) return false;
  return true;
}

// The largest |grad q . (x_f - x_c)| of k and omega over a cell's faces, the
// two in the lanes of a pair (row: the cell's gradients, x, y, z of k, then
// of omega): the operations of the scalar loop per lane, so the same values.
void largest_face_steps_pair(const double* row, const double* xc, const zone_face_geometry_t& faces,
                             const std::uint32_t* cell_faces, std::uint32_t count, double largest[2])
{
  using v2_t = lanes::pair_t;
  using mask_t = long long __attribute__((vector_size(16)));
  const v2_t gx = {row[0], row[3]}, gy = {row[1], row[4]}, gz = {row[2], row[5]};
  const mask_t magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
  v2_t most = {0.0, 0.0};
  for (std::uint32_t i = 0; i < count; ++i) {
    const double* xf = faces.of(cell_faces[i]) + ZONE_FACE_X;
    const double d0 = xf[0] - xc[0], d1 = xf[1] - xc[1], d2 = xf[2] - xc[2];
    const v2_t s = gx * lanes::splat(d0) + gy * lanes::splat(d1) + gz * lanes::splat(d2);
    const v2_t step = reinterpret_cast<v2_t>(reinterpret_cast<mask_t>(s) & magnitude);
    most = most < step ? step : most;  // std::max(most, step)
  }
  largest[0] = most[0];
  largest[1] = most[1];
}

}  // namespace

void trb_kw_positive_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const kw_view_t v = kw_view_t::of(w);
  const zone_t* zone = w->zone;
  const std::uint32_t* cell_face = zone->grid.uns.cell_face.data;
  const std::uint32_t* offset = zone->grid.uns.cell_face.offset;
  const zone_face_geometry_t faces = zone_face_geometry(zone);
  const zone_cell_geometry_t centres = zone_cell_geometry(zone);
  const zone_field_t q[2] = {v.k, v.w};
  const zone_field_t* grad[2] = {v.grad_k, v.grad_w};
  const bool paired = gradients_paired(v);
  for (std::uint32_t c = first; c < first + count; ++c) {
    const double* xc = centres.of(c) + ZONE_CELL_X;
    double largest[2] = {0.0, 0.0};
    const uns_run_t run = uns_run_of(offset, c);
    if (paired) {
      largest_face_steps_pair(grad[0][0].base + std::size_t{c} * grad[0][0].stride, xc, faces,
                              cell_face + run.first, run.count, largest);
    } else {
      for (std::uint32_t i = 0; i < run.count; ++i) {
        const double* xf = faces.of(cell_face[run.first + i]) + ZONE_FACE_X;
        const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
        for (int e = 0; e < 2; ++e)
          largest[e] =
              std::max(largest[e], std::fabs(grad[e][0][c] * d[0] + grad[e][1][c] * d[1] + grad[e][2][c] * d[2]));
      }
    }
    for (int e = 0; e < 2; ++e) {
      double& phi = v.phi[e][c];
      const double value = q[e][c];
      if (phi * largest[e] > value) phi = value > 0.0 ? value / largest[e] : 0.0;
    }
  }
}

namespace {

success_t gradients_and_limiters(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const system_t* s = w->system;
  const zone_range_t cells{first, count, 1};
  const gradient_list_t gradients{2, kValues, kNodes, kGradients};
  const gradient_kernel_f gradient = g_gradient_table[GRADIENT_METHODS + s->cell_gradient % GRADIENT_METHODS];
  if (g_spatial_order < 2) return gradient(w, cells, gradients);
  const limiter_list_t limited{2, kValues, kGradients, kPhi, &s->limiter, s->reference_scale, s->reference_length,
                               ZONE_SLOT_P};
  // Green-Gauss with venka in one pass over the cells where the pair has a
  // fused kernel: the same numbers as the two kernels.
  const reconstruction_pair_t pair = sys_uns_reconstruction_pair(gradient, g_limiter_table_stack[s->limiter.kind],
                                                                 reconstruction_layout_e::two_scalars);
  if (!pair.run(w, cells, gradients, limited)) return 0;
  trb_kw_positive_faces(w, first, count);
  return 1;
}

// The omega bound of the realizability mode (the eigenvalue bound with the
// mode on), cell by cell.
success_t omega_bounds(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  if (g_trb_kw.realizability == 0) return 1;
  const std::uint32_t saved = w->cell;
  int ok = 1;
  for (std::uint32_t c = first; c < first + count; ++c) {
    w->cell = c;
    ok = trb_realizability_eigen(w) && ok;
  }
  w->cell = saved;
  return ok;
}

enum class model_e { tnt, sst };

double sst_eddy_viscosity(const kw_view_t& v, const trb_kw_flow_view_t& f, std::uint32_t c)
{
  double g[9];
  f.velocity_gradient(c, g);
  return trb_kw_eddy_viscosity_sst(f.rho[c], f.mu[c], v.k[c], v.w[c], f.wall_distance[c], g, f.hoop(c));
}

// The SST eddy viscosities of cells c0 .. c0 + width - 1 into mu_t, in the
// lanes of V: each lane's operations those of sst_eddy_viscosity.
template <class V>
[[gnu::always_inline]] inline void sst_cells_in_lanes(const kw_view_t& v, const trb_kw_flow_view_t& f, std::uint32_t c0,
                                                      double* mu_t)
{
  V rho, mu, k, w, d, h, g[9];
  for (unsigned l = 0; l < lanes::width<V>; ++l) {
    const std::uint32_t c = c0 + l;
    rho[l] = f.rho[c];
    mu[l] = f.mu[c];
    k[l] = v.k[c];
    w[l] = v.w[c];
    d[l] = f.wall_distance[c];
    h[l] = f.hoop(c);
    double gc[9];
    f.velocity_gradient(c, gc);
    for (int i = 0; i < 9; ++i) g[i][l] = gc[i];
  }
  const V m = trb_kw_eddy_viscosity_sst_of<V>(rho, mu, k, w, d, g, h);
  for (unsigned l = 0; l < lanes::width<V>; ++l) mu_t[l] = m[l];
}

template <class V>
[[gnu::always_inline]] inline void sst_cells(const kw_view_t& v, const trb_kw_flow_view_t& f, std::uint32_t first,
                                             std::uint32_t count, double* mu_t)
{
  std::uint32_t i = 0;
  for (; i + lanes::width<V> <= count; i += lanes::width<V>) sst_cells_in_lanes<V>(v, f, first + i, mu_t + i);
  for (; i < count; ++i) mu_t[i] = sst_eddy_viscosity(v, f, first + i);
}

__attribute__((target("avx2"))) void sst_cells_avx2(const kw_view_t& v, const trb_kw_flow_view_t& f,
                                                    std::uint32_t first, std::uint32_t count, double* mu_t)
{
  sst_cells<lanes::four_t>(v, f, first, count, mu_t);
}

// The eddy viscosity of the cells (SST's in the lanes of a vector, four
// cells at a time in an AVX2 form, else pairs), and the zone's largest over
// its own cells.
template <model_e Model>
success_t eddy_viscosity(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const kw_view_t v = kw_view_t::of(w);
  const trb_kw_flow_view_t f = trb_kw_flow_view_t::of(w);
  if (!v.complete() || !f.complete(Model == model_e::sst)) return 0;
  zone_t* zone = w->zone;
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  const uns_cell_t* records = zone->grid.uns.cell.data;
  zone_extreme_t& largest = zone->maximal_eddy_viscosity;
  thread_local std::vector<double> sst;
  if constexpr (Model == model_e::sst) {
    sst.resize(count);
    if (lanes::avx2_forms())
      sst_cells_avx2(v, f, first, count, sst.data());
    else
      sst_cells<lanes::pair_t>(v, f, first, count, sst.data());
  }
  for (std::uint32_t c = first; c < first + count; ++c) {
    double mu_t;
    if constexpr (Model == model_e::tnt)
      mu_t = trb_kw_eddy_viscosity_tnt(f.rho[c], v.k[c], v.w[c]);
    else
      mu_t = sst[c - first];
    v.mu_t[c] = mu_t;
    if (c < own && mu_t > largest.value)
      largest = {mu_t, static_cast<std::int32_t>(c), static_cast<std::int32_t>(records[c].orig)};
  }
  return 1;
}

template <model_e Model>
success_t pack(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  if (!gradients_and_limiters(w, first, count) || !omega_bounds(w, first, count)) return 0;
  return eddy_viscosity<Model>(w, first, count);
}

// Zero gradients, limiter 1.
success_t zero_gradients(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const kw_view_t v = kw_view_t::of(w);
  if (!v.gradients()) return 0;
  for (std::uint32_t c = first; c < first + count; ++c) {
    for (int d = 0; d < 3; ++d) v.grad_k[d][c] = v.grad_w[d][c] = 0.0;
    for (const zone_field_t& phi : v.phi)
      if (phi) phi[c] = 1.0;
  }
  return 1;
}

}  // namespace

success_t trb_kw_pack_tnt(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return pack<model_e::tnt>(w, first, count);
}
success_t trb_kw_pack_sst(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return pack<model_e::sst>(w, first, count);
}
success_t trb_kw_pack_ghost_tnt(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  if (!zero_gradients(w, first, count) || !omega_bounds(w, first, count)) return 0;
  return eddy_viscosity<model_e::tnt>(w, first, count);
}
success_t trb_kw_pack_ghost_sst(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  if (!zero_gradients(w, first, count) || !omega_bounds(w, first, count)) return 0;
  return eddy_viscosity<model_e::sst>(w, first, count);
}
success_t trb_kw_pack_wall_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return zero_gradients(w, first, count) && omega_bounds(w, first, count);
}

// ---- sources -------------------------------------------------------------------------

namespace {

enum class source_e { tnt, sst, sst_sas };

// The Laplacians of the velocity components at cell c, with the hoop
// corrections of axisymmetric runs.
bool velocity_laplacians(zone_worker_t* w, const trb_kw_flow_view_t& f, std::uint32_t c, double L[3])
{
  static constexpr std::uint32_t kFields[3][3] = {{ZONE_SLOT_GRAD_U, ZONE_SLOT_GRAD_U + 1, ZONE_SLOT_GRAD_U + 2},
                                                  {ZONE_SLOT_GRAD_U + 3, ZONE_SLOT_GRAD_U + 4, ZONE_SLOT_GRAD_U + 5},
                                                  {ZONE_SLOT_GRAD_U + 6, ZONE_SLOT_GRAD_U + 7, ZONE_SLOT_GRAD_U + 8}};
  if (!sys_uns_divergence_green_gauss(w, c, 3, kFields, L)) return false;
  const double z = f.z(c);
  const phys_hoop_f h = w->system->model.phys.hoop;
  L[0] += h(f.grad_u[2][c], z);
  L[2] += h(f.grad_u[8][c], z) - h(f.velocity_w[c], z * z);
  return true;
}

// The SST sources of cells [first, first + count) into out (two per cell),
// the cells of each full vector in its lanes: each lane's operations those
// of flx_trb_kw_sorc_sst.
template <class V>
[[gnu::always_inline]] inline void sst_sources(const kw_view_t& v, const trb_kw_flow_view_t& f, std::uint32_t first,
                                               std::uint32_t count, double c_lim, double* out)
{
  constexpr unsigned width = lanes::width<V>;
  std::uint32_t i = 0;
  for (; i + width <= count; i += width) {
    const std::uint32_t c0 = first + i;
    const trb_kw_cell_of<V> x = gather_of<V>(v, f, c0);
    V d;
    for (unsigned l = 0; l < width; ++l) d[l] = f.wall_distance[c0 + l];
    V o[2];
    flx_trb_kw_sorc_sst_of<V>(x, d, c_lim, o);
    for (unsigned l = 0; l < width; ++l) {
      out[2 * (i + l)] = o[0][l];
      out[2 * (i + l) + 1] = o[1][l];
    }
  }
  for (; i < count; ++i) flx_trb_kw_sorc_sst(gather(v, f, first + i), f.wall_distance[first + i], c_lim, out + 2 * i);
}

__attribute__((target("avx2"))) void sst_sources_avx2(const kw_view_t& v, const trb_kw_flow_view_t& f,
                                                      std::uint32_t first, std::uint32_t count, double c_lim,
                                                      double* out)
{
  sst_sources<lanes::four_t>(v, f, first, count, c_lim, out);
}

template <source_e Model>
success_t sources(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const kw_view_t v = kw_view_t::of(w);
  const trb_kw_flow_view_t f = trb_kw_flow_view_t::of(w);
  double* out = w->out_cell;
  if (!out || !v.complete() || !v.gradients() || !f.complete(Model != source_e::tnt)) return 0;
  const double c_lim = g_trb_kw.production_limit;
  if constexpr (Model == source_e::sst) {
    // In lanes: four cells at a time in an AVX2 form, else pairs.
    if (lanes::avx2_forms())
      sst_sources_avx2(v, f, first, count, c_lim, out);
    else
      sst_sources<lanes::pair_t>(v, f, first, count, c_lim, out);
    return 1;
  }
  int ok = 1;
  for (std::uint32_t c = first; c < first + count; ++c) {
    const trb_kw_cell_t x = gather(v, f, c);
    double* o = out + 2 * std::size_t{c - first};
    if constexpr (Model == source_e::tnt) {
      flx_trb_kw_sorc_tnt(x, o);
    } else if constexpr (Model == source_e::sst) {
      flx_trb_kw_sorc_sst(x, f.wall_distance[c], c_lim, o);
    } else {
      double L[3];
      if (!velocity_laplacians(w, f, c, L)) {
        ok = 0;
        continue;
      }
      flx_trb_kw_sorc_sst_sas(x, f.wall_distance[c], c_lim, L, o);
    }
  }
  return ok;
}

// The diagonal source Jacobian of cell c (per unit volume, both equations).
template <source_e Model>
bool source_jacobian(zone_worker_t* w, const kw_view_t& v, const trb_kw_flow_view_t& f, std::uint32_t c, double o[2])
{
  const double c_lim = g_trb_kw.production_limit;
  const trb_kw_cell_t x = gather(v, f, c);
  if constexpr (Model == source_e::tnt) {
    jac_trb_kw_sorc_tnt(x, o);
  } else if constexpr (Model == source_e::sst) {
    jac_trb_kw_sorc_sst(x, f.wall_distance[c], c_lim, o);
  } else {
    double L[3];
    if (!velocity_laplacians(w, f, c, L)) return false;
    jac_trb_kw_sorc_sst_sas(x, f.wall_distance[c], c_lim, L, o);
  }
  return true;
}

template <source_e Model>
success_t source_jacobians(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const kw_view_t v = kw_view_t::of(w);
  const trb_kw_flow_view_t f = trb_kw_flow_view_t::of(w);
  double* out = w->out_cell;
  if (!out || !v.complete() || !v.gradients() || !f.complete(Model != source_e::tnt)) return 0;
  int ok = 1;
  for (std::uint32_t c = first; c < first + count; ++c)
    if (!source_jacobian<Model>(w, v, f, c, out + 2 * std::size_t{c - first})) ok = 0;
  return ok;
}

// The explicit increment of the steady marches, dq = R tau / (V w): the
// pseudo step tau = ramp dt* / (1 + dt* s_e) of each equation takes the
// source's rate s_e (its diagonal Jacobian, 1 / s) beside the flow's unit
// step dt*, whose spectral radius (the waves and the diffusion) does not
// see the sources of k and omega; in dual time it is then bounded by the
// physical step as the flow's (system/sys_uns_explicit.h). Where the
// sources are slow beside the flow's step nothing changes; where they are
// fast (the wall function's first cell sets a k of the law of the wall
// beside a cell of the free stream's) the step keeps the update stable.
template <source_e Model, bool Dual>
success_t explicit_increments(zone_worker_t* w, zone_range_t range)
{
  const kw_view_t v = kw_view_t::of(w);
  const trb_kw_flow_view_t f = trb_kw_flow_view_t::of(w);
  const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME];
  const zone_field_t weight = w->pack->cell[ZONE_CELL_VOLUME_WEIGHT];
  const zone_field_t dt = w->pack->cell[ZONE_CELL_DT_FACTOR];
  if (!rhs || !dq || !volume || !weight || !dt || !v.complete() || !v.gradients() ||
      !f.complete(Model != source_e::tnt))
    return 0;
  const double ramp = w->system->ramp_value;
  int ok = 1;
  for_cells(range, [&](std::uint32_t c) {
    double s[2];
    if (!source_jacobian<Model>(w, v, f, c, s)) {
      ok = 0;
      return;
    }
    for (int e = 0; e < 2; ++e) {
      double tau = ramp * dt[c] / (1.0 + dt[c] * s[e]);
      if constexpr (Dual) tau /= 1.0 + 1.5 * tau / g_dt;
      dq.of(c)[e] = rhs.of(c)[e] * tau / (volume[c] * weight[c]);
    }
  });
  return ok;
}

}  // namespace

success_t trb_kw_cell_rhs_sorc_tnt(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return sources<source_e::tnt>(w, first, count);
}
success_t trb_kw_cell_rhs_sorc_sst(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return sources<source_e::sst>(w, first, count);
}
success_t trb_kw_cell_rhs_sorc_sst_sas(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return sources<source_e::sst_sas>(w, first, count);
}
success_t trb_kw_cell_lhs_sorc_tnt(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return source_jacobians<source_e::tnt>(w, first, count);
}
success_t trb_kw_cell_lhs_sorc_sst(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return source_jacobians<source_e::sst>(w, first, count);
}
success_t trb_kw_cell_lhs_sorc_sst_sas(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return source_jacobians<source_e::sst_sas>(w, first, count);
}

namespace {

template <bool Dual>
system_op_f explicit_increment_of(std::int32_t variant)
{
  switch (variant) {
    case TRB_KW_TNT: return explicit_increments<source_e::tnt, Dual>;
    case TRB_KW_SST: return explicit_increments<source_e::sst, Dual>;
    default: return explicit_increments<source_e::sst_sas, Dual>;
  }
}

}  // namespace

system_op_f trb_kw_explicit_increment(std::int32_t variant, bool dual)
{
  return dual ? explicit_increment_of<true>(variant) : explicit_increment_of<false>(variant);
}

// ---- time terms ------------------------------------------------------------------------

success_t trb_kw_cell_lhs_dt(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t dt = w->pack->cell[ZONE_CELL_DT_FACTOR];
  const double cfl = w->system->ramp_value;
  double* out = w->out_cell;
  if (!dt || !out) return 0;
  for (std::uint32_t c = first; c < first + count; ++c) {
    double* o = out + 2 * std::size_t{c - first};
    o[0] = o[1] = 1.0 / (dt[c] * cfl);
  }
  return 1;
}

success_t trb_kw_cell_lhs_dual(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t dt0 = zone_set_view(w, ZONE_SET_DT0), dt1 = zone_set_view(w, ZONE_SET_DT1);
  double* out = w->out_cell;
  if (!q || !dt0 || !dt1 || !out) return 0;
  const double inv = 1.0 / (2.0 * g_dt);
  for (std::uint32_t c = first; c < first + count; ++c) {
    double* o = out + 2 * std::size_t{c - first};
    for (int e = 0; e < 2; ++e)
      o[e] = (3.0 + std::fmax(0.0, dt1.of(c)[e] - dt0.of(c)[e]) / q.of(c)[e]) * inv;
  }
  return 1;
}

// ---- nodes --------------------------------------------------------------------------------

namespace {

struct node_view_t {
  zone_field_t k, w, node_k, node_w, rho, mu;
  zone_cell_geometry_t centroid;
  const uns_node_t* nodes;
  const std::uint32_t* node_cell;
  const std::uint32_t* node_face;
  const std::uint64_t* face_flags;
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;
  const double* weights;  // the zone's stored weights per node-cell entry, null without the current geometry's
  static node_view_t of(const zone_worker_t* wk)
  {
    const zone_t* zone = wk->zone;
    const zone_pack_record_t* pack = wk->pack;
    return {pack->cell[ZONE_SLOT_K],
            pack->cell[ZONE_SLOT_OMEGA],
            pack->node[ZONE_NODE_K],
            pack->node[ZONE_NODE_OMEGA],
            pack->cell[ZONE_SLOT_R],
            pack->cell[ZONE_SLOT_MU],
            zone_cell_geometry(zone),
            zone->grid.uns.node.data,
            zone->grid.uns.node_cell.data,
            zone->grid.uns.node_face.data,
            static_cast<const std::uint64_t*>(zone->face_flags.data),
            pack->face_cell_0,
            pack->face_cell_1,
            zone_node_weights(zone)};
  }
  // Whether omega lies right after k in the cell rows and the node rows (the
  // system's storage): both means then take the two lanes of a vector.
  bool paired() const
  {
    return w.base == k.base + 1 && w.stride == k.stride && node_w.base == node_k.base + 1 &&
           node_w.stride == node_k.stride;
  }
  // The weight of entry e of the node-cell list (cell c): the stored one, the same double.
  double weight(std::uint32_t e, std::uint32_t c, const double* xn) const
  {
    return weights ? weights[e] : weight(c, xn);
  }
  double weight(std::uint32_t c, const double* xn) const
  {
    const double* xc = centroid.of(c) + ZONE_CELL_X;
    const double d[3] = {xn[0] - xc[0], xn[1] - xc[1], xn[2] - xc[2]};
    return 1.0 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
};

// The means of k and omega of the nodes in the two lanes of a vector: the
// operations of nodes<false> below, per lane.
success_t paired_nodes(const node_view_t& v, const zone_t* zone, std::uint32_t first, std::uint32_t count)
{
  using v2_t = lanes::pair_t;
  const double* q = v.k.base;
  double* out = v.node_k.base;
  const std::size_t q_stride = v.k.stride, out_stride = v.node_k.stride;
  for (std::uint32_t n = first; n < first + count; ++n) {
    const double* xn = zone_node_xyz(zone, n);
    const uns_node_t& rec = v.nodes[n];
    double W = 0.0;
    v2_t S = {0.0, 0.0};
    for (std::uint32_t i = 0; i < rec.node_cell_count; ++i) {
      const std::uint32_t e = rec.node_cell_first + i;
      const std::uint32_t c = v.node_cell[e];
      const double wt = v.weight(e, c, xn);
      W += wt;
      S = S + lanes::splat(wt) * lanes::load<v2_t>(q + c * q_stride);
    }
    lanes::store(out + n * out_stride, S / lanes::splat(W));
  }
  return 1;
}

template <bool Noslip>
success_t nodes(zone_worker_t* wk, std::uint32_t first, std::uint32_t count)
{
  const node_view_t v = node_view_t::of(wk);
  if (!v.k || !v.w || !v.node_k || !v.node_w || (Noslip && (!v.rho || !v.mu || !v.face_flags))) return 0;
  if constexpr (!Noslip) {
    if (v.paired()) return paired_nodes(v, wk->zone, first, count);
  }
  for (std::uint32_t n = first; n < first + count; ++n) {
    const double* xn = zone_node_xyz(wk->zone, n);
    const uns_node_t& rec = v.nodes[n];
    double W = 0.0, K = 0.0, O = 0.0, R = 0.0, M = 0.0;
    for (std::uint32_t i = 0; i < rec.node_cell_count; ++i) {
      const std::uint32_t e = rec.node_cell_first + i;
      const std::uint32_t c = v.node_cell[e];
      const double wt = v.weight(e, c, xn);
      W += wt;
      if constexpr (Noslip) {
        R += wt * v.rho[c];
        M += wt * v.mu[c];
      } else {
        K += wt * v.k[c];
        O += wt * v.w[c];
      }
    }
    if constexpr (!Noslip) {
      v.node_k[n] = K / W;
      v.node_w[n] = O / W;
      continue;
    }
    // The wall faces of the node: the mean squared half distance of their
    // wall cells to the ghosts, weighted by the inverse distance to the node.
    double Wf = 0.0, D = 0.0;
    for (std::uint32_t i = 0; i < rec.node_face_count; ++i) {
      const std::uint32_t f = v.node_face[rec.node_face_first + i];
      if (!(v.face_flags[f] & BCF_NOSLIP)) continue;
      const std::uint32_t a = v.cell_0[f], b = v.cell_1[f];
      const double wt = v.weight(a, xn);
      const double* xa = v.centroid.of(a) + ZONE_CELL_X;
      const double* xb = v.centroid.of(b) + ZONE_CELL_X;
      const double d[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
      Wf += wt;
      D += 0.25 * wt * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    v.node_k[n] = 0.0;
    v.node_w[n] = 800.0 * (M / W) / ((R / W) * (D / Wf));
  }
  return 1;
}

}  // namespace

success_t trb_kw_pack_nodes(zone_worker_t* w, std::uint32_t first, std::uint32_t count) { return nodes<false>(w, first, count); }
success_t trb_kw_pack_nodes_noslip(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return nodes<true>(w, first, count);
}

// ---- initialisations ------------------------------------------------------------------------

namespace {

void copy_to_levels(const zone_set_view_t& q, const zone_set_view_t& dt0, const zone_set_view_t& dt1, std::uint32_t c)
{
  for (std::uint32_t k = 0; k < q.n; ++k) dt0.of(c)[k] = dt1.of(c)[k] = q.of(c)[k];
}

// rho k and rho omega of a state record (element k is slot k).
void unknowns_of(const double* state, double* q)
{
  const double rho = state[ZONE_SLOT_R];
  q[0] = rho * state[ZONE_SLOT_K];
  q[1] = rho * state[ZONE_SLOT_OMEGA];
}

success_t init_freestream(zone_worker_t* w, zone_range_t range, bool levels)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const cluster_t* cluster = w->cluster;
  if (!q || !cluster || !cluster->freestream[0].values) return 0;
  const zone_set_view_t dt0 = zone_set_view(w, ZONE_SET_DT0), dt1 = zone_set_view(w, ZONE_SET_DT1);
  if (levels && (!dt0 || !dt1)) return 0;
  double f[2];
  unknowns_of(cluster->freestream[0].values, f);
  for_cells(range, [&](std::uint32_t c) {
    q.of(c)[0] = f[0];
    q.of(c)[1] = f[1];
    if (levels) copy_to_levels(q, dt0, dt1, c);
  });
  return 1;
}

// Whether a domain's state sets the turbulence: always on a fresh start; on
// a loaded solution only when it gives a turbulence value of its own (its
// turbulence speed is the free stream's).
bool sets_turbulence(const init_registry_t* init)
{
  if (!init->from_defaults) return true;
  const bc_param_t& p = init->param;
  return p.trb_intensity.given || p.trb_mt.given;
}

success_t init_domain(zone_worker_t* w, zone_range_t range, bool levels)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t dt0 = zone_set_view(w, ZONE_SET_DT0), dt1 = zone_set_view(w, ZONE_SET_DT1);
  if (!q || (levels && (!dt0 || !dt1))) return 0;
  const zone_cell_geometry_t g = zone_cell_geometry(w->zone);
  const std::uint32_t domains = domain_count();
  const bool every_cell_levels = levels && g_run.load_path == nullptr;
  std::vector<double> first(CLUSTER_STATE_DOUBLES), second(CLUSTER_STATE_DOUBLES);
  int ok = 1;
  for_cells(range, [&](std::uint32_t c) {
    if (!ok) return;
    const double* x = g.of(c) + ZONE_CELL_X;
    bool rewritten = false;
    const std::uint32_t reached = sys_cell_domain_reaches(w, c) ? domains : 0;
    for (std::uint32_t i = 0; i < reached && ok; ++i) {
      const domain_t* d = domain_get(i);
      if (!d->init || !domain_is_point_in_domain(d, x) || !sets_turbulence(d->init)) continue;
      if (!sys_mf_domain_state(w, d->init, c, first.data(), second.data())) {
        ok = 0;
        break;
      }
      unknowns_of(first.data(), q.of(c));
      rewritten = true;
    }
    if (ok && (every_cell_levels || (levels && rewritten))) copy_to_levels(q, dt0, dt1, c);
  });
  return ok;
}

}  // namespace

success_t trb_kw_cell_init_freestream(zone_worker_t* w, zone_range_t range) { return init_freestream(w, range, false); }
success_t trb_kw_cell_init_freestream_unsteady(zone_worker_t* w, zone_range_t range)
{
  return init_freestream(w, range, true);
}
success_t trb_kw_cell_init_domain(zone_worker_t* w, zone_range_t range) { return init_domain(w, range, false); }
success_t trb_kw_cell_init_domain_unsteady(zone_worker_t* w, zone_range_t range) { return init_domain(w, range, true); }

// ---- positivity and floors -------------------------------------------------------------------

namespace {

constexpr std::uint32_t kReportLimit = 50;

// The coming update's rho k and rho omega of every own interior cell must be
// finite.
success_t positivity(zone_worker_t* w, zone_range_t range)
{
  const flx_trb_kw_coming_t coming = flx_trb_kw_coming_t::of(w, w->system);
  if (!coming.ready) return 0;
  const std::uint32_t own = w->zone->grid.uns.build.idx_last_own;
  const flag_word_t* flags = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
  const zone_cell_geometry_t g = zone_cell_geometry(w->zone);
  const uns_cell_t* records = w->zone->grid.uns.cell.data;
  static const char* const kNames[2] = {"turbulent-rk", "turbulent-rw"};
  int ok = 1;
  std::uint32_t i = range.first;
  for (std::uint32_t n = 0; n < range.count; ++n, i += static_cast<std::uint32_t>(range.stride)) {
    if ((flags[i].flags & CELL_FLAG_BOUNDARY) || i >= own) continue;
    for (int e = 0; e < 2; ++e) {
      const double s = coming.value(i, e);
      if (std::isfinite(s)) continue;
      ok = 0;
      if (++g_solver.report.positivity_reports < kReportLimit) {
        const double* xc = g.of(i) + ZONE_CELL_X;
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 55, kNames[e], s, w->cluster ? w->cluster->name : "?",
                   static_cast<int>(records[i].orig + 1), xc[0], xc[1], xc[2]);
      }
      break;
    }
  }
  return ok;
}

template <bool Bound>
success_t floors(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_field_t rho = w->pack->cell[ZONE_SLOT_R];
  const zone_field_t bound = w->pack->cell[ZONE_SLOT_REALIZABILITY];
  if (!q || (Bound && (!rho || !bound))) return 0;
  const double fk = g_trb_kw.floor_k, fw = g_trb_kw.floor_w;
  // A value that is not a number fails every comparison and stays.
  const auto floor = [&](std::uint32_t c) {
    double* s = q.of(c);
    if (s[0] < fk) s[0] = fk;
    if (s[1] < fw) s[1] = fw;
    if constexpr (Bound) {
      const double b = rho[c] * bound[c];
      if (s[1] < b) s[1] = b;
    }
  };
  // The wall-function cells keep the law of the wall's values (the bound
  // raised their omega after the update, which the single pass then saved).
  const std::vector<std::uint32_t>& held = trb_kw_held_cells(w);
  if (held.empty()) {
    for_cells(range, floor);
    return 1;
  }
  if (range.stride != 1) {
    for_cells(range, [&](std::uint32_t c) {
      if (!std::binary_search(held.begin(), held.end(), c)) floor(c);
    });
    return 1;
  }
  auto next = std::lower_bound(held.begin(), held.end(), range.first);
  for (std::uint32_t c = range.first; c < range.first + range.count; ++c) {
    if (next != held.end() && *next == c) {
      ++next;
      continue;
    }
    floor(c);
  }
  return 1;
}

}  // namespace

success_t trb_kw_cell_positivity(zone_worker_t* w, zone_range_t range) { return positivity(w, range); }
success_t trb_kw_cell_realizability(zone_worker_t* w, zone_range_t range) { return floors<false>(w, range); }
success_t trb_kw_cell_realizability_w(zone_worker_t* w, zone_range_t range) { return floors<true>(w, range); }

// ---- selectors ----------------------------------------------------------------------------------

namespace {

bool halo(std::uint64_t flags) { return (flags & (BCF_NEIG | BCF_CONNECTOR)) != 0; }
bool own_cell(std::uint64_t flags, std::uint32_t type) { return type != CELL_TYPE_GHOST && !halo(flags); }

// A halo cell packs itself under the single pass where it touches an own
// cell: partition faces then reconstruct alike on both ranks. In the other
// marches its gradients come from its owner by exchange.
bool halo_packs_locally(const zone_worker_t* w, std::uint64_t flags)
{
  return system_time_march_is_petsc_single_pass(g_time_march) && (flags & BCF_NEIG) &&
         uns_cell_touches_owned(w->cell, w->zone);
}

}  // namespace

// The expansion reads the cell's state and its flow's density alone.
zone_kernel_f trb_kw_select_expand(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  return type == CELL_TYPE_GHOST ? ZONE_KERNEL_NONE : zone_choose_windowed(w, trb_kw_expand_cells);
}

namespace {

// The pack of a cell: its gradients and limiters, which may run in the
// pack's windows where the system's reconstruction is cellwise, then its
// omega bound and eddy viscosity from its own values and its flow's packed
// values of the same cell (the pack of the flow, declared first, runs
// before it in every window).
zone_kernel_f choose_pack(zone_worker_t* w, bool sst)
{
  const zone_kernel_f pack = sst ? trb_kw_pack_sst : trb_kw_pack_tnt;
  return g_spatial_order < 2 || sys_uns_reconstruction_cellwise(w->system) ? zone_choose_windowed(w, pack) : pack;
}

}  // namespace

zone_kernel_f trb_kw_select_pack(zone_worker_t* w, std::uint64_t flags, std::uint32_t type)
{
  const bool sst = w->system->viscous_model == TRB_KW_SST;
  if (halo(flags)) {
    if (!halo_packs_locally(w, flags)) return ZONE_KERNEL_NONE;
    return choose_pack(w, sst);
  }
  if (type == CELL_TYPE_GHOST) {
    // The wall ghosts hold what their boundary kernels gave them.
    if (flags & (CELL_FLAG_WALL_FUNCTION | BCF_NOSLIP)) return zone_choose_windowed(w, trb_kw_pack_wall_ghost);
    return zone_choose_windowed(w, sst ? trb_kw_pack_ghost_sst : trb_kw_pack_ghost_tnt);
  }
  return choose_pack(w, sst);
}

zone_kernel_f trb_kw_select_rhs_sorc_tnt(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  return own_cell(flags, type) ? trb_kw_cell_rhs_sorc_tnt : ZONE_KERNEL_NONE;
}
zone_kernel_f trb_kw_select_rhs_sorc_sst(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  return own_cell(flags, type) ? trb_kw_cell_rhs_sorc_sst : ZONE_KERNEL_NONE;
}
zone_kernel_f trb_kw_select_rhs_sorc_sst_sas(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  return own_cell(flags, type) ? trb_kw_cell_rhs_sorc_sst_sas : ZONE_KERNEL_NONE;
}
zone_kernel_f trb_kw_select_lhs_sorc(zone_worker_t* w, std::uint64_t flags, std::uint32_t type)
{
  if (!own_cell(flags, type)) return ZONE_KERNEL_NONE;
  if (w->system->turbulence_variant == TRB_KW_SST_SAS) return trb_kw_cell_lhs_sorc_sst_sas;
  return w->system->viscous_model == TRB_KW_SST ? trb_kw_cell_lhs_sorc_sst : trb_kw_cell_lhs_sorc_tnt;
}
zone_kernel_f trb_kw_select_lhs_dt(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  return own_cell(flags, type) ? trb_kw_cell_lhs_dt : ZONE_KERNEL_NONE;
}
zone_kernel_f trb_kw_select_lhs_dual(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  return own_cell(flags, type) ? trb_kw_cell_lhs_dual : ZONE_KERNEL_NONE;
}
zone_kernel_f trb_kw_select_rhs_dual(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  return own_cell(flags, type) ? sys_uns_cell_rhs_dualtime_bdf2 : ZONE_KERNEL_NONE;
}
// The node kernels read the values of the cells around the node.
zone_kernel_f trb_kw_select_node_pack(zone_worker_t* w, std::uint32_t flags)
{
  return zone_choose_windowed(w, (flags & BCF_NOSLIP) ? trb_kw_pack_nodes_noslip : trb_kw_pack_nodes);
}
