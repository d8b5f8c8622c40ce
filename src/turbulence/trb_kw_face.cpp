// The face kernels of the k-omega systems: convective and diffusive fluxes
// of rho k and rho omega, their face Jacobians, the pinning of wall-function
// cells, and their selectors.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/global_settings.h"
#include "flux/flx_trb_face.h"
#include "flux/jac_trb_kw.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "models/sys_mf_diffusive.h"
#include "numerics/geom_face_gradient.h"
#include "numerics/lanes.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_residual.h"
#include "turbulence/trb_kw.h"
#include "turbulence/trb_kw_face_kernels.h"
#include "turbulence/trb_kw_flow.h"
#include "zone/zone_stack.h"

namespace {

// Entry e = 0 is k and e = 1 is omega in both tables, the order in which every kernel here writes
// its two outputs per face. diff_view_t::of reads both tables with one index, so a swap in only
// one of them would pair the cell values of k with the node values of omega.
constexpr std::uint32_t kValues[2] = {ZONE_SLOT_K, ZONE_SLOT_OMEGA};
constexpr std::uint32_t kNodes[2] = {ZONE_NODE_K, ZONE_NODE_OMEGA};
// Applied to reconstructed values only: at first order the cell values pass through as they are. A
// NaN also fails the comparison s > kFaceFloor and becomes the floor.
constexpr double kFaceFloor = 1e-20;

// ---- convective fluxes -------------------------------------------------------------

struct conv_view_t {
  zone_field_t mass, k, w;
  zone_field_t grad[2][3], phi[2];
  zone_cell_geometry_t cells;
  zone_face_geometry_t faces;
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;
  // Gathers pointers without testing them, so a kernel must call complete() before it reads a
  // value. The component loop relies on the x, y and z slots of each gradient being consecutive,
  // and the omega limiter is taken from the slot right after that of k.
  static conv_view_t of(const zone_worker_t* wk)
  {
    const zone_field_t* c = wk->pack->cell;
    conv_view_t v{};
    v.mass = wk->zone->stack.face[ZONE_FACE_MASS_FLUX];
    v.k = c[ZONE_SLOT_K];
    v.w = c[ZONE_SLOT_OMEGA];
    for (int d = 0; d < 3; ++d) {
      v.grad[0][d] = c[ZONE_SLOT_GRAD_K + d];
      v.grad[1][d] = c[ZONE_SLOT_GRAD_OMEGA + d];
    }
    v.phi[0] = c[ZONE_SLOT_TRB_LIMITER];
    v.phi[1] = c[ZONE_SLOT_TRB_LIMITER + 1];
    v.cells = zone_cell_geometry(wk->zone);
    v.faces = zone_face_geometry(wk->zone);
    v.cell_0 = wk->pack->face_cell_0;
    v.cell_1 = wk->pack->face_cell_1;
    return v;
  }
  // First order needs only the mass flux, k and omega. Gradients and limiters are asked for at
  // second order alone, so a first-order run may leave them unset. The kernels return 0 when this
  // fails, before anything is written.
  bool complete(bool second) const
  {
    if (!mass || !k || !w) return false;
    if (!second) return true;
    for (const auto& g : grad)
      if (!g[0] || !g[1] || !g[2]) return false;
    return phi[0] && phi[1];
  }
  // Whether omega lies right after k in the cell rows and the limiter rows,
  // and the gradients in one row x, y, z of k, then of omega (the system's
  // storage): a side is then reconstructed in the two lanes of a vector.
  bool paired() const
  {
    // True when b starts by doubles after a and advances with the same stride from cell to cell,
    // so that one pointer reaches both. With k at p and a stride of 40, omega must sit at p + 1,
    // also with stride 40.
    const auto next = [](const zone_field_t& a, const zone_field_t& b, std::ptrdiff_t by) {
      return b.base == a.base + by && b.stride == a.stride;
    };
    // The tests fix the gradient row as k_x, k_y, k_z, omega_x, omega_y, omega_z at offsets 0 to
    // 5. The paired branch of side() reads exactly g[0] to g[5] from the first pointer, so a
    // layout that fails one test has to take the scalar branch.
    return next(k, w, 1) && next(phi[0], phi[1], 1) && next(grad[0][0], grad[0][1], 1) &&
           next(grad[0][0], grad[0][2], 2) && next(grad[0][0], grad[1][0], 3) && next(grad[0][0], grad[1][1], 4) &&
           next(grad[0][0], grad[1][2], 5);
  }
  // k and omega of cell c's side of face f: the cell's, or reconstructed to
  // the face centroid with the limited gradient (floored at 1e-20).
  template <bool Second, bool Paired = false>
  void side(std::uint32_t c, std::uint32_t f, double out[2]) const
  {
    if constexpr (Second && Paired) {
      // The operations below per lane.
      using v2_t = lanes::pair_t;
      const double* xc = cells.of(c) + ZONE_CELL_X;
      const double* xf = faces.of(f) + ZONE_FACE_X;
      const double d0 = xf[0] - xc[0], d1 = xf[1] - xc[1], d2 = xf[2] - xc[2];
      const double* g = grad[0][0].base + std::size_t{c} * grad[0][0].stride;
      // Lane 0 belongs to k and lane 1 to omega. The x components of the two gradients lie three
      // doubles apart in the row, hence g[0] with g[3], g[1] with g[4] and g[2] with g[5].
      const v2_t gx = {g[0], g[3]}, gy = {g[1], g[4]}, gz = {g[2], g[5]};
      const v2_t q = lanes::load<v2_t>(k.base + std::size_t{c} * k.stride);
      const v2_t limiter = lanes::load<v2_t>(phi[0].base + std::size_t{c} * phi[0].stride);
      const v2_t s = q + limiter * (gx * lanes::splat(d0) + gy * lanes::splat(d1) + gz * lanes::splat(d2));
      const v2_t floor = lanes::splat(kFaceFloor);
      // The choice is made per lane: if k extrapolates to -0.1 and omega to 50, the stored pair is
      // 1e-20 and 50.
      lanes::store(out, s > floor ? s : floor);
      return;
    }
    out[0] = k[c];
    out[1] = w[c];
    if constexpr (Second) {
      const double* xc = cells.of(c) + ZONE_CELL_X;
      const double* xf = faces.of(f) + ZONE_FACE_X;
      const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
      for (int e = 0; e < 2; ++e) {
        // For a cell value of 2, a limiter of 0.5, a gradient (4, 0, 0) and a face centroid 0.1
        // away in x, s = 2 + 0.5 * 0.4 = 2.2. A limiter of 0 gives back the cell value, still
        // subject to the floor.
        const double s = out[e] + phi[e][c] * (grad[e][0][c] * d[0] + grad[e][1][c] * d[1] + grad[e][2][c] * d[2]);
        out[e] = s > kFaceFloor ? s : kFaceFloor;
      }
    }
  }
};

// The second-order form tests the storage layout once per batch and hands the whole batch to the
// paired form if it fits. That form skips the test at compile time, so the call goes one level
// deep at most.
template <bool Second, bool Paired = false>
success_t conv(zone_worker_t* wk, std::uint32_t first, std::uint32_t count)
{
  const conv_view_t v = conv_view_t::of(wk);
  double* out = wk->out_cell;
  if (!out || !v.complete(Second)) return 0;
  if constexpr (Second && !Paired) {
    if (v.paired()) return conv<true, true>(wk, first, count);
  }
  for (std::uint32_t f = first; f < first + count; ++f) {
    double L[2], R[2];
    v.side<Second, Paired>(v.cell_0[f], f, L);
    v.side<Second, Paired>(v.cell_1[f], f, R);
    // The sign refers to the stored face: L comes from cell_0 and R from cell_1. A flux of exactly
    // zero passes false as the upwind flag.
    const double m = v.mass[f];
    // The output is indexed from the start of the batch, while geometry and connectivity use the
    // face number in the zone. With first = 100, face 103 writes entries 6 and 7.
    double* o = out + 2 * std::size_t{f - first};
    // The flow's mass flux carries the values of its upwind side.
    flx_trb_carry<2>(flx_trb_upwind(m, m > 0.0), L, R, o);
  }
  return 1;
}

// ---- diffusive fluxes --------------------------------------------------------------

enum class method_e { thin_layer, hasselbacher, diamond };

// Everything the diffusive kernels and Jacobians read, gathered once per batch. The cell values of
// k and omega appear twice, as fields for the difference between two cells and as base and stride
// for the diamond routines. Which members must be present depends on the method, see complete().
struct diff_view_t {
  trb_kw_face_view_t face;
  zone_field_t k, w;
  zone_field_t grad[2][3];
  zone_cell_geometry_t cells;
  zone_face_geometry_t geometry;
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;
  geom_values_t cell_values[2], node_values[2];
  const std::uint32_t* node_list;
  const std::uint32_t* node_offset;
  const face_edge_weight_t* weights;
  bool paired;  // omega right after k in the cell rows and the node rows (the system's storage)

