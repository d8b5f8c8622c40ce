/*
 * Fills each cell's wall distance in three stages: read the wall faces, bin them into a tree, then
 * search that tree for the cells of each zone. The quick pass leaves in the zone's distance field
 * the square of the distance to the nearest face centroid; for the exact methods a second pass
 * lowers that value face by face. The field itself is the shared state, so the quick pass must
 * come first, and it holds squares until the closing step takes the roots and fills the ghost
 * cells. With a key set, a successful load replaces all of this, and a computed result is saved
 * afterwards.
 */
#include "system/sys_uns_wall_distance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/bc_list.h"
#include "core/log.h"
#include "core/parallel.h"
#include "grid/cluster.h"
#include "numerics/axis.h"
#include "numerics/geom.h"
#include "numerics/numutil_intersect.h"
#include "numerics/numutil_select.h"
#include "system/sys_uns_file.h"
#include "system/sys_uns_wall_keys.h"
#include "zone/fe.h"
#include "zone/zone_stack.h"

// The median selection is handed the face array as plain doubles, so the record size and the place
// of the centroid must agree with its constants. Adding or moving a field in wall_face_t without
// changing those constants stops the build here.
static_assert(sizeof(wall_face_t) == NUMUTIL_WALL_POINT_DOUBLES * sizeof(double));
static_assert(offsetof(wall_face_t, centroid) == NUMUTIL_WALL_POINT_COORDINATES * sizeof(double));

namespace {

// ---- distance to one face ---------------------------------------------------

// The perpendicular distance to the plane of the triangle when the foot of
// p falls inside it, looked for on both sides along u.
double plane_test(const double* p, const double* u, const double* t0, const double* t1, const double* t2, double d2)
{
  // u must have unit length: only then is the ray parameter t a distance, and t * t comparable
  // with d2.
  double hit[3], t = 0.0;
  // The early return applies to a forward hit that improves d2; otherwise the opposite direction
  // is tried, since p may lie on either side of the face.
  if (numutil_ray_triangle_intersect(p, u, t0, t1, t2, hit, &t) && t * t < d2) return t * t;
  const double back[3] = {-u[0], -u[1], -u[2]};
  if (numutil_ray_triangle_intersect(p, back, t0, t1, t2, hit, &t)) d2 = std::min(d2, t * t);
  return d2;
}

double segment(const double* p, const double* a, const double* b, double d2)
{
  return std::min(d2, numutil_point_segment_distance2(p, a, b));
}

// The unit direction of n, or false for a degenerate face.
bool unit(double* n)
{
  const double size2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  // Written as a negated comparison so that a NaN size is rejected together with zero; n is left
  // unscaled in that case.
  if (!(size2 > 0.0)) return false;
  const double size = std::sqrt(size2);
  for (int i = 0; i < 3; ++i) n[i] /= size;
  return true;
}

}  // namespace

