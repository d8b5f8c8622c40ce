// Cell gradients by Green-Gauss over cells or nodes and by weighted least
// squares, the least-squares inverses kept per cell, and the face-sum
// divergence.
#include "system/sys_uns_gradient.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/system_list.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_reconstruction_views.h"

using namespace reconstruction;

namespace {

// ---- Green-Gauss by cells ---------------------------------------------------

// One cell: the face means of the two cells, summed over the cell's faces.
template <std::uint32_t N>
inline void green_gauss_cell_one(const grid_t& g, const fields_t& q, std::uint32_t count, const axis_mask_t& mask,
                                 const gradients_t& out, std::uint32_t c)
{
  // A nonzero N fixes the loop bounds at compile time and count is then ignored; N = 0 takes the
  // bound from count. The scratch arrays hold RECONSTRUCTION_VARIABLES_MAX entries, so a longer
  // list would run past them.
  const std::uint32_t n = N ? N : count;
  double sx[RECONSTRUCTION_VARIABLES_MAX], sy[RECONSTRUCTION_VARIABLES_MAX], sz[RECONSTRUCTION_VARIABLES_MAX];
  for (std::uint32_t k = 0; k < n; ++k) sx[k] = sy[k] = sz[k] = 0.0;
  const uns_run_t faces = uns_run_of(g.cell_face_offset, c);
  for (std::uint32_t i = 0; i < faces.count; ++i) {
    const std::uint32_t f = g.cell_face[faces.first + i];
    // The stored normal points out of the face's first cell. Seen from the second cell the same
    // face needs the opposite sign, which the negated area supplies, so that both cells sum
    // outward fluxes from one stored face.
    const bool first = g.face_cell_0[f] == c;
    const std::uint32_t m = first ? g.face_cell_1[f] : g.face_cell_0[f];
    const double* fg = g.faces.of(f);
    const double a = first ? fg[ZONE_FACE_AREA] : -fg[ZONE_FACE_AREA];
    const double ax = a * fg[ZONE_FACE_NX], ay = a * fg[ZONE_FACE_NY], az = a * fg[ZONE_FACE_NZ];
    for (std::uint32_t k = 0; k < n; ++k) {
      // The sum of the two cell values, not their mean: the missing half sits in the scale below.
      // With q_c = 1 and q_m = 3, e is 4, and the factor 1 / (2 V) turns it into the mean 2 over
      // V. The cell m may be a ghost, so ghost values must be current before the call.
      const double e = q.at(k, m) + q.at(k, c);
      sx[k] += ax * e;
      sy[k] += ay * e;
      sz[k] += az * e;
    }
  }
  const double scale = 1.0 / (2.0 * g.cells.of(c)[ZONE_CELL_VOLUME]);
  for (std::uint32_t k = 0; k < n; ++k) store_masked(mask, out, k, c, sx[k] * scale, sy[k] * scale, sz[k] * scale);
}

// From picks the array the cell values come from. The instance with N = 0 is the entry point and
// hands lists of 5 or 2 variables to an instance with a fixed count; the test on N stops that
// instance from dispatching again.
template <source From, std::uint32_t N>
success_t green_gauss_cell(zone_worker_t* w, zone_range_t cells, const gradient_list_t& list)
{
  // An empty list succeeds before any slot array is read, so its pointers may be null.
  if (list.n == 0) return KAVEX_SUCCESS;
  if (!N && list.n == 5) return green_gauss_cell<From, 5>(w, cells, list);
  if (!N && list.n == 2) return green_gauss_cell<From, 2>(w, cells, list);
  const grid_t g = grid_of(w->zone);
  fields_t q;
  take_fields(values_of(w, From).cell, list.n, list.slots, &q);
  gradients_t out;
  take_gradients(w->zone, list.n, list.gradient_slots, &out);
  const axis_mask_t mask = axis_mask();
  for_each_cell(cells, [&](std::uint32_t c) { green_gauss_cell_one<N>(g, q, list.n, mask, out, c); });
  return KAVEX_SUCCESS;
}

// ---- Green-Gauss by nodes ---------------------------------------------------

// One cell: per face the sum of its node values, by the face normal and the
// area shared by the face's nodes.
template <std::uint32_t N>
inline void green_gauss_node_one(const grid_t& g, const fields_t& node_values, std::uint32_t n,
                                 const axis_mask_t& mask, const gradients_t& out, std::uint32_t c)
{
  double sx[RECONSTRUCTION_VARIABLES_MAX], sy[RECONSTRUCTION_VARIABLES_MAX], sz[RECONSTRUCTION_VARIABLES_MAX];
  for (std::uint32_t k = 0; k < n; ++k) sx[k] = sy[k] = sz[k] = 0.0;
  const uns_run_t faces = uns_run_of(g.cell_face_offset, c);
  for (std::uint32_t i = 0; i < faces.count; ++i) {
    const std::uint32_t f = g.cell_face[faces.first + i];
    const std::uint32_t p0 = g.face_node_offset[f], p1 = g.face_node_offset[f + 1];
    const double* fg = g.faces.of(f);
    const double area = g.face_cell_0[f] == c ? fg[ZONE_FACE_AREA] : -fg[ZONE_FACE_AREA];
    // Dividing the area by the node count here saves dividing each variable's node sum. For a face
    // of area 2 with node values 1, 2, 3 and 4, a is 0.5 and the sum 10, which gives 5, the area
    // times the mean 2.5.
    const double a = area / static_cast<double>(p1 - p0);
    const double ax = a * fg[ZONE_FACE_NX], ay = a * fg[ZONE_FACE_NY], az = a * fg[ZONE_FACE_NZ];
    for (std::uint32_t k = 0; k < n; ++k) {
      double s = 0.0;
      for (std::uint32_t p = p0; p < p1; ++p) s += node_values.at(k, g.face_node[p]);
      sx[k] += ax * s;
      sy[k] += ay * s;
      sz[k] += az * s;
    }
  }
  // No factor 2 as in the cell form: the face mean is already complete through the division by the
  // node count.
  const double inv_volume = 1.0 / g.cells.of(c)[ZONE_CELL_VOLUME];
  for (std::uint32_t k = 0; k < n; ++k)
    store_masked(mask, out, k, c, sx[k] * inv_volume, sy[k] * inv_volume, sz[k] * inv_volume);
}

// The same sums for N variables whose node values share one stride and
// whose gradients share another (a block each): a node's and a cell's
// position is computed once for all variables, and the face's nodes once
// for all variables. The same operations in the same order as above.
template <std::uint32_t N>
inline void green_gauss_node_rows(const grid_t& g, const fields_t& node_values, const axis_mask_t& mask,
                                  const gradients_t& out, std::uint32_t c)
{
  // N must be above 0 here, since the scratch arrays have exactly N entries.
  double sx[N], sy[N], sz[N];
  for (std::uint32_t k = 0; k < N; ++k) sx[k] = sy[k] = sz[k] = 0.0;
  // The stride of variable 0 stands for that of every variable. The caller must have checked
  // one_stride for both the node values and the gradients, otherwise variables from the second on
  // are read and written at wrong places.
  const std::size_t node_stride = node_values.stride[0];
  const uns_run_t run = uns_run_of(g.cell_face_offset, c);
  const std::uint32_t* faces = g.cell_face + run.first;
  for (std::uint32_t i = 0; i < run.count; ++i) {
    const std::uint32_t f = faces[i];
    const std::uint32_t p0 = g.face_node_offset[f], p1 = g.face_node_offset[f + 1];
    const double* fg = g.faces.of(f);
    const double area = g.face_cell_0[f] == c ? fg[ZONE_FACE_AREA] : -fg[ZONE_FACE_AREA];
    const double a = area / static_cast<double>(p1 - p0);
    const double ax = a * fg[ZONE_FACE_NX], ay = a * fg[ZONE_FACE_NY], az = a * fg[ZONE_FACE_NZ];
    double s[N];
    for (std::uint32_t k = 0; k < N; ++k) s[k] = 0.0;
    // Nodes run in the outer loop and variables in the inner one, so a node's offset is formed
    // once. Each s[k] still adds its nodes in the order of the general form, which keeps the
    // rounding the same.
    for (std::uint32_t p = p0; p < p1; ++p) {
      const std::size_t at = g.face_node[p] * node_stride;
      for (std::uint32_t k = 0; k < N; ++k) s[k] += node_values.base[k][at];
    }
    for (std::uint32_t k = 0; k < N; ++k) {
      sx[k] += ax * s[k];
      sy[k] += ay * s[k];
      sz[k] += az * s[k];
    }
  }
  const double inv_volume = 1.0 / g.cells.of(c)[ZONE_CELL_VOLUME];
  // The stride of the x components also places y and z. The cast makes the product a std::size_t,
  // so that a large cell index times the stride does not wrap at 32 bits.
  const std::size_t at = c * static_cast<std::size_t>(out.x.stride[0]);
  for (std::uint32_t k = 0; k < N; ++k) {
    // The mask is applied by hand because this path writes through the base pointers instead of
    // store_masked. A switched-off axis must still be written as 0, or an old value would stay in
    // the slot.
    out.x.base[k][at] = mask.on[0] ? sx[k] * inv_volume : 0.0;
    out.y.base[k][at] = mask.on[1] ? sy[k] * inv_volume : 0.0;
    out.z.base[k][at] = mask.on[2] ? sz[k] * inv_volume : 0.0;
  }
}

// The cells of a zone that take Green-Gauss by cells whatever the method:
// the wall-edge cells (system/sys_uns_flags.h).
struct wall_edges_t {
  // Null when the zone has no flag words; the test then answers false for every cell and the
  // chosen method applies throughout.
  const flag_word_t* words;
  bool operator()(std::uint32_t c) const { return words && (words[c].flags & CELL_FLAG_WALL_EDGE); }
  static wall_edges_t of(const zone_t* zone) { return {static_cast<const flag_word_t*>(zone->cell_flags.data)}; }
};

// From affects the wall-edge cells alone: they average cell values across their faces, while the
// other cells read node values, which come from source::values in either case.
template <source From, std::uint32_t N>
success_t green_gauss_node(zone_worker_t* w, zone_range_t cells, const gradient_list_t& list)
{
  if (list.n == 0) return KAVEX_SUCCESS;
  if (!N && list.n == 5) return green_gauss_node<From, 5>(w, cells, list);
  if (!N && list.n == 2) return green_gauss_node<From, 2>(w, cells, list);
  const std::uint32_t n = N ? N : list.n;
  const grid_t g = grid_of(w->zone);
  fields_t node_values, q;
  take_fields(values_of(w, source::values).node, n, list.node_slots, &node_values);
  // The cell slots are taken for node methods too, because a wall-edge cell in the range reads
  // them. The list therefore needs valid slots as well as node_slots.
  take_fields(values_of(w, From).cell, n, list.slots, &q);
  gradients_t out;
  take_gradients(w->zone, n, list.gradient_slots, &out);
  const axis_mask_t mask = axis_mask();
  const wall_edges_t edge = wall_edges_t::of(w->zone);
  // The compile-time test keeps green_gauss_node_rows from being instantiated with N = 0, where
  // its arrays would have no entries.
  if constexpr (N > 0) {
    // The row form holds only for evenly strided variables. If either set mixes strides, control
    // falls through to the general loop, which looks up each variable's own stride.
    if (node_values.one_stride(n) && out.one_stride(n)) {
      for_each_cell(cells, [&](std::uint32_t c) {
        if (edge(c))
          green_gauss_cell_one<N>(g, q, n, mask, out, c);
        else
          green_gauss_node_rows<N>(g, node_values, mask, out, c);
      });
      return KAVEX_SUCCESS;
    }
  }
  for_each_cell(cells, [&](std::uint32_t c) {
    if (edge(c))
      green_gauss_cell_one<N>(g, q, n, mask, out, c);
    else
      green_gauss_node_one<N>(g, node_values, n, mask, out, c);
  });
  return KAVEX_SUCCESS;
}

// ---- least squares ----------------------------------------------------------

// The weight of a neighbour at squared distance r2 for the three powers.
inline double lsq_weight(int method, double r2)
{
  // The argument is already squared, so 1 / r2 is the inverse second power of the distance. At
  // distance 2, r2 is 4 and the three weights are 1/4, 1/8 and 1/16. Coincident centroids give an
  // infinite weight; infinity times a zero offset is NaN, which invert_symmetric rejects, so such
  // a cell falls back.
  switch (method) {
    case GRADIENT_LEAST_SQUARE_1:
      return 1.0 / r2;
    case GRADIENT_LEAST_SQUARE_1_5:
      return 1.0 / (r2 * std::sqrt(r2));
    default:
      return 1.0 / (r2 * r2);
  }
}

// A stencil whose determinant is below this fraction of the product of the
// matrix's diagonal (which bounds it from above) spans less than three
// dimensions to working accuracy.
constexpr double kSingularRatio = 1e-12;

// Entries of a symmetric 3x3 matrix: xx, yy, zz, xy, xz, yz.
enum : int { XX = 0, YY, ZZ, XY, XZ, YZ, SYMMETRIC = 6 };

// The inverse by cofactors; false when the matrix is singular to working
// accuracy (or not finite).
bool invert_symmetric(const double* m, double* inv)
{
  // The cofactors of the first row serve twice, for the determinant and as the first row of the
  // inverse. Symmetry leaves only three more entries to compute.
  const double cxx = m[YY] * m[ZZ] - m[YZ] * m[YZ];
  const double cxy = m[YZ] * m[XZ] - m[ZZ] * m[XY];
  const double cxz = m[YZ] * m[XY] - m[YY] * m[XZ];
  const double det = m[XX] * cxx + m[XY] * cxy + m[XZ] * cxz;
  const double bound = m[XX] * m[YY] * m[ZZ];
  // The comparisons are negated so that a NaN, for which every comparison is false, also ends up
  // rejected. The ratio test does not depend on the grid's length unit, since determinant and
  // bound scale alike. Neighbours all in the plane z = z_c give ZZ = 0, hence bound 0 and det 0,
  // and the matrix is refused. On refusal inv is left untouched.
  if (!(det > kSingularRatio * bound) || !std::isfinite(det) || !(bound > 0.0)) return false;
  const double r = 1.0 / det;
  inv[XX] = cxx * r;
  inv[XY] = cxy * r;
  inv[XZ] = cxz * r;
  inv[YY] = (m[ZZ] * m[XX] - m[XZ] * m[XZ]) * r;
  inv[YZ] = (m[XZ] * m[XY] - m[YZ] * m[XX]) * r;
  inv[ZZ] = (m[YY] * m[XX] - m[XY] * m[XY]) * r;
  return true;
}

// The inverses of one zone for one weight power.
struct lsq_store_t {
  // Zone and method together are the key of an entry. The zone is held by address and is not
  // owned.
  const zone_t* zone;
  std::int32_t method;
  std::vector<double> inverse;         // SYMMETRIC per cell
  std::vector<std::uint8_t> fallback;  // 1: the cell takes Green-Gauss by cells
  std::uint32_t nfallback;
};

std::vector<lsq_store_t>& stores()
{
  // One list shared by all zones and methods. Adding an entry may move the others, so a pointer
  // from store_of or store_for must not be kept across a later set-up or a release.
  static std::vector<lsq_store_t> s;
  return s;
}

// The inverses of a zone, when they were built for its present cells.
const lsq_store_t* store_of(const zone_t* zone, std::int32_t method)
{
  // A store whose size differs from the present cell count is treated as absent: one built for 100
  // cells is not used once the zone has 120. Cells that moved without a change in number go
  // unnoticed, which is why set-up has to run again after a grid motion.
  for (const lsq_store_t& s : stores())
    if (s.zone == zone && s.method == method) return s.fallback.size() == zone->ncells ? &s : nullptr;
  return nullptr;
}

lsq_store_t* store_for(const zone_t* zone, std::int32_t method)
{
  // An existing entry is reused even if its size is out of date, because build_store resizes and
  // refills it. Repeated set-ups thus keep one entry per zone and method.
  for (lsq_store_t& s : stores())
    if (s.zone == zone && s.method == method) return &s;
  stores().push_back({zone, method, {}, {}, 0});
  return &stores().back();
}

void report_fallback(const zone_t* zone, std::uint32_t cell, std::uint32_t count, bool missing)
{
  char text[512];
  std::snprintf(text, sizeof(text),
                "least-squares gradient: %s in %u cell(s) of zone %u, the first cell %u (input cell %u) at "
                "[%+.6e, %+.6e, %+.6e]; these cells use Green-Gauss by cells\n",
                missing ? "no vertex-neighbour stencil (none was built when the grid was read)" : "a singular stencil",
                count, zone->index, cell, zone->grid.uns.cell.data[cell].orig,
                zone_cell_geometry(zone).of(cell)[ZONE_CELL_X], zone_cell_geometry(zone).of(cell)[ZONE_CELL_Y],
                zone_cell_geometry(zone).of(cell)[ZONE_CELL_Z]);
  log_stderr_text(LOG_RANK_ALL, text);
}

void build_store(const zone_t* zone, std::int32_t method, lsq_store_t* s)
{
  const grid_t g = grid_of(zone);
  const std::uint32_t ncells = zone->ncells;
  const std::uint32_t own = zone->grid.uns.build.idx_last_own;
  // Without the neighbour array no matrix can be formed, and every cell is marked for the
  // fallback. The kernels test that mark before they touch the neighbour list, so they never
  // follow the null pointer.
  const bool missing = zone->grid.uns.cell_cell.data == nullptr;
  // Assigning, not resizing, clears what an earlier build left. The inverse of a rejected cell
  // stays zero and is not read, since its fallback mark is tested first.
  s->inverse.assign(static_cast<std::size_t>(ncells) * SYMMETRIC, 0.0);
  s->fallback.assign(ncells, 0);
  s->nfallback = 0;
  std::uint32_t first_bad = UNS_NO_OWNER, own_bad = 0;
  for (std::uint32_t c = 0; c < ncells; ++c) {
    double m[SYMMETRIC] = {};
    const uns_cell_t& cell = g.cell[c];
    const double* xc = g.cells.of(c);
    for (std::uint32_t i = 0; !missing && i < cell.cell_cell_count; ++i) {
      const double* xm = g.cells.of(g.cell_cell[cell.cell_cell_first + i]);
      // This relies on the centroid being the first three entries of a cell's geometry record.
      const double d[3] = {xm[0] - xc[0], xm[1] - xc[1], xm[2] - xc[2]};
      const double q = lsq_weight(method, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      m[XX] += q * d[0] * d[0];
      m[YY] += q * d[1] * d[1];
      m[ZZ] += q * d[2] * d[2];
      m[XY] += q * d[0] * d[1];
      m[XZ] += q * d[0] * d[2];
      m[YZ] += q * d[1] * d[2];
    }
    if (!missing && invert_symmetric(m, &s->inverse[static_cast<std::size_t>(c) * SYMMETRIC])) continue;
    s->fallback[c] = 1;
    ++s->nfallback;
    // All cells count towards nfallback, but only own cells enter the message. The count from
    // sys_uns_gradient_least_square_fallbacks can therefore exceed the one printed.
    if (c < own) {
      if (first_bad == UNS_NO_OWNER) first_bad = c;
      ++own_bad;
    }
  }
  if (own_bad > 0) report_fallback(zone, first_bad, own_bad, missing);
}

template <int Method, source From, std::uint32_t N = 0>
success_t least_square(zone_worker_t* w, zone_range_t cells, const gradient_list_t& list)
{
  if (list.n == 0) return KAVEX_SUCCESS;
  if (!N && list.n == 5) return least_square<Method, From, 5>(w, cells, list);
  if (!N && list.n == 2) return least_square<Method, From, 2>(w, cells, list);
  const std::uint32_t n = N ? N : list.n;
  const lsq_store_t* s = store_of(w->zone, Method);
  // A missing store is an error and does not lead to Green-Gauss: the fallback is decided per cell
  // at set-up, and without a store there is no mark to go by.
  if (!s) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "least-squares gradient before its set-up");
    return KAVEX_FAILURE;
  }
  const grid_t g = grid_of(w->zone);
  fields_t q;
  take_fields(values_of(w, From).cell, n, list.slots, &q);
  gradients_t out;
  take_gradients(w->zone, n, list.gradient_slots, &out);
  const axis_mask_t mask = axis_mask();
  const double* __restrict__ inverse = s->inverse.data();
  const std::uint8_t* __restrict__ fallback = s->fallback.data();
  const wall_edges_t edge = wall_edges_t::of(w->zone);
  for_each_cell(cells, [&](std::uint32_t c) {
    // Both tests come before any use of the stencil or the inverse, as a marked cell may have
    // neither.
    if (fallback[c] || edge(c)) {
      green_gauss_cell_one<N>(g, q, n, mask, out, c);
      return;
    }
    double bx[RECONSTRUCTION_VARIABLES_MAX], by[RECONSTRUCTION_VARIABLES_MAX], bz[RECONSTRUCTION_VARIABLES_MAX],
        qc[RECONSTRUCTION_VARIABLES_MAX];
    for (std::uint32_t k = 0; k < n; ++k) qc[k] = q.at(k, c), bx[k] = by[k] = bz[k] = 0.0;
    const uns_cell_t& cell = g.cell[c];
    const double* xc = g.cells.of(c);
    for (std::uint32_t i = 0; i < cell.cell_cell_count; ++i) {
      const std::uint32_t m = g.cell_cell[cell.cell_cell_first + i];
      const double* xm = g.cells.of(m);
      const double d[3] = {xm[0] - xc[0], xm[1] - xc[1], xm[2] - xc[2]};
      // The weight must be the same function and method as in build_store, because the stored
      // matrix already contains it. A change in one place alone would make even the gradient of a
      // linear field wrong.
      const double wq = lsq_weight(Method, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      const double wx = wq * d[0], wy = wq * d[1], wz = wq * d[2];
      for (std::uint32_t k = 0; k < n; ++k) {
        // Working with differences to the cell's own value makes a uniform field give a zero
        // right-hand side, and so a zero gradient.
        const double dq = q.at(k, m) - qc[k];
        bx[k] += wx * dq;
        by[k] += wy * dq;
        bz[k] += wz * dq;
      }
    }
    // The six stored entries are expanded to the full symmetric product. For q = 2x every dq is 2
    // d_x, so b equals M times (2, 0, 0) and the product returns (2, 0, 0) up to rounding,
    // whichever weight was chosen.
    const double* v = inverse + static_cast<std::size_t>(c) * SYMMETRIC;
    for (std::uint32_t k = 0; k < n; ++k)
      store_masked(mask, out, k, c, v[XX] * bx[k] + v[XY] * by[k] + v[XZ] * bz[k],
                   v[XY] * bx[k] + v[YY] * by[k] + v[YZ] * bz[k], v[XZ] * bx[k] + v[YZ] * by[k] + v[ZZ] * bz[k]);
  });
  return KAVEX_SUCCESS;
}

}  // namespace

