// The limiter table and its kernels: none, first order, the vertex-based MLP
// limiters, the pressure-weighted MLP limiter and Venkatakrishnan's limiter.
#include "system/sys_uns_limiter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/bc_list.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/march.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_reconstruction_views.h"
#include "zone/zone_tasks.h"

using namespace reconstruction;

namespace {

constexpr std::uint32_t kMax = RECONSTRUCTION_VARIABLES_MAX;
constexpr double kNoMinimum = 1e20;
constexpr double kNoMaximum = -1e20;
constexpr double kMlpThreshold = 1e-20;        // of |d-| / s
constexpr double kPwExponent = 0.33333333333;  // the cube root of mlp.pw, as its worked values use it

// min and max that keep the first operand unless the second is smaller
// (larger): a NaN second operand replaces the first, and the final
// max(phi, 0) turns a NaN into 0.
inline double lower(double a, double b)
{
  return a < b ? a : b;
}
inline double higher(double a, double b)
{
  return a > b ? a : b;
}

// The views every limiter takes once per call.
struct call_t {
  grid_t g;
  fields_t q;
  gradients_t grad;
  outputs_t phi;
  std::uint32_t n;
};

call_t take_call(zone_worker_t* w, source from, const limiter_list_t& list)
{
  call_t c;
  c.g = grid_of(w->zone);
  c.n = list.n;
  take_fields(values_of(w, from).cell, list.n, list.slots, &c.q);
  take_gradients(w->zone, list.n, list.gradient_slots, &c.grad);
  take_outputs(w->zone, list.n, list.phi_slots, 0, &c.phi);
  return c;
}

inline double increment(const call_t& c, std::uint32_t k, std::uint32_t cell, const double* d)
{
  return c.grad.x.at(k, cell) * d[0] + c.grad.y.at(k, cell) * d[1] + c.grad.z.at(k, cell) * d[2];
}

// The stored value lies in [0, 1]; a value that is not a number is stored as 0.
inline double unit_interval(double phi)
{
  return phi > 0.0 ? (phi < 1.0 ? phi : 1.0) : 0.0;
}

inline void store(const call_t& c, std::uint32_t cell, const double* phi)
{
  for (std::uint32_t k = 0; k < c.n; ++k) c.phi.at(k, cell) = unit_interval(phi[k]);
}

// ---- none and first order ---------------------------------------------------

success_t constant(zone_worker_t* w, zone_range_t cells, const limiter_list_t& list, double value)
{
  if (list.n == 0) return KAVEX_SUCCESS;
  outputs_t phi;
  take_outputs(w->zone, list.n, list.phi_slots, 0, &phi);
  for_each_cell(cells, [&](std::uint32_t c) {
    for (std::uint32_t k = 0; k < list.n; ++k) phi.at(k, c) = value;
  });
  return KAVEX_SUCCESS;
}

// ---- Venkatakrishnan --------------------------------------------------------

// One cell: the extremes of the face neighbours' values, then the limiting
// of the unlimited increment to every face centroid. N > 0 fixes the count
// of variables (the loops unroll); the cell's gradients are read once.
template <bool TwoD, std::uint32_t N>
inline void venka_one(const call_t& c, std::uint32_t n, double e, const double* s2, const double* threshold,
                      std::uint32_t cell)
{
  if (N) n = N;
  const double* xc = c.g.cells.of(cell);
  double qc[kMax], qmin[kMax], qmax[kMax], phi[kMax], gx[kMax], gy[kMax], gz[kMax];
  for (std::uint32_t k = 0; k < n; ++k) {
    qc[k] = qmin[k] = qmax[k] = c.q.at(k, cell);
    phi[k] = 1.0;
    gx[k] = c.grad.x.at(k, cell), gy[k] = c.grad.y.at(k, cell), gz[k] = c.grad.z.at(k, cell);
  }
  const uns_run_t run = uns_run_of(c.g.cell_face_offset, cell);
  const std::uint32_t* faces = c.g.cell_face + run.first;
  for (std::uint32_t i = 0; i < run.count; ++i) {
    const std::uint32_t f = faces[i];
    const std::uint32_t m = c.g.face_cell_0[f] != cell ? c.g.face_cell_0[f] : c.g.face_cell_1[f];
    for (std::uint32_t k = 0; k < n; ++k) {
      const double qm = c.q.at(k, m);
      qmin[k] = lower(qmin[k], qm);
      qmax[k] = higher(qmax[k], qm);
    }
  }
  for (std::uint32_t i = 0; i < run.count; ++i) {
    const double* xf = c.g.faces.of(faces[i]);
    const double d[3] = {xf[ZONE_FACE_X] - xc[ZONE_CELL_X], xf[ZONE_FACE_Y] - xc[ZONE_CELL_Y],
                         xf[ZONE_FACE_Z] - xc[ZONE_CELL_Z]};
    for (std::uint32_t k = 0; k < n; ++k) {
      const double dm = gx[k] * d[0] + gy[k] * d[1] + gz[k] * d[2];
      if (!(dm * dm > threshold[k])) continue;
      const double dp = (dm > 0.0 ? qmax[k] : qmin[k]) - qc[k];
      phi[k] = lower(phi[k], limiter_venkatakrishnan(dp, dm, e * s2[k]));
    }
  }
  store(c, cell, phi);
}

template <bool TwoD, std::uint32_t N = 0>
success_t venka(zone_worker_t* w, zone_range_t cells, const limiter_list_t& list, source from)
{
  if (list.n == 0) return KAVEX_SUCCESS;
  if (!N && list.n == 5) return venka<TwoD, 5>(w, cells, list, from);
  const call_t c = take_call(w, from, list);
  const std::uint32_t n = c.n;
  const double b = list.settings->venka_k / list.l_ref, width = g_zone_2d_width;
  double s2[kMax], threshold[kMax];
  for (std::uint32_t k = 0; k < n; ++k) {
    s2[k] = list.scale[k] * list.scale[k];
    threshold[k] = LIMITER_VENKA_THRESHOLD * s2[k];
  }
  for_each_cell(cells, [&](std::uint32_t cell) {
    const double e = limiter_venka_smoothing<TwoD>(c.g.cells.of(cell)[ZONE_CELL_VOLUME], b, width);
    venka_one<TwoD, N>(c, n, e, s2, threshold, cell);
  });
  return KAVEX_SUCCESS;
}

// ---- node records --------------------------------------------------------------

// Ghost cells of "2d" and "axis" boundaries, which the second-row 2-D form of
// mlp.pw leaves out: a mask over the boundary-condition indices.
struct side_mask_t {
  std::uint64_t bits = 0;
  std::uint32_t first_ghost = 0xFFFFFFFFu;
  bool skip(const uns_cell_t* cell, std::uint32_t m) const
  {
    if (m < first_ghost) return false;
    const int b = cell[m].bc_index;
    return b >= 0 && b < 64 && ((bits >> b) & 1u);
  }
};

side_mask_t side_mask(const zone_t* zone)
{
  side_mask_t s;
  s.first_ghost = zone->grid.uns.build.idx_last_neig;
  for (std::uint32_t b = 0; b < bc_count() && b < 64; ++b) {
    const std::int32_t t = bc_get(b)->type;
    if (t == BC_2D || t == BC_AXIS) s.bits |= std::uint64_t{1} << b;
  }
  return s;
}

// Per zone, what the vertex-based kinds need of every node: the values
// interpolated to it by inverse distances (and the pressure), and the
// extremes of the values of the cells around it. A call computes a node's
// record once, when a cell of its range first reaches the node.
struct node_cache_t {
  const zone_t* zone;
  std::uint32_t width;  // variables a record has room for
  std::uint32_t call;   // the current call; a record stamped otherwise is stale
  std::vector<std::uint32_t> stamp;
  std::vector<double> data;  // per node 3 width + 1 doubles: values, pressure, minima, maxima
};

std::vector<node_cache_t>& caches()
{
  static std::vector<node_cache_t> c;
  return c;
}

node_cache_t* cache_of(const zone_t* zone)
{
  for (node_cache_t& c : caches())
    if (c.zone == zone) return &c;
  return nullptr;
}

// A node's record: [values (n), pressure, minima (n), maxima (n)] with the
// stride `width` between the groups.
struct node_records_t {
  const call_t& c;
  zone_field_t pressure;
  side_mask_t sides;
  bool leave_out;
  bool interpolate;
  node_cache_t* cache;
  std::uint32_t width;
  double local[3 * kMax + 1];

