/*
 * Builds the two area vectors of each face edge from which a face gradient is later summed. The
 * zone task passes unstructured zones to the weight builder, which sizes the zone's array and
 * walks the faces. For each face a first pass over the edges stores signed area vectors and adds
 * up the volume, and a second divides by it. Cell centroids, face centres and face normals are
 * read here, so they must be computed beforehand.
 */
#include "system/sys_uns_diamond.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/log.h"
#include "numerics/geom.h"
#include "zone/zone_stack.h"

namespace {

// Half the cross product (A - P) x (B - P): the triangle's area times its
// unit normal, zero for a degenerate triangle.
void half_area_vector(const double* p, const double* a, const double* b, double* out)
{
  double pa[3], pb[3];
  geom_difference(a, p, pa);
  geom_difference(b, p, pb);
  geom_cross(pa, pb, out);
  for (int i = 0; i < 3; ++i) out[i] *= 0.5;
}

// +1 when the edge A-B runs counterclockwise about n seen from the face
// centre F (the sign bit of n . ((B - A) x (F - B))).
double orientation(const double* n, const double* a, const double* b, const double* f)
{
  double ab[3], bf[3], c[3];
  geom_difference(b, a, ab);
  geom_difference(f, b, bf);
  geom_cross(ab, bf, c);
  return std::signbit(n[0] * c[0] + n[1] * c[1] + n[2] * c[2]) ? -1.0 : 1.0;
}

int report_flat_diamond(const zone_t* zone, std::uint32_t f)
{
  char text[160];
  std::snprintf(text, sizeof(text), "diamond of zero volume at face %u (face record %u)", f, zone->stack.face_orig[f]);
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, text);
  return 0;
}

// Keeps an array of the right size without clearing it, since the caller overwrites the entries of
// each face. Otherwise pointer and count are reset before allocating, so that a failure leaves an
// empty array, not a count without data.
int size_weights(zone_t* zone, std::uint64_t entries)
{
  if (zone->diamond.count == entries) return 1;
  std::free(zone->diamond.data);
  zone->diamond.data = nullptr;
  zone->diamond.count = 0;
  if (entries == 0) return 1;
  zone->diamond.data = std::calloc(entries, sizeof(face_edge_weight_t));
  if (!zone->diamond.data) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               static_cast<std::size_t>(entries * sizeof(face_edge_weight_t)));
    return 0;
  }
  zone->diamond.count = entries;
  zone->diamond.elem_size = sizeof(face_edge_weight_t);
  return 1;
}

}  // namespace

success_t sys_uns_diamond_weights(zone_t* zone)
{
  const zone_pack_record_t& s = zone->stack;
  const std::uint64_t entries = zone->nfaces ? s.face_node_offset[zone->nfaces] : 0;
  if (!size_weights(zone, entries)) return 0;
  auto* weights = static_cast<face_edge_weight_t*>(zone->diamond.data);
  const zone_cell_geometry_t cg = zone_cell_geometry(zone);
  const zone_face_geometry_t fg = zone_face_geometry(zone);
  int ok = 1;
  for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
    const std::uint32_t first = zone_face_node_first(s, f), t = zone_face_node_count(s, f);
    if (t == 0) continue;
    const double* p0 = cg.of(s.face_cell_0[f]) + ZONE_CELL_X;
    const double* p1 = cg.of(s.face_cell_1[f]) + ZONE_CELL_X;
    const double* centre = fg.of(f) + ZONE_FACE_X;
    const double* n = fg.of(f) + ZONE_FACE_NX;
    double volume = 0.0;
    for (std::uint32_t k = 0; k < t; ++k) {
      const double* a = zone_node_xyz(zone, zone->face_node_list[first + k]);
      // The last edge closes the polygon: with t = 4 and k = 3 the second node is (3 + 1) % 4 = 0.
      const double* b = zone_node_xyz(zone, zone->face_node_list[first + (k + 1) % t]);
      const double sign = orientation(n, a, b, centre);
      face_edge_weight_t& w = weights[first + k];
      half_area_vector(p0, a, b, w.cell_0);
      half_area_vector(p1, a, b, w.cell_1);
      // The sign cancels the face's node order. With n pointing from cell 0 to cell 1, the outward
      // side at P0 looks against n, hence its extra minus.
      for (int i = 0; i < 3; ++i) {
        w.cell_0[i] *= -sign;
        w.cell_1[i] *= sign;
      }
      volume += geom_tetra_volume(p0, a, b, centre) + geom_tetra_volume(p1, a, b, centre);
    }
    // The negated comparison also catches a NaN volume.
    if (!(volume > 0.0) || !std::isfinite(volume)) {
      // The report stands left of && so that each flat face is logged, even once ok is 0.
      ok = report_flat_diamond(zone, f) && ok;
      continue;
    }
    const double inverse = 1.0 / volume;
    for (std::uint32_t k = 0; k < t; ++k)
      for (int i = 0; i < 3; ++i) {
        weights[first + k].cell_0[i] *= inverse;
        weights[first + k].cell_1[i] *= inverse;
      }
  }
  return ok;
}

success_t zone_diamond(zone_worker_t* w)
{
  if (w->zone->grid_kind != 2) return 1;
  return sys_uns_diamond_weights(w->zone);
}