  static diff_view_t of(const zone_worker_t* wk, bool sst)
  {
    const zone_field_t* c = wk->pack->cell;
    diff_view_t v{};
    v.face = trb_kw_face_view_t::of(wk, sst);
    v.k = c[ZONE_SLOT_K];
    v.w = c[ZONE_SLOT_OMEGA];
    for (int d = 0; d < 3; ++d) {
      v.grad[0][d] = c[ZONE_SLOT_GRAD_K + d];
      v.grad[1][d] = c[ZONE_SLOT_GRAD_OMEGA + d];
    }
    v.cells = zone_cell_geometry(wk->zone);
    v.geometry = zone_face_geometry(wk->zone);
    v.cell_0 = wk->pack->face_cell_0;
    v.cell_1 = wk->pack->face_cell_1;
    for (int e = 0; e < 2; ++e) {
      const zone_field_t& cv = c[kValues[e]];
      const zone_field_t& nv = wk->pack->node[kNodes[e]];
      v.cell_values[e] = {cv.base, cv.stride};
      v.node_values[e] = {nv.base, nv.stride};
    }
    v.node_list = wk->zone->face_node_list;
    v.node_offset = wk->pack->face_node_offset;
    v.weights = static_cast<const face_edge_weight_t*>(wk->zone->diamond.data);
    const auto side_by_side = [](const geom_values_t* x) {
      return x[1].base == x[0].base + 1 && x[1].stride == x[0].stride;
    };
    // Both the cell rows and the node rows must have omega next to k, because the pair routine
    // receives only the k entries and reaches omega through them. Otherwise gradients() passes
    // both entries to the general routine.
    v.paired = side_by_side(v.cell_values) && side_by_side(v.node_values);
    return v;
  }
  // kept: the face viscosities come from the flow's fluxes of the pass.
  bool complete(method_e m, bool kept = false) const
  {
    // The two sources of face viscosities have different needs, so kept has to match the accessor
    // used later: of_kept_face after kept(), of_face after complete(). Beyond that, thin layer
    // needs only k and omega, hasselbacher the six cell gradients, and diamond the node values,
    // node lists and weights.
    if (!(kept ? face.kept() : face.complete()) || !k || !w) return false;
    if (m == method_e::hasselbacher)
      for (const auto& g : grad)
        if (!g[0] || !g[1] || !g[2]) return false;
    if (m == method_e::diamond)
      return node_values[0].base && node_values[1].base && node_list && node_offset && weights;
    return true;
  }
  // The face gradients of k and omega by the method.
  template <method_e Method>
  [[gnu::always_inline]] void gradients(std::uint32_t f, std::uint32_t a, std::uint32_t b, const double* n,
                                        double gk[3], double gw[3]) const
  {
    double* out[2] = {gk, gw};
    if constexpr (Method == method_e::diamond) {
      // The nodes of face f run from node_offset[f] up to, not including, node_offset[f + 1], so
      // the offsets need one entry past the last face. Offsets 8 and 12 mean four nodes starting
      // at entry 8. The weights are reached with the same offset.
      const std::uint32_t first = node_offset[f];
      const geom_diamond_face_t df{node_list + first, node_offset[f + 1] - first,
                                   reinterpret_cast<const double*>(weights + first), 6};
      if (paired)
        geom_face_diamond_gradient_pair(df, a, b, cell_values[0], node_values[0], gk, gw);
      else
        geom_face_diamond_gradient_of<2>(df, a, b, cell_values, node_values, out);
      return;
    }
    const double* xa = cells.of(a) + ZONE_CELL_X;
    const double* xb = cells.of(b) + ZONE_CELL_X;
    // Distance and value difference both run from a to b and must keep the same direction, or the
    // gradient changes sign. With k = 3 in a and 5 in b, s[0] = 2 goes with xb - xa; exchanging
    // the cells negates both.
    const double d[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
    const double s[2] = {k[b] - k[a], w[b] - w[a]};
    // Thin layer builds the gradient from the normal, the distance and the two differences alone.
    // The other branch also collects the cell gradients of both sides, which is why complete()
    // insists on them only for that method.
    if constexpr (Method == method_e::thin_layer) {
      geom_face_normal_scaled(n, d, 2, s, out);
    } else {
      double ga[2][3], gb[2][3];
      for (int e = 0; e < 2; ++e)
        for (int i = 0; i < 3; ++i) {
          ga[e][i] = grad[e][i][a];
          gb[e][i] = grad[e][i][b];
        }
      const double* pa[2] = {ga[0], ga[1]};
      const double* pb[2] = {gb[0], gb[1]};
      geom_plane_project_midpoints(d, 2, s, pa, pb, out);
    }
  }
};

// The fluxes of faces [first, end) one at a time; o the first one's.
template <method_e Method, bool Sst, bool Kept>
[[gnu::always_inline]] inline void diff_faces(const diff_view_t& v, std::uint32_t first, std::uint32_t end, double* o)
{
  // o moves by two doubles per face and starts at the first face given, not at the start of the
  // batch. A caller that handles only a tail has to advance the pointer itself, as sst_diff_faces
  // does.
  for (std::uint32_t f = first; f < end; ++f, o += 2) {
    const std::uint32_t a = v.cell_0[f], b = v.cell_1[f];
    const double* n = v.geometry.of(f) + ZONE_FACE_NX;
    double gk[3], gw[3];
    v.gradients<Method>(f, a, b, n, gk, gw);
    const trb_kw_face_t x = Kept ? v.face.of_kept_face(a, b, f) : v.face.of_face(a, b, f);
    if constexpr (Sst)
      flx_trb_kw_diff_sst(x.mu, x.mu_t, x.rho, x.k, x.w, x.d, gk, gw, n, o);
    else
      flx_trb_kw_diff_tnt(x.mu, x.mu_t, gk, gw, n, o);
  }
}

// SST: faces f0 .. f0 + width - 1 with their blending function F1, their
// diffusivities and fluxes in the lanes of V, the gradients and face values
// one face at a time as diff_faces forms them: the same fluxes bit for bit.
template <class V, method_e Method, bool Kept>
[[gnu::always_inline]] inline void sst_faces_in_lanes(const diff_view_t& v, std::uint32_t f0, double* o)
{
  constexpr unsigned width = lanes::width<V>;
  V rho, mu, mu_t, k, w, d, gk[3], gw[3], n[3];
  // Connectivity, gradients and face values are read face by face and spread over the lanes, lane
  // l holding face f0 + l. All lanes must be filled before the blending function is formed, as it
  // works on whole vectors; a partly filled group would bring in undefined values.
  for (unsigned l = 0; l < width; ++l) {
    const std::uint32_t f = f0 + l, a = v.cell_0[f], b = v.cell_1[f];
    const double* nf = v.geometry.of(f) + ZONE_FACE_NX;
    double face_gk[3], face_gw[3];
    v.gradients<Method>(f, a, b, nf, face_gk, face_gw);
    const trb_kw_face_t x = Kept ? v.face.of_kept_face(a, b, f) : v.face.of_face(a, b, f);
    rho[l] = x.rho;
    mu[l] = x.mu;
    mu_t[l] = x.mu_t;
    k[l] = x.k;
    w[l] = x.w;
    d[l] = x.d;
    for (int c = 0; c < 3; ++c) {
      gk[c][l] = face_gk[c];
      gw[c][l] = face_gw[c];
      n[c][l] = nf[c];
    }
  }
  const V f1 = sst_blending_f1_of<V>(gk, gw, rho, mu, k, w, d);
  V out[2];
  flx_trb_kw_diff_of<V>(trb_kw_diffusivity_sst_of<V>(mu, mu_t, f1), gk, gw, n, out);
  // The vectors hold one variable for several faces, while the output wants k and omega side by
  // side for each face. The third face of a group, l = 2, therefore goes to o[4] and o[5].
  for (unsigned l = 0; l < width; ++l) {
    o[2 * l] = out[0][l];
    o[2 * l + 1] = out[1][l];
  }
}

template <class V, method_e Method, bool Kept>
[[gnu::always_inline]] inline void sst_diff_faces(const diff_view_t& v, std::uint32_t first, std::uint32_t count,
                                                  double* out)
{
  // Full groups go through the lanes and the rest through diff_faces. For count = 10 and four
  // lanes, faces 0 to 7 form two groups and the last two start at out + 16. A count below the
  // width uses the scalar loop alone, and zero does nothing.
  constexpr unsigned width = lanes::width<V>;
  std::uint32_t i = 0;
  for (; i + width <= count; i += width) sst_faces_in_lanes<V, Method, Kept>(v, first + i, out + 2 * i);
  diff_faces<Method, true, Kept>(v, first + i, first + count, out + 2 * i);
}

// The helpers are always inlined, so here their bodies are built with AVX2 instructions although
// the rest of the file need not be. It may be called only after lanes::avx2_forms() has answered
// yes, because a processor without AVX2 would stop on an illegal instruction.
template <method_e Method, bool Kept>
__attribute__((target("avx2"))) void sst_diff_faces_avx2(const diff_view_t& v, std::uint32_t first,
                                                         std::uint32_t count, double* out)
{
  sst_diff_faces<lanes::four_t, Method, Kept>(v, first, count, out);
}

// Checks the view once, then chooses the form for the whole batch. Only SST has forms in lanes,
// four wide with AVX2 and two wide without; TNT goes face by face. On failure it returns 0 with
// the output untouched.
template <method_e Method, bool Sst, bool Kept>
success_t diff(zone_worker_t* wk, std::uint32_t first, std::uint32_t count)
{
  const diff_view_t v = diff_view_t::of(wk, Sst);
  double* out = wk->out_cell;
  if (!out || !v.complete(Method, Kept)) return 0;
  if constexpr (Sst) {
    if (lanes::avx2_forms())
      sst_diff_faces_avx2<Method, Kept>(v, first, count, out);
    else
      sst_diff_faces<lanes::pair_t, Method, Kept>(v, first, count, out);
  } else {
    diff_faces<Method, false, Kept>(v, first, first + count, out);
  }
  return 1;
}

// ---- wall-function cells -------------------------------------------------------------

bool own(const zone_worker_t* w, std::uint32_t c) { return c < w->zone->grid.uns.build.idx_last_own; }

// Clears both variables in the cells on both sides of each face, own or not, whereas zero_petsc
// restricts itself to own cells. A cell met through several faces is cleared again with the same
// result.
success_t zero_set(zone_worker_t* wk, std::uint32_t first, std::uint32_t count, zone_set_e which)
{
  const zone_set_view_t s = zone_set_view(wk, which);
  if (!s) return 0;
  for (std::uint32_t f = first; f < first + count; ++f)
    for (const std::uint32_t c : {wk->pack->face_cell_0[f], wk->pack->face_cell_1[f]})
      s.of(c)[0] = s.of(c)[1] = 0.0;
  return 1;
}

// The single pass: the entries of the face's own cells in the mapped
// right-hand sides or solutions of the two scalar sub-systems.
success_t zero_petsc(zone_worker_t* wk, std::uint32_t first, std::uint32_t count, bool solution)
{
  double* a[2];
  for (int e = 0; e < 2; ++e) {
    // k and omega have a scalar system each, so there are two arrays with one entry per cell
    // instead of one array with pairs. Both are tested before the face loop, so a missing one
    // leaves the other unchanged.
    const petsc_system_t& p = wk->system->petsc_system[e];
    a[e] = solution ? p.x_loc : p.b_loc;
    if (!a[e]) return 0;
  }
  const uns_cell_t* records = wk->zone->grid.uns.cell.data;
  for (std::uint32_t f = first; f < first + count; ++f)
    for (const std::uint32_t c : {wk->pack->face_cell_0[f], wk->pack->face_cell_1[f]})
      if (own(wk, c)) a[0][records[c].petsc_local] = a[1][records[c].petsc_local] = 0.0;
  return 1;
}

}  // namespace

success_t trb_kw_flx_conv(zone_worker_t* w, std::uint32_t first, std::uint32_t count) { return conv<false>(w, first, count); }
success_t trb_kw_flx_conv_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv<true>(w, first, count);
}