  const double* get(std::uint32_t node)
  {
    double* r = local;
    if (cache) {
      r = cache->data.data() + static_cast<std::size_t>(node) * (3 * width + 1);
      if (cache->stamp[node] == cache->call) return r;
      cache->stamp[node] = cache->call;
    }
    compute(node, r);
    return r;
  }

  void compute(std::uint32_t node, double* r) const
  {
    const std::uint32_t n = c.n;
    double* values = r;
    double* lo = r + width + 1;
    double* hi = r + 2 * width + 1;
    for (std::uint32_t k = 0; k < n; ++k) values[k] = 0.0, lo[k] = kNoMinimum, hi[k] = kNoMaximum;
    const uns_run_t around = uns_run_of(c.g.node_cell_offset, node);
    const double* xn = c.g.node_xyz + 3 * static_cast<std::size_t>(node);
    double wsum = 0.0, pn = 0.0;
    for (std::uint32_t j = 0; j < around.count; ++j) {
      const std::uint32_t m = c.g.node_cell[around.first + j];
      if (leave_out && sides.skip(c.g.cell, m)) continue;
      double wm = 0.0;
      if (interpolate) {
        const double* xm = c.g.cells.of(m);
        const double dx = xn[0] - xm[0], dy = xn[1] - xm[1], dz = xn[2] - xm[2];
        wm = 1.0 / std::sqrt(dx * dx + dy * dy + dz * dz);
        wsum += wm;
        pn += wm * pressure[m];
      }
      for (std::uint32_t k = 0; k < n; ++k) {
        const double qm = c.q.at(k, m);
        values[k] += wm * qm;
        lo[k] = std::fmin(lo[k], qm);
        hi[k] = std::fmax(hi[k], qm);
      }
    }
    if (!interpolate) return;
    const double inv = 1.0 / wsum;
    for (std::uint32_t k = 0; k < n; ++k) values[k] *= inv;
    r[width] = pn * inv;
  }
};

// The records of a call: kept per node in the zone's cache when the call
// reads the context's values and its set-up gave room, else computed per use.
node_records_t* records_for(node_records_t* r, zone_worker_t* w, source from, bool leave_out)
{
  node_cache_t* cache = from == source::values && !leave_out ? cache_of(w->zone) : nullptr;
  if (cache && cache->width >= r->c.n && cache->stamp.size() == w->zone->nnodes) {
    r->cache = cache;
    r->width = cache->width;
    if (++cache->call == 0) {  // the stamps wrapped around: every record is stale
      std::fill(cache->stamp.begin(), cache->stamp.end(), 0u);
      cache->call = 1;
    }
  } else {
    r->cache = nullptr;
    r->width = r->c.n;
  }
  return r;
}

// ---- vertex-based MLP ---------------------------------------------------------

template <bool TwoD>
success_t mlp(zone_worker_t* w, zone_range_t cells, const limiter_list_t& list, source from)
{
  if (list.n == 0) return KAVEX_SUCCESS;
  const call_t c = take_call(w, from, list);
  const std::uint32_t n = c.n;
  const double k1 = list.settings->k1, k2 = list.settings->k2, L = list.l_ref, width = g_zone_2d_width;
  double threshold[kMax];
  for (std::uint32_t k = 0; k < n; ++k) threshold[k] = kMlpThreshold * list.scale[k];
  node_records_t nodes{c, {}, {}, false, false, nullptr, 0, {}};
  records_for(&nodes, w, from, false);
  for_each_cell(cells, [&](std::uint32_t cell) {
    const double* xc = c.g.cells.of(cell);
    const double V = xc[ZONE_CELL_VOLUME];
    double H;
    if (TwoD) {
      const double h = std::sqrt(V / width) / L;
      H = h * std::sqrt(h);
    } else {
      H = (1.0 / L) * std::sqrt(V / L);
    }
    double qc[kMax], T[kMax], phi[kMax];
    for (std::uint32_t k = 0; k < n; ++k) {
      qc[k] = c.q.at(k, cell);
      T[k] = list.scale[k] * k2 * H;
      phi[k] = 1.0;
    }
    const uns_cell_t& rec = c.g.cell[cell];
    for (std::uint32_t v = 0; v < rec.cell_node_count; ++v) {
      const std::uint32_t node = c.g.cell_node[rec.cell_node_first + v];
      const double* r = nodes.get(node);
      const double* lo = r + nodes.width + 1;
      const double* hi = r + 2 * nodes.width + 1;
      const double* xn = c.g.node_xyz + 3 * static_cast<std::size_t>(node);
      const double d[3] = {xn[0] - xc[ZONE_CELL_X], xn[1] - xc[ZONE_CELL_Y], xn[2] - xc[ZONE_CELL_Z]};
      for (std::uint32_t k = 0; k < n; ++k) {
        const double dm = increment(c, k, cell, d);
        if (std::fabs(dm) < threshold[k]) continue;
        const double R = hi[k] - lo[k];
        const double eps2 = k1 / (R / T[k] + 1.0) * R * R;
        const double dmax = hi[k] - qc[k], dmin = lo[k] - qc[k];
        const double dp = dmax * (1.0 / dm) >= (1.0 / dm) * dmin ? dmax : dmin;
        phi[k] = lower(phi[k], limiter_venkatakrishnan(dp, dm, eps2));
      }
    }
    store(c, cell, phi);
  });
  return KAVEX_SUCCESS;
}

// ---- pressure-weighted MLP ------------------------------------------------------

enum class pw_size { cube_root, area, volume_times_k3, given };

template <pw_size Size, bool LeaveOutSides>
success_t mlp_pw(zone_worker_t* w, zone_range_t cells, const limiter_list_t& list, source from, double given_h)
{
  if (list.n == 0) return KAVEX_SUCCESS;
  const call_t c = take_call(w, from, list);
  const std::uint32_t n = c.n;
  const double K = list.settings->k1, L = list.l_ref, width = g_zone_2d_width;
  node_records_t nodes{c,
                       values_of(w, source::values).cell[list.pressure_slot],
                       LeaveOutSides ? side_mask(w->zone) : side_mask_t{},
                       LeaveOutSides,
                       true,
                       nullptr,
                       0,
                       {}};
  records_for(&nodes, w, from, LeaveOutSides);
  double s2[kMax], threshold[kMax];
  for (std::uint32_t k = 0; k < n; ++k) {
    s2[k] = list.scale[k] * list.scale[k];
    threshold[k] = kMlpThreshold * list.scale[k];
  }
  for_each_cell(cells, [&](std::uint32_t cell) {
    const double* xc = c.g.cells.of(cell);
    const double V = xc[ZONE_CELL_VOLUME];
    double e;  // eps^2 / s^2
    if (Size == pw_size::volume_times_k3) {
      e = ((V * K) * K) * K / (L * L * L);
    } else {
      const double h = Size == pw_size::cube_root ? std::pow(V, kPwExponent)
                       : Size == pw_size::area    ? std::sqrt(V / width)
                                                  : given_h;
      const double t = K * h / L;
      e = (t * t) * t;
    }
    double qc[kMax], qmin[kMax], qmax[kMax], phi[kMax], fmin[kMax], fmax[kMax];
    for (std::uint32_t k = 0; k < n; ++k) {
      qc[k] = c.q.at(k, cell);
      qmin[k] = kNoMinimum;
      qmax[k] = kNoMaximum;
      phi[k] = 1.0;
    }
    double pmin = kNoMinimum, pmax = 0.0;
    const uns_cell_t& rec = c.g.cell[cell];
    // The extremes of the cell's interpolated vertex values.
    for (std::uint32_t v = 0; v < rec.cell_node_count; ++v) {
      const double* r = nodes.get(c.g.cell_node[rec.cell_node_first + v]);
      for (std::uint32_t k = 0; k < n; ++k) {
        qmin[k] = std::fmin(qmin[k], r[k]);
        qmax[k] = std::fmax(qmax[k], r[k]);
      }
      pmin = std::fmin(pmin, r[nodes.width]);
      pmax = std::fmax(pmax, r[nodes.width]);
    }
    const double ratio = pmin / pmax, s = ratio * ratio * ratio;
    // Per face: the extremes of the cells around each face node, averaged
    // over the face's nodes, then the limiting of the face's increment.
    const uns_run_t run = uns_run_of(c.g.cell_face_offset, cell);
    const std::uint32_t* faces = c.g.cell_face + run.first;
    for (std::uint32_t i = 0; i < run.count; ++i) {
      const std::uint32_t f = faces[i];
      if (LeaveOutSides) {
        const std::uint32_t other = c.g.face_cell_0[f] != cell ? c.g.face_cell_0[f] : c.g.face_cell_1[f];
        if (nodes.sides.skip(c.g.cell, other)) continue;
      }
      for (std::uint32_t k = 0; k < n; ++k) fmin[k] = fmax[k] = 0.0;
      const std::uint32_t p0 = c.g.face_node_offset[f], p1 = c.g.face_node_offset[f + 1];
      for (std::uint32_t p = p0; p < p1; ++p) {
        const double* r = nodes.get(c.g.face_node[p]);
        const double* lo = r + nodes.width + 1;
        const double* hi = r + 2 * nodes.width + 1;
        for (std::uint32_t k = 0; k < n; ++k) fmin[k] += lo[k], fmax[k] += hi[k];
      }
      const double per_node = 1.0 / static_cast<double>(p1 - p0);
      const double* xf = c.g.faces.of(f);
      const double d[3] = {xf[ZONE_FACE_X] - xc[ZONE_CELL_X], xf[ZONE_FACE_Y] - xc[ZONE_CELL_Y],
                           xf[ZONE_FACE_Z] - xc[ZONE_CELL_Z]};
      for (std::uint32_t k = 0; k < n; ++k) {
        const double d2 = increment(c, k, cell, d);
        if (std::fabs(d2) < threshold[k]) continue;
        const double d1 = d2 > 0.0 ? s * fmax[k] * per_node + (1.0 - s) * qmax[k] - qc[k]
                                   : s * fmin[k] * per_node + (1.0 - s) * qmin[k] - qc[k];
        phi[k] = lower(phi[k], limiter_venkatakrishnan(d1, d2, e * s2[k]));
      }
    }
    store(c, cell, phi);
  });
  return KAVEX_SUCCESS;
}

}  // namespace