// The closest point of a flat piece lies either inside it, found by plane_test, or on its rim,
// found by segment, so both are tried and the smallest square is kept. With a = (1,0,0), b =
// (0,1,0), c = (0,0,0) and p = (0.25,0.25,2), u is (0,0,1), the backward ray hits at t = 2 and the
// result is 4; the nearest edge would give 4.0625. For p = (2,0,0) the foot misses the triangle
// and the edges give 1.
double sys_uns_wall_face_distance2(const double* p, const double* a, const double* b, const double* c,
                                   const double* d, bool triangle, wall_distance_e method, double d2)
{
  double e0[3], e1[3], u[3];
  if (triangle) {
    geom_difference(a, c, e0);
    geom_difference(b, c, e1);
    geom_cross(e0, e1, u);
    if (!unit(u)) return d2;
    d2 = plane_test(p, u, a, b, c, d2);
    d2 = segment(p, a, b, d2);
    d2 = segment(p, b, c, d2);
    return segment(p, a, c, d2);
  }
  // The cross product of the two diagonals gives one direction for the whole quadrilateral; the
  // sub-triangles below share it even when the four corners are not in one plane.
  geom_difference(a, c, e0);
  geom_difference(b, d, e1);
  geom_cross(e0, e1, u);
  if (!unit(u)) return d2;
  switch (method) {
    case WALL_DISTANCE_EXACT_HIORDER: {
      // The corners go in one after another, x, y, z each, in the order a, b, c, d around the
      // face.
      double x[12];
      for (int i = 0; i < 3; ++i) x[i] = a[i], x[3 + i] = b[i], x[6 + i] = c[i], x[9 + i] = d[i];
      return std::min(d2, fe_quad_closest_point(p, x));
    }
    // The spokes from g to the corners are tested as well as the outer edges: where the fan is
    // folded along a spoke, the closest point can lie on the fold, which no inside test is sure to
    // find.
    case WALL_DISTANCE_EXACT: {
      double g[3];
      for (int i = 0; i < 3; ++i) g[i] = 0.25 * (a[i] + b[i] + c[i] + d[i]);
      d2 = plane_test(p, u, g, a, b, d2);
      d2 = plane_test(p, u, g, b, c, d2);
      d2 = plane_test(p, u, g, c, d, d2);
      d2 = plane_test(p, u, g, d, a, d2);
      for (const double* s : {a, b, c, d}) d2 = segment(p, g, s, d2);
      d2 = segment(p, a, b, d2);
      d2 = segment(p, b, c, d2);
      d2 = segment(p, c, d, d2);
      return segment(p, d, a, d2);
    }
    // The four triangles cover both ways of cutting the quadrilateral along a diagonal, which is
    // why both diagonals, a-c and b-d, are among the segments.
    default: {  // coarse
      d2 = plane_test(p, u, a, b, c, d2);
      d2 = plane_test(p, u, b, c, d, d2);
      d2 = plane_test(p, u, c, d, a, d2);
      d2 = plane_test(p, u, d, a, b, d2);
      d2 = segment(p, a, b, d2);
      d2 = segment(p, b, c, d2);
      d2 = segment(p, a, c, d2);
      d2 = segment(p, c, d, d2);
      d2 = segment(p, d, a, d2);
      return segment(p, b, d, d2);
    }
  }
}

namespace {

// ---- reading the wall ---------------------------------------------------------

// Records of a binary file of fixed-size records: their count, or -1.
long record_count(std::FILE* f, long size)
{
  // Measures the size by seeking to the end, then rewinds so that the caller reads from the first
  // record. The division drops an incomplete last record: 50 bytes at 24 per record count as 2.
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long bytes = std::ftell(f);
  if (bytes < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return bytes / size;
}

// Faces refer to points by index, so faces may be reordered freely while the points must keep
// their places. A pointer from point() holds only as long as points does not grow.
struct wall_t {
  std::vector<double> points;  // 3 per wall vertex
  std::vector<wall_face_t> faces;
  const double* point(std::uint32_t k) const { return points.data() + 3 * std::size_t{k}; }
};

// The boundary condition of every patch line of the name file.
int read_patches(const std::string& path, std::vector<const bc_t*>* patches)
{
  sys_uns_file_ptr f(file_fopen_regular(path.c_str(), "r"));
  if (!f) return sys_uns_fail(file_open_read_message(), path);
  char line[1025];
  // The position in the list is the patch number used by the boundary records, so each line must
  // add exactly one entry, in file order.
  while (std::fgets(line, sizeof(line), f.get())) {
    char word[1025];
    // Only the first word of a line counts; a blank line yields none and fails, because skipping
    // it would shift the numbers of the patches after it.
    if (std::sscanf(line, "%1024s", word) != 1) return sys_uns_fail(26, path);
    const bc_t* found = nullptr;
    for (std::uint32_t b = 0; b < bc_count() && !found; ++b)
      if (std::strcmp(bc_get(b)->name, word) == 0) found = bc_get(b);
    if (!found) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 37, word);
      return 0;
    }
    patches->push_back(found);
  }
  if (std::ferror(f.get())) return sys_uns_fail(16, path);
  return 1;
}