success_t sys_uns_gradient_green_gauss_cell(zone_worker_t* w, zone_range_t r, const gradient_list_t& l)
{
  return green_gauss_cell<source::values, 0>(w, r, l);
}
success_t sys_uns_gradient_least_square_1(zone_worker_t* w, zone_range_t r, const gradient_list_t& l)
{
  return least_square<GRADIENT_LEAST_SQUARE_1, source::values>(w, r, l);
}
success_t sys_uns_gradient_least_square_1_5(zone_worker_t* w, zone_range_t r, const gradient_list_t& l)
{
  return least_square<GRADIENT_LEAST_SQUARE_1_5, source::values>(w, r, l);
}
success_t sys_uns_gradient_least_square_2(zone_worker_t* w, zone_range_t r, const gradient_list_t& l)
{
  return least_square<GRADIENT_LEAST_SQUARE_2, source::values>(w, r, l);
}
success_t sys_uns_gradient_green_gauss_node(zone_worker_t* w, zone_range_t r, const gradient_list_t& l)
{
  return green_gauss_node<source::values, 0>(w, r, l);
}
success_t sys_uns_gradient_green_gauss_cell_zone(zone_worker_t* w, zone_range_t r, const gradient_list_t& l)
{
  return green_gauss_cell<source::zone, 0>(w, r, l);
}
success_t sys_uns_gradient_least_square_1_zone(zone_worker_t* w, zone_range_t r, const gradient_list_t& l)
{
  return least_square<GRADIENT_LEAST_SQUARE_1, source::zone>(w, r, l);
}
success_t sys_uns_gradient_least_square_1_5_zone(zone_worker_t* w, zone_range_t r, const gradient_list_t& l)
{
  return least_square<GRADIENT_LEAST_SQUARE_1_5, source::zone>(w, r, l);
}
success_t sys_uns_gradient_least_square_2_zone(zone_worker_t* w, zone_range_t r, const gradient_list_t& l)
{
  return least_square<GRADIENT_LEAST_SQUARE_2, source::zone>(w, r, l);
}
// Node values are the same for both rows; a wall-edge cell takes its faces'
// means of the row's cell values.
success_t sys_uns_gradient_green_gauss_node_zone(zone_worker_t* w, zone_range_t r, const gradient_list_t& l)
{
  return green_gauss_node<source::zone, 0>(w, r, l);
}