double limiter_mlp_pw_eps2(double k1, double h, double scale, double l_ref)
{
  const double t = k1 * h / l_ref;
  return (t * t) * t * scale * scale;
}

success_t sys_uns_limiter_none(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return constant(w, r, l, 1.0);
}
success_t sys_uns_limiter_1st(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return constant(w, r, l, 0.0);
}
success_t sys_uns_limiter_mlp_2d(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return mlp<true>(w, r, l, source::values);
}
success_t sys_uns_limiter_mlp_3d(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return mlp<false>(w, r, l, source::values);
}
// Normalised by the reference magnitudes, the scaled form is the 3-D one.
success_t sys_uns_limiter_mlp_norm(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return mlp<false>(w, r, l, source::values);
}
success_t sys_uns_limiter_mlp_pw_2d(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return mlp_pw<pw_size::area, false>(w, r, l, source::values, 0.0);
}
success_t sys_uns_limiter_mlp_pw(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return mlp_pw<pw_size::cube_root, false>(w, r, l, source::values, 0.0);
}
success_t sys_uns_limiter_venka_2d(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return venka<true>(w, r, l, source::values);
}
success_t sys_uns_limiter_venka_3d(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return venka<false>(w, r, l, source::values);
}

success_t sys_uns_limiter_none_zone(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return constant(w, r, l, 1.0);
}
success_t sys_uns_limiter_1st_zone(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return constant(w, r, l, 0.0);
}
success_t sys_uns_limiter_mlp_2d_zone(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return mlp<true>(w, r, l, source::zone);
}
success_t sys_uns_limiter_mlp_3d_zone(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return mlp<false>(w, r, l, source::zone);
}
success_t sys_uns_limiter_mlp_norm_zone(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return mlp<false>(w, r, l, source::zone);
}
success_t sys_uns_limiter_mlp_pw_2d_stack(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return mlp_pw<pw_size::area, true>(w, r, l, source::zone, 0.0);
}
success_t sys_uns_limiter_mlp_pw_stack(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return mlp_pw<pw_size::volume_times_k3, false>(w, r, l, source::zone, 0.0);
}
success_t sys_uns_limiter_venka_2d_stack(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return venka<true>(w, r, l, source::zone);
}
success_t sys_uns_limiter_venka_3d_stack(zone_worker_t* w, zone_range_t r, const limiter_list_t& l)
{
  return venka<false>(w, r, l, source::zone);
}

