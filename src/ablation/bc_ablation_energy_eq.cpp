/*
 * Applies the thermal and gas-pressure conditions of an ablating solid on its boundary faces. Wall
 * files are read and binned first; face initialisation then marks imposed nodes and stores the
 * nearest file row of wall nodes; after that the kernel chosen by the kind of condition integrates
 * over faces and adds heat rows with their derivatives to the finite-element system. Imposed
 * temperatures are written straight to the nodes instead. The steps share the wall tables and zone
 * offsets, so reading the files again calls for a new initialisation. A separate check refuses
 * walls whose data cannot support their condition.
 */
#include "ablation/bc_ablation_energy_eq.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ablation/ablation_material.h"
#include "ablation/ablation_slots.h"
#include "ablation/sys_ablation_energy_eq.h"
#include "core/file.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "grid/cluster.h"
#include "system/sys_uns_fe.h"
#include "system/sys_uns_flags.h"
#include "zone/fe.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

namespace {

// Added to divisors so that a zero transfer coefficient gives a finite ratio: without blowing, 0 /
// (0 + kEps) is 0, where 0 / 0 would spread NaN through the matrix.
constexpr double kEps = 2.220446049250313e-16;

// ---- wall files ---------------------------------------------------------------------------------

// The points of a wall file binned on a uniform lattice over their box
// (about two points per bin): bin b holds rows[first[b] .. first[b + 1]),
// in file order.
struct wall_bins_t {
  double lo[3] = {0, 0, 0};
  double h = 1.0;
  int n[3] = {1, 1, 1};
  std::vector<std::uint32_t> first, rows;
};

struct wall_table_t {
  std::vector<double> x, y, z, T, q;
  std::vector<std::uint32_t> nearest;  // table row per node: rank-wide node number (zone offset + node)
  wall_bins_t bins;
};

// Holds one entry per condition; those without a file keep an empty table, which wall_of reports
// as null.
std::vector<wall_table_t> g_walls;               // by boundary-condition index
std::vector<std::uint32_t> g_zone_offsets;       // rank-wide number of a zone's first node

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The wall file of a condition (a regular file only: a FIFO would block
// every rank in its open). With `temperatures` its temperature column is
// used as absolute temperatures, which must lie above 0 K.
int read_wall_file(const char* path, bool temperatures, wall_table_t* t)
{
  std::vector<std::string> text;
  if (!file_read_lines(path, &text)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, file_open_read_message(), path);
    return 0;
  }
  long number = 0;
  for (const std::string& line : text) {
    ++number;
    const char* p = line.c_str();
    const char* end = p + line.size();
    // The comment mark counts in the first column, before blanks are skipped; after leading blanks
    // a '#' is taken as a number and the line is refused.
    if (p == end || *p == '#') continue;
    while (p < end && blank(*p)) ++p;
    if (p == end) continue;
    double v[5];
    int read = 0;
    while (read < 5) {
      while (p < end && blank(*p)) ++p;
      if (p == end) break;
      const char* stop = p;
      while (stop < end && !blank(*stop)) ++stop;
      const std::string token(p, stop);
      // A token that is no number ends the loop early, which leaves read below 5 and gets the line
      // refused below.
      if (!option_parse_double(token.c_str(), &v[read])) break;
      ++read;
      p = stop;
    }
    while (p < end && blank(*p)) ++p;
    // A row has exactly five numbers: a sixth leaves p short of end. The temperature test stands
    // last because v[3] has a value only after five were read.
    if (read < 5 || p != end || (temperatures && !(v[3] > 0.0))) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path, number);
      return 0;
    }
    t->x.push_back(v[0]);
    t->y.push_back(v[1]);
    t->z.push_back(v[2]);
    t->T.push_back(v[3]);
    t->q.push_back(v[4]);
  }
  if (t->x.empty()) {
    // A file without data rows has no line to blame and is reported with line number 0.
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path, 0L);
    return 0;
  }
  return 1;
}

// Whether a condition's file temperatures are temperatures it imposes or
// exchanges with: those of "-Ts.from.file", and of "-robin.from.file" with a
// coefficient above 0.
bool file_temperatures_used(const bc_param_t& p)
{
  return p.thermal_mode == BC_THERMAL_TS_FILE || (p.thermal_mode == BC_THERMAL_ROBIN_FILE && p.Ts.value > 0.0);
}