// Goes through the boundary records first and the vertices second, so that of the whole vertex
// file just the points used by wall faces are kept. A vertex record is three doubles (24 bytes), a
// boundary record four vertex numbers and a patch number (20 bytes).
int read_wall(const cluster_t* cluster, wall_t* wall)
{
  const std::string base = cluster->path;
  const std::string vrt = base + ".vrt+32", bnd = base + ".bnd+32", nam = base + ".nam+32";
  sys_uns_file_ptr vf(file_fopen_regular(vrt.c_str(), "rb"));
  if (!vf) return sys_uns_fail(file_open_read_message(), vrt);
  const long nv = record_count(vf.get(), 24);
  if (nv < 0) return sys_uns_fail(20, vrt);
  std::vector<const bc_t*> patches;
  if (!read_patches(nam, &patches)) return 0;
  sys_uns_file_ptr bf(file_fopen_regular(bnd.c_str(), "rb"));
  if (!bf) return sys_uns_fail(file_open_read_message(), bnd);
  const long nb = record_count(bf.get(), 20);
  if (nb < 0) return sys_uns_fail(20, bnd);
  std::vector<std::uint32_t> records(5 * static_cast<std::size_t>(nb));
  if (nb > 0 && std::fread(records.data(), 20, static_cast<std::size_t>(nb), bf.get()) != static_cast<std::size_t>(nb))
    return sys_uns_fail(16, bnd);
  // Serves two purposes in turn: first a flag for vertices on a wall face, then, once the vertex
  // has been read, its index among the kept points. If vertices 4, 7 and 9 are flagged, they end
  // up holding 0, 1 and 2.
  std::vector<std::uint32_t> mark(static_cast<std::size_t>(nv), 0);
  std::vector<long> wall_records;
  for (long r = 0; r < nb; ++r) {
    const std::uint32_t* rec = &records[5 * static_cast<std::size_t>(r)];
    // All four numbers are checked before any of them indexes mark, and for every record, also
    // those of patches that are not walls. The message counts vertices from 1.
    for (int k = 0; k < 4; ++k)
      if (rec[k] >= static_cast<std::uint64_t>(nv)) {
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 40, bnd.c_str(), static_cast<long>(rec[k]) + 1);
        return 0;
      }
    // A patch beyond the name file is a damaged grid, not a wall-less face.
    if (rec[4] >= patches.size()) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, bnd.c_str(), r + 1);
      return 0;
    }
    if (!patches[rec[4]]->wall_distance) continue;
    for (int k = 0; k < 4; ++k) mark[rec[k]] = 1;
    wall_records.push_back(r);
  }
  std::uint32_t npt = 0;
  for (long i = 0; i < nv; ++i) {
    double x[3];
    // Unflagged vertices are read too, since the read is what advances the file to the next one.
    if (std::fread(x, sizeof(double), 3, vf.get()) != 3) return sys_uns_fail(16, vrt);
    if (!mark[static_cast<std::size_t>(i)]) continue;
    // The transform comes before the point is stored, so the centroids and boxes derived below are
    // in transformed coordinates as well.
    numutil_affine_apply(&cluster->transform, x);
    wall->points.insert(wall->points.end(), x, x + 3);
    mark[static_cast<std::size_t>(i)] = npt++;
  }
  for (const long r : wall_records) {
    const std::uint32_t* rec = &records[5 * static_cast<std::size_t>(r)];
    wall_face_t f;
    for (int k = 0; k < 4; ++k) f.vertex[k] = mark[rec[k]];
    // The new indices are distinct for distinct vertices, so comparing them is as good as
    // comparing the file's numbers. A triangle then uses three corners, which keeps the repeated
    // one from weighing twice in the centroid.
    const bool triangle = f.vertex[2] == f.vertex[3];
    const int corners = triangle ? 3 : 4;
    for (int i = 0; i < 3; ++i) {
      f.centroid[i] = 0.0;
      f.box_min[i] = DBL_MAX;
      f.box_max[i] = -DBL_MAX;
    }
    for (int k = 0; k < corners; ++k)
      for (int i = 0; i < 3; ++i) {
        const double x = wall->point(f.vertex[k])[i];
        f.centroid[i] += x;
        f.box_min[i] = std::min(f.box_min[i], x);
        f.box_max[i] = std::max(f.box_max[i], x);
      }
    for (int i = 0; i < 3; ++i) f.centroid[i] *= triangle ? 0.3333333333333333 : 0.25;
    wall->faces.push_back(f);
  }
  return 1;
}