namespace {

// The flow the system accompanies: the finite-volume system declared first.
system_t* accompanied_flow() { return system_get(PARALLEL_SOLVER_FV, 0); }

// A frozen flow runs no face pass: its convective kernels of the batch
// leave the mass flux first (their fluxes go to scratch).
template <bool Second>
success_t conv_on_frozen_flow(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  system_t* flow = accompanied_flow();
  // An empty batch succeeds without running the flow's kernels, but a missing flow is a failure
  // even then.
  if (!flow || count == 0) return flow != nullptr;
  // One buffer per thread, which keeps its memory from batch to batch. It is sized by the
  // equations of the flow, not by the two of this system: five equations and 128 faces take 640
  // doubles.
  thread_local std::vector<double> fluxes;
  fluxes.assign(std::size_t{flow->neq} * count, 0.0);
  // This has to run before conv(), which reads the face mass flux these kernels leave behind. If
  // it fails, conv() is not reached, so no flux is formed from an old mass flux.
  if (!sys_uns_run_face_role(w, flow, FPTR_FACE_RHS_CONV, first, count, flow->neq, fluxes.data())) return 0;
  return conv<Second>(w, first, count);
}

}  // namespace

success_t trb_kw_flx_conv_frozen_flow(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_on_frozen_flow<false>(w, first, count);
}
success_t trb_kw_flx_conv_frozen_flow_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_on_frozen_flow<true>(w, first, count);
}