void bin_points(wall_table_t* t)
{
  wall_bins_t& b = t->bins;
  const std::size_t m = t->x.size();
  double hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (int a = 0; a < 3; ++a) b.lo[a] = INFINITY;
  const std::vector<double>* c[3] = {&t->x, &t->y, &t->z};
  for (std::size_t r = 0; r < m; ++r)
    for (int a = 0; a < 3; ++a) b.lo[a] = std::min(b.lo[a], (*c[a])[r]), hi[a] = std::max(hi[a], (*c[a])[r]);
  double extent = 0.0;
  for (int a = 0; a < 3; ++a) extent = std::max(extent, hi[a] - b.lo[a]);
  // Bins of one size along every axis, about m / 2 of them over the box.
  double volume = 1.0;
  int axes = 0;
  // A flat axis, with an extent of at most 1e-12 of the largest, stays out of the volume. Counted
  // in, it would bring the product to about 0 and the bin size with it.
  for (int a = 0; a < 3; ++a)
    if (hi[a] - b.lo[a] > 1e-12 * extent) volume *= hi[a] - b.lo[a], ++axes;
  // For 200 points on a 1 by 0.5 rectangle: volume 0.5, two axes, h = sqrt(0.5 / 100) = 0.0707,
  // which makes 15 by 8 by 1 bins. Points that all coincide have no extent and share a single bin
  // of size 1.
  b.h = extent > 0.0 && axes > 0 ? std::pow(volume / std::max<double>(1.0, m / 2.0), 1.0 / axes) : 1.0;
  // Limits an axis to about 1001 bins, so a long thin cloud of points cannot ask for a huge
  // lattice.
  b.h = std::max(b.h, extent / 1000.0);
  if (!(b.h > 0.0)) b.h = 1.0;
  std::size_t bins = 1;
  for (int a = 0; a < 3; ++a) {
    b.n[a] = 1 + static_cast<int>((hi[a] - b.lo[a]) / b.h);
    bins *= static_cast<std::size_t>(b.n[a]);
  }
  // Numbers the bins with x running fastest, (k * ny + j) * nx + i. nearest_row computes the same
  // number and has to change along with it.
  auto bin_of = [&](std::size_t r) {
    std::size_t at = 0;
    for (int a = 2; a >= 0; --a)
      at = at * static_cast<std::size_t>(b.n[a]) +
           static_cast<std::size_t>(std::min(b.n[a] - 1, static_cast<int>(((*c[a])[r] - b.lo[a]) / b.h)));
    return at;
  };
  b.first.assign(bins + 1, 0);
  // Counting sort: the counts go one place up, so the running sum turns them into start positions.
  // Counts 2, 0, 1 become first = 0, 2, 2, 3, and bin 1 is empty because its start equals its end.
  for (std::size_t r = 0; r < m; ++r) ++b.first[bin_of(r) + 1];
  for (std::size_t k = 0; k < bins; ++k) b.first[k + 1] += b.first[k];
  b.rows.assign(m, 0);
  // A separate copy of the starts moves forward as rows are placed, which leaves `first` intact.
  // Walking the rows upwards keeps file order within a bin.
  std::vector<std::uint32_t> fill(b.first.begin(), b.first.end() - 1);
  for (std::size_t r = 0; r < m; ++r) b.rows[fill[bin_of(r)]++] = static_cast<std::uint32_t>(r);
}

// The row nearest to p; the earlier row on ties. The bins are visited in
// shells around p's bin until no farther shell can hold a point as near.
std::uint32_t nearest_row(const wall_table_t& t, const double* p)
{
  const wall_bins_t& b = t.bins;
  int home[3];
  // A point outside the box starts from the nearest bin on its border, so the search also works
  // for nodes the file does not cover.
  for (int a = 0; a < 3; ++a) home[a] = std::clamp(static_cast<int>(std::floor((p[a] - b.lo[a]) / b.h)), 0, b.n[a] - 1);
  // Outside the box, shells start at the distance of p from it.
  double outside = 0.0;
  for (int a = 0; a < 3; ++a) {
    const double below = b.lo[a] - p[a], above = p[a] - (b.lo[a] + b.n[a] * b.h);
    const double d = std::max({below, above, 0.0});
    outside += d * d;
  }
  std::uint32_t best = 0;
  double d_best = INFINITY;
  const int most = std::max({b.n[0], b.n[1], b.n[2]});
  for (int shell = 0; shell <= most; ++shell) {
    // A bin in shell s is at least (s - 1) * h away, since p may lie right at the edge of its own
    // bin. The squared distance to the box adds to that bound. The comparison is strict so that a
    // shell which could still hold an equally near, earlier row is visited.
    const double reach = std::max(0.0, (shell - 1) * b.h);
    if (reach * reach + outside > d_best) break;
    for (int k = home[2] - shell; k <= home[2] + shell; ++k)
      for (int j = home[1] - shell; j <= home[1] + shell; ++j) {
        // Inside the shell's faces along j and k only its two ends along i.
        const bool rim = std::abs(j - home[1]) == shell || std::abs(k - home[2]) == shell;
        // With shell 2 around bin 5, a row of bins inside the shell visits i = 3 and i = 7; the
        // bins between belong to smaller shells and were searched before.
        const int step = rim || shell == 0 ? 1 : 2 * shell;
        for (int i = home[0] - shell; i <= home[0] + shell; i += step) {
          if (i < 0 || j < 0 || k < 0 || i >= b.n[0] || j >= b.n[1] || k >= b.n[2]) continue;
          const std::size_t bin = (static_cast<std::size_t>(k) * b.n[1] + j) * b.n[0] + i;
          for (std::uint32_t q = b.first[bin]; q < b.first[bin + 1]; ++q) {
            const std::uint32_t r = b.rows[q];
            const double dx = p[0] - t.x[r], dy = p[1] - t.y[r], dz = p[2] - t.z[r];
            const double d = dx * dx + dy * dy + dz * dz;
            // Bins are not visited in file order, so the tie on equal distance has to be settled
            // by row number.
            if (d < d_best || (d == d_best && r < best)) d_best = d, best = r;
          }
        }
      }
  }
  return best;
}

const wall_table_t* wall_of(std::uint32_t bc) { return bc < g_walls.size() && !g_walls[bc].x.empty() ? &g_walls[bc] : nullptr; }

// ---- faces ----------------------------------------------------------------------------------------

std::uint64_t face_word(const zone_t* zone, std::uint32_t f) { return static_cast<const std::uint64_t*>(zone->face_flags.data)[f]; }

// A boundary face has a ghost cell on one side and the solid's element on the other; the flag
// tells which side is which. element_of is the mirror image, so the two must be changed together.
std::uint32_t ghost_of(const zone_t* zone, std::uint32_t f)
{
  return (face_word(zone, f) & FACE_FLAG_GHOST_IS_CELL_1) ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
}
std::uint32_t element_of(const zone_t* zone, std::uint32_t f)
{
  return (face_word(zone, f) & FACE_FLAG_GHOST_IS_CELL_1) ? zone->stack.face_cell_0[f] : zone->stack.face_cell_1[f];
}

