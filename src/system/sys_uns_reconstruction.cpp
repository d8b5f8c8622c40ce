// The fused reconstruction kernels: Green-Gauss gradients by nodes or by
// cells and Venkatakrishnan's limiter of five variables (the mean flow's r,
// p, u, v, w or the equilibrium gas's r, epsilon, u, v, w) in one pass over
// the cells, the five variables side by side in six vector lanes.
#include "system/sys_uns_reconstruction.h"

#include <cstddef>
#include <limits>

#include "core/system_list.h"
#include "numerics/lanes.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_reconstruction_views.h"
#include "zone/zone_tasks.h"

using namespace reconstruction;

namespace {

#define LANES_INLINE inline __attribute__((always_inline))

// ---- lanes ---------------------------------------------------------------------

// Six lanes, 0 to 3 and 4 to 5: the AVX2 form holds them in a vector of
// four and one of two, the baseline form in three of two. Which variable
// sits in which lane is the layout's (below); the lane no variable takes
// carries whatever the rows hold there, and none of its results is stored.
// The vectors, their loads and stores are numerics/lanes.h's.
using v4_t = lanes::four_t;
using v2_t = lanes::pair_t;

constexpr std::uint32_t kVariables = 5;
constexpr std::uint32_t kLanes = 6;
// The sign of a face's area outward of a cell, indexed by whether the cell
// is the face's second.
constexpr double kOutward[2] = {1.0, -1.0};
// The width of the face geometry block, which the stack cuts so in every zone.
constexpr std::uint32_t kFaceWidth = ZONE_FACE_GEOMETRY_SLOTS;

// K vectors V for lanes 0 to 3, and a vector of two for v, w.
template <class V, int K>
struct lanes_t {
  using vector = V;
  static constexpr int count = K;
  static constexpr int width = sizeof(V) / sizeof(double);
  static_assert(K * width == 4);
  V a[K];
  v2_t b;
};
using avx2_lanes_t = lanes_t<v4_t, 1>;
using baseline_lanes_t = lanes_t<v2_t, 2>;

template <class V, int K>
struct mask_t {
  decltype(V{} < V{}) a[K];
  decltype(v2_t{} < v2_t{}) b;
};

// The low two lanes of four.
LANES_INLINE v2_t low(const v4_t& v)
{
  return __builtin_shufflevector(v, v, 0, 1);
}

// Every lane s; the pair's broadcast is the first vector's low half.
template <class L>
LANES_INLINE L splat(double s)
{
  if constexpr (L::width == 4) {
    const v4_t a = {s, s, s, s};
    return L{{a}, low(a)};
  } else {
    const v2_t b = {s, s};
    return L{{b, b}, b};
  }
}
// The six lanes from six consecutive doubles.
template <class L>
LANES_INLINE L lanes_of(const double* x)
{
  L r;
  if constexpr (L::width == 4) {
    r.a[0] = lanes::load<v4_t>(x);
  } else {
    r.a[0] = lanes::load<v2_t>(x);
    r.a[1] = lanes::load<v2_t>(x + 2);
  }
  r.b = lanes::load<v2_t>(x + 4);
  return r;
}

#define LANES_OPERATOR(op)                                                                 \
  template <class V, int K>                                                                \
  LANES_INLINE lanes_t<V, K> operator op(const lanes_t<V, K>& x, const lanes_t<V, K>& y) \
  {                                                                                        \
    lanes_t<V, K> r;                                                                       \
    for (int i = 0; i < K; ++i) r.a[i] = x.a[i] op y.a[i];                                 \
    r.b = x.b op y.b;                                                                      \
    return r;                                                                              \
  }
LANES_OPERATOR(+)
LANES_OPERATOR(-)
LANES_OPERATOR(*)
LANES_OPERATOR(/)
#undef LANES_OPERATOR
template <class V, int K>
LANES_INLINE lanes_t<V, K> operator*(double s, const lanes_t<V, K>& x)
{
  return splat<lanes_t<V, K>>(s) * x;
}
template <class V, int K>
LANES_INLINE lanes_t<V, K> operator*(const lanes_t<V, K>& x, double s)
{
  return x * splat<lanes_t<V, K>>(s);
}
template <class V, int K>
LANES_INLINE mask_t<V, K> operator<(const lanes_t<V, K>& x, const lanes_t<V, K>& y)
{
  mask_t<V, K> r;
  for (int i = 0; i < K; ++i) r.a[i] = x.a[i] < y.a[i];
  r.b = x.b < y.b;
  return r;
}
template <class V, int K>
LANES_INLINE mask_t<V, K> operator>(const lanes_t<V, K>& x, const lanes_t<V, K>& y)
{
  return y < x;
}
template <class V, int K>
LANES_INLINE lanes_t<V, K> select(const mask_t<V, K>& m, const lanes_t<V, K>& x, const lanes_t<V, K>& y)
{
  lanes_t<V, K> r;
  for (int i = 0; i < K; ++i) r.a[i] = m.a[i] ? x.a[i] : y.a[i];
  r.b = m.b ? x.b : y.b;
  return r;
}
// The limiter's lower and higher per lane: the first operand unless the
// second is smaller (larger); a NaN second operand replaces the first.
template <class L>
LANES_INLINE L lower(const L& x, const L& y)
{
  return select(x < y, x, y);
}
template <class L>
LANES_INLINE L higher(const L& x, const L& y)
{
  return select(x > y, x, y);
}

// ---- the layouts -------------------------------------------------------------------

// Where a layout's five variables lie, k in the order of its lists: the
// lane of each, its offset in a node row, its offset in the row of cell
// values that starts at the cell slot of variable `value_base` (the first,
// r, lies anywhere), the gradient row that holds it (0 or 1, each row
// starting at the x gradient of variable gradient_base[row]) and the offset
// of its x component there (y, z follow), and its offset in the limiter row.
struct layout_t {
  std::uint32_t lane[kVariables];
  std::uint32_t node[kVariables];
  std::uint32_t value_base;
  std::uint32_t value[kVariables];
  std::uint32_t gradient_base[2];
  std::uint32_t gradient_row[kVariables];
  std::uint32_t gradient[kVariables];
  std::uint32_t phi[kVariables];

  // The fewest doubles per entity a row must hold.
  constexpr std::uint32_t node_width() const { return widest(node, 0) + 1; }
  constexpr std::uint32_t value_width() const { return widest(value, 1) + 1; }
  constexpr std::uint32_t phi_width() const { return widest(phi, 0) + 1; }
  constexpr std::uint32_t gradient_width(std::uint32_t row) const
  {
    std::uint32_t w = 0;
    for (std::uint32_t k = 0; k < kVariables; ++k)
      if (gradient_row[k] == row && gradient[k] + 3 > w) w = gradient[k] + 3;
    return w;
  }
  static constexpr std::uint32_t widest(const std::uint32_t (&at)[kVariables], std::uint32_t from)
  {
    std::uint32_t w = 0;
    for (std::uint32_t k = from; k < kVariables; ++k) w = at[k] > w ? at[k] : w;
    return w;
  }
};

// The mean flow's r, p, u, v, w in the lanes r, p, T, u, v, w: a node row's
// first six values (the slot map's node r, p, T, u, v, w), the cell values p,
// T, u, v, w of the expanded state, one gradient row of 15 (r, u, v, w, p),
// one limiter row of 5 (r, u, v, w, p).
constexpr layout_t kMeanFlow = {
    {0, 1, 3, 4, 5}, {0, 1, 3, 4, 5}, 1, {0, 0, 2, 3, 4}, {0, 0}, {0, 0, 0, 0, 0}, {0, 12, 3, 6, 9}, {0, 4, 1, 2, 3}};
// The equilibrium gas's r, epsilon, u, v, w in the lanes u, v, w, epsilon,
// r and a spare one (p of a node row, r again of a cell): node values r, p,
// T, u, v, w, epsilon (two loads of a row, at u and at r), the cell values
// u, v, w, E, H, c, epsilon of its expanded state, a gradient row of 12
// (r, u, v, w) and epsilon's gradient apart, one limiter row of 5 (r, u, v,
// w, epsilon).
constexpr layout_t kEquilibriumGas = {
    {4, 3, 0, 1, 2}, {0, 6, 3, 4, 5}, 2, {0, 6, 0, 1, 2}, {0, 1}, {0, 1, 0, 0, 0}, {0, 0, 3, 6, 9}, {0, 4, 1, 2, 3}};

constexpr const layout_t& layout_of(reconstruction_layout_e l)
{
  return l == reconstruction_layout_e::equilibrium_gas ? kEquilibriumGas : kMeanFlow;
}

// ---- the rows ----------------------------------------------------------------------

// Row starts and strides of a layout.
struct row_bases_t {
  const double* node;  // the node row of node 0
  const double* r;     // r of cell 0
  const double* x;     // the cell value row of cell 0
  double* grad[2];     // the gradient rows of cell 0
  double* phi;         // the limiter row of cell 0
  std::size_t node_stride, r_stride, x_stride, grad_stride[2], phi_stride;
};

template <reconstruction_layout_e Layout>
struct rows_t : row_bases_t {
  static constexpr const layout_t& layout = layout_of(Layout);
  static constexpr bool mean_flow = Layout == reconstruction_layout_e::mean_flow;

