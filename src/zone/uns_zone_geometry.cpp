/*
 * Computes the metrics of an unstructured zone into its face and cell field slots, with the
 * request flags choosing which ones are written. Each step reads what earlier ones stored: face
 * centroids feed the areas and cell volumes, cell centroids feed the volumes and the normal
 * orientation, and the ghost cells mirror finished real cells. A quantity that is not requested is
 * taken from its slot as it stands, so it must already be valid there. A geometry_t bundles the
 * raw arrays for the helpers, and the bounding box is a separate pass over finished cell
 * centroids.
 */
#include "zone/uns_zone_geometry.h"

#include <cmath>

#include "core/global_settings.h"
#include "core/log.h"
#include "numerics/geom.h"
#include "zone/zone_tasks.h"

namespace {

using vec3 = double[3];

// The node records hold their coordinates at a fixed place, so the geometry
// kernels read them as a strided coordinate array.
constexpr std::size_t kNodeStride = 3;

inline void sub(const double* a, const double* b, double* out)
{
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

inline void cross(const double* a, const double* b, double* out)
{
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

inline double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Half the length of the edge cross product, so the result is never negative and does not depend
// on the node order.
inline double triangle_area(const double* a, const double* b, const double* c)
{
  vec3 u, v, n;
  sub(b, a, u);
  sub(c, a, v);
  cross(u, v, n);
  return 0.5 * std::sqrt(dot(n, n));
}

struct geometry_t {
  zone_t* zone;
  const uns_grid_t* grid;
  const double* xyz;  // node coordinates, three per node
  const std::uint32_t* face_node;
  const zone_field_t* face;  // face pack slots
  const zone_field_t* cell;  // cell pack slots

  // Takes a position in the face-to-node list, not a node index; the list entry is what selects
  // the coordinates.
  const double* node(std::uint32_t list_position) const { return xyz + 3 * std::size_t{face_node[list_position]}; }
  void face_centroid(std::uint32_t f, double* out) const
  {
    out[0] = face[ZONE_FACE_X][f];
    out[1] = face[ZONE_FACE_Y][f];
    out[2] = face[ZONE_FACE_Z][f];
  }
  void face_normal(std::uint32_t f, double* out) const
  {
    out[0] = face[ZONE_FACE_NX][f];
    out[1] = face[ZONE_FACE_NY][f];
    out[2] = face[ZONE_FACE_NZ][f];
  }
  void cell_centroid(std::uint32_t c, double* out) const
  {
    out[0] = cell[ZONE_CELL_X][c];
    out[1] = cell[ZONE_CELL_Y][c];
    out[2] = cell[ZONE_CELL_Z][c];
  }
};

// Relies on the x, y and z slots of a vector being numbered consecutively from first_slot.
void store3(const zone_field_t* slots, std::uint32_t first_slot, std::uint32_t i, const double* v)
{
  slots[first_slot][i] = v[0];
  slots[first_slot + 1][i] = v[1];
  slots[first_slot + 2][i] = v[2];
}

void face_metrics(const geometry_t& g, std::uint32_t f, unsigned flags)
{
  const std::uint32_t first = zone_face_node_first(g.zone->stack, f);
  const std::uint32_t count = zone_face_node_count(g.zone->stack, f);
  vec3 c = {0.0, 0.0, 0.0};
  if (flags & ZONE_GEOM_FACE_CENTROIDS) {
    if (count == 4)
      geom_quad_centroid(g.node(first), g.node(first + 1), g.node(first + 2), g.node(first + 3), c);
    else
      geom_face_node_centroid(c, count, g.face_node + first, g.xyz, kNodeStride);
    store3(g.face, ZONE_FACE_X, f, c);
  } else {
    // The fan of triangles below needs the centroid even when it is not requested, so the stored
    // one is used.
    g.face_centroid(f, c);
  }
  if (count == 4) {
    const double *p0 = g.node(first), *p1 = g.node(first + 1), *p2 = g.node(first + 2), *p3 = g.node(first + 3);
    if (flags & ZONE_GEOM_FACE_AREAS) g.face[ZONE_FACE_AREA][f] = geom_quad_area(p0, p1, p2, p3);
    if (flags & ZONE_GEOM_FACE_NORMALS) {
      vec3 u;
      geom_quad_unit_normal(p0, p1, p2, p3, u);
      store3(g.face, ZONE_FACE_NX, f, u);
    }
    // Quadrilaterals are finished by the geom kernels; the code below handles the other node
    // counts.
    return;
  }
  if (flags & ZONE_GEOM_FACE_AREAS) {
    double area = 0.0;
    // Fans triangles around the centroid, with the modulo closing the loop from the last node to
    // the first. For the triangle (0,0), (1,0), (0,1) the three parts are 1/6 each and add up to
    // 0.5.
    for (std::uint32_t k = 0; k < count; ++k) area += triangle_area(g.node(first + k), g.node(first + (k + 1) % count), c);
    g.face[ZONE_FACE_AREA][f] = area;
  }
  if (flags & ZONE_GEOM_FACE_NORMALS) {
    vec3 u, v, n;
    // The first three nodes alone fix the direction, so a face with more nodes is taken as planar.
    // The sign follows the node order until orient_normals settles it.
    sub(g.node(first + 1), g.node(first), u);
    sub(g.node(first + 2), g.node(first), v);
    cross(u, v, n);
    const double length = std::sqrt(dot(n, n));
    // A degenerate triangle keeps a zero normal rather than a non-finite one.
    vec3 unit = {0.0, 0.0, 0.0};
    if (length > 0.0)
      for (int a = 0; a < 3; ++a) unit[a] = n[a] / length;
    store3(g.face, ZONE_FACE_NX, f, unit);
  }
}

void cell_centroid(const geometry_t& g, std::uint32_t c)
{
  const uns_cell_t& cell = g.grid->cell.data[c];
  vec3 m = {0.0, 0.0, 0.0};
  // A cell without nodes gets its centroid at the origin.
  if (cell.cell_node_count > 0)
    geom_cell_node_centroid(m, g.grid->cell_node.data + cell.cell_node_first, cell.cell_node_count, g.xyz,
                            kNodeStride);
  store3(g.cell, ZONE_CELL_X, c, m);
}

// Sum over the cell's faces of the pyramids (quadrilaterals) or tetrahedra
// (edges of other faces) that join the face to the cell centroid, each taken
// with its absolute volume, so the faces' node order does not matter.
void cell_volume(const geometry_t& g, std::uint32_t c)
{
  const uns_cell_t& cell = g.grid->cell.data[c];
  vec3 apex, fc;
  // The apex and the face centroids are read from the slots, so both must be up to date before
  // this runs.
  g.cell_centroid(c, apex);
  double volume = 0.0;
  for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
    const std::uint32_t f = g.grid->cell_face.data[cell.cell_face_first + k];
    const std::uint32_t first = zone_face_node_first(g.zone->stack, f);
    const std::uint32_t count = zone_face_node_count(g.zone->stack, f);
    g.face_centroid(f, fc);
    if (count == 4) {
      volume += geom_pyramid_volume(apex, g.node(first), g.node(first + 1), g.node(first + 2), g.node(first + 3));
    } else {
      for (std::uint32_t e = 0; e < count; ++e)
        volume += geom_tetra_volume(apex, fc, g.node(first + e), g.node(first + (e + 1) % count));
    }
  }
  g.cell[ZONE_CELL_VOLUME][c] = volume;
}

// Turns each normal so that it leaves the face's first cell. The vector d runs from the face back
// to that cell, so a positive product means the normal points inwards: with the cell at x = 0, the
// face at x = 1 and n = -1, d is -1, the product is 1 and n becomes +1. A zero normal gives 0 and
// stays as it is.
void orient_normals(const geometry_t& g)
{
  vec3 c0, fc, n, d;
  for (std::uint32_t f = 0; f < g.zone->nfaces; ++f) {
    g.cell_centroid(g.zone->stack.face_cell_0[f], c0);
    g.face_centroid(f, fc);
    g.face_normal(f, n);
    sub(c0, fc, d);
    if (dot(n, d) > 0.0) {
      for (double& x : n) x = -x;
      store3(g.face, ZONE_FACE_NX, f, n);
    }
  }
}

// Fills the cells behind idx_last_neig from the real cell on the other side of their first face.
// It must follow the cell loop, whose volumes and centroids it copies or mirrors.
void ghost_cells(const geometry_t& g, unsigned flags)
{
  vec3 cr, fc, n, d;
  for (std::uint32_t c = g.grid->build.idx_last_neig; c < g.zone->ncells; ++c) {
    const uns_cell_t& ghost = g.grid->cell.data[c];
    // A ghost without a face has nothing to mirror and keeps its slot values.
    if (ghost.cell_face_count == 0) continue;
    const std::uint32_t f = g.grid->cell_face.data[ghost.cell_face_first];
    const std::uint32_t a = g.zone->stack.face_cell_0[f], b = g.zone->stack.face_cell_1[f];
    // Ghosts are numbered after all real cells, so the smaller index of the pair is the real one.
    const std::uint32_t r = a < b ? a : b;
    if (flags & ZONE_GEOM_GHOST_VOLUMES) g.cell[ZONE_CELL_VOLUME][c] = g.cell[ZONE_CELL_VOLUME][r];
    if (flags & ZONE_GEOM_GHOST_CENTROIDS) {
      g.cell_centroid(r, cr);
      g.face_centroid(f, fc);
      g.face_normal(f, n);
      sub(fc, cr, d);
      // Reflects the centroid in the face plane: with the cell at x = 0.8, the face at x = 1 and n
      // = (1,0,0), the distance is 0.2, s is 0.4 and the ghost lands at 1.2. The normal enters
      // twice, so its sign cancels, but it must have unit length.
      const double s = 2.0 * dot(n, d);
      for (int k = 0; k < 3; ++k) d[k] = cr[k] + s * n[k];
      store3(g.cell, ZONE_CELL_X, c, d);
    }
  }
}

// Warns of every face whose normal does not run from its first cell's
// centroid through the face to its second cell's; the values stay.
void check_normals(const geometry_t& g, const char* cluster_name)
{
  vec3 c0, c1, fc, n, d;
  const std::uint32_t last = g.grid->build.idx_last_neig;
  for (std::uint32_t f = 0; f < g.zone->nfaces; ++f) {
    const std::uint32_t a = g.zone->stack.face_cell_0[f], b = g.zone->stack.face_cell_1[f];
    // A face with ghosts on both sides has no real cell to judge it by.
    if (a >= last && b >= last) continue;
    g.cell_centroid(a, c0);
    g.cell_centroid(b, c1);
    g.face_centroid(f, fc);
    g.face_normal(f, n);
    sub(c1, c0, d);
    const double across = dot(n, d);
    vec3 d0, d1;
    sub(c0, fc, d0);
    sub(c1, fc, d1);
    // The comparisons include zero, so a degenerate face with a zero normal is reported too. The
    // orig values are printed one-based.
    if (across <= 0.0 || dot(n, d0) >= 0.0 || dot(n, d1) <= 0.0)
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 71, across, static_cast<long>(f), static_cast<int>(g.zone->index),
                 static_cast<long>(g.grid->cell.data[a].orig) + 1, cluster_name, c0[0], c0[1], c0[2],
                 static_cast<long>(b), static_cast<int>(g.zone->index),
                 static_cast<long>(g.grid->cell.data[b].orig) + 1, cluster_name, c1[0], c1[1], c1[2]);
  }
}

void radius_weights(const geometry_t& g, int faces_only, unsigned flags)
{
  // In axisymmetric runs the z coordinate of the centroid serves as the radius; otherwise the
  // weights are 1. The weights follow the area and volume flags, so requesting centroids alone
  // leaves them untouched, and ghost cells get no volume weight here.
  const bool axisymmetric = global_axisymmetric() == 1;
  if (flags & ZONE_GEOM_FACE_AREAS)
    for (std::uint32_t f = 0; f < g.zone->nfaces; ++f)
      g.face[ZONE_FACE_AREA_WEIGHT][f] = axisymmetric ? g.face[ZONE_FACE_Z][f] : 1.0;
  if ((flags & ZONE_GEOM_CELL_VOLUMES) && !faces_only)
    for (std::uint32_t c = 0; c < g.grid->build.idx_last_neig; ++c)
      g.cell[ZONE_CELL_VOLUME_WEIGHT][c] = axisymmetric ? g.cell[ZONE_CELL_Z][c] : 1.0;
}

}  // namespace