// The boundary condition of a boundary face (its ghost cell's), or -1.
int bc_of_face(const zone_t* zone, std::uint32_t f)
{
  // Interior faces have no ghost cell and leave here, before ghost_of is asked. An index outside
  // the table of conditions also gives -1, so callers may use a result of 0 or more with bc_get
  // directly.
  if (!(face_word(zone, f) & FACE_FLAG_BOUNDARY)) return -1;
  const std::int16_t bc = zone->grid.uns.cell.data[ghost_of(zone, f)].bc_index;
  return bc >= 0 && static_cast<std::uint32_t>(bc) < bc_count() ? bc : -1;
}

// The kind of a boundary face of the solid, from its ghost cell's words.
int face_kind(const zone_t* zone, std::uint32_t f)
{
  const int bc = bc_of_face(zone, f);
  if (bc < 0) return ABLATION_BC_NONE;
  const flag_word_t& ghost = static_cast<const flag_word_t*>(zone->cell_flags.data)[ghost_of(zone, f)];
  // Symmetry planes, axes, neighbour faces and connectors are not walls of the solid and exchange
  // no heat through these kernels. The selector and the test for physical faces use the same mask.
  if (!(ghost.flags & CELL_FLAG_BOUNDARY) || (ghost.flags & (BCF_SYMMETRY | BCF_2D_AXIS | BCF_NEIG | BCF_CONNECTOR)))
    return ABLATION_BC_NONE;
  return bc_ablation_energy_eq_kind(bc_get(static_cast<std::uint32_t>(bc)));
}

const ablation_material_t* material_of(const zone_worker_t* w) { return w->cluster ? w->cluster->material : nullptr; }

// The node values the kernels read and write.
struct nodes_t {
  zone_field_t T, fixed, flux, weight, pressure, density;
};

// T and the fixed marker are taken from the field set of the system being solved, the others from
// fixed slots. The pressure functions below read the same set entries as gas pressure, so T is a
// temperature only while the energy system runs. Optional fields are tested for null where they
// are used.
nodes_t nodes_of(const zone_worker_t* w)
{
  const zone_pack_record_t& s = w->zone->stack;
  return {zone_node_field(w, ZONE_NODE_SET_Q),  zone_node_field(w, ZONE_NODE_SET_FIXED),
          s.node[ABLATION_NODE_HEAT_FLUX],      s.node[ABLATION_NODE_FLUX_WEIGHT],
          s.node[ABLATION_NODE_GAS_PRESSURE],   s.node[ABLATION_NODE_SOLID_DENSITY]};
}

// The exact face integrals of a triangle: int N_i N_j N_k dA = 2 A a! b! c! / (a + b + c + 2)!.
double triple(int i, int j, int k)
{
  if (i == j && j == k) return 1.0 / 10;
  if (i == j || j == k || i == k) return 1.0 / 30;
  return 1.0 / 60;
}

void triangle_integrals(const zone_t* zone, ablation_face_t* f)
{
  const double* p[3];
  for (int k = 0; k < 3; ++k) p[k] = zone_node_xyz(zone, f->nodes[k]);
  const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
  const double b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  // Half the length of the cross product of two edges, which does not depend on the order of the
  // nodes.
  const double area = 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  const bool axi = g_ablation_axisymmetric == 1;
  for (int i = 0; i < 3; ++i) {
    f->w[i] = 0.0;
    for (int j = 0; j < 3; ++j) {
      f->mass[i][j] = 0.0;
      if (!axi) {
        // Plane case: an area of 6 gives 1 on the diagonal and 0.5 beside it, so a row sums to 2,
        // a third of the area.
        f->mass[i][j] = area * (i == j ? 2.0 : 1.0) / 12;
        continue;
      }
      for (int k = 0; k < 3; ++k) f->mass[i][j] += 2 * area * triple(i, j, k) * p[k][1];
    }
    // The shape functions sum to 1, so the row sum of the mass matrix is the integral of N_i, and
    // the weights agree with the matrix by construction.
    for (int j = 0; j < 3; ++j) f->w[i] += f->mass[i][j];
  }
}

void quad_integrals(zone_worker_t* w, ablation_face_t* f)
{
  // The Gauss routine is given just the worker, so the face is handed over through w->face, which
  // keeps this value afterwards.
  w->face = f->face;
  fe_face_quad_gauss(w);
  for (int i = 0; i < 4; ++i) {
    f->w[i] = 0.0;
    for (int j = 0; j < 4; ++j) {
      f->mass[i][j] = 0.0;
      for (int g = 0; g < FE_FACE_GAUSS_POINTS; ++g)
        f->mass[i][j] += w->fe_face_shape[4 * i + g] * w->fe_face_shape[4 * j + g] * w->fe_face_weight[g];
    }
    for (int g = 0; g < FE_FACE_GAUSS_POINTS; ++g) f->w[i] += w->fe_face_shape[4 * i + g] * w->fe_face_weight[g];
  }
}

// The pressure of a convective face without a gas system: the wall's "-Pg",
// else the solve options' (0 when neither: the B' table then has one pressure).
double wall_pressure(const bc_param_t& p)
{
  if (p.Pg.given) return p.Pg.value;
  return g_freestream.Pg.given ? g_freestream.Pg.value : 0.0;
}