  template <class L>
  LANES_INLINE L node_values(std::uint32_t n) const
  {
    const double* p = node + n * node_stride;
    if constexpr (mean_flow) {
      // [r p T u] and [v w].
      static_assert(layout.lane[0] == 0 && layout.lane[1] == 1 && layout.lane[2] == 3 && layout.lane[3] == 4 &&
                    layout.lane[4] == 5);
      static_assert(layout.node[0] == 0 && layout.node[1] == 1 && layout.node[2] == 3 && layout.node[3] == 4 &&
                    layout.node[4] == 5);
      return lanes_of<L>(p);
    } else {
      // [u v w epsilon] and [r p].
      static_assert(layout.lane[2] == 0 && layout.lane[3] == 1 && layout.lane[4] == 2 && layout.lane[1] == 3 &&
                    layout.lane[0] == 4);
      static_assert(layout.node[2] == 3 && layout.node[3] == 4 && layout.node[4] == 5 && layout.node[1] == 6 &&
                    layout.node[0] == 0);
      L v;
      if constexpr (L::width == 4) {
        v.a[0] = lanes::load<v4_t>(p + 3);
      } else {
        v.a[0] = lanes::load<v2_t>(p + 3);
        v.a[1] = lanes::load<v2_t>(p + 5);
      }
      v.b = lanes::load<v2_t>(p);
      return v;
    }
  }
  template <class L>
  LANES_INLINE L cell_values(std::uint32_t c) const
  {
    const double* p = x + c * x_stride;
    const double rc = r[c * r_stride];
    L v;
    if constexpr (mean_flow) {
      // [r p T u] and [v w].
      static_assert(layout.value_base == 1 && layout.value[1] == 0 && layout.value[2] == 2 && layout.value[4] == 4);
      if constexpr (L::width == 4) {
        v.a[0] = v4_t{rc, p[0], p[1], p[2]};
      } else {
        v.a[0] = v2_t{rc, p[0]};
        v.a[1] = lanes::load<v2_t>(p + 1);
      }
      v.b = lanes::load<v2_t>(p + 3);
    } else {
      // [u v w epsilon] and [r r].
      static_assert(layout.value_base == 2 && layout.value[2] == 0 && layout.value[3] == 1 && layout.value[4] == 2 &&
                    layout.value[1] == 6);
      if constexpr (L::width == 4) {
        v.a[0] = v4_t{p[0], p[1], p[2], p[6]};
      } else {
        v.a[0] = lanes::load<v2_t>(p);
        v.a[1] = v2_t{p[2], p[6]};
      }
      v.b = v2_t{rc, rc};
    }
    return v;
  }
  template <class L>
  LANES_INLINE void store(std::uint32_t c, const L& gx, const L& gy, const L& gz, const L& limited) const
  {
    if constexpr (mean_flow)
      store_mean_flow(c, gx, gy, gz, limited);
    else
      store_equilibrium_gas(c, gx, gy, gz, limited);
  }

  // A cell's gradient row [rx ry rz ux | uy uz vx vy | vz wx wy wz | px py pz]
  // and limiter row [r u v w | p], put together from the lanes.
  template <class L>
  LANES_INLINE void store_mean_flow(std::uint32_t c, const L& gx, const L& gy, const L& gz, const L& limited) const
  {
    static_assert(layout.lane[0] == 0 && layout.lane[1] == 1 && layout.lane[2] == 3 && layout.lane[3] == 4 &&
                  layout.lane[4] == 5);
    static_assert(layout.gradient[0] == 0 && layout.gradient[2] == 3 && layout.gradient[3] == 6 &&
                  layout.gradient[4] == 9 && layout.gradient[1] == 12 && layout.gradient_width(1) == 0);
    static_assert(layout.phi[0] == 0 && layout.phi[2] == 1 && layout.phi[3] == 2 && layout.phi[4] == 3 &&
                  layout.phi[1] == 4);
    double* g = grad[0] + c * grad_stride[0];
    double* l = phi + c * phi_stride;
    // v, w of the three components.
    const v2_t v_xy = __builtin_shufflevector(gx.b, gy.b, 0, 2), v_z_w_x = __builtin_shufflevector(gz.b, gx.b, 0, 3);
    const v2_t w_yz = __builtin_shufflevector(gy.b, gz.b, 1, 3);
    if constexpr (L::width == 4) {
      const v4_t r_xy_u_x = __builtin_shufflevector(gx.a[0], gy.a[0], 0, 4, 0, 3);
      lanes::store(g, __builtin_shufflevector(r_xy_u_x, gz.a[0], 0, 1, 4, 3));
      const v2_t u_yz = __builtin_shufflevector(gy.a[0], gz.a[0], 3, 7);
      lanes::store(g + 4, __builtin_shufflevector(u_yz, v_xy, 0, 1, 2, 3));
      lanes::store(g + 8, __builtin_shufflevector(v_z_w_x, w_yz, 0, 1, 2, 3));
      lanes::store(g + 12, __builtin_shufflevector(gx.a[0], gy.a[0], 1, 5));
      g[14] = gz.a[0][1];
      const v2_t r_u = __builtin_shufflevector(limited.a[0], limited.a[0], 0, 3);
      lanes::store(l, __builtin_shufflevector(r_u, limited.b, 0, 1, 2, 3));
      l[4] = limited.a[0][1];
    } else {
      lanes::store(g, __builtin_shufflevector(gx.a[0], gy.a[0], 0, 2));
      lanes::store(g + 2, __builtin_shufflevector(gz.a[0], gx.a[1], 0, 3));
      lanes::store(g + 4, __builtin_shufflevector(gy.a[1], gz.a[1], 1, 3));
      lanes::store(g + 6, v_xy);
      lanes::store(g + 8, v_z_w_x);
      lanes::store(g + 10, w_yz);
      lanes::store(g + 12, __builtin_shufflevector(gx.a[0], gy.a[0], 1, 3));
      g[14] = gz.a[0][1];
      lanes::store(l, __builtin_shufflevector(limited.a[0], limited.a[1], 0, 3));
      lanes::store(l + 2, limited.b);
      l[4] = limited.a[0][1];
    }
  }