int uns_zone_geometry(const char* cluster_name, zone_t* zone, int faces_only, unsigned flags)
{
  const uns_grid_t* grid = &zone->grid.uns;
  const geometry_t g{zone, grid, grid->node_xyz, grid->face_node.data, zone->stack.face, zone->stack.cell};
  ++zone->geometry_stamp;
  zone_state_changed(zone);  // the caches made from the old geometry no longer serve

  // All faces come first, because a cell volume reads the centroids of every face around the cell.
  for (std::uint32_t f = 0; f < zone->nfaces; ++f) face_metrics(g, f, flags);
  if (!faces_only)
    for (std::uint32_t c = 0; c < grid->build.idx_last_neig; ++c) {
      // The centroid is the apex of the volume pyramids, so it has to be stored before the volume
      // is taken.
      if (flags & ZONE_GEOM_CELL_CENTROIDS) cell_centroid(g, c);
      if (flags & ZONE_GEOM_CELL_VOLUMES) cell_volume(g, c);
    }
  // Orientation needs the first cell's centroid. With faces_only that is the one already in the
  // slot.
  if (flags & ZONE_GEOM_FACE_NORMALS) orient_normals(g);
  if (!faces_only) ghost_cells(g, flags);
  // Runs after the ghost cells, since for a boundary face the second centroid is the mirrored one.
  check_normals(g, cluster_name);
  radius_weights(g, faces_only, flags);
  return 1;
}

