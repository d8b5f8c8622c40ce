#include "system/sys_uns_residual.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "core/log.h"
#include "core/system_list.h"
#include "numerics/lanes.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_time.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"

namespace {

// Entities per chunk: the kernels' outputs of one chunk stay in cache.
constexpr std::uint32_t kChunk = 64;
// Components the kernels of a two-dimensional system produce.
constexpr std::uint32_t kFlowEquations = 5;
// Components of a two-equation system (the k-omega pair).
constexpr std::uint32_t kPairEquations = 2;

// The ascending span [lo, hi) of a range of either direction.
struct span_t {
  std::uint32_t lo, hi;
};
span_t ascending(zone_range_t r)
{
  if (r.count == 0) return {r.first, r.first};
  if (r.stride < 0) return {r.first - (r.count - 1), r.first + 1};
  return {r.first, r.first + r.count};
}

// Runs the batches of one role that meet [a, b), each clipped to it, into
// out (n doubles per entity from a, zeroed by the caller).
int run_role(zone_worker_t* w, const zone_batch_list_t& list, bool cells, std::uint32_t a, std::uint32_t b,
             std::uint32_t n, double* out)
{
  const zone_batch_t* begin = list.data;
  const zone_batch_t* end = list.data + list.count;
  const zone_batch_t* it =
      std::upper_bound(begin, end, a, [](std::uint32_t e, const zone_batch_t& batch) { return e < batch.first; });
  if (it != begin) --it;
  int ok = 1;
  for (; it != end && it->first < b; ++it) {
    const std::uint32_t lo = std::max(a, it->first), hi = std::min(b, it->first + it->count);
    if (lo >= hi) continue;
    if (cells)
      w->cell = lo;
    else
      w->face = lo;
    w->out_cell = out + static_cast<std::size_t>(lo - a) * n;
    ok = it->kernel(w, lo, hi - lo) && ok;
  }
  return ok;
}

// Scratch of the kernels' outputs, kept between calls.
double* scratch(std::size_t doubles)
{
  thread_local std::vector<double> buffer;
  if (buffer.size() < doubles) buffer.resize(doubles);
  return buffer.data();
}

// Where a contribution of n kernel components goes.
// The own form: every cell's RHS block.
struct own_target {
  zone_set_view_t rhs;
  std::uint32_t own_end;
  bool ready() const { return static_cast<bool>(rhs); }
  bool takes(std::uint32_t) const { return true; }
  template <typename Value>
  void add(std::uint32_t c, double sign, Value value) const
  {
    double* r = rhs.of(c);
    for (std::uint32_t k = 0; k < rhs.n; ++k) r[k] += sign * value(k);
  }
};

// The same for n fixed at compile time.
template <std::uint32_t N>
struct own_sized_target {
  zone_set_view_t rhs;
  bool ready() const { return static_cast<bool>(rhs) && rhs.n == N; }
  bool takes(std::uint32_t) const { return true; }
  template <typename Value>
  void add(std::uint32_t c, double sign, Value value) const
  {
    double* r = rhs.data + std::size_t{c} * N;
    for (std::uint32_t k = 0; k < N; ++k) r[k] += sign * value(k);
  }
};

// The own form of a system whose n equations are fixed at compile time (the
// mean flow's five, the k-omega pair's two): the faces of a chunk go straight
// into the RHS blocks. Its scatter clears the kernels' outputs it has read,
// so the scratch is zeroed once per pass instead of once per chunk.
template <std::uint32_t N>
struct own_fixed_target {
  double* rhs;
  static constexpr bool clears_scratch = true;
  bool ready() const { return rhs != nullptr; }
};

std::uint32_t petsc_index(const zone_t* zone, std::uint32_t c) { return zone->grid.uns.cell.data[c].petsc_local; }

// A block of b_loc[0]: `keep` lists the kernel components it holds, in order.
template <std::uint32_t Width>
struct block_target {
  const zone_t* zone;
  double* b;
  std::array<std::uint32_t, Width> keep;
  std::uint32_t own_end;
  bool ready() const { return b != nullptr; }
  bool takes(std::uint32_t c) const { return c < own_end; }
  template <typename Value>
  void add(std::uint32_t c, double sign, Value value) const
  {
    double* r = b + static_cast<std::size_t>(Width) * petsc_index(zone, c);
    for (std::uint32_t k = 0; k < Width; ++k) r[k] += sign * value(keep[k]);
  }
};

// A block of n (any n): the coupled system of n equations.
struct wide_target {
  const zone_t* zone;
  double* b;
  std::uint32_t n;
  std::uint32_t own_end;
  bool ready() const { return b != nullptr; }
  bool takes(std::uint32_t c) const { return c < own_end; }
  template <typename Value>
  void add(std::uint32_t c, double sign, Value value) const
  {
    double* r = b + static_cast<std::size_t>(n) * petsc_index(zone, c);
    for (std::uint32_t k = 0; k < n; ++k) r[k] += sign * value(k);
  }
};

// One scalar system per equation.
struct scalar_target {
  const zone_t* zone;
  double* const* b;
  std::uint32_t n;
  std::uint32_t own_end;
  bool ready() const
  {
    if (!b) return false;
    for (std::uint32_t k = 0; k < n; ++k)
      if (!b[k]) return false;
    return true;
  }
  bool takes(std::uint32_t c) const { return c < own_end; }
  template <typename Value>
  void add(std::uint32_t c, double sign, Value value) const
  {
    const std::uint32_t i = petsc_index(zone, c);
    for (std::uint32_t k = 0; k < n; ++k) b[k][i] += sign * value(k);
  }
};

std::uint32_t own_end(const zone_worker_t* w) { return w->zone->grid.uns.build.idx_last_own; }

own_target own_of(const zone_worker_t* w) { return {zone_set_view(w, ZONE_SET_RHS), own_end(w)}; }
double* first_b(const zone_worker_t* w) { return w->system->b_loc ? w->system->b_loc[0] : nullptr; }
wide_target wide_of(const zone_worker_t* w, std::uint32_t n) { return {w->zone, first_b(w), n, own_end(w)}; }
block_target<4> plane_of(const zone_worker_t* w, std::array<std::uint32_t, 4> keep)
{
  return {w->zone, first_b(w), keep, own_end(w)};
}

// A destination that does not exist (no RHS set, or no mapped right-hand
// side during a single pass) is a fault of the set-up: message 0.
int missing_destination(long line)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, line);
  return 0;
}
scalar_target scalar_of(const zone_worker_t* w) { return {w->zone, w->system->b_loc, w->system->neq, own_end(w)}; }

