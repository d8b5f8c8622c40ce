#include "output/match_pelto.h"

#include "chemistry/mcg.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/crc32.h"
#include "core/file.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "gas/eos.h"
#include "grid/cluster.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"

namespace {

constexpr double kExact = 1e-24;  // squared distance of a point taken at once
constexpr int kWindow = 2;        // points each way around the previous match

int fail(unsigned long code, const std::string& path)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, code, path.c_str());
  return 0;
}

int bad_format(const std::string& path, long what)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path.c_str(), what);
  return 0;
}

int no_state()
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 22);
  return 0;
}

long file_bytes(std::FILE* f)
{
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(f);
  return std::fseek(f, 0, SEEK_SET) == 0 ? size : -1;
}

bool read_doubles(std::FILE* f, std::vector<double>* v, std::size_t n)
{
  v->resize(n);
  return std::fread(v->data(), sizeof(double), n, f) == n;
}

int read_grid(const std::string& path, pelto_block_t* b)
{
  file_stream_owner_t f(file_fopen_regular(path.c_str(), "rb"), path);
  if (!f) return fail(file_open_read_message(), path);
  const long size = file_bytes(f.get());
  std::int32_t n[3] = {0, 0, 0};
  if (size < 12 || std::fread(n, 4, 3, f.get()) != 3) return fail(16, path);
  const std::uint64_t points = n[0] > 0 && n[1] > 0 && n[2] > 0
                                   ? std::uint64_t(n[0]) * std::uint64_t(n[1]) * std::uint64_t(n[2])
                                   : 0;
  if (points == 0 || static_cast<std::uint64_t>(size) != 12 + 24 * points) return bad_format(path, size);
  b->ni = n[0], b->nj = n[1], b->nk = n[2];
  if (!read_doubles(f.get(), &b->x, points) || !read_doubles(f.get(), &b->y, points) ||
      !read_doubles(f.get(), &b->z, points))
    return fail(16, path);
  return 1;
}

int read_flow(const std::string& path, bool equilibrium, std::uint32_t species, bool k_omega, pelto_block_t* b)
{
  file_stream_owner_t f(file_fopen_regular(path.c_str(), "rb"), path);
  if (!f) return fail(file_open_read_message(), path);
  const long size = file_bytes(f.get());
  std::uint64_t words[4] = {0, 0, 0, 0};
  double header[4];
  if (size < 64 || std::fread(words, 8, 4, f.get()) != 4 || std::fread(header, 8, 4, f.get()) != 4)
    return fail(16, path);
  b->NI = words[1], b->NJ = words[2], b->NK = words[3];
  if (b->NI != std::uint64_t(b->ni) + 4 || b->NJ != std::uint64_t(b->nj) + 4 || b->NK != std::uint64_t(b->nk) + 4)
    return bad_format(path, static_cast<long>(b->NI));
  const std::uint64_t N = b->NI * b->NJ * b->NK;
  const std::uint64_t arrays = 5 + (equilibrium ? 1 : 0) + (species > 0 ? 1 + species : 0) + (k_omega ? 2 : 0);
  if (static_cast<std::uint64_t>(size) != 64 + 8 * arrays * N) return bad_format(path, size);
  for (std::vector<double>* a : {&b->r, &b->u, &b->v, &b->w, &b->p})
    if (!read_doubles(f.get(), a, N)) return fail(16, path);
  if (equilibrium && !read_doubles(f.get(), &b->et, N)) return fail(16, path);
  if (species > 0) {
    if (!read_doubles(f.get(), &b->T, N)) return fail(16, path);
    b->cy.resize(species);
    for (std::vector<double>& Y : b->cy)
      if (!read_doubles(f.get(), &Y, N)) return fail(16, path);
  }
  if (k_omega && (!read_doubles(f.get(), &b->k, N) || !read_doubles(f.get(), &b->omega, N))) return fail(16, path);
  b->flow_path = path;
  return 1;
}

double distance2(const pelto_block_t& b, std::size_t point, double x, double y, double z, bool three_dimensional)
{
  const double dx = x - b.x[point], dy = y - b.y[point];
  double d2 = dx * dx + dy * dy;
  if (three_dimensional) {
    const double dz = z - b.z[point];
    d2 += dz * dz;
  }
  return d2;
}