// Each use defines the three gradient methods for one model and one source of face viscosities.
// The generated names are the entries of kDiff below, so a new variant needs a place there as
// well.
#define TRB_KW_DEFINE_DIFF(name, sst, kept)                                                                     \
  success_t trb_kw_flx_diff_##name##_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count)     \
  {                                                                                                            \
    return diff<method_e::thin_layer, sst, kept>(w, first, count);                                             \
  }                                                                                                            \
  success_t trb_kw_flx_diff_##name##_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count)  \
  {                                                                                                            \
    return diff<method_e::hasselbacher, sst, kept>(w, first, count);                                           \
  }                                                                                                            \
  success_t trb_kw_flx_diff_##name##_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count)       \
  {                                                                                                            \
    return diff<method_e::diamond, sst, kept>(w, first, count);                                                \
  }
TRB_KW_DEFINE_DIFF(tnt, false, false)
TRB_KW_DEFINE_DIFF(sst, true, false)
TRB_KW_DEFINE_DIFF(tnt_kept, false, true)
TRB_KW_DEFINE_DIFF(sst_kept, true, true)
#undef TRB_KW_DEFINE_DIFF

success_t trb_kw_face_rhs_zero_wf(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return zero_set(w, first, count, ZONE_SET_RHS);
}
success_t trb_kw_face_delta_zero_wf(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return zero_set(w, first, count, ZONE_SET_DQ);
}
success_t trb_kw_face_rhs_zero_wf_petsc(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return zero_petsc(w, first, count, false);
}
success_t trb_kw_face_delta_zero_wf_petsc(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return zero_petsc(w, first, count, true);
}