// Spans the centroids of the own cells, not their nodes, so the box lies inside the true extent of
// the grid. A zone without own cells keeps an all-zero box.
int uns_zone_bounding_box(zone_t* zone)
{
  uns_grid_t* grid = &zone->grid.uns;
  for (int a = 0; a < 3; ++a) grid->span_min[a] = grid->span_max[a] = 0.0;
  const std::uint32_t own = grid->build.idx_last_own;
  if (own == 0) return 1;
  const zone_field_t* cell = zone->stack.cell;
  // Starting from cell 0 rather than from zero keeps the origin out of the box: centroids at x = 5
  // and 7 give 5 to 7, not 0 to 7.
  for (int a = 0; a < 3; ++a) grid->span_min[a] = grid->span_max[a] = cell[ZONE_CELL_X + a][0];
  for (std::uint32_t c = 1; c < own; ++c)
    for (int a = 0; a < 3; ++a) {
      const double x = cell[ZONE_CELL_X + a][c];
      if (x < grid->span_min[a]) grid->span_min[a] = x;
      if (x > grid->span_max[a]) grid->span_max[a] = x;
    }
  return 1;
}

// These hooks report success without touching their argument.
int uni_grid_init(void*) { return 1; }
void uni_grid_free(void*) {}
int uni_grid_geom(zone_t*) { return 1; }
int uni_grid_stub(zone_t*) { return 1; }