// The order must follow gradient_method_e, with the zone-stack row exactly GRADIENT_METHODS
// entries later. Index 7 is 5 + 2, the least squares with power 1.5 on the zone's stack.
const gradient_kernel_f g_gradient_table[2 * GRADIENT_METHODS] = {
    sys_uns_gradient_green_gauss_cell,    sys_uns_gradient_least_square_1,
    sys_uns_gradient_least_square_1_5,    sys_uns_gradient_least_square_2,
    sys_uns_gradient_green_gauss_node,    sys_uns_gradient_green_gauss_cell_zone,
    sys_uns_gradient_least_square_1_zone, sys_uns_gradient_least_square_1_5_zone,
    sys_uns_gradient_least_square_2_zone, sys_uns_gradient_green_gauss_node_zone,
};

success_t sys_uns_gradient_least_square_1_print(zone_worker_t* w, zone_range_t cells, const gradient_list_t& list)
{
  const grid_t g = grid_of(w->zone);
  fields_t q;
  take_fields(values_of(w, source::values).cell, list.n, list.slots, &q);
  for_each_cell(cells, [&](std::uint32_t c) {
    const uns_cell_t& cell = g.cell[c];
    const double* xc = g.cells.of(c);
    // A zone without vertex neighbours prints nothing here, but the gradient is still computed
    // below through the fallback.
    for (std::uint32_t i = 0; g.cell_cell && i < cell.cell_cell_count; ++i) {
      const std::uint32_t m = g.cell_cell[cell.cell_cell_first + i];
      const double* xm = g.cells.of(m);
      std::printf("cell: %6ld [%+.14e, %+.14e, %+.14e] [%+.14e, %+.14e, %+.14e];\n", static_cast<long>(m) + 1, xm[0],
                  xm[1], xm[2], xm[0] - xc[0], xm[1] - xc[1], xm[2] - xc[2]);
      for (std::uint32_t k = 0; k < list.n; ++k) std::printf("{r=%+.14e}\n", q.at(k, m));
    }
  });
  return sys_uns_gradient_least_square_1(w, cells, list);
}