  // A cell's gradient rows [rx ry rz ux | uy uz vx vy | vz wx wy wz] and
  // [ex ey ez] (e = epsilon) and its limiter row [r | u v w e], put together
  // from the lanes [u v w e] and [r _].
  template <class L>
  LANES_INLINE void store_equilibrium_gas(std::uint32_t c, const L& gx, const L& gy, const L& gz,
                                          const L& limited) const
  {
    static_assert(layout.lane[0] == 4 && layout.lane[1] == 3 && layout.lane[2] == 0 && layout.lane[3] == 1 &&
                  layout.lane[4] == 2);
    static_assert(layout.gradient[0] == 0 && layout.gradient[2] == 3 && layout.gradient[3] == 6 &&
                  layout.gradient[4] == 9 && layout.gradient_row[1] == 1 && layout.gradient[1] == 0);
    static_assert(layout.phi[0] == 0 && layout.phi[2] == 1 && layout.phi[3] == 2 && layout.phi[4] == 3 &&
                  layout.phi[1] == 4);
    double* g = grad[0] + c * grad_stride[0];
    double* e = grad[1] + c * grad_stride[1];
    double* l = phi + c * phi_stride;
    lanes::store(g, __builtin_shufflevector(gx.b, gy.b, 0, 2));
    l[0] = limited.b[0];
    if constexpr (L::width == 4) {
      const v4_t xy_uv = __builtin_shufflevector(gx.a[0], gy.a[0], 0, 4, 1, 5);  // ux uy vx vy
      const v4_t xy_we = __builtin_shufflevector(gx.a[0], gy.a[0], 2, 6, 3, 7);  // wx wy ex ey
      const v2_t r_z_u_x = __builtin_shufflevector(gz.b, low(gx.a[0]), 0, 2);
      lanes::store(g + 2, r_z_u_x);
      const v4_t u_yz_v_xy = __builtin_shufflevector(xy_uv, gz.a[0], 1, 4, 2, 3);
      lanes::store(g + 4, u_yz_v_xy);
      const v4_t v_z_w_xyz = __builtin_shufflevector(gz.a[0], xy_we, 1, 4, 5, 2);
      lanes::store(g + 8, v_z_w_xyz);
      lanes::store(e, __builtin_shufflevector(xy_we, xy_we, 2, 3));
      e[2] = gz.a[0][3];
      lanes::store(l + 1, limited.a[0]);
    } else {
      lanes::store(g + 2, __builtin_shufflevector(gz.b, gx.a[0], 0, 2));
      lanes::store(g + 4, __builtin_shufflevector(gy.a[0], gz.a[0], 0, 2));
      lanes::store(g + 6, __builtin_shufflevector(gx.a[0], gy.a[0], 1, 3));
      lanes::store(g + 8, __builtin_shufflevector(gz.a[0], gx.a[1], 1, 2));
      lanes::store(g + 10, __builtin_shufflevector(gy.a[1], gz.a[1], 0, 2));
      lanes::store(e, __builtin_shufflevector(gx.a[1], gy.a[1], 1, 3));
      e[2] = gz.a[1][1];
      lanes::store(l + 1, limited.a[0]);
      lanes::store(l + 3, limited.a[1]);
    }
  }
};

bool same(const zone_field_t& f, const double* base, std::uint32_t stride)
{
  return f.base == base && f.stride == stride;
}

// The gradient methods of the fused kernels.
enum class by { nodes, cells };

// The rows of a gradient list and a limiter list of the same variables, when
// they lie as the layout has them: the gradient reads its values (by cells)
// through the table of `gradient_from`, the limiter through that of
// `limiter_from`; both must find the same fields.
template <reconstruction_layout_e Layout>
bool rows_of(zone_worker_t* w, by method, source gradient_from, source limiter_from, const gradient_list_t& gl,
             const limiter_list_t& ll, rows_t<Layout>* out)
{
  constexpr const layout_t& lay = rows_t<Layout>::layout;
  if (gl.n != kVariables || ll.n != kVariables) return false;
  const zone_field_t* node = values_of(w, source::values).node;
  const zone_field_t* value = values_of(w, limiter_from).cell;
  const zone_field_t* gradient_value = values_of(w, gradient_from).cell;
  const zone_field_t* stack = w->zone->stack.cell;
  const zone_field_t n0 = method == by::nodes ? node[gl.node_slots[0]] : zone_field_t{};
  const zone_field_t r = value[ll.slots[0]], x = value[ll.slots[lay.value_base]];
  const zone_field_t g[2] = {stack[gl.gradient_slots[lay.gradient_base[0]]],
                             stack[gl.gradient_slots[lay.gradient_base[1]]]};
  const zone_field_t phi = stack[ll.phi_slots[0]];
  if ((method == by::nodes && (!n0 || n0.stride < lay.node_width())) || !r || !x || !g[0] || !g[1] || !phi)
    return false;
  if (x.stride < lay.value_width() || g[0].stride < lay.gradient_width(0) || g[1].stride < lay.gradient_width(1) ||
      phi.stride < lay.phi_width())
    return false;
  for (std::uint32_t k = 0; k < kVariables; ++k) {
    const zone_field_t& row = g[lay.gradient_row[k]];
    if (ll.gradient_slots[k] != gl.gradient_slots[k]) return false;
    if (method == by::nodes && !same(node[gl.node_slots[k]], n0.base + lay.node[k], n0.stride)) return false;
    if (method == by::cells && gradient_value[gl.slots[k]] != value[ll.slots[k]]) return false;
    if (k > 0 && !same(value[ll.slots[k]], x.base + lay.value[k], x.stride)) return false;
    for (std::uint32_t d = 0; d < 3; ++d)
      if (!same(stack[gl.gradient_slots[k] + d], row.base + lay.gradient[k] + d, row.stride)) return false;
    if (!same(stack[ll.phi_slots[k]], phi.base + lay.phi[k], phi.stride)) return false;
  }
  *out = {{n0.base, r.base, x.base, {g[0].base, g[1].base}, phi.base, n0.stride, r.stride, x.stride,
           {g[0].stride, g[1].stride}, phi.stride}};
  return true;
}

// ---- Green-Gauss with Venkatakrishnan ------------------------------------------

// What venka takes per call, per lane: the squared scales and the
// threshold of the increments (never passed in a spare lane).
struct venka_t {
  double b, width;  // K / L, and the width of a two-dimensional grid
  double s2[kLanes], threshold[kLanes];
};

venka_t venka_of(const layout_t& layout, const limiter_list_t& ll)
{
  venka_t v{ll.settings->venka_k / ll.l_ref, g_zone_2d_width, {}, {}};
  for (std::uint32_t i = 0; i < kLanes; ++i) {
    v.s2[i] = 1.0;
    v.threshold[i] = std::numeric_limits<double>::infinity();
  }
  for (std::uint32_t k = 0; k < kVariables; ++k) {
    const std::uint32_t lane = layout.lane[k];
    v.s2[lane] = ll.scale[k] * ll.scale[k];
    v.threshold[lane] = LIMITER_VENKA_THRESHOLD * v.s2[lane];
  }
  return v;
}

// One cell. One face loop takes the extremes of the face neighbours' values
// and sums, by nodes, the node values of every face, by cells, the face
// means (the gradient). The last loop limits the unlimited increment to every face
// centroid. The operations per variable are those of green_gauss_node_rows,
// green_gauss_cell_one and venka_one: by nodes, a face's node sum starts
// from its first node's value where those start from 0.0 + it, which can
// differ only in the sign of a zero, and a zero's sign is lost in the cell's
// sum, which starts from +0.0.
template <class L, bool TwoD, by Method, class Rows>
LANES_INLINE void venka_cell(const grid_t& g, const Rows& rows, const venka_t& v, const axis_mask_t& mask,
                             std::uint32_t c)
{
  const uns_run_t run = uns_run_of(g.cell_face_offset, c);
  const std::uint32_t* faces = g.cell_face + run.first;
  const std::uint32_t nf = run.count;
  const L qc = rows.template cell_values<L>(c);
  const L zero = splat<L>(0.0);
  L qmin = qc, qmax = qc, sx = zero, sy = zero, sz = zero;
  const double* xc = g.cells.of(c);
  const v4_t xc4 = lanes::load<v4_t>(xc + ZONE_CELL_X);
  // The cell across each face, found without a branch on the face's
  // orientation (it changes from face to face), and so the area signed
  // outward of c below (-A exactly, as (-1) A is).
  if constexpr (Method == by::cells) {
    for (std::uint32_t i = 0; i < nf; ++i) {
      const std::uint32_t f = faces[i];
      const std::uint32_t c0 = g.face_cell_0[f];
      const L qm = rows.template cell_values<L>(c0 ^ g.face_cell_1[f] ^ c);
      qmin = lower(qmin, qm);
      qmax = higher(qmax, qm);
      const double* fg = g.faces.data + std::size_t{f} * kFaceWidth;
      const double a = kOutward[c0 != c] * fg[ZONE_FACE_AREA];
      const double ax = a * fg[ZONE_FACE_NX], ay = a * fg[ZONE_FACE_NY], az = a * fg[ZONE_FACE_NZ];
      const L e = qm + qc;
      sx = sx + ax * e;
      sy = sy + ay * e;
      sz = sz + az * e;
    }
  } else {
    // One face loop takes both: each lane's extremes and sums see the faces
    // in the same order as two loops would.
    for (std::uint32_t i = 0; i < nf; ++i) {
      const std::uint32_t f = faces[i];
      const std::uint32_t c0 = g.face_cell_0[f];
      const L qm = rows.template cell_values<L>(c0 ^ g.face_cell_1[f] ^ c);
      qmin = lower(qmin, qm);
      qmax = higher(qmax, qm);
      const std::uint32_t p0 = g.face_node_offset[f], count = g.face_node_offset[f + 1] - p0;
      const double* fg = g.faces.data + std::size_t{f} * kFaceWidth;
      const double area = kOutward[c0 != c] * fg[ZONE_FACE_AREA];
      const std::uint32_t* nodes = g.face_node + p0;
      L s;
      double a;
      if (count == 4) {
        s = rows.template node_values<L>(nodes[0]) + rows.template node_values<L>(nodes[1]);
        s = s + rows.template node_values<L>(nodes[2]);
        s = s + rows.template node_values<L>(nodes[3]);
        a = area / 4.0;
      } else if (count == 3) {
        s = rows.template node_values<L>(nodes[0]) + rows.template node_values<L>(nodes[1]);
        s = s + rows.template node_values<L>(nodes[2]);
        a = area / 3.0;
      } else {
        s = zero;
        for (std::uint32_t p = 0; p < count; ++p) s = s + rows.template node_values<L>(nodes[p]);
        a = area / static_cast<double>(count);
      }
      const double ax = a * fg[ZONE_FACE_NX], ay = a * fg[ZONE_FACE_NY], az = a * fg[ZONE_FACE_NZ];
      sx = sx + ax * s;
      sy = sy + ay * s;
      sz = sz + az * s;
    }
  }
  // By cells the face means' halves: 1 / (2 V).
  const double inv_volume = Method == by::cells ? 1.0 / (2.0 * xc[ZONE_CELL_VOLUME]) : 1.0 / xc[ZONE_CELL_VOLUME];
  const L gx = mask.on[0] ? sx * inv_volume : zero;
  const L gy = mask.on[1] ? sy * inv_volume : zero;
  const L gz = mask.on[2] ? sz * inv_volume : zero;

  const L eps2 = limiter_venka_smoothing<TwoD>(xc[ZONE_CELL_VOLUME], v.b, v.width) * lanes_of<L>(v.s2);
  const L threshold = lanes_of<L>(v.threshold);
  const L dmax = qmax - qc, dmin = qmin - qc;
  L phi = splat<L>(1.0);
  for (std::uint32_t i = 0; i < nf; ++i) {
    // Lane 3 unused.
    const v4_t d = lanes::load<v4_t>(g.faces.data + std::size_t{faces[i]} * kFaceWidth + ZONE_FACE_X) - xc4;
    const L dm = gx * d[0] + gy * d[1] + gz * d[2];
    const auto bounded = dm * dm > threshold;
    const L dp = select(dm > zero, dmax, dmin);
    // A variable whose increment sets no bound meets its own phi, which
    // lower keeps bit for bit.
    phi = lower(phi, select(bounded, limiter_venkatakrishnan(dp, dm, eps2), phi));
  }
  // venka's unit interval: phi > 0 ? min(phi, 1) : 0, a NaN stored as 0.
  rows.store(c, gx, gy, gz, lower(higher(phi, zero), splat<L>(1.0)));
}

// A cell's faces lie far apart in the face arrays, and the cell loop would
// wait for each of them: the loop fetches them ahead, in two steps. Far
// ahead, what a cell's face numbers reach (the faces' cells, geometry and
// node runs); nearer, by nodes, the node lists those runs reach. Fetching changes
// nothing the cells compute.
constexpr std::uint32_t kFetchFaces = 16;  // cells ahead
constexpr std::uint32_t kFetchNodes = 5;

template <by Method>
LANES_INLINE void fetch_faces(const grid_t& g, std::uint32_t c)
{
  const uns_run_t run = uns_run_of(g.cell_face_offset, c);
  const std::uint32_t* faces = g.cell_face + run.first;
  for (std::uint32_t i = 0; i < run.count; ++i) {
    const std::uint32_t f = faces[i];
    __builtin_prefetch(g.faces.data + std::size_t{f} * kFaceWidth);
    __builtin_prefetch(g.face_cell_0 + f);
    __builtin_prefetch(g.face_cell_1 + f);
    if constexpr (Method == by::nodes) __builtin_prefetch(g.face_node_offset + f);
  }
}
LANES_INLINE void fetch_nodes(const grid_t& g, std::uint32_t c)
{
  const uns_run_t run = uns_run_of(g.cell_face_offset, c);
  const std::uint32_t* faces = g.cell_face + run.first;
  for (std::uint32_t i = 0; i < run.count; ++i) __builtin_prefetch(g.face_node + g.face_node_offset[faces[i]]);
}

template <class L, bool TwoD, by Method, class Rows>
LANES_INLINE void venka_range(const grid_t& g, const Rows& rows, const venka_t& v, const axis_mask_t& mask,
                              zone_range_t range)
{
  const std::uint32_t step = static_cast<std::uint32_t>(range.stride);
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += step) {
    if (i + kFetchFaces < range.count) fetch_faces<Method>(g, c + kFetchFaces * step);
    if (Method == by::nodes && i + kFetchNodes < range.count) fetch_nodes(g, c + kFetchNodes * step);
    venka_cell<L, TwoD, Method>(g, rows, v, mask, c);
  }
}