struct best_t {
  double d2 = DBL_MAX;
  std::int32_t block = -1;
  std::int32_t i = 0, j = 0, k = 0;
  bool exact = false;
};

// Visits the points (i, j, k) of the box in storage order (k outermost);
// false once a point was taken at once.
bool search_box(const std::vector<pelto_block_t>& blocks, std::int32_t g, std::int32_t i0, std::int32_t i1,
                std::int32_t j0, std::int32_t j1, std::int32_t k0, std::int32_t k1, double x, double y, double z,
                bool three_dimensional, best_t* best)
{
  const pelto_block_t& b = blocks[static_cast<std::size_t>(g)];
  for (std::int32_t k = std::max(k0, 0); k <= std::min(k1, b.nk - 1); ++k)
    for (std::int32_t j = std::max(j0, 0); j <= std::min(j1, b.nj - 1); ++j)
      for (std::int32_t i = std::max(i0, 0); i <= std::min(i1, b.ni - 1); ++i) {
        const std::size_t point = (std::size_t(k) * b.nj + j) * b.ni + i;
        const double d2 = distance2(b, point, x, y, z, three_dimensional);
        if (d2 >= best->d2) continue;
        *best = {d2, g, i, j, k, d2 < kExact};
        if (best->exact) return false;
      }
  return true;
}

std::int32_t flow_position(const pelto_block_t& b, const best_t& best)
{
  return static_cast<std::int32_t>((std::uint64_t(best.k + 2) * b.NJ + std::uint64_t(best.j + 2)) * b.NI +
                                   std::uint64_t(best.i + 2));
}

// The cache of one zone's matches: "<prefix>pelto-match-<grids>-<centres>"
// with the CRC-32 of the pelto grids and of the cell centres in hex.
std::string cache_name(const char* prefix, std::uint32_t grids, const double* x, const double* y, const double* z,
                       std::uint32_t n)
{
  std::uint32_t crc = crc32_init();
  for (const double* a : {x, y, z}) crc = crc32_update(crc, a, sizeof(double) * n);
  char name[64];
  std::snprintf(name, sizeof name, "pelto-match-%08X-%08X", grids, crc32_final(crc));
  return std::string(prefix) + name;
}

std::uint32_t grids_checksum(const std::vector<pelto_block_t>& blocks)
{
  std::uint32_t crc = crc32_init();
  for (const pelto_block_t& b : blocks) {
    const std::int32_t n[3] = {b.ni, b.nj, b.nk};
    crc = crc32_update(crc, n, sizeof n);
    for (const std::vector<double>* a : {&b.x, &b.y, &b.z}) crc = crc32_update(crc, a->data(), a->size() * sizeof(double));
  }
  return crc32_final(crc);
}

// The cached matches when the file holds exactly n valid ones.
bool read_cache(const std::string& path, const std::vector<pelto_block_t>& blocks, std::uint32_t n,
                std::vector<pelto_point_t>* matches)
{
  file_stream_owner_t f(file_fopen_regular(path.c_str(), "rb"), path);
  if (!f) return false;
  std::vector<std::int32_t> block(n), position(n);
  const bool read = file_bytes(f.get()) == static_cast<long>(8) * n && std::fread(block.data(), 4, n, f.get()) == n &&
                    std::fread(position.data(), 4, n, f.get()) == n;
  bool valid = read;
  for (std::uint32_t c = 0; valid && c < n; ++c)
    valid = block[c] >= 0 && static_cast<std::size_t>(block[c]) < blocks.size() && position[c] >= 0 &&
            static_cast<std::size_t>(position[c]) < blocks[block[c]].r.size();
  if (!valid) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 16, path.c_str());
    return false;
  }
  matches->resize(n);
  for (std::uint32_t c = 0; c < n; ++c) (*matches)[c] = {block[c], position[c]};
  return true;
}