// The outward pyrolysis-gas mass flux through the face, from its element;
// 0 without a gas system.
double blowing(const zone_t* zone, std::uint32_t f)
{
  const zone_field_t* m = &zone->stack.cell[ABLATION_CELL_GAS_FLUX];
  // The flux components are present together or the face counts as one without blowing.
  if (!m[0] || !m[1] || !m[2]) return 0.0;
  const std::uint32_t e = element_of(zone, f);
  // Turns the stored face normal outward: it is used as it stands when the ghost is cell 1 and
  // reversed when the ghost is cell 0.
  const double s = (face_word(zone, f) & FACE_FLAG_GHOST_IS_CELL_1) ? 1.0 : -1.0;
  const zone_face_geometry_t g = zone_face_geometry(zone);
  const double* n = g.of(f) + ZONE_FACE_NX;
  const double v = s * (n[0] * m[0][e] + n[1] * m[1][e] + n[2] * m[2][e]);
  // Gas moving into the solid is cut to 0, so the blowing ratios and the correction below do not
  // become negative through it.
  return v > 0.0 ? v : 0.0;
}

// The heat-transfer coefficient with the blowing correction.
double blown_coefficient(double ch0, double phi)
{
  // phi / (exp(phi) - 1) loses its digits near 0, where both parts vanish. There it is replaced by
  // 2 / (phi + 2), which agrees to first order and gives ch0 at phi = 0. A phi of 1 lowers the
  // coefficient to 0.582 of ch0.
  return std::fabs(phi) > 1e-4 ? ch0 * phi / (std::exp(phi) - 1.0) : 2 * ch0 / (phi + 2);
}

double radiation(const bc_param_t& p, double Tf)
{
  // A wall without an emissivity does not radiate. With one but no far temperature, it radiates to
  // surroundings at 0 K.
  if (!p.emissivity.given) return 0.0;
  const double Tinf = p.T_inf.given ? p.T_inf.value : 0.0;
  return p.emissivity.value * ABLATION_SIGMA * (Tf * Tf * Tf * Tf - Tinf * Tinf * Tinf * Tinf);
}

// One face's rows: heat b_i entering its nodes, derivative A_ij.
struct face_rows_t {
  double b[4];
  double A[4][4];
};