template <reconstruction_layout_e Layout>
struct cells_t {
  const grid_t& g;
  const rows_t<Layout>& rows;
  const venka_t& v;
  const axis_mask_t& mask;
  zone_range_t range;
};

// The cell loops, built for any x86-64 processor and for those with AVX2
// (four lanes per instruction): the same operations, never contracted into
// fused multiply-adds (AVX2 brings none), so the same numbers. Which one
// runs is lanes::avx2_forms()'s choice, as for the other lane kernels.
template <bool TwoD, by Method, reconstruction_layout_e Layout>
void venka_cells_baseline(const cells_t<Layout>& t)
{
  venka_range<baseline_lanes_t, TwoD, Method>(t.g, t.rows, t.v, t.mask, t.range);
}
#if defined(__x86_64__) && defined(__GNUC__)
template <bool TwoD, by Method, reconstruction_layout_e Layout>
__attribute__((target("avx2"))) void venka_cells_avx2(const cells_t<Layout>& t)
{
  venka_range<avx2_lanes_t, TwoD, Method>(t.g, t.rows, t.v, t.mask, t.range);
}
#endif

template <bool TwoD, by Method, reconstruction_layout_e Layout>
void venka_cells(const cells_t<Layout>& t)
{
#if defined(__x86_64__) && defined(__GNUC__)
  if (lanes::avx2_forms()) return venka_cells_avx2<TwoD, Method, Layout>(t);
#endif
  venka_cells_baseline<TwoD, Method, Layout>(t);
}