constexpr std::array<std::uint32_t, 4> kKeepYZ{0, 2, 3, 4}, kKeepXZ{0, 1, 3, 4}, kKeepXY{0, 1, 2, 4};

// What the faces of a chunk [a, b) add: their kernels' fluxes, n per face
// from the chunk's start; `diff` is null without diffusive kernels (an
// inviscid system), whose diffusive flux is then 0.0 on every face.
struct face_chunk_t {
  std::uint32_t a, b;
  double* conv;
  double* diff;
};

// A wf (diff - conv) of every face of the chunk to its first cell, minus it
// to its second, through the target's add.
template <typename Target>
void add_faces(const zone_face_geometry_t& geometry, const std::uint32_t* __restrict__ cell_0,
               const std::uint32_t* __restrict__ cell_1, std::uint32_t n, const face_chunk_t& chunk,
               const Target& target)
{
  const auto add = [&](auto diffusive_flux) {
    for (std::uint32_t f = chunk.a; f < chunk.b; ++f) {
      const double* g = geometry.of(f);
      const double area = g[ZONE_FACE_AREA] * g[ZONE_FACE_AREA_WEIGHT];
      const std::size_t at = std::size_t{f - chunk.a} * n;
      const double* fc = chunk.conv + at;
      const auto contribution = [&](std::uint32_t k) { return area * (diffusive_flux(at + k) - fc[k]); };
      if (target.takes(cell_0[f])) target.add(cell_0[f], 1.0, contribution);
      if (target.takes(cell_1[f])) target.add(cell_1[f], -1.0, contribution);
    }
  };
  if (chunk.diff)
    add([diff = chunk.diff](std::size_t i) { return diff[i]; });
  else
    add([](std::size_t) { return 0.0; });
}