success_t sys_uns_limiter_mlp_pw_given_length(zone_worker_t* w, zone_range_t r, const limiter_list_t& l, double h)
{
  return mlp_pw<pw_size::given, false>(w, r, l, source::values, h);
}

const limiter_kernel_f g_limiter_table[12] = {
    sys_uns_limiter_none,
    sys_uns_limiter_1st,
    sys_uns_limiter_mlp_2d,
    sys_uns_limiter_mlp_3d,
    sys_uns_limiter_mlp_norm,
    sys_uns_limiter_mlp_pw_2d,
    sys_uns_limiter_mlp_pw,
    sys_uns_limiter_venka_2d,
    sys_uns_limiter_venka_3d,
    nullptr,
    nullptr,
    nullptr,
};

const limiter_kernel_f g_limiter_table_stack[LIMITER_KINDS] = {
    sys_uns_limiter_none_zone,    sys_uns_limiter_1st_zone,       sys_uns_limiter_mlp_2d_zone,
    sys_uns_limiter_mlp_3d_zone,  sys_uns_limiter_mlp_norm_zone,  sys_uns_limiter_mlp_pw_2d_stack,
    sys_uns_limiter_mlp_pw_stack, sys_uns_limiter_venka_2d_stack, sys_uns_limiter_venka_3d_stack,
};