// Rows of a face of kind K; the fixed-temperature kinds write the node
// temperatures instead (and return false: no rows).
template <int Kind>
bool face_rows(zone_worker_t* w, const ablation_face_t& f, std::uint32_t bc, const nodes_t& v, face_rows_t* r)
{
  const bc_param_t& p = bc_get(bc)->param;
  const wall_table_t* wall = wall_of(bc);
  // The row found by face initialisation, looked up by rank-wide node number. It is called in the
  // from-file kinds, where `wall` has to be non-null.
  auto file_row = [&](std::uint32_t node) { return wall->nearest[g_zone_offsets[w->zone->index] + node]; };
  if constexpr (Kind == ABLATION_BC_TS || Kind == ABLATION_BC_TS_FROM_FILE) {
    // The value is set again on each pass of the kernel. A node shared by two such faces keeps the
    // value of the face handled last.
    for (std::uint32_t i = 0; i < f.n; ++i)
      v.T[f.nodes[i]] = Kind == ABLATION_BC_TS ? p.Ts.value : wall->T[file_row(f.nodes[i])];
    return false;
  } else {
    for (std::uint32_t i = 0; i < f.n; ++i) {
      r->b[i] = 0.0;
      for (std::uint32_t j = 0; j < f.n; ++j) r->A[i][j] = 0.0;
    }
    if constexpr (Kind == ABLATION_BC_QS || Kind == ABLATION_BC_QS_FROM_FILE) {
      for (std::uint32_t i = 0; i < f.n; ++i)
        r->b[i] = (Kind == ABLATION_BC_QS ? p.qs.value : wall->q[file_row(f.nodes[i])]) * f.w[i];
    } else if constexpr (Kind == ABLATION_BC_ROBIN || Kind == ABLATION_BC_ROBIN_FROM_FILE) {
      // In the Robin kinds the Ts field carries the exchange coefficient and qs the constant part,
      // so the flux into the wall is g - A * T.
      const double A = p.Ts.value;
      for (std::uint32_t i = 0; i < f.n; ++i) {
        const std::uint32_t row = Kind == ABLATION_BC_ROBIN ? 0 : file_row(f.nodes[i]);
        // From a file the constant part is built from temperature and flux: A = 100, T = 1500 and
        // q = 20000 give g = 170000. At a wall temperature of 1000 the flux is 70000, the same as
        // 100 * 500 + 20000.
        const double g = Kind == ABLATION_BC_ROBIN ? p.qs.value : A * wall->T[row] + wall->q[row];
        double s = 0.0;
        for (std::uint32_t j = 0; j < f.n; ++j) {
          r->A[i][j] = A * f.mass[i][j];
          // The heat row is taken at the present temperatures, with the same mass matrix as the
          // derivative, so b and A stay consistent.
          s -= r->A[i][j] * v.T[f.nodes[j]];
        }
        r->b[i] = g * f.w[i] + s;
      }
    } else if constexpr (Kind == ABLATION_BC_RAD_EQ) {
      const double e = p.emissivity.value;
      // Emission is lumped at the nodes: node i loses e * sigma * T^4 over its own weight, and the
      // derivative is purely diagonal. A holds minus the derivative of b, hence the positive sign;
      // the other kinds keep the same convention.
      for (std::uint32_t i = 0; i < f.n; ++i) {
        const double T = v.T[f.nodes[i]];
        r->b[i] = -e * ABLATION_SIGMA * T * T * T * T * f.w[i];
        r->A[i][i] = 4 * e * ABLATION_SIGMA * T * T * T * f.w[i];
      }
    } else {
      static_assert(Kind == ABLATION_BC_CONV || Kind == ABLATION_BC_SURFACE_BALANCE);
      const ablation_material_t* m = material_of(w);
      double Tf = 0.0, Pf = 0.0;
      for (std::uint32_t i = 0; i < f.n; ++i) {
        // The tables are looked up once per face, at the weighted mean temperature and pressure,
        // instead of at the single nodes. Dividing by the sum of the weights makes a uniform field
        // return its own value.
        Tf += f.w[i] * v.T[f.nodes[i]];
        Pf += f.w[i] * (v.pressure ? v.pressure[f.nodes[i]] : wall_pressure(p));
      }
      Tf /= f.area;
      Pf /= f.area;
      const double mdot = blowing(w->zone, f.face);
      const double ch0 = p.conv.value, L = p.lambda.given ? p.lambda.value : 0.0, Hr = p.Hr.value;
      const eos_ablation_t* t = &m->tables;
      // The wall's heat flux at the face temperature, and for the surface
      // balance the char consumption rate B'c C_H it comes with.
      double consumption = 0.0;
      const auto flux = [&](double Tw) {
        if constexpr (Kind == ABLATION_BC_CONV) {
          // ch0 = 0.5, L = 0.5 and mdot = 0.1 give phi = 0.2, ch = 0.452 and Bg = 0.221. The ratio
          // is formed with the reduced coefficient, so Bg exceeds the 0.2 that ch0 would give.
          const double ch = blown_coefficient(ch0, 2 * L * mdot / (ch0 + kEps));
          const double Bg = mdot / (ch + kEps);
          // The gas table is consulted only under blowing, so a wall without gas flow does not
          // look it up here.
          const double hg = Bg > 0.0 ? eos_ablation_gas_lookup(t, Tw, Pf) : 0.0;
          const double hw = eos_ablation_B_col5(t, Tw, Bg, Pf);
          return ch * (Hr + Bg * hg - (1 + Bg) * hw) - radiation(p, Tw);
        } else {
          const double Bg0 = mdot / (ch0 + kEps);
          // Bc depends on Bg, and the correction depends on both. A first estimate with the
          // uncorrected ch0 sets the correction, and the ratios are then taken again with the
          // corrected coefficient; there is no further iteration.
          const double Bc0 = eos_ablation_B_col4(t, Tw, Bg0, Pf);
          const double ch = blown_coefficient(ch0, 2 * L * (Bc0 + Bg0));
          const double Bg = mdot / (ch + kEps);
          const double Bc = eos_ablation_B_col4(t, Tw, Bg, Pf);
          const double hc = eos_ablation_char_lookup(t, Tw);
          const double hg = Bg > 0.0 ? eos_ablation_gas_lookup(t, Tw, Pf) : 0.0;
          const double hw = eos_ablation_B_col5(t, Tw, Bg, Pf);
          // A side effect of the call: the variable holds the value for the last temperature
          // passed in.
          consumption = Bc * ch;
          // Convection, the heat brought by char and gas, and the heat carried off by their
          // products at the wall enthalpy, less radiation. With Bc = 0 this is the balance of the
          // plain convective wall.
          return ch * (Hr + Bc * hc + Bg * hg - (1 + Bc + Bg) * hw) - radiation(p, Tw);
        }
      };
      // Its derivative in T_f enters the matrix: without it a solid heated
      // only through such walls would have no steady matrix to solve.
      const double delta = 1e-4 * std::max(1.0, std::fabs(Tf));
      const double slope = (flux(Tf + delta) - flux(Tf - delta)) / (2 * delta);
      // This call must come after the two for the slope: it leaves `consumption` at its value for
      // Tf, which the recession rate below uses.
      const double q = flux(Tf);
      if constexpr (Kind == ABLATION_BC_SURFACE_BALANCE) {
        const double rho_wall = bc_ablation_energy_eq_wall_density(m);
        double rate = 0.0;
        for (std::uint32_t i = 0; i < f.n; ++i) {
          const double rho = v.density ? v.density[f.nodes[i]] : rho_wall;
          // Mass loss over density is a speed: a consumption of 0.028 kg/(m2 s) on a solid of 280
          // kg/m3 recedes at 1e-4 m/s. Nodes with different densities are averaged by weight. The
          // density must be above 0, which the wall check demands for these walls.
          rate += f.w[i] * consumption / rho;
        }
        if (const zone_field_t recession = w->zone->stack.work[ABLATION_WORK_RECESSION]) recession[f.face] = rate / f.area;
      }
      // Tf depends on node j through w_j / area, and node i receives the share w_i of the flux,
      // which gives the product of both weights. The minus sign matches the convention of the
      // other rows.
      for (std::uint32_t i = 0; i < f.n; ++i)
        for (std::uint32_t j = 0; j < f.n; ++j) r->A[i][j] = -slope * f.w[i] * f.w[j] / f.area;
      for (std::uint32_t i = 0; i < f.n; ++i) r->b[i] = q * f.w[i];
    }
    return true;
  }
}

// Runs a block of faces of one kind: integrals, rows, then assembly. A kind that imposes
// temperatures yields no rows but still adds its weights to the nodes, so the weight field covers
// those walls too. A failed assembly stops the block and returns 0.
template <int Kind>
success_t thermal_kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const nodes_t v = nodes_of(w);
  if (!v.T) return 0;
  ablation_face_t f;
  face_rows_t r;
  for (std::uint32_t face = first; face < first + count; ++face) {
    const int bc = bc_of_face(w->zone, face);
    if (bc < 0) continue;
    ablation_face_integrals(w, face, &f);
    const bool rows = face_rows<Kind>(w, f, static_cast<std::uint32_t>(bc), v, &r);
    for (std::uint32_t i = 0; i < f.n; ++i) {
      if (v.weight) v.weight[f.nodes[i]] += f.w[i];
      if (rows && v.flux) v.flux[f.nodes[i]] += r.b[i];
    }
    if (rows && !sys_uns_fe_add_face(w, f.nodes, f.n, r.b, r.A)) return 0;
  }
  return 1;
}

}  // namespace