void write_cache(const std::string& path, const std::vector<pelto_point_t>& matches)
{
  const std::string scratch = path + ".tmp";
  file_stream_owner_t f(file_fopen_new(scratch.c_str(), "wb"), scratch);
  bool ok = static_cast<bool>(f);
  for (int part = 0; ok && part < 2; ++part)
    for (const pelto_point_t& m : matches) {
      const std::int32_t v = part == 0 ? m.block : m.position;
      ok = ok && std::fwrite(&v, 4, 1, f.get()) == 1;
    }
  ok = f.close() && ok;
  if (!ok || std::rename(scratch.c_str(), path.c_str()) != 0) {
    std::remove(scratch.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 17, path.c_str());
  }
}

// The multi-component state of flow position s: r u, r v, r w, r E and r_s
// at the density of p, T and the mass fractions.
int mixture_state_of(const pelto_block_t& b, std::size_t s, const pelto_options_t& o, double* q)
{
  const mcg_t* gas = mcg_get(0);
  const std::uint32_t ns = gas->ns;
  mcg_scratch_t Y(ns);
  bool physical = b.p[s] > 0.0 && b.T[s] > 0.0;
  for (std::uint32_t k = 0; k < ns; ++k) {
    Y[k] = b.cy[k][s];
    physical = physical && Y[k] >= 0.0 && Y[k] <= 1.0;
  }
  const double u = b.u[s], v = b.v[s], w = b.w[s], p = b.p[s], T = b.T[s];
  const double r = p / (mcg_gas_constant(gas, Y.data()) * T);
  q[0] = r * u, q[1] = r * v, q[2] = r * w;
  if (o.axisymmetric) q[1] = r * w, q[2] = r * v;
  const double k = o.k_omega ? b.k[s] : 0.0;
  q[3] = r * (mcg_e(gas, Y.data(), T) + 0.5 * (u * u + v * v + w * w) + k);
  for (std::uint32_t k = 0; k < ns; ++k) q[4 + k] = r * Y[k];
  physical = physical && r > 0.0;
  for (std::uint32_t k = 0; k < 4 + ns; ++k) physical = physical && std::isfinite(q[k]);
  return physical ? 1 : bad_format(b.flow_path, static_cast<long>(s));
}

// rho k and rho omega of flow position s of a block at the flow's density r;
// 0 after message 18 when k is below 0 or omega not above 0.
int turbulence_of(const pelto_block_t& b, std::size_t s, double r, double q[2])
{
  const double k = b.k[s], w = b.omega[s];
  q[0] = r * k, q[1] = r * w;
  const bool physical = std::isfinite(q[0]) && std::isfinite(q[1]) && k >= 0.0 && w > 0.0;
  return physical ? 1 : bad_format(b.flow_path, static_cast<long>(s));
}

// The Q set of a system in a zone; empty without one.
zone_set_view_t q_set(zone_t* zone, const system_t* system)
{
  const kernel_array_set_t* kernels = zone_kernel_set_of(zone, system);
  return kernels ? zone_set_view_of(zone, kernels, system->neq, ZONE_SET_Q) : zone_set_view_t{};
}

// The conservative state of flow position s of a block; 0 after message 18
// when it is not a physical state.
int state_of(const pelto_block_t& b, std::size_t s, const pelto_options_t& o, double* q)
{
  if (o.mixture) return mixture_state_of(b, s, o, q);
  const double r = b.r[s], u = b.u[s], v = b.v[s], w = b.w[s], p = b.p[s];
  q[0] = r, q[1] = r * u, q[2] = r * v, q[3] = r * w;
  if (o.axisymmetric) q[2] = r * w, q[3] = r * v;
  if (o.equilibrium) {
    q[4] = b.et[s];
  } else {
    const double T = o.eos->T(o.eos, r, p);
    q[4] = r * o.eos->e(o.eos, r, p, T, u * u + v * v + w * w, 0.0);
  }
  bool physical = r > 0.0 && p > 0.0;
  for (int k = 0; k < 5; ++k) physical = physical && std::isfinite(q[k]);
  return physical ? 1 : bad_format(b.flow_path, static_cast<long>(s));
}

}  // namespace

int pelto_read_block(const std::string& prefix, bool equilibrium, std::uint32_t species, bool k_omega,
                     pelto_block_t* block)
{
  *block = pelto_block_t{};
  return read_grid(prefix + ".xyz", block) && read_flow(prefix + ".load", equilibrium, species, k_omega, block);
}