// Components [k, k + width of G) of one face's contribution K = area (diff -
// conv) added to its first cell and subtracted from its second (adding -K is
// subtracting K), G lanes or one double; the inviscid form keeps 0.0 - F
// (+0.0 where -F would give -0.0). The fluxes read are cleared.
template <class G, bool Diffusive>
[[gnu::always_inline]] inline void add_components(double area, double* conv, double* diff, double* r0, double* r1)
{
  const G zero = lanes::broadcast<G>(0.0);
  G d = zero;
  if constexpr (Diffusive) d = lanes::load<G>(diff), lanes::store(diff, zero);
  const G K = lanes::broadcast<G>(area) * (d - lanes::load<G>(conv));
  lanes::store(conv, zero);
  lanes::store(r0, lanes::load<G>(r0) + K);
  lanes::store(r1, lanes::load<G>(r1) - K);
}

// The same into the RHS blocks of N values: each face's contribution is
// formed once, in lanes V and the last components alone.
template <class V, std::uint32_t N, bool Diffusive>
[[gnu::always_inline]] inline void add_faces_fixed(const zone_face_geometry_t& geometry,
                                                   const std::uint32_t* __restrict__ cell_0,
                                                   const std::uint32_t* __restrict__ cell_1, const face_chunk_t& chunk,
                                                   double* __restrict__ rhs)
{
  constexpr std::uint32_t W = lanes::width<V>;
  // Local copies: the stores below cannot change them.
  const zone_face_geometry_t faces = geometry;
  const std::uint32_t a = chunk.a, b = chunk.b;
  double* __restrict__ conv = chunk.conv;
  double* __restrict__ diff = chunk.diff;
  for (std::uint32_t f = a; f < b; ++f) {
    const double* g = faces.of(f);
    const double area = g[ZONE_FACE_AREA] * g[ZONE_FACE_AREA_WEIGHT];
    const std::size_t at = std::size_t{f - a} * N;
    double* r0 = rhs + std::size_t{cell_0[f]} * N;
    double* r1 = rhs + std::size_t{cell_1[f]} * N;
    std::uint32_t k = 0;
    for (; k + W <= N; k += W)
      add_components<V, Diffusive>(area, conv + at + k, Diffusive ? diff + at + k : nullptr, r0 + k, r1 + k);
    for (; k < N; ++k)
      add_components<double, Diffusive>(area, conv + at + k, Diffusive ? diff + at + k : nullptr, r0 + k, r1 + k);
  }
}

// In pairs, or in fours in the AVX2 form (chosen once per processor).
template <std::uint32_t N, bool Diffusive>
void add_faces_in_pairs(const zone_face_geometry_t& geometry, const std::uint32_t* __restrict__ cell_0,
                        const std::uint32_t* __restrict__ cell_1, const face_chunk_t& chunk, double* rhs)
{
  add_faces_fixed<lanes::pair_t, N, Diffusive>(geometry, cell_0, cell_1, chunk, rhs);
}
template <std::uint32_t N, bool Diffusive>
__attribute__((target("avx2"))) void add_faces_in_fours(const zone_face_geometry_t& geometry,
                                                        const std::uint32_t* __restrict__ cell_0,
                                                        const std::uint32_t* __restrict__ cell_1,
                                                        const face_chunk_t& chunk, double* rhs)
{
  add_faces_fixed<lanes::four_t, N, Diffusive>(geometry, cell_0, cell_1, chunk, rhs);
}