success_t sys_uns_gradient_least_square_setup(zone_worker_t* w)
{
  if (!w->system || w->zone->grid_kind != 2) return KAVEX_SUCCESS;
  // The remainder maps both table rows to one method, since the inverse does not depend on where
  // the values are read: entries 1 and 6 share a store.
  const std::int32_t method = w->system->cell_gradient % GRADIENT_METHODS;
  if (method < GRADIENT_LEAST_SQUARE_1 || method > GRADIENT_LEAST_SQUARE_2) return KAVEX_SUCCESS;
  build_store(w->zone, method, store_for(w->zone, method));
  return KAVEX_SUCCESS;
}

void sys_uns_gradient_least_square_release()
{
  // Clearing destroys the entries but may keep the list's own capacity, hence the shrink request.
  // Least-squares kernels fail after this until set-up has run again.
  stores().clear();
  stores().shrink_to_fit();
}

std::uint32_t sys_uns_gradient_least_square_fallbacks(const zone_t* zone, std::int32_t method)
{
  // The result is also 0 when no store exists or the cell count has changed, so 0 alone does not
  // prove that set-up ran.
  const lsq_store_t* s = store_of(zone, method);
  return s ? s->nfallback : 0;
}

success_t sys_uns_divergence_green_gauss(zone_worker_t* w, std::uint32_t c, std::uint32_t n,
                                         const std::uint32_t (*fields)[3], double* divergence)
{
  if (n == 0) return KAVEX_SUCCESS;
  const grid_t g = grid_of(w->zone);
  const zone_field_t* stack = w->zone->stack.cell;
  const axis_mask_t mask = axis_mask();
  // The caller's array is the accumulator, so it must be cleared first. With n = 0 the function
  // returns earlier and leaves the array alone.
  for (std::uint32_t k = 0; k < n; ++k) divergence[k] = 0.0;
  const uns_run_t faces = uns_run_of(g.cell_face_offset, c);
  for (std::uint32_t i = 0; i < faces.count; ++i) {
    const std::uint32_t f = g.cell_face[faces.first + i];
    const bool first = g.face_cell_0[f] == c;
    const std::uint32_t m = first ? g.face_cell_1[f] : g.face_cell_0[f];
    const double* fg = g.faces.of(f);
    const double a = first ? fg[ZONE_FACE_AREA] : -fg[ZONE_FACE_AREA];
    const double ax = a * fg[ZONE_FACE_NX], ay = a * fg[ZONE_FACE_NY], az = a * fg[ZONE_FACE_NZ];
    for (std::uint32_t k = 0; k < n; ++k) {
      const zone_field_t &u = stack[fields[k][0]], &v = stack[fields[k][1]], &x = stack[fields[k][2]];
      double s = 0.0;
      // A switched-off axis is skipped, not multiplied by zero, so whatever its component holds,
      // even a NaN, cannot reach the sum.
      if (mask.on[0]) s += (u[m] + u[c]) * ax;
      if (mask.on[1]) s += (v[m] + v[c]) * ay;
      if (mask.on[2]) s += (x[m] + x[c]) * az;
      divergence[k] += s;
    }
  }
  // This carries the half of the face mean together with the division by the volume, as in the
  // cell gradient.
  const double scale = 1.0 / (2.0 * g.cells.of(c)[ZONE_CELL_VOLUME]);
  for (std::uint32_t k = 0; k < n; ++k) divergence[k] *= scale;
  return KAVEX_SUCCESS;
}