// The own cells next to the faces of the zeroing batches, sorted and without repeats. The list is
// kept per thread and returned by reference: a later call on the same thread for another zone or
// other batches overwrites it, so a caller must not hold on to it across such a call.
const std::vector<std::uint32_t>& trb_kw_held_cells(const zone_worker_t* w)
{
  struct cache_t {
    const zone_t* zone = nullptr;
    const void* batches = nullptr;
    std::uint32_t count = 0, faces = 0, own = 0;
    std::vector<std::uint32_t> cells;
  };
  thread_local cache_t cache;
  const zone_batch_list_t& list = w->kernels->face[FPTR_FACE_RHS_ZERO];
  std::uint32_t faces = 0;
  for (std::uint32_t b = 0; b < list.count; ++b) faces += list.data[b].count;
  const std::uint32_t own_end = w->zone->grid.uns.build.idx_last_own;
  // All five values must agree for the stored list to be used again. The total number of faces
  // notices batches that were resized while the list kept its address and length.
  if (cache.zone == w->zone && cache.batches == list.data && cache.count == list.count && cache.faces == faces &&
      cache.own == own_end)
    return cache.cells;
  // The assignment also empties the cell list, so the loops below start afresh.
  cache = {w->zone, list.data, list.count, faces, own_end, {}};
  for (std::uint32_t b = 0; b < list.count; ++b)
    for (std::uint32_t f = list.data[b].first; f < list.data[b].first + list.data[b].count; ++f)
      for (const std::uint32_t c : {w->pack->face_cell_0[f], w->pack->face_cell_1[f]})
        if (own(w, c)) cache.cells.push_back(c);
  // std::unique removes only neighbouring repeats, so the sort has to come first. A cell with two
  // such faces is collected twice: 7, 3, 7 becomes 3, 7, 7 and then 3, 7.
  std::sort(cache.cells.begin(), cache.cells.end());
  cache.cells.erase(std::unique(cache.cells.begin(), cache.cells.end()), cache.cells.end());
  return cache.cells;
}