// The two table kernels a fused kernel stands for.
template <by Method, source GradientFrom>
constexpr gradient_kernel_f gradient_kernel()
{
  if (Method == by::nodes) return GradientFrom == source::zone ? sys_uns_gradient_green_gauss_node_zone
                                                                : sys_uns_gradient_green_gauss_node;
  return GradientFrom == source::zone ? sys_uns_gradient_green_gauss_cell_zone : sys_uns_gradient_green_gauss_cell;
}
template <bool TwoD, source LimiterFrom>
constexpr limiter_kernel_f limiter_kernel()
{
  if (TwoD) return LimiterFrom == source::zone ? sys_uns_limiter_venka_2d_stack : sys_uns_limiter_venka_2d;
  return LimiterFrom == source::zone ? sys_uns_limiter_venka_3d_stack : sys_uns_limiter_venka_3d;
}

template <by Method, source GradientFrom, source LimiterFrom, reconstruction_layout_e Layout>
bool fits(zone_worker_t* w, const gradient_list_t& gl, const limiter_list_t& ll, rows_t<Layout>* rows)
{
  return rows_of(w, Method, GradientFrom, LimiterFrom, gl, ll, rows) && zone_face_geometry(w->zone).width == kFaceWidth;
}

template <by Method, source GradientFrom, source LimiterFrom, reconstruction_layout_e Layout>
bool lists_fit(zone_worker_t* w, const gradient_list_t& gl, const limiter_list_t& ll)
{
  rows_t<Layout> rows;
  return fits<Method, GradientFrom, LimiterFrom, Layout>(w, gl, ll, &rows);
}

template <by Method, source GradientFrom, bool TwoD, source LimiterFrom, reconstruction_layout_e Layout>
success_t venka_fused(zone_worker_t* w, zone_range_t cells, const gradient_list_t& gl, const limiter_list_t& ll)
{
  rows_t<Layout> rows;
  if (!fits<Method, GradientFrom, LimiterFrom, Layout>(w, gl, ll, &rows))
    return gradient_kernel<Method, GradientFrom>()(w, cells, gl) && limiter_kernel<TwoD, LimiterFrom>()(w, cells, ll);
  const grid_t g = grid_of(w->zone);
  const venka_t v = venka_of(rows.layout, ll);
  const axis_mask_t mask = axis_mask();
  venka_cells<TwoD, Method, Layout>(cells_t<Layout>{g, rows, v, mask, cells});
  if constexpr (Method == by::cells) {
    return KAVEX_SUCCESS;
  } else {
    // A wall-edge cell takes its faces' gradient (sys_uns_gradient.h): the
    // two table kernels redo it, as they would without the fusion.
    const auto* words = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
    success_t ok = KAVEX_SUCCESS;
    std::uint32_t c = cells.first;
    for (std::uint32_t i = 0; words && i < cells.count; ++i, c += static_cast<std::uint32_t>(cells.stride)) {
      if (!(words[c].flags & CELL_FLAG_WALL_EDGE)) continue;
      const zone_range_t one{c, 1, 1};
      ok = gradient_kernel<Method, GradientFrom>()(w, one, gl) && limiter_kernel<TwoD, LimiterFrom>()(w, one, ll) && ok;
    }
    return ok;
  }
}

// ---- two scalars: the k-omega pair's k and omega ----------------------------------

// The same pass for two variables of any slots (each field its own base and
// stride): per cell one face loop takes the extremes of the face neighbours'
// values and the gradient's face sums, the gradient stays in registers for
// the limiter loop. The operations per variable are those of
// green_gauss_node_rows (by nodes; a wall-edge cell green_gauss_cell_one's),
// green_gauss_cell_one (by cells) and venka_one, in the same order.
constexpr std::uint32_t kScalars = 2;

// The limiter's lower and higher of one variable (as for the lanes above).
inline double lower_of(double x, double y)
{
  return x < y ? x : y;
}
inline double higher_of(double x, double y)
{
  return x > y ? x : y;
}

struct scalar_rows_t {
  fields_t node, q;  // node values (by nodes), cell values (the gradient's and the limiter's)
  gradients_t grad;
  outputs_t phi;
  // The two variables side by side in every row (as the k-omega system
  // stores k and omega): node values, cell values and limiter values in
  // rows of two, the gradients in a row x, y, z of the first, then of the
  // second. The pass then computes both in the two lanes of a vector.
  bool paired;
};

// The cell across face f from cell c, the face's geometry record and its
// area signed outward of c.
struct across_t {
  std::uint32_t cell;
  const double* geometry;
  double area;
};
inline across_t across(const grid_t& g, std::uint32_t f, std::uint32_t c)
{
  const bool first = g.face_cell_0[f] == c;
  const double* fg = g.faces.of(f);
  return {first ? g.face_cell_1[f] : g.face_cell_0[f], fg, first ? fg[ZONE_FACE_AREA] : -fg[ZONE_FACE_AREA]};
}

// Whether the second quantity lies right after the first, in rows of one stride.
template <class F>
bool adjacent(const F& f)
{
  return f.base[1] == f.base[0] + 1 && f.stride[1] == f.stride[0];
}

bool paired(const scalar_rows_t& r, by method)
{
  const gradients_t& g = r.grad;
  const bool gradient_row = g.one_stride(kScalars) && g.y.base[0] == g.x.base[0] + 1 &&
                            g.z.base[0] == g.x.base[0] + 2 && g.x.base[1] == g.x.base[0] + 3 &&
                            g.y.base[1] == g.x.base[0] + 4 && g.z.base[1] == g.x.base[0] + 5;
  return gradient_row && adjacent(r.q) && adjacent(r.phi) && (method == by::cells || adjacent(r.node));
}