template <std::uint32_t N>
void add_faces(const zone_face_geometry_t& geometry, const std::uint32_t* __restrict__ cell_0,
               const std::uint32_t* __restrict__ cell_1, std::uint32_t, const face_chunk_t& chunk,
               const own_fixed_target<N>& target)
{
  // Fewer than four values per face take one pair.
  const bool fours = N >= 4 && lanes::avx2_forms();
  if (chunk.diff)
    (fours ? add_faces_in_fours<N, true> : add_faces_in_pairs<N, true>)(geometry, cell_0, cell_1, chunk, target.rhs);
  else
    (fours ? add_faces_in_fours<N, false> : add_faces_in_pairs<N, false>)(geometry, cell_0, cell_1, chunk, target.rhs);
}

// Faces: A wf (diff - conv) to the first cell, minus it to the second.
template <typename Target>
success_t face_residual(zone_worker_t* w, zone_range_t range, std::uint32_t n, const Target& target)
{
  if (!target.ready()) return missing_destination(__LINE__);
  const span_t s = ascending(range);
  const kernel_array_set_t* set = w->kernels;
  const zone_face_geometry_t geometry = zone_face_geometry(w->zone);
  const std::uint32_t* __restrict__ cell_0 = w->zone->stack.face_cell_0;
  const std::uint32_t* __restrict__ cell_1 = w->zone->stack.face_cell_1;
  double* conv = scratch(2 * std::size_t{kChunk} * n);
  double* diff = conv + std::size_t{kChunk} * n;
  // Without diffusive kernels the diffusive scratch is neither cleared nor read.
  const bool diffusive = set->face[FPTR_FACE_RHS_DIFF].count > 0;
  constexpr bool kCleared = requires { Target::clears_scratch; };
  // The chunks use the scratch of the range's faces at most (a pack's
  // windows take short ranges).
  const std::size_t used = std::size_t{std::min(kChunk, s.hi - s.lo)} * n;
  if constexpr (kCleared) {
    std::fill(conv, conv + used, 0.0);
    if (diffusive) std::fill(diff, diff + used, 0.0);
  }
  int ok = 1;
  for (std::uint32_t a = s.lo; a < s.hi; a += kChunk) {
    const std::uint32_t b = std::min(s.hi, a + kChunk);
    if constexpr (!kCleared) std::fill(conv, conv + std::size_t{b - a} * n, 0.0);
    ok = run_role(w, set->face[FPTR_FACE_RHS_CONV], false, a, b, n, conv) && ok;
    if (diffusive) {
      if constexpr (!kCleared) std::fill(diff, diff + std::size_t{b - a} * n, 0.0);
      ok = run_role(w, set->face[FPTR_FACE_RHS_DIFF], false, a, b, n, diff) && ok;
    }
    add_faces(geometry, cell_0, cell_1, n, face_chunk_t{a, b, conv, diffusive ? diff : nullptr}, target);
  }
  return ok;
}