// Indexed by the kind of condition, so the entries must stand in the order of the ABLATION_BC
// values; the selector below uses the kind without a further range test.
const zone_kernel_f g_bc_ablation_energy_eq_table[ABLATION_BC_KINDS] = {
    thermal_kernel<ABLATION_BC_TS>,        thermal_kernel<ABLATION_BC_TS_FROM_FILE>,
    thermal_kernel<ABLATION_BC_QS>,        thermal_kernel<ABLATION_BC_QS_FROM_FILE>,
    thermal_kernel<ABLATION_BC_ROBIN>,     thermal_kernel<ABLATION_BC_ROBIN_FROM_FILE>,
    thermal_kernel<ABLATION_BC_RAD_EQ>,    thermal_kernel<ABLATION_BC_CONV>,
    thermal_kernel<ABLATION_BC_SURFACE_BALANCE>,
};

// A condition with no thermal value at all gives no kernel. Recession turns a convective wall into
// a surface balance. In the other cases the thermal mode itself serves as the kind, so both
// enumerations must number their cases alike.
int bc_ablation_energy_eq_kind(const bc_t* bc)
{
  if (!bc) return ABLATION_BC_NONE;
  const bc_param_t& p = bc->param;
  if (!(p.Ts.given || p.qs.given || p.emissivity.given || p.conv.given)) return ABLATION_BC_NONE;
  if (p.thermal_mode == BC_THERMAL_CONV && g_recession == 1) return ABLATION_BC_SURFACE_BALANCE;
  return p.thermal_mode;
}

// Fills nodes, weights, mass matrix and area for one face. Four nodes take the Gauss rule and any
// other count the triangle formulas. In axisymmetric runs the sum of the weights, and so `area`,
// is not the plain surface.
void ablation_face_integrals(zone_worker_t* w, std::uint32_t face, ablation_face_t* out)
{
  const zone_t* zone = w->zone;
  out->face = face;
  out->n = zone_face_node_count(zone->stack, face);
  if (out->n > 4) out->n = 4;
  const std::uint32_t first = zone_face_node_first(zone->stack, face);
  for (std::uint32_t k = 0; k < out->n; ++k) out->nodes[k] = zone->face_node_list[first + k];
  if (out->n == 4)
    quad_integrals(w, out);
  else
    triangle_integrals(zone, out);
  out->area = 0.0;
  for (std::uint32_t k = 0; k < out->n; ++k) out->area += out->w[k];
}

// Picks the kernel from the ghost cell's flags and its condition. Clusters without a material are
// left alone, which keeps these conditions off zones that are not ablating solids.
zone_kernel_f sys_uns_ablation_energy_eq_face_boundary_condition_(zone_worker_t* w, std::uint64_t flags,
                                                                  std::uint32_t, int bc, int)
{
  if (!material_of(w)) return ZONE_KERNEL_NONE;
  if (!(flags & CELL_FLAG_BOUNDARY) || (flags & (BCF_SYMMETRY | BCF_2D_AXIS | BCF_NEIG | BCF_CONNECTOR)))
    return ZONE_KERNEL_NONE;
  if (bc < 0 || static_cast<std::uint32_t>(bc) >= bc_count()) return ZONE_KERNEL_NONE;
  const int kind = bc_ablation_energy_eq_kind(bc_get(static_cast<std::uint32_t>(bc)));
  return kind == ABLATION_BC_NONE ? ZONE_KERNEL_NONE : g_bc_ablation_energy_eq_table[kind];
}

// Prepares the nodes of the walls before the kernels run. Imposed temperatures are marked and
// written, faces with a surface balance are counted at their nodes, and nodes on walls with a file
// get their nearest row. The wall files must have been read by then, since the rows and zone
// offsets come from there.
success_t bc_ablation_energy_eq_face_init(zone_worker_t* w, zone_range_t range)
{
  zone_t* zone = w->zone;
  if (!material_of(w) || zone->grid_kind != CLUSTER_UNSTRUCTURED) return 1;
  const nodes_t v = nodes_of(w);
  const zone_field_t receding = zone->stack.node[ABLATION_NODE_RECEDING];
  std::uint32_t f = range.first;
  // The stride is added as an unsigned number, so a negative one would step backwards by wrapping
  // round.
  for (std::uint32_t i = 0; i < range.count; ++i, f += static_cast<std::uint32_t>(range.stride)) {
    const int kind = face_kind(zone, f);
    if (kind == ABLATION_BC_NONE) continue;
    const std::uint32_t bc = static_cast<std::uint32_t>(bc_of_face(zone, f));
    const std::uint32_t n = zone_face_node_count(zone->stack, f), first = zone_face_node_first(zone->stack, f);
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t node = zone->face_node_list[first + k];
      if (kind == ABLATION_BC_TS || kind == ABLATION_BC_TS_FROM_FILE) {
        if (v.fixed) v.fixed[node] = 1.0;
        if (kind == ABLATION_BC_TS) v.T[node] = bc_get(bc)->param.Ts.value;
      }
      // Counts faces, not nodes: where three receding faces meet at a node the field grows by 3.
      if (kind == ABLATION_BC_SURFACE_BALANCE && receding) receding[node] += 1.0;
      if (wall_table_t* wall = bc < g_walls.size() && !g_walls[bc].x.empty() ? &g_walls[bc] : nullptr) {
        const std::uint32_t at = g_zone_offsets[zone->index] + node;
        // The search runs here and not in the kernels, which then just read the stored row. The
        // row is tied to the node position at this moment.
        wall->nearest[at] = nearest_row(*wall, zone_node_xyz(zone, node));
        if (kind == ABLATION_BC_TS_FROM_FILE) v.T[node] = wall->T[wall->nearest[at]];
      }
    }
  }
  return 1;
}