// One cell of a paired list: the operations of venka_scalars_cell below, per lane.
template <bool TwoD, by Method>
LANES_INLINE void venka_pair_cell(const grid_t& g, const scalar_rows_t& r, const flag_word_t* words, double b,
                                  double width, const v2_t& s2, const v2_t& threshold, const axis_mask_t& mask,
                                  std::uint32_t c)
{
  const uns_run_t run = uns_run_of(g.cell_face_offset, c);
  const std::uint32_t* faces = g.cell_face + run.first;
  const bool by_cells = Method == by::cells || (words && (words[c].flags & CELL_FLAG_WALL_EDGE));
  const double* q = r.q.base[0];
  const std::size_t q_stride = r.q.stride[0];
  const v2_t qc = lanes::load<v2_t>(q + c * q_stride);
  const v2_t zero = {0.0, 0.0};
  v2_t qmin = qc, qmax = qc, sx = zero, sy = zero, sz = zero;
  for (std::uint32_t i = 0; i < run.count; ++i) {
    const std::uint32_t f = faces[i];
    const across_t x = across(g, f, c);
    const v2_t qm = lanes::load<v2_t>(q + x.cell * q_stride);
    qmin = qmin < qm ? qmin : qm;
    qmax = qmax > qm ? qmax : qm;
    v2_t e;
    double a;
    if (by_cells) {
      e = qm + qc;
      a = x.area;
    } else {
      const std::uint32_t p0 = g.face_node_offset[f], count = g.face_node_offset[f + 1] - p0;
      const std::uint32_t* nodes = g.face_node + p0;
      const double* node = r.node.base[0];
      const std::size_t node_stride = r.node.stride[0];
      const auto at = [&](std::uint32_t p) { return lanes::load<v2_t>(node + nodes[p] * node_stride); };
      // The sum from 0.0 as the loop forms it (a first -0.0 becomes +0.0).
      if (count == 4) {
        e = ((zero + at(0)) + at(1)) + at(2);
        e = e + at(3);
        a = x.area / 4.0;
      } else {
        e = zero;
        for (std::uint32_t p = 0; p < count; ++p) e = e + at(p);
        a = x.area / static_cast<double>(count);
      }
    }
    const double* normal = x.geometry + ZONE_FACE_NX;
    const double ax = a * normal[0], ay = a * normal[1], az = a * normal[2];
    sx = sx + lanes::splat(ax) * e;
    sy = sy + lanes::splat(ay) * e;
    sz = sz + lanes::splat(az) * e;
  }
  const double* xc = g.cells.of(c);
  const v2_t scale = lanes::splat(by_cells ? 1.0 / (2.0 * xc[ZONE_CELL_VOLUME]) : 1.0 / xc[ZONE_CELL_VOLUME]);
  const v2_t gx = mask.on[0] ? sx * scale : zero;
  const v2_t gy = mask.on[1] ? sy * scale : zero;
  const v2_t gz = mask.on[2] ? sz * scale : zero;
  // The gradient row: x, y, z of the first variable, then of the second.
  double* row = r.grad.x.base[0] + c * static_cast<std::size_t>(r.grad.x.stride[0]);
  lanes::store(row, __builtin_shufflevector(gx, gy, 0, 2));
  lanes::store(row + 2, __builtin_shufflevector(gz, gx, 0, 3));
  lanes::store(row + 4, __builtin_shufflevector(gy, gz, 1, 3));
  const v2_t eps2 = lanes::splat(limiter_venka_smoothing<TwoD>(xc[ZONE_CELL_VOLUME], b, width)) * s2;
  const v2_t dmax = qmax - qc, dmin = qmin - qc;
  v2_t phi = {1.0, 1.0};
  for (std::uint32_t i = 0; i < run.count; ++i) {
    const double* xf = g.faces.of(faces[i]);
    const double d0 = xf[ZONE_FACE_X] - xc[ZONE_CELL_X], d1 = xf[ZONE_FACE_Y] - xc[ZONE_CELL_Y],
                 d2 = xf[ZONE_FACE_Z] - xc[ZONE_CELL_Z];
    const v2_t dm = gx * lanes::splat(d0) + gy * lanes::splat(d1) + gz * lanes::splat(d2);
    const auto bounded = dm * dm > threshold;
    const v2_t dp = dm > zero ? dmax : dmin;
    // An increment that sets no bound meets its own phi, which the lower keeps.
    const v2_t limited = bounded ? limiter_venkatakrishnan(dp, dm, eps2) : phi;
    phi = phi < limited ? phi : limited;
  }
  // venka's unit interval: phi > 0 ? min(phi, 1) : 0, a NaN stored as 0.
  const v2_t one = {1.0, 1.0};
  const v2_t positive = phi > zero ? phi : zero;
  lanes::store(r.phi.base[0] + c * static_cast<std::size_t>(r.phi.stride[0]), positive < one ? positive : one);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Two cells of a paired list in the four lanes of an AVX2 vector (the first
// cell's pair in lanes 0 and 1, the second's in 2 and 3): the operations of
// venka_pair_cell per lane, so the same numbers. It takes the two cells when
// their face loops run alike (as many faces, each with as many nodes, both by
// nodes or both by cells) and returns false, having done nothing, otherwise.
LANES_INLINE v4_t four_of(const v2_t& lo, const v2_t& hi)
{
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
}
LANES_INLINE v4_t four_of(double lo, double hi)
{
  return v4_t{lo, lo, hi, hi};
}
LANES_INLINE v2_t high(const v4_t& v)
{
  return __builtin_shufflevector(v, v, 2, 3);
}
inline std::uint32_t face_node_count(const grid_t& g, std::uint32_t f)
{
  return g.face_node_offset[f + 1] - g.face_node_offset[f];
}
// The pairs of rows a and b of values in rows of one stride.
LANES_INLINE v4_t pair_rows(const double* base, std::size_t stride, std::uint32_t a, std::uint32_t b)
{
  return four_of(lanes::load<v2_t>(base + a * stride), lanes::load<v2_t>(base + b * stride));
}
// A gradient row: x, y, z of the first variable, then of the second.
LANES_INLINE void store_gradient_row(const scalar_rows_t& r, std::uint32_t c, const v2_t& x, const v2_t& y,
                                     const v2_t& z)
{
  double* row = r.grad.x.base[0] + c * static_cast<std::size_t>(r.grad.x.stride[0]);
  lanes::store(row, __builtin_shufflevector(x, y, 0, 2));
  lanes::store(row + 2, __builtin_shufflevector(z, x, 0, 3));
  lanes::store(row + 4, __builtin_shufflevector(y, z, 1, 3));
}

template <bool TwoD, by Method>
LANES_INLINE bool venka_two_cells(const grid_t& g, const scalar_rows_t& r, const flag_word_t* words, double b,
                                  double width, const v4_t& s2, const v4_t& threshold, const axis_mask_t& mask,
                                  std::uint32_t c0, std::uint32_t c1)
{
  const uns_run_t run0 = uns_run_of(g.cell_face_offset, c0), run1 = uns_run_of(g.cell_face_offset, c1);
  if (run0.count != run1.count) return false;
  const std::uint32_t n = run0.count;
  const std::uint32_t* faces0 = g.cell_face + run0.first;
  const std::uint32_t* faces1 = g.cell_face + run1.first;
  const bool by_cells = Method == by::cells || (words && (words[c0].flags & CELL_FLAG_WALL_EDGE));
  if (by_cells != (Method == by::cells || (words && (words[c1].flags & CELL_FLAG_WALL_EDGE)))) return false;
  if (!by_cells)
    for (std::uint32_t i = 0; i < n; ++i)
      if (face_node_count(g, faces0[i]) != face_node_count(g, faces1[i])) return false;
  const double* q = r.q.base[0];
  const std::size_t q_stride = r.q.stride[0];
  const v4_t qc = pair_rows(q, q_stride, c0, c1);
  const v4_t zero = {0.0, 0.0, 0.0, 0.0};
  v4_t qmin = qc, qmax = qc, sx = zero, sy = zero, sz = zero;
  const double* node = r.node.base[0];
  const std::size_t node_stride = r.node.stride[0];
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t f0 = faces0[i], f1 = faces1[i];
    const across_t x0 = across(g, f0, c0), x1 = across(g, f1, c1);
    const v4_t qm = pair_rows(q, q_stride, x0.cell, x1.cell);
    qmin = qmin < qm ? qmin : qm;
    qmax = qmax > qm ? qmax : qm;
    v4_t e;
    double a0, a1;
    if (by_cells) {
      e = qm + qc;
      a0 = x0.area;
      a1 = x1.area;
    } else {
      const std::uint32_t count = face_node_count(g, f0);
      const std::uint32_t* nodes0 = g.face_node + g.face_node_offset[f0];
      const std::uint32_t* nodes1 = g.face_node + g.face_node_offset[f1];
      if (count == 4) {
        e = ((zero + pair_rows(node, node_stride, nodes0[0], nodes1[0])) +
             pair_rows(node, node_stride, nodes0[1], nodes1[1])) +
            pair_rows(node, node_stride, nodes0[2], nodes1[2]);
        e = e + pair_rows(node, node_stride, nodes0[3], nodes1[3]);
        a0 = x0.area / 4.0;
        a1 = x1.area / 4.0;
      } else {
        e = zero;
        for (std::uint32_t p = 0; p < count; ++p) e = e + pair_rows(node, node_stride, nodes0[p], nodes1[p]);
        a0 = x0.area / static_cast<double>(count);
        a1 = x1.area / static_cast<double>(count);
      }
    }
    const double* n0 = x0.geometry + ZONE_FACE_NX;
    const double* n1 = x1.geometry + ZONE_FACE_NX;
    sx = sx + four_of(a0 * n0[0], a1 * n1[0]) * e;
    sy = sy + four_of(a0 * n0[1], a1 * n1[1]) * e;
    sz = sz + four_of(a0 * n0[2], a1 * n1[2]) * e;
  }
  const double* xc0 = g.cells.of(c0);
  const double* xc1 = g.cells.of(c1);
  const double v0 = xc0[ZONE_CELL_VOLUME], v1 = xc1[ZONE_CELL_VOLUME];
  const v4_t scale = by_cells ? four_of(1.0 / (2.0 * v0), 1.0 / (2.0 * v1)) : four_of(1.0 / v0, 1.0 / v1);
  const v4_t gx = mask.on[0] ? sx * scale : zero;
  const v4_t gy = mask.on[1] ? sy * scale : zero;
  const v4_t gz = mask.on[2] ? sz * scale : zero;
  store_gradient_row(r, c0, low(gx), low(gy), low(gz));
  store_gradient_row(r, c1, high(gx), high(gy), high(gz));
  const v4_t eps2 = four_of(limiter_venka_smoothing<TwoD>(xc0[ZONE_CELL_VOLUME], b, width),
                            limiter_venka_smoothing<TwoD>(xc1[ZONE_CELL_VOLUME], b, width)) *
                    s2;
  const v4_t dmax = qmax - qc, dmin = qmin - qc;
  v4_t phi = {1.0, 1.0, 1.0, 1.0};
  for (std::uint32_t i = 0; i < n; ++i) {
    const double* xf0 = g.faces.of(faces0[i]);
    const double* xf1 = g.faces.of(faces1[i]);
    const v4_t d0 = four_of(xf0[ZONE_FACE_X] - xc0[ZONE_CELL_X], xf1[ZONE_FACE_X] - xc1[ZONE_CELL_X]);
    const v4_t d1 = four_of(xf0[ZONE_FACE_Y] - xc0[ZONE_CELL_Y], xf1[ZONE_FACE_Y] - xc1[ZONE_CELL_Y]);
    const v4_t d2 = four_of(xf0[ZONE_FACE_Z] - xc0[ZONE_CELL_Z], xf1[ZONE_FACE_Z] - xc1[ZONE_CELL_Z]);
    const v4_t dm = gx * d0 + gy * d1 + gz * d2;
    const auto bounded = dm * dm > threshold;
    const v4_t dp = dm > zero ? dmax : dmin;
    const v4_t limited = bounded ? limiter_venkatakrishnan(dp, dm, eps2) : phi;
    phi = phi < limited ? phi : limited;
  }
  const v4_t one = {1.0, 1.0, 1.0, 1.0};
  const v4_t positive = phi > zero ? phi : zero;
  const v4_t unit = positive < one ? positive : one;
  lanes::store(r.phi.base[0] + c0 * static_cast<std::size_t>(r.phi.stride[0]), low(unit));
  lanes::store(r.phi.base[0] + c1 * static_cast<std::size_t>(r.phi.stride[0]), high(unit));
  return true;
}

// The cells of a paired list two at a time where their loops run alike,
// else one at a time in pairs.
template <bool TwoD, by Method>
__attribute__((target("avx2"))) void venka_pair_cells_avx2(const grid_t& g, const scalar_rows_t& r,
                                                           const flag_word_t* words, double b, double width,
                                                           const v2_t& s2, const v2_t& threshold,
                                                           const axis_mask_t& mask, zone_range_t cells)
{
  const v4_t s2_four = four_of(s2, s2), threshold_four = four_of(threshold, threshold);
  const auto step = static_cast<std::uint32_t>(cells.stride);
  std::uint32_t c = cells.first, i = 0;
  for (; i + 1 < cells.count; i += 2, c += 2 * step) {
    if (venka_two_cells<TwoD, Method>(g, r, words, b, width, s2_four, threshold_four, mask, c, c + step)) continue;
    venka_pair_cell<TwoD, Method>(g, r, words, b, width, s2, threshold, mask, c);
    venka_pair_cell<TwoD, Method>(g, r, words, b, width, s2, threshold, mask, c + step);
  }
  if (i < cells.count) venka_pair_cell<TwoD, Method>(g, r, words, b, width, s2, threshold, mask, c);
}
#endif

template <bool TwoD, by Method>
inline void venka_scalars_cell(const grid_t& g, const scalar_rows_t& r, const flag_word_t* words, double b,
                               double width, const double* s2, const double* threshold, const axis_mask_t& mask,
                               std::uint32_t c)
{
  constexpr std::uint32_t n = kScalars;
  const uns_run_t run = uns_run_of(g.cell_face_offset, c);
  const std::uint32_t* faces = g.cell_face + run.first;
  const bool by_cells = Method == by::cells || (words && (words[c].flags & CELL_FLAG_WALL_EDGE));
  double qc[n], qmin[n], qmax[n], sx[n], sy[n], sz[n];
  for (std::uint32_t k = 0; k < n; ++k) {
    qc[k] = qmin[k] = qmax[k] = r.q.at(k, c);
    sx[k] = sy[k] = sz[k] = 0.0;
  }
  for (std::uint32_t i = 0; i < run.count; ++i) {
    const std::uint32_t f = faces[i];
    const across_t x = across(g, f, c);
    double qm[n];
    for (std::uint32_t k = 0; k < n; ++k) {
      qm[k] = r.q.at(k, x.cell);
      qmin[k] = lower_of(qmin[k], qm[k]);
      qmax[k] = higher_of(qmax[k], qm[k]);
    }
    if (by_cells) {
      const double* normal = x.geometry + ZONE_FACE_NX;
      const double ax = x.area * normal[0], ay = x.area * normal[1], az = x.area * normal[2];
      for (std::uint32_t k = 0; k < n; ++k) {
        const double e = qm[k] + qc[k];
        sx[k] += ax * e;
        sy[k] += ay * e;
        sz[k] += az * e;
      }
    } else {
      const std::uint32_t p0 = g.face_node_offset[f], p1 = g.face_node_offset[f + 1];
      const double a = x.area / static_cast<double>(p1 - p0);
      const double* normal = x.geometry + ZONE_FACE_NX;
      const double ax = a * normal[0], ay = a * normal[1], az = a * normal[2];
      double s[n];
      for (std::uint32_t k = 0; k < n; ++k) s[k] = 0.0;
      for (std::uint32_t p = p0; p < p1; ++p)
        for (std::uint32_t k = 0; k < n; ++k) s[k] += r.node.at(k, g.face_node[p]);
      for (std::uint32_t k = 0; k < n; ++k) {
        sx[k] += ax * s[k];
        sy[k] += ay * s[k];
        sz[k] += az * s[k];
      }
    }
  }
  const double* xc = g.cells.of(c);
  const double scale = by_cells ? 1.0 / (2.0 * xc[ZONE_CELL_VOLUME]) : 1.0 / xc[ZONE_CELL_VOLUME];
  double gx[n], gy[n], gz[n], phi[n];
  for (std::uint32_t k = 0; k < n; ++k) {
    gx[k] = mask.on[0] ? sx[k] * scale : 0.0;
    gy[k] = mask.on[1] ? sy[k] * scale : 0.0;
    gz[k] = mask.on[2] ? sz[k] * scale : 0.0;
    r.grad.x.at(k, c) = gx[k];
    r.grad.y.at(k, c) = gy[k];
    r.grad.z.at(k, c) = gz[k];
    phi[k] = 1.0;
  }
  const double e = limiter_venka_smoothing<TwoD>(xc[ZONE_CELL_VOLUME], b, width);
  for (std::uint32_t i = 0; i < run.count; ++i) {
    const double* xf = g.faces.of(faces[i]);
    const double d[3] = {xf[ZONE_FACE_X] - xc[ZONE_CELL_X], xf[ZONE_FACE_Y] - xc[ZONE_CELL_Y],
                         xf[ZONE_FACE_Z] - xc[ZONE_CELL_Z]};
    for (std::uint32_t k = 0; k < n; ++k) {
      const double dm = gx[k] * d[0] + gy[k] * d[1] + gz[k] * d[2];
      if (!(dm * dm > threshold[k])) continue;
      const double dp = (dm > 0.0 ? qmax[k] : qmin[k]) - qc[k];
      phi[k] = lower_of(phi[k], limiter_venkatakrishnan(dp, dm, e * s2[k]));
    }
  }
  // venka's unit interval: a NaN stored as 0.
  for (std::uint32_t k = 0; k < n; ++k) r.phi.at(k, c) = phi[k] > 0.0 ? (phi[k] < 1.0 ? phi[k] : 1.0) : 0.0;
}

// The rows of two variables when the lists name the same variables: the
// same gradient slots, and the gradient's cell values (read by cells, and by
// nodes at wall-edge cells) those the limiter reads.
bool scalar_rows_of(zone_worker_t* w, by method, source gradient_from, source limiter_from,
                    const gradient_list_t& gl, const limiter_list_t& ll, scalar_rows_t* out)
{
  if (gl.n != kScalars || ll.n != kScalars) return false;
  const zone_field_t* value = values_of(w, limiter_from).cell;
  const zone_field_t* gradient_value = values_of(w, gradient_from).cell;
  const zone_field_t* node = values_of(w, source::values).node;
  for (std::uint32_t k = 0; k < kScalars; ++k) {
    if (ll.gradient_slots[k] != gl.gradient_slots[k] || !value[ll.slots[k]]) return false;
    if (gradient_value[gl.slots[k]] != value[ll.slots[k]]) return false;
    if (method == by::nodes && !node[gl.node_slots[k]]) return false;
  }
  take_fields(value, kScalars, ll.slots, &out->q);
  if (method == by::nodes) take_fields(node, kScalars, gl.node_slots, &out->node);
  take_gradients(w->zone, kScalars, gl.gradient_slots, &out->grad);
  take_outputs(w->zone, kScalars, ll.phi_slots, 0, &out->phi);
  for (std::uint32_t k = 0; k < kScalars; ++k)
    if (!out->grad.x.base[k] || !out->grad.y.base[k] || !out->grad.z.base[k] || !out->phi.base[k]) return false;
  out->paired = paired(*out, method);
  return true;
}

template <by Method, source GradientFrom, source LimiterFrom>
bool scalars_fit(zone_worker_t* w, const gradient_list_t& gl, const limiter_list_t& ll)
{
  scalar_rows_t rows;
  return scalar_rows_of(w, Method, GradientFrom, LimiterFrom, gl, ll, &rows);
}

template <by Method, source GradientFrom, bool TwoD, source LimiterFrom>
success_t venka_fused_scalars(zone_worker_t* w, zone_range_t cells, const gradient_list_t& gl,
                              const limiter_list_t& ll)
{
  scalar_rows_t rows;
  if (!scalar_rows_of(w, Method, GradientFrom, LimiterFrom, gl, ll, &rows))
    return gradient_kernel<Method, GradientFrom>()(w, cells, gl) && limiter_kernel<TwoD, LimiterFrom>()(w, cells, ll);
  const grid_t g = grid_of(w->zone);
  const axis_mask_t mask = axis_mask();
  const auto* words = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
  const double b = ll.settings->venka_k / ll.l_ref, width = g_zone_2d_width;
  double s2[kScalars], threshold[kScalars];
  for (std::uint32_t k = 0; k < kScalars; ++k) {
    s2[k] = ll.scale[k] * ll.scale[k];
    threshold[k] = LIMITER_VENKA_THRESHOLD * s2[k];
  }
  std::uint32_t c = cells.first;
  if (rows.paired) {
    const v2_t s2_pair = lanes::load<v2_t>(s2), threshold_pair = lanes::load<v2_t>(threshold);
#if defined(__x86_64__) && defined(__GNUC__)
    if (lanes::avx2_forms()) {
      venka_pair_cells_avx2<TwoD, Method>(g, rows, words, b, width, s2_pair, threshold_pair, mask, cells);
      return KAVEX_SUCCESS;
    }
#endif
    for (std::uint32_t i = 0; i < cells.count; ++i, c += static_cast<std::uint32_t>(cells.stride))
      venka_pair_cell<TwoD, Method>(g, rows, words, b, width, s2_pair, threshold_pair, mask, c);
    return KAVEX_SUCCESS;
  }
  for (std::uint32_t i = 0; i < cells.count; ++i, c += static_cast<std::uint32_t>(cells.stride))
    venka_scalars_cell<TwoD, Method>(g, rows, words, b, width, s2, threshold, mask, c);
  return KAVEX_SUCCESS;
}

// The pairs that have a fused kernel, one per layout.
struct fused_pair_t {
  gradient_kernel_f gradient;
  limiter_kernel_f limiter;
  reconstruction_kernel_f fused[RECONSTRUCTION_LAYOUTS];
  bool (*fits[RECONSTRUCTION_LAYOUTS])(zone_worker_t* w, const gradient_list_t& gl, const limiter_list_t& ll);
};

template <by Method, source GradientFrom, bool TwoD, source LimiterFrom>
constexpr fused_pair_t fused_pair()
{
  static_assert(static_cast<int>(reconstruction_layout_e::mean_flow) == 0 &&
                static_cast<int>(reconstruction_layout_e::equilibrium_gas) == 1 &&
                static_cast<int>(reconstruction_layout_e::two_scalars) == 2 && RECONSTRUCTION_LAYOUTS == 3);
  return {gradient_kernel<Method, GradientFrom>(),
          limiter_kernel<TwoD, LimiterFrom>(),
          {venka_fused<Method, GradientFrom, TwoD, LimiterFrom, reconstruction_layout_e::mean_flow>,
           venka_fused<Method, GradientFrom, TwoD, LimiterFrom, reconstruction_layout_e::equilibrium_gas>,
           venka_fused_scalars<Method, GradientFrom, TwoD, LimiterFrom>},
          {lists_fit<Method, GradientFrom, LimiterFrom, reconstruction_layout_e::mean_flow>,
           lists_fit<Method, GradientFrom, LimiterFrom, reconstruction_layout_e::equilibrium_gas>,
           scalars_fit<Method, GradientFrom, LimiterFrom>}};
}

// Green-Gauss by nodes or cells (either row) with venka.3d or venka.2d (either row).
constexpr fused_pair_t kFusedPairs[] = {
    fused_pair<by::nodes, source::values, false, source::values>(),
    fused_pair<by::nodes, source::values, false, source::zone>(),
    fused_pair<by::nodes, source::values, true, source::values>(),
    fused_pair<by::nodes, source::values, true, source::zone>(),
    fused_pair<by::nodes, source::zone, false, source::values>(),
    fused_pair<by::nodes, source::zone, false, source::zone>(),
    fused_pair<by::nodes, source::zone, true, source::values>(),
    fused_pair<by::nodes, source::zone, true, source::zone>(),
    fused_pair<by::cells, source::values, false, source::values>(),
    fused_pair<by::cells, source::values, false, source::zone>(),
    fused_pair<by::cells, source::values, true, source::values>(),
    fused_pair<by::cells, source::values, true, source::zone>(),
    fused_pair<by::cells, source::zone, false, source::values>(),
    fused_pair<by::cells, source::zone, false, source::zone>(),
    fused_pair<by::cells, source::zone, true, source::values>(),
    fused_pair<by::cells, source::zone, true, source::zone>(),
};

}  // namespace