namespace {

// The lag's history of one system's limiter values in a zone: per cell the
// values the iteration starts from, those the last pass gave, whether each
// value fell in the iteration before, and the iteration whose start values
// they are.
struct lag_history_t {
  const zone_t* zone;
  const system_t* system;
  std::uint32_t n;
  unsigned iteration;  // the run's iteration of the last pass
  std::vector<double> before, last;  // n per cell
  std::vector<std::uint8_t> fell;    // n per cell
  std::vector<std::uint8_t> rose;    // n per cell: whether it rose since its last fall
  std::vector<std::uint8_t> level;   // n per cell: the lag's depth, one more per swing
  std::vector<unsigned> since;       // per cell: the iteration of its values before, kNoHistory without
};

constexpr unsigned kNoHistory = ~0u;
// The iterations after a fall in which a rise is lagged.
constexpr std::uint8_t kLagMemory = LIMITER_LAG_MEMORY;
// A fall of at most this much is rounding, not a swing: a halo cell that
// reconstructs itself (the single pass) sees the values of its owner to
// rounding, and must take the same decisions.
constexpr double kLagFall = 1e-9;

std::vector<lag_history_t>& lag_histories()
{
  static std::vector<lag_history_t> h;
  return h;
}

// The zone's history of the system, made or started afresh where the last
// pass was not in this iteration or the one before.
lag_history_t* lag_history_of(const zone_worker_t* w, std::uint32_t n, unsigned iteration)
{
  lag_history_t* h = nullptr;
  for (lag_history_t& e : lag_histories())
    if (e.zone == w->zone && e.system == w->system) h = &e;
  if (!h) {
    lag_histories().push_back({w->zone, w->system, 0, 0, {}, {}, {}, {}, {}, {}});
    h = &lag_histories().back();
  }
  const std::size_t cells = w->zone->ncells;
  const bool current = h->n == n && h->since.size() == cells && (h->iteration == iteration || h->iteration + 1 == iteration);
  if (!current) {
    h->n = n;
    h->before.assign(cells * n, 0.0);
    h->last.assign(cells * n, 0.0);
    h->fell.assign(cells * n, 0);
    h->rose.assign(cells * n, 0);
    h->level.assign(cells * n, 0);
    h->since.assign(cells, kNoHistory);
  }
  h->iteration = iteration;
  return h;
}

}  // namespace