// ---- face Jacobians ------------------------------------------------------------------------

namespace {

// The faces of a batch seen from the pass's side (w->face_scalar: +1 the
// face's first cell, -1 its second): body(face, own, neighbour, oriented
// normal, dig, odg, face speed); the outputs are zeroed by the pass.
template <class Body>
success_t for_sides(zone_worker_t* w, std::uint32_t first, std::uint32_t count, Body body)
{
  // Any value that is not negative, zero included, counts as the side of the first cell.
  const double sigma = w->face_scalar < 0.0 ? -1.0 : 1.0;
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint32_t* cell_0 = w->pack->face_cell_0;
  const std::uint32_t* cell_1 = w->pack->face_cell_1;
  if (!w->out_cell_0 || !w->out_cell_1 || !w->out_cell) return 0;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const double* nf = g.of(f) + ZONE_FACE_NX;
    // The normal and the roles of the two cells turn together. Seen from cell_1, a stored normal
    // (1, 0, 0) becomes (-1, 0, 0) while cell_1 becomes own, so a body can treat both sides with
    // one formula.
    const double n[3] = {sigma * nf[0], sigma * nf[1], sigma * nf[2]};
    const std::uint32_t own = sigma > 0.0 ? cell_0[f] : cell_1[f];
    const std::uint32_t nb = sigma > 0.0 ? cell_1[f] : cell_0[f];
    const std::size_t at = std::size_t{f - first};
    w->face = f;
    body(f, own, nb, n, w->out_cell_0 + 2 * at, w->out_cell_1 + 2 * at, w->out_cell + 2 * at);
  }
  return 1;
}

// The convective blocks of the residual's own flux (flux/jac_trb_kw.h): the
// flow's mass flux of the face and the values the residual carries, the
// cells' or, at second order, those reconstructed to the face.
template <bool Second>
success_t conv_jacobian(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const conv_view_t v = conv_view_t::of(w);
  const zone_field_t rho = w->pack->cell[ZONE_SLOT_R];
  if (!v.complete(Second) || !rho) return 0;
  return for_sides(w, first, count,
                   [&](std::uint32_t f, std::uint32_t own, std::uint32_t nb, const double*, double* dig, double* odg,
                       double* speed) {
                     // The mass flux is stored for the direction of the face, so it changes sign
                     // when the row belongs to the second cell: 0.3 seen from cell_0 is -0.3 seen
                     // from cell_1. Without this the upwind side would be wrong in half of the
                     // rows.
                     const double m = own == v.cell_0[f] ? v.mass[f] : -v.mass[f];
                     jac_trb_kw_carried_t L{rho[own], {v.k[own], v.w[own]}, {}}, R{rho[nb], {v.k[nb], v.w[nb]}, {}};
                     // Fills the face values left empty in the line above. The scalar form of
                     // side() is used for either storage layout, since it reads the fields one by
                     // one.
                     v.side<Second>(own, f, L.face);
                     v.side<Second>(nb, f, R.face);
                     jac_trb_kw_conv_mass(m, L, R, dig, odg, speed);
                   });
}