// ---- the bin trees -----------------------------------------------------------

// Axes of the levels: z, then x, then y.
constexpr int kLevelAxis[3] = {2, 0, 1};

// A range [first, end) of entries with its extent lo..hi along the axis of its level. The starting
// values make an empty bin infinitely far away: its gap to anything overflows when squared and
// exceeds even a radius of DBL_MAX, so the searches skip it without a special case. dmax is the
// largest squared distance held by the cells of a leaf.
struct bin_t {
  std::uint32_t first = 0, end = 0;
  double lo = DBL_MAX, hi = -DBL_MAX;
  double dmin = DBL_MAX, dmax = 0.0;
  std::vector<bin_t> child;
};

// Splits [first, end) into `count` bins along an axis, balanced by count:
// key(i) is the coordinate of entry i, select(lo, hi, k) moves the k-th
// smallest to k, swap(i, j) exchanges two entries.
template <typename Key, typename Select, typename Swap>
std::vector<bin_t> partition(std::uint32_t first, std::uint32_t end, int count, Key key, Select select, Swap swap)
{
  // Bounds are picked at ranks that are multiples of the rounded-up share, then one sweep per bin
  // gathers the entries up to its bound. For 10 entries with keys 0 to 9 and 4 bins, per is 3, the
  // bounds are the keys 3, 6 and 9, and the bins get 4, 3, 3 and 0 entries. Equal keys land in the
  // same bin, so many ties unbalance the counts. count must be at least 1.
  const std::uint32_t m = end - first;
  const std::uint32_t per = m / count + (m % count ? 1 : 0);
  std::vector<double> bound(static_cast<std::size_t>(count), DBL_MAX);
  // An empty range must not reach select, because end - 1 would lie before first or wrap around.
  // The last bound stays at DBL_MAX and takes whatever is left.
  for (int i = 0; i + 1 < count && m > 0; ++i) {
    const std::uint32_t k = std::min<std::uint64_t>(std::uint64_t{per} * (i + 1), m - 1);
    bound[static_cast<std::size_t>(i)] = select(first, end - 1, first + k);
  }
  std::vector<bin_t> bins(static_cast<std::size_t>(count));
  std::uint32_t p = first;
  for (int i = 0; i < count; ++i) {
    bins[static_cast<std::size_t>(i)].first = p;
    // p marks the end of the entries gathered so far; an entry that fits is exchanged with the one
    // at p, which either was already passed over or is the entry itself.
    for (std::uint32_t e = p; e < end; ++e)
      if (key(e) <= bound[static_cast<std::size_t>(i)]) swap(e, p++);
    bins[static_cast<std::size_t>(i)].end = p;
  }
  return bins;
}

