// Sampling of one zone for a table: the rows of a ray, of the cut of a
// boundary by a plane, or of the nodes of a boundary.
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "grid/cluster.h"
#include "numerics/numutil_intersect.h"
#include "output/plot_value.h"
#include "output/table.h"
#include "zone/cluster_read.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

namespace {

// The zone's faces and the helpers every method shares.
class zone_faces_t {
 public:
  explicit zone_faces_t(const zone_worker_t* worker)
      : worker_(worker), zone_(worker->zone), grid_(worker->zone->grid.uns), stack_(worker->zone->stack)
  {
  }

  std::uint32_t count() const { return zone_->nfaces; }
  std::uint32_t cell_0(std::uint32_t f) const { return stack_.face_cell_0[f]; }
  std::uint32_t cell_1(std::uint32_t f) const { return stack_.face_cell_1[f]; }
  bool own(std::uint32_t c) const { return c < grid_.build.idx_last_own; }
  bool halo(std::uint32_t c) const { return c >= grid_.build.idx_last_own && c < grid_.build.idx_last_neig; }

  // The face's nodes in ring order.
  std::vector<std::uint32_t> nodes(std::uint32_t f) const
  {
    const std::uint32_t first = zone_face_node_first(stack_, f), n = zone_face_node_count(stack_, f);
    return {zone_->face_node_list + first, zone_->face_node_list + first + n};
  }
  const double* xyz(std::uint32_t n) const { return zone_node_xyz(zone_, n); }
  std::uint32_t orig(std::uint32_t f) const { return stack_.face_orig[f]; }

  // A face with nodes and an own cell.
  bool counts(std::uint32_t f) const
  {
    return zone_face_node_count(stack_, f) > 0 && (own(cell_0(f)) || own(cell_1(f)));
  }

  // A face that the zone shares with a neighbouring part is sampled once,
  // by the part of the lower number, whatever the ranks hold.
  bool sampled_here(std::uint32_t f) const
  {
    const std::uint32_t other = own(cell_0(f)) ? cell_1(f) : cell_0(f);
    if (!halo(other)) return true;
    const cluster_t* cluster = cluster_cluster(zone_->cluster);
    return zone_->part < cluster_part_of_cell(cluster, grid_.cell.data[other].orig);
  }

  // A node that a part of lower number holds too (one of the node's halo
  // cells is of such a part): that part writes it.
  bool held_by_lower_part(std::uint32_t n) const
  {
    const uns_node_t& node = grid_.node.data[n];
    const cluster_t* cluster = cluster_cluster(zone_->cluster);
    for (std::uint32_t k = 0; k < node.node_cell_count; ++k) {
      const std::uint32_t c = grid_.node_cell.data[node.node_cell_first + k];
      if (halo(c) && cluster_part_of_cell(cluster, grid_.cell.data[c].orig) < zone_->part) return true;
    }
    return false;
  }

  // A boundary face of condition bc: one of its cells is a ghost of it.
  bool on_bc(std::uint32_t f, std::uint16_t bc) const
  {
    for (const std::uint32_t c : {cell_0(f), cell_1(f)})
      if (c >= grid_.build.idx_last_neig && c < zone_->ncells && grid_.cell.data[c].bc_index == static_cast<std::int16_t>(bc))
        return true;
    return false;
  }

  void values(std::uint32_t n, const output_table_t& table, std::vector<double>* out) const
  {
    out->clear();
    for (const plot_variable_t& column : table.columns) out->push_back(uns_node_value(worker_, n, column));
  }

  const zone_t* zone() const { return zone_; }