reconstruction_pair_t sys_uns_reconstruction_pair(gradient_kernel_f gradient, limiter_kernel_f limiter,
                                                  reconstruction_layout_e layout)
{
  reconstruction_pair_t pair{gradient, limiter, nullptr};
  for (const fused_pair_t& p : kFusedPairs)
    if (p.gradient == gradient && p.limiter == limiter) pair.fused = p.fused[static_cast<int>(layout)];
  return pair;
}

bool sys_uns_reconstruction_cellwise(const system_t* s)
{
  if (!s) return false;
  const reconstruction_pair_t pair =
      sys_uns_reconstruction_pair(g_gradient_table[GRADIENT_METHODS + s->cell_gradient % GRADIENT_METHODS],
                                  g_limiter_table_stack[s->limiter.kind]);
  return pair.fused != nullptr;
}

bool sys_uns_reconstruction_fuses(zone_worker_t* worker, const reconstruction_pair_t& pair,
                                  const gradient_list_t& gradients, const limiter_list_t& limited)
{
  for (const fused_pair_t& p : kFusedPairs)
    for (int l = 0; l < RECONSTRUCTION_LAYOUTS; ++l)
      if (pair.fused && pair.fused == p.fused[l]) return p.fits[l](worker, gradients, limited);
  return false;
}