success_t sys_uns_limiter_setup(zone_worker_t* w)
{
  // A set-up starts the lag's history afresh: a zone or system of a later
  // run may take the address of one of an earlier run.
  std::erase_if(lag_histories(), [w](const lag_history_t& h) { return h.zone == w->zone && h.system == w->system; });
  if (!w->system || w->zone->grid_kind != 2) return KAVEX_SUCCESS;
  const std::int32_t kind = w->system->limiter.kind;
  if (kind < LIMITER_MLP_2D || kind > LIMITER_MLP_PW) return KAVEX_SUCCESS;
  const std::uint32_t width = std::min<std::uint32_t>(w->system->neq, RECONSTRUCTION_VARIABLES_MAX);
  node_cache_t* cache = cache_of(w->zone);
  if (!cache) {
    caches().push_back({w->zone, 0, 0, {}, {}});
    cache = &caches().back();
  }
  if (cache->width >= width) return KAVEX_SUCCESS;
  cache->width = width;
  cache->call = 0;
  cache->stamp.assign(w->zone->nnodes, 0u);
  cache->data.assign(static_cast<std::size_t>(w->zone->nnodes) * (3 * width + 1), 0.0);
  return KAVEX_SUCCESS;
}

bool sys_uns_limiter_lags()
{
  const march_properties_t m = march_properties(g_time_march);
  return g_steps == 0 && m.implicit && !m.petsc && !g_line_search.enabled;
}