int bc_ablation_energy_eq_face_bc(const zone_t* zone, std::uint32_t face) { return bc_of_face(zone, face); }

std::uint64_t bc_ablation_energy_eq_face_ghost_flags(const zone_t* zone, std::uint32_t face)
{
  return static_cast<const flag_word_t*>(zone->cell_flags.data)[ghost_of(zone, face)].flags;
}

bool bc_ablation_energy_eq_face_physical(const zone_t* zone, std::uint32_t face)
{
  if (bc_of_face(zone, face) < 0) return false;
  const std::uint64_t g = bc_ablation_energy_eq_face_ghost_flags(zone, face);
  return (g & CELL_FLAG_BOUNDARY) && !(g & (BCF_SYMMETRY | BCF_2D_AXIS | BCF_NEIG | BCF_CONNECTOR));
}

namespace {

// A gas pressure is imposed only where the wall itself gives one; the pressure of the solve
// options does not make a wall a pressure wall.
bool pressure_wall(const zone_t* zone, std::uint32_t face)
{
  if (!bc_ablation_energy_eq_face_physical(zone, face)) return false;
  return bc_get(static_cast<std::uint32_t>(bc_of_face(zone, face)))->param.Pg.given != 0;
}

bool gas_of(const zone_worker_t* w) { return material_of(w) && material_of(w)->pyrolysis == 1; }

}  // namespace

// Sets the starting pressure and the fixed marker for the gas system, so that system's field set
// must be the active one. Clusters without pyrolysis return success untouched, while a missing
// pressure or marker field is a failure.
success_t bc_ablation_energy_eq_face_mark_pressure(zone_worker_t* w, zone_range_t range)
{
  zone_t* zone = w->zone;
  if (!gas_of(w) || zone->grid_kind != CLUSTER_UNSTRUCTURED) return 1;
  const zone_field_t P = zone_node_field(w, ZONE_NODE_SET_Q), fixed = zone_node_field(w, ZONE_NODE_SET_FIXED);
  if (!P || !fixed) return 0;
  std::uint32_t f = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, f += static_cast<std::uint32_t>(range.stride)) {
    if (!pressure_wall(zone, f)) continue;
    const double Pg = bc_get(static_cast<std::uint32_t>(bc_of_face(zone, f)))->param.Pg.value;
    const std::uint32_t n = zone_face_node_count(zone->stack, f), first = zone_face_node_first(zone->stack, f);
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t node = zone->face_node_list[first + k];
      fixed[node] = 1.0;
      P[node] = Pg;
    }
  }
  return 1;
}

// Writes the wall pressure to the nodes again. The value is read without asking whether it was
// given, because the selector below admits only walls that have one.
success_t bc_ablation_energy_eq_face_fixed_pressure(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_t* zone = w->zone;
  const zone_field_t P = zone_node_field(w, ZONE_NODE_SET_Q);
  if (!P) return 0;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const int bc = bc_of_face(zone, f);
    if (bc < 0) continue;
    const double Pg = bc_get(static_cast<std::uint32_t>(bc))->param.Pg.value;
    const std::uint32_t n = zone_face_node_count(zone->stack, f), at = zone_face_node_first(zone->stack, f);
    for (std::uint32_t k = 0; k < n; ++k) P[zone->face_node_list[at + k]] = Pg;
  }
  return 1;
}

// Judges the single face in w->face, not the flags it is passed, so the worker must be placed on
// the face before the call.
zone_kernel_f bc_ablation_energy_eq_select_pressure_(zone_worker_t* w, std::uint64_t, std::uint32_t, int, int)
{
  return gas_of(w) && pressure_wall(w->zone, w->face) ? bc_ablation_energy_eq_face_fixed_pressure : ZONE_KERNEL_NONE;
}

int bc_ablation_energy_eq_read_bc_tables()
{
  g_walls.clear();
  g_zone_offsets.assign(zone_count(), 0);
  std::uint64_t nodes = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    // Zones of 100, 50 and 70 nodes start at 0, 100 and 150, so node 7 of the third zone is number
    // 157. Tables can thus keep one flat array for the whole rank.
    g_zone_offsets[z] = static_cast<std::uint32_t>(nodes);
    nodes += zone_zone(z)->nnodes;
  }
  try {
    g_walls.resize(bc_count());
    for (std::uint32_t b = 0; b < bc_count(); ++b) {
      const bc_param_t& p = bc_get(b)->param;
      if (!p.from_file) continue;
      // A file that fails drops the tables already read, so a failed call leaves no partial set
      // behind.
      if (!read_wall_file(p.wall_file, file_temperatures_used(p), &g_walls[b])) {
        bc_ablation_energy_eq_free_bc_tables();
        return 0;
      }
      bin_points(&g_walls[b]);
      // There is room for each node of the rank, wall or not. The entries point at row 0 until
      // face initialisation finds the nearest ones.
      g_walls[b].nearest.assign(nodes, 0);
    }
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, "bc_ablation_energy_eq", static_cast<long>(__LINE__), 4 * nodes);
    bc_ablation_energy_eq_free_bc_tables();
    return 0;
  }
  return 1;
}

int bc_ablation_energy_eq_free_bc_tables()
{
  // The vector is released as a whole, and wall_of then returns null for each condition. The zone
  // offsets stay, as they take one number per zone.
  g_walls.clear();
  g_walls.shrink_to_fit();
  return 1;
}

std::uint32_t bc_ablation_energy_eq_table_rows(std::uint32_t bc)
{
  return bc < g_walls.size() ? static_cast<std::uint32_t>(g_walls[bc].x.size()) : 0;
}