// Three levels over [0, n); counts per level; then the extents of every bin
// from its entries' [low, high] along the level's axis.
template <typename Key, typename Select, typename Swap, typename Extent>
std::vector<bin_t> build_tree(std::uint32_t n, const int counts[3], Key key, Select select, Swap swap, Extent extent)
{
  // counts is indexed by level, not by axis. Splitting a bin moves entries only inside its own
  // range, so the ranges of its parents and neighbours stay valid.
  auto level = [&](std::uint32_t first, std::uint32_t end, int l) {
    const int axis = kLevelAxis[l];
    return partition(
        first, end, counts[l], [&](std::uint32_t e) { return key(e, axis); },
        [&](std::uint32_t lo, std::uint32_t hi, std::uint32_t k) { return select(axis, lo, hi, k); }, swap);
  };
  std::vector<bin_t> top = level(0, n, 0);
  for (bin_t& a : top) {
    a.child = level(a.first, a.end, 1);
    for (bin_t& b : a.child) b.child = level(b.first, b.end, 2);
  }
  // Extents may be wider than the keys that decided the split: faces are sorted by centroid but
  // measured by their boxes, so neighbouring bins can overlap.
  auto set_extent = [&](bin_t& bin, int l) {
    for (std::uint32_t e = bin.first; e < bin.end; ++e) {
      double lo, hi;
      extent(e, kLevelAxis[l], &lo, &hi);
      bin.lo = std::min(bin.lo, lo);
      bin.hi = std::max(bin.hi, hi);
    }
  };
  for (bin_t& a : top) {
    set_extent(a, 0);
    for (bin_t& b : a.child) {
      set_extent(b, 1);
      for (bin_t& c : b.child) set_extent(c, 2);
    }
  }
  return top;
}

// At most one of the two gaps is positive; inside the extent neither is and the bin is kept. A gap
// equal to the radius also keeps it.
bool near_point(const bin_t& bin, double p, double r2)
{
  const double below = bin.lo - p, above = p - bin.hi;
  return !((below > 0.0 && below * below > r2) || (above > 0.0 && above * above > r2));
}
// Tests the gap between two intervals along one axis. For cells in 0..1 and faces in 4..6 the gap
// is 3, so the pair is skipped for r2 = 4 and kept for r2 = 9.
bool near_bin(const bin_t& cell, const bin_t& face, double r2)
{
  const double a = cell.lo - face.hi, b = face.lo - cell.hi;
  return !((a > 0.0 && a * a > r2) || (b > 0.0 && b * b > r2));
}

int face_bin_count(int configured, int axis)
{
  return g_axis_active.axis[axis] ? std::max(1, configured) : 1;
}

// Reorders wall->faces in place, and the bins hold positions in that order, so the faces must not
// be moved or added to while the tree is in use. The configured counts are stored as x, y, z and
// are rearranged here to the order of the levels.
std::vector<bin_t> face_tree(wall_t* wall)
{
  const int counts[3] = {face_bin_count(g_wall_distance_bins[2], 2), face_bin_count(g_wall_distance_bins[0], 0),
                         face_bin_count(g_wall_distance_bins[1], 1)};
  auto* records = reinterpret_cast<double*>(wall->faces.data());
  return build_tree(
      static_cast<std::uint32_t>(wall->faces.size()), counts,
      [&](std::uint32_t e, int axis) { return wall->faces[e].centroid[axis]; },
      [&](int axis, std::uint32_t lo, std::uint32_t hi, std::uint32_t k) {
        return numutil_select_wall_point(records, axis, lo, hi, k);
      },
      [&](std::uint32_t a, std::uint32_t b) { std::swap(wall->faces[a], wall->faces[b]); },
      [&](std::uint32_t e, int axis, double* lo, double* hi) {
        *lo = wall->faces[e].box_min[axis];
        *hi = wall->faces[e].box_max[axis];
      });
}

// ---- the passes --------------------------------------------------------------

struct zone_view_t {
  zone_t* zone;
  std::uint32_t cells;  // own and halo cells
  zone_field_t distance;
  const double* centroid(std::uint32_t c) const { return zone_cell_geometry(zone).of(c) + ZONE_CELL_X; }
};