namespace {

// The lag of a range's cells for the n fields phi (N > 0 fixes the count).
template <std::uint32_t N>
void lag_cells(const zone_field_t* phi, std::uint32_t n, lag_history_t* h, zone_range_t cells, unsigned iteration)
{
  if (N) n = N;
  for_each_cell(cells, [&](std::uint32_t c) {
    double* before = h->before.data() + std::size_t{c} * n;
    double* last = h->last.data() + std::size_t{c} * n;
    std::uint8_t* fell = h->fell.data() + std::size_t{c} * n;
    std::uint8_t* rose = h->rose.data() + std::size_t{c} * n;
    std::uint8_t* level = h->level.data() + std::size_t{c} * n;
    const unsigned since = h->since[c];
    h->since[c] = iteration;
    if (since == kNoHistory) {  // the first pass: the limiter's own values
      for (std::uint32_t k = 0; k < n; ++k) before[k] = last[k] = phi[k][c];
      return;
    }
    if (since != iteration)
      for (std::uint32_t k = 0; k < n; ++k) {
        const bool fall = last[k] < before[k] - kLagFall;
        if (fall) {
          // A fall soon after a rise that followed a fall: one more swing.
          if (fell[k] && rose[k] && level[k] < LIMITER_LAG_DEPTH) ++level[k];
          rose[k] = 0;
        } else if (last[k] > before[k] + kLagFall) {
          rose[k] = 1;
        }
        fell[k] = fall ? kLagMemory : (fell[k] > 0 ? fell[k] - 1 : 0);
        if (!fell[k] && level[k] > 0) --level[k];  // a quiet iteration
        before[k] = last[k];
      }
    for (std::uint32_t k = 0; k < n; ++k) {
      double& f = phi[k][c];
      if ((fell[k] || level[k]) && f > before[k]) f = before[k] + std::ldexp(LIMITER_LAG, -level[k]) * (f - before[k]);
      last[k] = f;
    }
  });
}

constexpr std::uint32_t kLagFields = 128;

}  // namespace