double bc_ablation_energy_eq_recession_rate(const zone_t* zone, std::uint32_t face)
{
  const zone_field_t recession = zone->stack.work[ABLATION_WORK_RECESSION];
  // Reads 0 before the field exists and for a face number beyond the zone.
  return recession && face < zone->nfaces ? recession[face] : 0.0;
}

// Prefers the density built from the components. Without them the material's factor serves, but
// only beside a heat-capacity table, because otherwise that factor is a volumetric heat capacity.
// A result of 0 means the density is unknown, and the wall check refuses a receding wall on it.
double bc_ablation_energy_eq_wall_density(const ablation_material_t* m)
{
  const double virgin = ablation_material_virgin_density(m);
  if (virgin > 0.0) return virgin;
  if (!m->tables.cp_table.path.empty() && m->rho_cp_factor_given) return m->rho_cp_factor;
  return 0.0;
}

namespace {

// Whether the heat a wall of this kind exchanges depends on the wall's
// temperature (or imposes it): a steady solid needs one such wall, or its
// temperature is not determined.
bool holds_temperature(const bc_t* bc, int kind)
{
  switch (kind) {
    case ABLATION_BC_TS:
    case ABLATION_BC_TS_FROM_FILE:
    case ABLATION_BC_CONV:
    case ABLATION_BC_SURFACE_BALANCE: return true;
    case ABLATION_BC_ROBIN:
    // With a coefficient of 0 a Robin wall is a plain heat flux and does not tie down the
    // temperature; an emissivity of 0 has the same effect on a radiating wall.
    case ABLATION_BC_ROBIN_FROM_FILE: return bc->param.Ts.value > 0.0;
    case ABLATION_BC_RAD_EQ: return bc->param.emissivity.value > 0.0;
    default: return false;
  }
}

}  // namespace

// Looks for walls in use and tests their data for one cluster. It contains a reduction over the
// ranks, so the ranks have to call it together and in the same order of clusters, including those
// that hold no such wall.
int bc_ablation_energy_eq_check_walls(zone_worker_t* w, const ablation_material_t* m)
{
  const std::uint32_t nbc = bc_count();
  // The conditions of the convective walls in use, then whether any wall holds the temperature.
  std::vector<std::int32_t> used(nbc + 1, 0);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    if (zone->grid_kind != CLUSTER_UNSTRUCTURED || zone->cluster != w->cluster->position || !zone->face_flags.data)
      continue;
    for (std::uint32_t f = zone->grid.uns.faces.first_boundary; f < zone->nfaces; ++f) {
      const int kind = face_kind(zone, f);
      if (kind == ABLATION_BC_NONE) continue;
      const std::uint32_t bc = static_cast<std::uint32_t>(bc_of_face(zone, f));
      if (kind == ABLATION_BC_CONV || kind == ABLATION_BC_SURFACE_BALANCE) used[bc] = 1;
      if (holds_temperature(bc_get(bc), kind)) used[nbc] = 1;
    }
  }
  // A wall may lie entirely on another rank. The maximum spreads the marks, so the ranks reach the
  // same verdict although the master alone prints it. The extra last entry carries the answer on
  // temperature.
  if (!mpi_allreduce_int_own(used.data(), static_cast<int>(nbc + 1), MPI_REDUCE_MAX)) return 0;
  int ok = 1;
  // Zero steps stand for a steady run. A transient one starts from a known temperature, so there
  // heat fluxes alone are enough.
  if (g_fe_steps == 0 && !used[nbc]) {
    const std::string text = std::string("a steady solid needs a wall that imposes its temperature or exchanges heat "
                                         "with it (-Ts, -Ts.from.file, -robin, -rad.eq or -conv): under heat fluxes "
                                         "alone it has no steady temperature (cluster '") +
                             (w->cluster->name ? w->cluster->name : "") + "')";
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, text.c_str());
    ok = 0;
  }
  bool receding = false;
  // Reports and clears the verdict without leaving, so several walls with problems are named in
  // one go.
  auto refuse = [&](const char* text, const bc_t* bc) {
    std::string message = std::string(text) + " (boundary condition '" + (bc->name ? bc->name : "") + "')";
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, message.c_str());
    ok = 0;
  };
  for (std::uint32_t b = 0; b < nbc; ++b) {
    if (!used[b]) continue;
    const bc_t* bc = bc_get(b);
    const bool balance = bc_ablation_energy_eq_kind(bc) == ABLATION_BC_SURFACE_BALANCE;
    receding = receding || balance;
    if (!m->tables.B_table.loaded()) {
      refuse("missing B table for ablation simulation", bc);
      // The further tests are skipped for this wall, since without the B table the number of its
      // pressures says nothing.
      continue;
    }
    // A table with a single pressure needs no gas pressure for its lookup; with several, one must
    // come from the wall or from the solve options.
    if (m->tables.B_table.n_p > 1 && !bc->param.Pg.given && !g_freestream.Pg.given)
      refuse("a convective wall on a B table of several pressures needs a gas pressure: -Pg of the wall or of the solve",
             bc);
    if (balance && !m->tables.char_table.loaded())
      refuse("the surface balance of a receding wall needs the char table of the material (-char)", bc);
    if (balance && !(bc_ablation_energy_eq_wall_density(m) > 0.0))
      refuse("the recession of a wall needs the density of the solid: components, or -rs with a -cp.table", bc);
  }
  // Keeps the warning to one per process, although the check runs separately for each cluster.
  static bool warned = false;
  // Warned about only when the checks passed. The rates are still computed, so a recession without
  // grid movement is allowed as a fixed-grid estimate.
  if (ok && receding && g_ablation_grid_movement != 1 && !warned) {
    warned = true;
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_WRN, 173,
               "the surface of the solid recedes without an ablation.grid.movement system: its grid stays in place");
  }
  return ok;
}