// Own cells: V wv (src + dual + axi).
template <typename Target>
success_t cell_residual(zone_worker_t* w, zone_range_t range, std::uint32_t n, const Target& target)
{
  if (!target.ready()) return missing_destination(__LINE__);
  const span_t s = ascending(range);
  const kernel_array_set_t* set = w->kernels;
  // The weight is a block of its own: the wall distance may lie between.
  const zone_cell_geometry_t geometry = zone_cell_geometry(w->zone);
  const zone_field_t weight = w->zone->stack.cell[ZONE_CELL_VOLUME_WEIGHT];
  double* src = scratch(3 * std::size_t{kChunk} * n);
  double* dual = src + std::size_t{kChunk} * n;
  double* axi = dual + std::size_t{kChunk} * n;
  // Without any cell kernel every contribution is V w (0.0 + 0.0 + 0.0),
  // which is +0.0: adding it changes only a right-hand side of -0.0.
  if (set->cell[FPTR_CELL_RHS_SORC].count == 0 && set->cell[FPTR_CELL_RHS_DUAL].count == 0 &&
      set->cell[FPTR_CELL_RHS_AXI_SORC].count == 0) {
    if constexpr (std::is_same_v<Target, own_target>) {
      // The span's right-hand sides lie one after the other: one run.
      double* r = target.rhs.of(s.lo);
      const std::size_t values = std::size_t{s.hi - s.lo} * target.rhs.n;
      for (std::size_t k = 0; k < values; ++k) r[k] += 0.0;
      return 1;
    }
    for (std::uint32_t c = s.lo; c < s.hi; ++c)
      if (target.takes(c)) target.add(c, 1.0, [](std::uint32_t) { return 0.0; });
    return 1;
  }
  int ok = 1;
  for (std::uint32_t a = s.lo; a < s.hi; a += kChunk) {
    const std::uint32_t b = std::min(s.hi, a + kChunk);
    std::fill(src, axi + std::size_t{kChunk} * n, 0.0);
    ok = run_role(w, set->cell[FPTR_CELL_RHS_SORC], true, a, b, n, src) && ok;
    ok = run_role(w, set->cell[FPTR_CELL_RHS_DUAL], true, a, b, n, dual) && ok;
    ok = run_role(w, set->cell[FPTR_CELL_RHS_AXI_SORC], true, a, b, n, axi) && ok;
    for (std::uint32_t c = a; c < b; ++c) {
      const double* g = geometry.of(c);
      const double volume = g[ZONE_CELL_VOLUME] * weight[c];
      const std::size_t at = std::size_t{c - a} * n;
      const auto contribution = [&](std::uint32_t k) { return volume * (src[at + k] + dual[at + k] + axi[at + k]); };
      if (target.takes(c)) target.add(c, 1.0, contribution);
    }
  }
  return ok;
}

// G(c) Q(k, c) of every own cell.
template <typename Target>
success_t add_gcl(zone_worker_t* w, zone_range_t range, const Target& target)
{
  const span_t s = ascending(range);
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_field_t sum = w->zone->stack.cell[ZONE_SLOT_FACE_SUM];
  if (!target.ready() || !q || !sum) return missing_destination(__LINE__);
  const std::uint32_t end = std::min(s.hi, own_end(w));
  for (std::uint32_t c = s.lo; c < end; ++c) {
    const double g = sum[c];
    const double* qc = q.of(c);
    if (target.takes(c)) target.add(c, 1.0, [&](std::uint32_t k) { return g * qc[k]; });
  }
  return 1;
}

std::uint32_t neq(const zone_worker_t* w) { return w->system->neq; }

}  // namespace

success_t sys_uns_face_residual(zone_worker_t* w, zone_range_t r)
{
  if (neq(w) == kFlowEquations) {
    const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS);
    return face_residual(w, r, kFlowEquations, own_fixed_target<kFlowEquations>{rhs.data});
  }
  if (neq(w) == kPairEquations) {
    const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS);
    return face_residual(w, r, kPairEquations, own_fixed_target<kPairEquations>{rhs.data});
  }
  return face_residual(w, r, neq(w), own_of(w));
}
success_t sys_uns_petsc_face_residual_block(zone_worker_t* w, zone_range_t r)
{
  return face_residual(w, r, neq(w), wide_of(w, neq(w)));
}
success_t sys_uns_petsc_face_residual(zone_worker_t* w, zone_range_t r)
{
  return face_residual(w, r, kFlowEquations, wide_of(w, kFlowEquations));
}
success_t sys_uns_petsc_face_residual_2d_yz(zone_worker_t* w, zone_range_t r)
{
  return face_residual(w, r, kFlowEquations, plane_of(w, kKeepYZ));
}
success_t sys_uns_petsc_face_residual_2d_xz(zone_worker_t* w, zone_range_t r)
{
  return face_residual(w, r, kFlowEquations, plane_of(w, kKeepXZ));
}
success_t sys_uns_petsc_face_residual_2d_xy(zone_worker_t* w, zone_range_t r)
{
  return face_residual(w, r, kFlowEquations, plane_of(w, kKeepXY));
}
success_t sys_uns_petsc_face_residual_scalar(zone_worker_t* w, zone_range_t r)
{
  return face_residual(w, r, neq(w), scalar_of(w));
}