bool sys_uns_limiter_at_shock(const zone_t* zone, std::uint32_t cell)
{
  const zone_field_t p = zone->stack.cell[ZONE_SLOT_P];
  const std::uint32_t* face_cell_0 = zone->stack.face_cell_0;
  const std::uint32_t* face_cell_1 = zone->stack.face_cell_1;
  const std::uint32_t* cell_face = zone->grid.uns.cell_face.data;
  const uns_run_t run = uns_run_of(zone->grid.uns.cell_face.offset, cell);
  const double own = p[cell];
  for (std::uint32_t k = 0; k < run.count; ++k) {
    const std::uint32_t face = cell_face[run.first + k];
    const std::uint32_t other = face_cell_0[face] == cell ? face_cell_1[face] : face_cell_0[face];
    const double q = p[other];
    if (q > LIMITER_SHOCK_PRESSURE_RATIO * own || own > LIMITER_SHOCK_PRESSURE_RATIO * q) return true;
  }
  return false;
}

void sys_uns_limiter_first_order_at_shocks(zone_worker_t* w, zone_range_t cells, std::uint32_t n,
                                           const std::uint32_t* phi_slots)
{
  const zone_t* zone = w->zone;
  if (!zone->stack.cell[ZONE_SLOT_P]) return;
  for_each_cell(cells, [&](std::uint32_t c) {
    if (!sys_uns_limiter_at_shock(zone, c)) return;
    for (std::uint32_t k = 0; k < n; ++k) zone->stack.cell[phi_slots[k]][c] = 0.0;
  });
}

success_t sys_uns_limiter_lag(zone_worker_t* w, zone_range_t cells, std::uint32_t n, const std::uint32_t* phi_slots)
{
  if (n == 0 || !sys_uns_limiter_lags() || !w->system) return KAVEX_SUCCESS;
  // The start, where the CFL ramp climbs (and after a halving), takes the limiter's own values.
  if (w->system->ramp_value < w->system->ramp.end) return KAVEX_SUCCESS;
  const std::int32_t kind = w->system->limiter.kind;
  if (kind == LIMITER_NONE || kind == LIMITER_1ST) return KAVEX_SUCCESS;
  if (n > kLagFields) return KAVEX_FAILURE;  // no system limits so many variables
  const unsigned iteration = g_run.iteration_count;
  lag_history_t* h;
  try {
    h = lag_history_of(w, n, iteration);
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               static_cast<std::size_t>(w->zone->ncells) * n * 2 * sizeof(double));
    return KAVEX_FAILURE;
  }
  zone_field_t phi[kLagFields];
  for (std::uint32_t k = 0; k < n; ++k) phi[k] = w->zone->stack.cell[phi_slots[k]];
  if (n == 5)
    lag_cells<5>(phi, n, h, cells, iteration);
  else
    lag_cells<0>(phi, n, h, cells, iteration);
  return KAVEX_SUCCESS;
}

void sys_uns_limiter_release()
{
  caches().clear();
  caches().shrink_to_fit();
  lag_histories().clear();
  lag_histories().shrink_to_fit();
}