std::vector<pelto_point_t> pelto_match(const std::vector<pelto_block_t>& blocks, const double* x, const double* y,
                                       const double* z, std::uint32_t ncells, bool three_dimensional,
                                       std::uint32_t* exact)
{
  std::vector<pelto_point_t> matches(ncells, pelto_point_t{-1, -1});
  *exact = 0;
  best_t previous;
  for (std::uint32_t c = 0; c < ncells; ++c) {
    best_t best;
    bool searching = true;
    if (previous.block >= 0)
      searching = search_box(blocks, previous.block, previous.i - kWindow, previous.i + kWindow, previous.j - kWindow,
                             previous.j + kWindow, previous.k - kWindow, previous.k + kWindow, x[c], y[c], z[c],
                             three_dimensional, &best);
    for (std::int32_t g = 0; searching && g < static_cast<std::int32_t>(blocks.size()); ++g)
      searching = search_box(blocks, g, 0, INT32_MAX - 1, 0, INT32_MAX - 1, 0, INT32_MAX - 1, x[c], y[c], z[c],
                             three_dimensional, &best);
    if (best.block < 0) continue;
    *exact += best.exact ? 1 : 0;
    matches[c] = {best.block, flow_position(blocks[best.block], best)};
    previous = best;
  }
  return matches;
}

int match_pelto_to_kavex(const cluster_t* cluster, const system_t* flow, const pelto_options_t& options)
{
  log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 173, "DEBUG: matcing pelto to kavex");
  const auto* prefixes = static_cast<char* const*>(cluster->load_paths.data);
  std::vector<pelto_block_t> blocks(cluster->load_paths.count);
  const mcg_t* gas = options.mixture ? mcg_get(0) : nullptr;
  if (options.mixture && !gas) return no_state();
  const std::uint32_t species = gas ? gas->ns : 0;
  for (std::size_t g = 0; g < blocks.size(); ++g)
    if (!pelto_read_block(prefixes[g], options.equilibrium, species, options.k_omega != nullptr, &blocks[g])) return 0;
  const std::uint32_t grids = grids_checksum(blocks);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (zone->grid_kind != CLUSTER_UNSTRUCTURED || zone->cluster != cluster->position) continue;
    const std::uint32_t n = zone_interior_cells(zone);
    std::vector<double> cx(n), cy(n), cz(n);
    for (std::uint32_t c = 0; c < n; ++c)
      cx[c] = zone->stack.cell[ZONE_CELL_X][c], cy[c] = zone->stack.cell[ZONE_CELL_Y][c],
      cz[c] = zone->stack.cell[ZONE_CELL_Z][c];
    std::vector<pelto_point_t> matches;
    const std::string cache =
        options.cache_prefix ? cache_name(options.cache_prefix, grids, cx.data(), cy.data(), cz.data(), n) : "";
    if (cache.empty() || !read_cache(cache, blocks, n, &matches)) {
      std::uint32_t exact = 0;
      matches = pelto_match(blocks, cx.data(), cy.data(), cz.data(), n, options.three_dimensional, &exact);
      if (!cache.empty()) write_cache(cache, matches);
    }
    const zone_set_view_t q = q_set(zone, flow);
    if (!q || flow->neq != (gas ? 4 + species : 5)) return no_state();
    const zone_set_view_t t = options.k_omega ? q_set(zone, options.k_omega) : zone_set_view_t{};
    if (options.k_omega && (!t || options.k_omega->neq != 2)) return no_state();
    std::vector<double> state(flow->neq);
    for (std::uint32_t c = 0; c < n; ++c) {
      if (matches[c].block < 0) return no_state();
      const pelto_block_t& b = blocks[static_cast<std::size_t>(matches[c].block)];
      const std::size_t s = static_cast<std::size_t>(matches[c].position);
      if (!state_of(b, s, options, state.data())) return 0;
      for (std::uint32_t k = 0; k < flow->neq; ++k) q.of(c)[k] = state[k];
      if (!options.k_omega) continue;
      double r = gas ? 0.0 : state[0];
      for (std::uint32_t k = 0; gas && k < species; ++k) r += state[4 + k];
      if (!turbulence_of(b, s, r, t.of(c))) return 0;
    }
  }
  return 1;
}