success_t sys_uns_cell_residual(zone_worker_t* w, zone_range_t r)
{
  if (neq(w) == kPairEquations)
    return cell_residual(w, r, kPairEquations, own_sized_target<kPairEquations>{zone_set_view(w, ZONE_SET_RHS)});
  return cell_residual(w, r, neq(w), own_of(w));
}
success_t sys_uns_petsc_cell_residual_block(zone_worker_t* w, zone_range_t r)
{
  return cell_residual(w, r, neq(w), wide_of(w, neq(w)));
}
success_t sys_uns_petsc_cell_residual(zone_worker_t* w, zone_range_t r)
{
  return cell_residual(w, r, kFlowEquations, wide_of(w, kFlowEquations));
}
success_t sys_uns_petsc_cell_residual_2d_yz(zone_worker_t* w, zone_range_t r)
{
  return cell_residual(w, r, kFlowEquations, plane_of(w, kKeepYZ));
}
success_t sys_uns_petsc_cell_residual_2d_xz(zone_worker_t* w, zone_range_t r)
{
  return cell_residual(w, r, kFlowEquations, plane_of(w, kKeepXZ));
}
success_t sys_uns_petsc_cell_residual_2d_xy(zone_worker_t* w, zone_range_t r)
{
  return cell_residual(w, r, kFlowEquations, plane_of(w, kKeepXY));
}
success_t sys_uns_petsc_cell_residual_scalar(zone_worker_t* w, zone_range_t r)
{
  return cell_residual(w, r, neq(w), scalar_of(w));
}

success_t sys_uns_cell_add_rhs(zone_worker_t* w, zone_range_t r) { return add_gcl(w, r, own_of(w)); }
success_t sys_uns_petsc_cell_add_rhs_block(zone_worker_t* w, zone_range_t r) { return add_gcl(w, r, wide_of(w, neq(w))); }
success_t sys_uns_petsc_cell_add_rhs_2d_yz(zone_worker_t* w, zone_range_t r) { return add_gcl(w, r, plane_of(w, kKeepYZ)); }
success_t sys_uns_petsc_cell_add_rhs_2d_xz(zone_worker_t* w, zone_range_t r) { return add_gcl(w, r, plane_of(w, kKeepXZ)); }
success_t sys_uns_petsc_cell_add_rhs_2d_xy(zone_worker_t* w, zone_range_t r) { return add_gcl(w, r, plane_of(w, kKeepXY)); }
success_t sys_uns_petsc_cell_add_rhs_scalar(zone_worker_t* w, zone_range_t r) { return add_gcl(w, r, scalar_of(w)); }

success_t sys_uns_run_face_role(zone_worker_t* w, system_t* other, int role, std::uint32_t first, std::uint32_t count,
                                std::uint32_t n, double* out)
{
  kernel_array_set_t* set = other ? zone_kernel_set_of(w->zone, other) : nullptr;
  if (!set || role < 0 || role >= FPTR_FACE_MAX) return 0;
  system_t* const system = w->system;
  kernel_array_set_t* const kernels = w->kernels;
  const std::uint32_t face = w->face;
  double* const block = w->out_cell;
  w->system = other;
  w->kernels = set;
  const int ok = run_role(w, set->face[role], false, first, first + count, n, out);
  w->system = system;
  w->kernels = kernels;
  w->face = face;
  w->out_cell = block;
  return ok;
}