// The face values of the diffusive Jacobians and the weights of a face.
template <method_e Method, bool Sst>
success_t diff_jacobian(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const diff_view_t v = diff_view_t::of(w, Sst);
  if (!v.complete(Method) || !v.grad[0][0]) return 0;
  return for_sides(w, first, count,
                   [&](std::uint32_t f, std::uint32_t own, std::uint32_t nb, const double* n, double* dig,
                       double* odg, double*) {
                     const double* xo = v.cells.of(own) + ZONE_CELL_X;
                     const double* xn = v.cells.of(nb) + ZONE_CELL_X;
                     const double* xf = v.geometry.of(f) + ZONE_FACE_X;
                     // The weight is the geometric factor shared by both blocks and by the
                     // wall-normal part of the row. Diamond uses the thin-layer weight, as its
                     // node values do not enter the blocks of the two cells.
                     const double l = Method == method_e::hasselbacher ? jac_trb_hasselbacher_weight(n, xo, xn)
                                                                       : jac_trb_thin_layer_weight(n, xf, xo, xn);
                     // The viscosities are formed anew here, also when the residual takes the ones
                     // kept by the flow; this matches the complete() test above, which leaves kept
                     // at false.
                     const trb_kw_face_t x = v.face.of_face(own, nb, f);
                     const jac_trb_kw_side_t L{v.face.rho[own], v.k[own], v.w[own]};
                     const jac_trb_kw_side_t R{v.face.rho[nb], v.k[nb], v.w[nb]};
                     trb_kw_diffusivity_t D;
                     if constexpr (Sst) {
                       double gk[3], gw[3];
                       for (int i = 0; i < 3; ++i) {
                         // The blending function takes the plain mean of the two cell gradients,
                         // whatever the method: 2 and 4 give 3. The gradient by the method itself
                         // is formed further down, for the cross terms only.
                         gk[i] = 0.5 * (v.grad[0][i][own] + v.grad[0][i][nb]);
                         gw[i] = 0.5 * (v.grad[1][i][own] + v.grad[1][i][nb]);
                       }
                       D = jac_trb_kw_diffusivity_sst(x.mu, x.mu_t, L, R, gk, gw, x.d);
                     } else {
                       D = trb_kw_diffusivity_tnt(x.mu, x.mu_t);
                     }
                     jac_trb_kw_diff_dig(D, L, R, l, dig);
                     jac_trb_kw_diff_odg(D, L, l, odg);
                     if constexpr (Method != method_e::thin_layer) {
                       // The face gradient seen from the row cell: the stored
                       // face's, with the sign of the oriented normal.
                       const std::uint32_t a = w->pack->face_cell_0[f], b = w->pack->face_cell_1[f];
                       // The cells are passed in stored order, as the residual does, and not as
                       // own and neighbour. Node lists and weights belong to the stored face, so
                       // exchanging the cells for the second side would no longer match them.
                       double gk[3], gw[3];
                       v.gradients<Method>(f, a, b, v.geometry.of(f) + ZONE_FACE_NX, gk, gw);
                       jac_trb_kw_diff_dig_cross(x.mu, x.mu_t, L, R, gk, gw, l, n, dig);
                     }
                   });
}

// Only the diagonal block is filled; the off-diagonal one stays at the zeros set by the pass. Just
// the laminar viscosity, the density of the row cell and the thin-layer weight enter, so one
// kernel serves both models.
success_t diff_jacobian_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const diff_view_t v = diff_view_t::of(w, false);
  if (!v.face.complete()) return 0;
  return for_sides(w, first, count,
                   [&](std::uint32_t f, std::uint32_t own, std::uint32_t nb, const double* n, double* dig, double*,
                       double*) {
                     const double l = jac_trb_thin_layer_weight(n, v.geometry.of(f) + ZONE_FACE_X,
                                                                v.cells.of(own) + ZONE_CELL_X,
                                                                v.cells.of(nb) + ZONE_CELL_X);
                     jac_trb_kw_diff_dig_wall(v.face.of_face(own, nb, f).mu, v.face.rho[own], l, dig);
                   });
}

}  // namespace

// ---- selectors --------------------------------------------------------------------------------

namespace {

// A connector face counts as interior even if it carries the boundary flag, so it may keep second
// order and the hasselbacher gradient.
bool boundary(std::uint64_t flags) { return (flags & FACE_FLAG_BOUNDARY) && !(flags & BCF_CONNECTOR); }

// The first two conditions concern the cell that owns the row, the last one the cell across the
// face. Both Jacobian selectors ask this first, so that convection and diffusion leave out the
// same rows.
bool row_not_assembled(std::uint64_t own, std::uint32_t own_type, std::uint64_t other)
{
  return own_type == CELL_TYPE_GHOST || (own & (BCF_NEIG | BCF_CONNECTOR)) || (other & BCF_2D_AXIS);
}

template <method_e Method, bool Sst>
zone_kernel_f diff_jacobian_of()
{
  return diff_jacobian<Method, Sst>;
}

}  // namespace

zone_kernel_f trb_kw_select_face_rhs_conv(zone_worker_t*, std::uint64_t flags)
{
  if (flags & (BCF_NOSLIP | BCF_IMPERMEABLE | BCF_SYMMETRY | BCF_2D_AXIS)) return ZONE_KERNEL_NONE;
  // Boundary faces stay at first order even when the run is of second order.
  // trb_kw_select_face_lhs_conv repeats this condition, and the two must change together, or the
  // blocks would belong to other face values than the residual.
  const bool second = g_spatial_order >= 2 && !boundary(flags);
  const system_t* flow = accompanied_flow();
  if (flow && flow->frozen) return second ? trb_kw_flx_conv_frozen_flow_2nd : trb_kw_flx_conv_frozen_flow;
  return second ? trb_kw_flx_conv_2nd : trb_kw_flx_conv;
}