double dist2(const double* a, const double* b)
{
  double s = 0.0;
  for (int i = 0; i < 3; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

// Each distance found shrinks the radius for the bins still to be visited, and each level tests
// only the coordinate it was split by. Without any wall face the result stays DBL_MAX.
void quick_pass(const zone_view_t& z, const wall_t& wall, const std::vector<bin_t>& faces)
{
  for (std::uint32_t c = 0; c < z.cells; ++c) {
    const double* p = z.centroid(c);
    double best = DBL_MAX;
    for (const bin_t& a : faces) {
      if (!near_point(a, p[2], best)) continue;
      for (const bin_t& b : a.child) {
        if (!near_point(b, p[0], best)) continue;
        for (const bin_t& leaf : b.child) {
          if (!near_point(leaf, p[1], best)) continue;
          for (std::uint32_t f = leaf.first; f < leaf.end; ++f) best = std::min(best, dist2(p, wall.faces[f].centroid));
        }
      }
    }
    z.distance[c] = best;
  }
}

// Squared distance from p to the face's bounding box: a lower bound of the
// distance to the face.
double box_distance2(const double* p, const wall_face_t& f)
{
  // Along each axis the gap is zero while p is between the box's sides. For the box 0..1 on all
  // axes and p = (3, 0.5, -2) the gaps are 2, 0 and 2, giving 8.
  double s = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double gap = std::max({f.box_min[i] - p[i], p[i] - f.box_max[i], 0.0});
    s += gap * gap;
  }
  return s;
}

double face_distance2(const double* p, const wall_t& wall, const wall_face_t& f, double d2)
{
  // A face whose box lies clearly beyond the current distance cannot lower
  // it; the margin keeps rounding of the exact measure from mattering.
  if (box_distance2(p, f) > d2 * (1.0 + 1e-9)) return d2;
  return sys_uns_wall_face_distance2(p, wall.point(f.vertex[0]), wall.point(f.vertex[1]), wall.point(f.vertex[2]),
                                     wall.point(f.vertex[3]), f.vertex[2] == f.vertex[3], g_wall_distance_method, d2);
}

// Must be repeated after the distances of the leaf's cells change; dmax is the radius that covers
// all of them at once.
void update_leaf_range(const zone_view_t& z, const std::vector<std::uint32_t>& order, bin_t* leaf)
{
  leaf->dmin = DBL_MAX;
  leaf->dmax = 0.0;
  for (std::uint32_t i = leaf->first; i < leaf->end; ++i) {
    leaf->dmin = std::min(leaf->dmin, z.distance[order[i]]);
    leaf->dmax = std::max(leaf->dmax, z.distance[order[i]]);
  }
}

// Searches for whole leaves of nearby cells instead of single cells. It relies on the distances
// left by quick_pass, whose squares are the first search radii, and can only lower them.
void exact_pass(const zone_view_t& z, const wall_t& wall, const std::vector<bin_t>& faces)
{
  // The tree sorts this list of cell numbers; coordinates and distances stay indexed by cell, so a
  // cell is reached through order[i].
  std::vector<std::uint32_t> order(z.cells);
  for (std::uint32_t c = 0; c < z.cells; ++c) order[c] = c;
  std::vector<double> coordinate[3];
  for (int axis = 0; axis < 3; ++axis) {
    coordinate[axis].resize(z.cells);
    for (std::uint32_t c = 0; c < z.cells; ++c) coordinate[axis][c] = z.centroid(c)[axis];
  }
  // Entries 3 to 5 of the configured counts are the x, y and z bins of the cells, again put in
  // level order.
  const int counts[3] = {std::max(1, g_wall_distance_bins[5]), std::max(1, g_wall_distance_bins[3]),
                         std::max(1, g_wall_distance_bins[4])};
  std::vector<bin_t> cells = build_tree(
      z.cells, counts, [&](std::uint32_t e, int axis) { return coordinate[axis][order[e]]; },
      [&](int axis, std::uint32_t lo, std::uint32_t hi, std::uint32_t k) {
        return numutil_select_index_by_value(coordinate[axis].data(), order.data(), lo, hi, k);
      },
      [&](std::uint32_t a, std::uint32_t b) { std::swap(order[a], order[b]); },
      [&](std::uint32_t e, int axis, double* lo, double* hi) { *lo = *hi = coordinate[axis][order[e]]; });
  for (bin_t& ca : cells)
    for (bin_t& cb : ca.child)
      for (bin_t& leaf : cb.child) {
        if (leaf.first == leaf.end) continue;
        update_leaf_range(z, order, &leaf);
        for (const bin_t& fa : faces) {
          // ca and cb enclose the leaf, so a gap too wide for them is too wide for the leaf, and
          // the leaf's own radius may be used at every level.
          if (!near_bin(ca, fa, leaf.dmax)) continue;
          for (const bin_t& fb : fa.child) {
            if (!near_bin(cb, fb, leaf.dmax)) continue;
            for (const bin_t& fl : fb.child) {
              if (!near_bin(leaf, fl, leaf.dmax)) continue;
              for (std::uint32_t i = leaf.first; i < leaf.end; ++i) {
                const std::uint32_t c = order[i];
                double d2 = z.distance[c];
                for (std::uint32_t f = fl.first; f < fl.end; ++f) d2 = face_distance2(z.centroid(c), wall, wall.faces[f], d2);
                z.distance[c] = d2;
              }
              // The distances may just have dropped; a smaller dmax lets more of the remaining
              // face bins be skipped.
              update_leaf_range(z, order, &leaf);
            }
          }
        }
      }
}

// The roots come first, so that the ghost cells, which lie beyond z.cells, receive finished
// distances rather than squares.
void finish(const zone_view_t& z)
{
  for (std::uint32_t c = 0; c < z.cells; ++c) z.distance[c] = std::sqrt(z.distance[c]);
  sys_uns_wall_distance_to_ghosts(z.zone);
}

}  // namespace