 private:
  const zone_worker_t* worker_;
  const zone_t* zone_;
  const uns_grid_t& grid_;
  const zone_pack_record_t& stack_;
};

double distance(const double* a, const double* b)
{
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Inverse-distance weights of the crossing h over the triangle (u, v, c);
// a corner the crossing sits on takes the whole weight.
void crossing_weights(const double* h, const double* u, const double* v, const double* c, double w[3])
{
  const double du = distance(h, u), dv = distance(h, v), dc = distance(h, c);
  if (du < DBL_EPSILON) {
    w[0] = 1, w[1] = 0, w[2] = 0;
  } else if (dv < DBL_EPSILON) {
    w[0] = 0, w[1] = 1, w[2] = 0;
  } else if (dc < DBL_EPSILON) {
    w[0] = 0, w[1] = 0, w[2] = 1;
  } else {
    w[0] = 1 / du, w[1] = 1 / dv, w[2] = 1 / dc;
  }
}

void sample_ray(const zone_faces_t& faces, const output_table_t& table, std::vector<double>* rows,
                std::vector<double>* keys)
{
  const zone_face_geometry_t geometry = zone_face_geometry(faces.zone());
  const std::size_t ncolumns = table.columns.size();
  std::vector<double> at_u, at_v, at_n, mean(ncolumns);
  for (std::uint32_t f = 0; f < faces.count(); ++f) {
    if (!faces.counts(f) || !faces.sampled_here(f)) continue;
    const std::vector<std::uint32_t> ring = faces.nodes(f);
    const double* centre = geometry.of(f) + ZONE_FACE_X;
    for (std::size_t e = 0; e < ring.size(); ++e) {
      const std::uint32_t u = ring[(e + ring.size() - 1) % ring.size()], v = ring[e];
      double hit[3], t = 0.0;
      if (!numutil_ray_triangle_intersect(table.point, table.vector, centre, faces.xyz(u), faces.xyz(v), hit, &t))
        continue;
      double w[3];
      crossing_weights(hit, faces.xyz(u), faces.xyz(v), centre, w);
      std::fill(mean.begin(), mean.end(), 0.0);
      for (const std::uint32_t n : ring) {
        faces.values(n, table, &at_n);
        for (std::size_t k = 0; k < ncolumns; ++k) mean[k] += at_n[k] / static_cast<double>(ring.size());
      }
      faces.values(u, table, &at_u);
      faces.values(v, table, &at_v);
      rows->insert(rows->end(), {hit[0], hit[1], hit[2], t});
      keys->insert(keys->end(), {t, static_cast<double>(faces.orig(f))});
      for (std::size_t k = 0; k < ncolumns; ++k)
        rows->push_back((w[0] * at_u[k] + w[1] * at_v[k] + w[2] * mean[k]) / (w[0] + w[1] + w[2]));
      break;  // a face gives one sample
    }
  }
}

void sample_plane_cut(const zone_faces_t& faces, const output_table_t& table, std::vector<double>* rows,
                      std::vector<double>* keys)
{
  std::vector<double> at_u, at_v;
  for (std::uint32_t f = 0; f < faces.count(); ++f) {
    if (!faces.counts(f) || !faces.on_bc(f, table.bc)) continue;
    const std::vector<std::uint32_t> ring = faces.nodes(f);
    for (std::size_t e = 0; e < ring.size(); ++e) {
      const std::uint32_t u = ring[(e + ring.size() - 1) % ring.size()], v = ring[e];
      const double *pu = faces.xyz(u), *pv = faces.xyz(v);
      double t = 0.0;
      const int crossing = numutil_segment_plane_intersect(pu, pv, table.point, table.vector, &t);
      if (crossing == 1) t = 0.5;  // the edge lies in the plane: its midpoint
      else if (crossing != 2) continue;
      for (int a = 0; a < 3; ++a) rows->push_back(pu[a] + t * (pv[a] - pu[a]));
      keys->insert(keys->end(), {static_cast<double>(faces.orig(f)), static_cast<double>(e)});
      faces.values(u, table, &at_u);
      faces.values(v, table, &at_v);
      for (std::size_t k = 0; k < at_u.size(); ++k) rows->push_back(at_u[k] + t * (at_v[k] - at_u[k]));
    }
  }
}

void sample_bc_nodes(const zone_faces_t& faces, const output_table_t& table, std::vector<double>* rows,
                     std::vector<double>* keys)
{
  const zone_t* zone = faces.zone();
  const bool finite_elements = g_designation == PARALLEL_SOLVER_FE;
  std::vector<bool> written(zone->nnodes, false);
  std::vector<double> at;
  for (std::uint32_t f = 0; f < faces.count(); ++f) {
    if (!faces.counts(f) || !faces.on_bc(f, table.bc)) continue;
    for (const std::uint32_t n : faces.nodes(f)) {
      if (written[n]) continue;
      // Finite-element ranks own their nodes; a finite-volume node on the
      // border of two parts is written by the lower part only.
      if (finite_elements ? !(zone->grid.uns.node.data[n].flags & UNS_NODE_OWNED) : faces.held_by_lower_part(n))
        continue;
      written[n] = true;
      const double* x = faces.xyz(n);
      rows->insert(rows->end(), {x[0], x[1], x[2]});
      keys->insert(keys->end(), {static_cast<double>(zone->grid.uns.node.data[n].orig), 0.0});
      faces.values(n, table, &at);
      rows->insert(rows->end(), at.begin(), at.end());
    }
  }
}

}  // namespace

int system_table_sample_zone(const zone_worker_t* worker, const output_table_t& table, table_zone_rows_t* rows)
{
  const zone_t* zone = worker->zone;
  rows->cluster = zone->cluster;
  rows->part = zone->part;
  if (zone->grid_kind != CLUSTER_UNSTRUCTURED) return 1;
  const zone_faces_t faces(worker);
  switch (table.method) {
    case TABLE_RAY:
      sample_ray(faces, table, &rows->rows, &rows->keys);
      break;
    case TABLE_PLANE_BC:
      sample_plane_cut(faces, table, &rows->rows, &rows->keys);
      break;
    case TABLE_BC:
      sample_bc_nodes(faces, table, &rows->rows, &rows->keys);
      break;
    default:
      break;
  }
  return 1;
}