namespace {

// The diffusive kernels of one model by method.
struct diff_kernels_t {
  zone_kernel_f thin_layer, hasselbacher, diamond;
};

// The first index is the model (0 TNT, 1 SST), the second tells whether the flow keeps the face
// viscosities. For example, kDiff[1][0].diamond is trb_kw_flx_diff_sst_diamond.
constexpr diff_kernels_t kDiff[2][2] = {
    {{trb_kw_flx_diff_tnt_thinlayer, trb_kw_flx_diff_tnt_hasselbacher, trb_kw_flx_diff_tnt_diamond},
     {trb_kw_flx_diff_tnt_kept_thinlayer, trb_kw_flx_diff_tnt_kept_hasselbacher, trb_kw_flx_diff_tnt_kept_diamond}},
    {{trb_kw_flx_diff_sst_thinlayer, trb_kw_flx_diff_sst_hasselbacher, trb_kw_flx_diff_sst_diamond},
     {trb_kw_flx_diff_sst_kept_thinlayer, trb_kw_flx_diff_sst_kept_hasselbacher, trb_kw_flx_diff_sst_kept_diamond}},
};

// The flow the system accompanies (declared first) keeps the face
// viscosities for it.
bool flow_keeps_face_values(const zone_worker_t* w)
{
  const system_t* flow = accompanied_flow();
  // If this system is itself the first finite-volume system, there is no separate flow to keep
  // values for it, and the plain kernels are used.
  return flow != w->system && sys_mf_diffusive_keeps_trb_kw_face_values(flow);
}

}  // namespace

zone_kernel_f trb_kw_select_face_rhs_diff(zone_worker_t* w, std::uint64_t flags)
{
  if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;
  const bool sst = w->system->viscous_model == TRB_KW_SST;
  const diff_kernels_t& k = kDiff[sst ? 1 : 0][flow_keeps_face_values(w) ? 1 : 0];
  const bool skewed = (flags & FACE_FLAG_SKEWED) != 0;
  // Skewed faces fall back to thin layer under either setting. Boundary faces do so only under
  // hasselbacher; diamond still serves them. An unknown setting also ends in thin layer.
  switch (w->system->face_gradient) {
    case 0:  // hasselbacher
      if (!boundary(flags) && !skewed) return k.hasselbacher;
      break;
    case 1:  // diamond
      if (!skewed) return k.diamond;
      break;
    default:
      break;
  }
  return k.thin_layer;
}

// Only faces with one of the two wall-function flags are handled. The single pass solves in its
// own mapped arrays, so there the zeros go into those instead of the zone's right-hand side.
zone_kernel_f trb_kw_select_face_rhs_zero(zone_worker_t*, std::uint64_t flags)
{
  if (!(flags & (BCF_AUTOMATIC_WF | BCF_NICHOLS_WF))) return ZONE_KERNEL_NONE;
  return system_time_march_is_petsc_single_pass(g_time_march) ? trb_kw_face_rhs_zero_wf_petsc
                                                               : trb_kw_face_rhs_zero_wf;
}

// The flags and the time-march test are those of the right-hand side selector. Keeping them equal
// makes the same cells lose both their residual and their update.
zone_kernel_f trb_kw_select_face_delta_zero(zone_worker_t*, std::uint64_t flags)
{
  if (!(flags & (BCF_AUTOMATIC_WF | BCF_NICHOLS_WF))) return ZONE_KERNEL_NONE;
  return system_time_march_is_petsc_single_pass(g_time_march) ? trb_kw_face_delta_zero_wf_petsc
                                                               : trb_kw_face_delta_zero_wf;
}

zone_kernel_f trb_kw_select_face_lhs_conv(zone_worker_t*, std::uint64_t face, std::uint64_t own,
                                          std::uint32_t own_type, std::uint64_t other, std::uint32_t)
{
  if (row_not_assembled(own, own_type, other)) return ZONE_KERNEL_NONE;
  // Walls and symmetry planes carry no flux of k and omega; the blocks
  // follow the residual's face values (trb_kw_select_face_rhs_conv).
  if (other & (BCF_NOSLIP | BCF_IMPERMEABLE | BCF_SYMMETRY)) return ZONE_KERNEL_NONE;
  return g_spatial_order >= 2 && !boundary(face) ? conv_jacobian<true> : conv_jacobian<false>;
}

zone_kernel_f trb_kw_select_face_lhs_diff(zone_worker_t* w, std::uint64_t face, std::uint64_t own,
                                          std::uint32_t own_type, std::uint64_t other, std::uint32_t other_type)
{
  if (row_not_assembled(own, own_type, other)) return ZONE_KERNEL_NONE;
  // Decided before the gradient method and the model, so a no-slip wall gets the wall block
  // whatever the settings are.
  if (other & BCF_NOSLIP) return diff_jacobian_wall;
  const bool sst = w->system->viscous_model == TRB_KW_SST;
  const bool skewed = (face & FACE_FLAG_SKEWED) != 0;
  // Judged by the cell across the face, not by the face flags that boundary() reads in the
  // residual selector. A connector therefore falls back to thin layer here under hasselbacher,
  // although the residual may use the full gradient.
  const bool other_not_interior = other_type == CELL_TYPE_GHOST || (other & (BCF_NEIG | BCF_CONNECTOR));
  switch (w->system->face_gradient) {
    case 0:
      if (!other_not_interior && !skewed)
        return sst ? diff_jacobian_of<method_e::hasselbacher, true>() : diff_jacobian_of<method_e::hasselbacher, false>();
      break;
    case 1:
      if (!skewed) return sst ? diff_jacobian_of<method_e::diamond, true>() : diff_jacobian_of<method_e::diamond, false>();
      break;
    default:
      break;
  }
  return sst ? diff_jacobian_of<method_e::thin_layer, true>() : diff_jacobian_of<method_e::thin_layer, false>();
}