int sys_uns_exact_wall_distance(cluster_t* cluster)
{
  if (cluster->movement.ismovement == 1) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  std::vector<zone_view_t> zones;
  // Missing storage is noted and the loop goes on, so that this rank still takes part in the
  // reduction below and the others do not wait for it.
  int storage = 1;
  for (std::uint32_t i = 0; i < zone_count(); ++i) {
    zone_t* zone = zone_zone(i);
    if (zone->cluster != cluster->position || zone->grid_kind != 2) continue;
    const zone_field_t distance = zone->stack.cell[ZONE_CELL_WALL_DISTANCE];
    if (!distance) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
      storage = 0;
    }
    zones.push_back({zone, zone->grid.uns.build.idx_last_neig, distance});
  }
  // The load and the save are collective: every rank takes the same branch.
  if (!mpi_and_reduce_own(storage)) return 0;
  const bool keyed = cluster->key && *cluster->key;
  // When the load fails, the computation starts over: quick_pass sets every own and halo cell,
  // whatever the attempt left there.
  if (keyed && sys_uns_wall_distance_load(cluster)) return 1;
  wall_t wall;
  // A read failure on one rank ends the call on all of them, before any distance is computed.
  if (!mpi_and_reduce_own(read_wall(cluster, &wall))) return 0;
  const std::vector<bin_t> faces = face_tree(&wall);
  // Depends on the order of the enumeration: the exact methods must be numbered from
  // WALL_DISTANCE_EXACT_HIORDER upwards.
  const bool exact = g_wall_distance_method >= WALL_DISTANCE_EXACT_HIORDER;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    quick_pass(zones[i], wall, faces);
    log_stdout(LOG_RANK_ALL, LOG_LEVEL_INF, 143, static_cast<long>(g_designated_rank + 1), cluster->name, i + 1);
  }
  if (exact)
    for (std::size_t i = 0; i < zones.size(); ++i) {
      exact_pass(zones[i], wall, faces);
      log_stdout(LOG_RANK_ALL, LOG_LEVEL_INF, 142, static_cast<long>(g_designated_rank + 1), cluster->name, i + 1);
    }
  for (const zone_view_t& z : zones) finish(z);
  // Saving follows finish, so the files hold distances and not their squares.
  return keyed ? sys_uns_wall_distance_save(cluster) : 1;
}
