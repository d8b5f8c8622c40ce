/*
 * Supplies the face and cell work of an implicit or explicit structured mean-flow step, with flow
 * state passed through the worker context and the zone's field slots. Cell expansion turns
 * conserved values into full states, the face copy places them on both sides of a face, and the
 * convective kernels read those copies, so the three must run in that order. Selector functions
 * turn flag words and global run settings into kernel pointers. The point-implicit solve later
 * calls the pointers stored in the cell and face records, handing each a scratch block through the
 * context's output pointer and combining the results into one small system per cell.
 */
#include "structured/sys_str_kernels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/bc_param.h"
#include "core/global_settings.h"
#include "flux/jac_mf.h"
#include "models/bc_mf.h"
#include "models/face_flux.h"
#include "models/face_flux_registered.h"
#include "models/face_fluxes.h"
#include "models/sys_mf_cell.h"
#include "numerics/numutil_dense.h"
#include "structured/str_grid.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_forces.h"
#include "zone/zone_stack.h"

namespace {

// The expanded state of the zone's cells: r with the conserved values, the
// other eight side by side.
struct expanded_view_t {
  // The member order is relied on twice: of() fills the view by position, and load() lists the
  // values in the same order for flx_mf_state_t. Reordering the fields in one place alone would
  // silently swap quantities, since they share a type.
  zone_field_t r, p, T, u, v, w, E, H, c;
  static expanded_view_t of(const zone_pack_record_t* pack)
  {
    const zone_field_t* f = pack->cell;
    return {f[ZONE_SLOT_R], f[ZONE_SLOT_P], f[ZONE_SLOT_T], f[ZONE_SLOT_U], f[ZONE_SLOT_V],
            f[ZONE_SLOT_W], f[ZONE_SLOT_E], f[ZONE_SLOT_H], f[ZONE_SLOT_C]};
  }
  bool complete() const { return r && p && T && u && v && w && E && H && c; }
  flx_mf_state_t load(std::uint32_t k) const { return {r[k], p[k], T[k], u[k], v[k], w[k], E[k], H[k], c[k]}; }
  // Density is not written back: its field belongs to the conserved values, which the expansion
  // only reads. A caller that changes s.r therefore sees no effect in the zone.
  void store(std::uint32_t k, const flx_mf_state_t& s) const
  {
    p[k] = s.p, T[k] = s.T, u[k] = s.u, v[k] = s.v, w[k] = s.w, E[k] = s.E, H[k] = s.H, c[k] = s.c;
  }
};

const str_array_t<str_face_t>& faces_of(const zone_worker_t* ctx) { return ctx->zone->str->faces[ctx->face_direction]; }

// The face loop's fluxes (models/face_fluxes.h) over the states copied to
// both sides of each face of the batch's direction.
template <class Flux>
success_t conv_faces(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count)
{
  double* __restrict__ out = ctx->out_cell;
  // A missing output buffer or equation of state fails the batch before any flux is written. The
  // face states are not checked here; they must already hold the current copy for this direction,
  // made by sys_str_face_copy.
  if (!out || !ctx->eos) return 0;
  const str_grid_t* g = ctx->zone->str;
  const std::uint32_t d = ctx->face_direction;
  const str_face_t* __restrict__ faces = g->faces[d].data.data();
  // The normal comes from the face record through the lambda, while the two states come from the
  // copied arrays. All three use the same face index f, whereas the output starts at the batch's
  // first face.
  face_flux_pairs(Flux::of(ctx), g->face_left[d].data(), g->face_right[d].data(),
                  [faces](std::uint32_t f) { return faces[f].n; }, first, count, out);
  return 1;
}

// Symmetry is left out on purpose of this test: such a face takes the wall flux in the flux
// selector but adds nothing to the force totals or the wetted area.
bool wall_kind(std::uint64_t flags) { return flags & (BCF_IMPERMEABLE | BCF_NOSLIP); }

}  // namespace

// ---- face copy and fluxes ----------------------------------------------------------------------------

success_t sys_str_face_copy(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count)
{
  const expanded_view_t x = expanded_view_t::of(ctx->pack);
  if (!x.complete()) return 0;
  str_grid_t* g = ctx->zone->str;
  const std::uint32_t d = ctx->face_direction;
  const str_face_t* __restrict__ faces = g->faces[d].data.data();
  flx_mf_state_t* __restrict__ left = g->face_left[d].data();
  flx_mf_state_t* __restrict__ right = g->face_right[d].data();
  // Entries are indexed by the face number within the direction, not by position in the batch, so
  // batches over disjoint ranges write disjoint entries. Ghost cells are read like interior ones,
  // so their expanded states must be filled beforehand.
  for (std::uint32_t f = first; f < first + count; ++f) {
    left[f] = x.load(faces[f].cell_0);
    right[f] = x.load(faces[f].cell_1);
  }
  return 1;
}

// Each expansion gives one flux type a plain function with the zone_kernel_f signature, which the
// selector can return as a pointer. The flux is a template argument, so the choice is made once
// per batch and not per face.
#define SYS_STR_DEFINE_FLUX(name, flux)                                                                 \
  success_t sys_str_face_rhs_conv_##name(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count) \
  {                                                                                                     \
    return conv_faces<flux>(ctx, first, count);                                                         \
  }
SYS_STR_DEFINE_FLUX(zero, face_fluxes::zero)
SYS_STR_DEFINE_FLUX(wall, face_fluxes::wall)
SYS_STR_DEFINE_FLUX(hllc_roe, face_fluxes::hllc_roe)
SYS_STR_DEFINE_FLUX(hllc_roe_preconditioned, face_fluxes::hllc_roe_preconditioned)
SYS_STR_DEFINE_FLUX(hllc_davis, face_fluxes::hllc_davis)
SYS_STR_DEFINE_FLUX(hllc_davis_preconditioned, face_fluxes::hllc_davis_preconditioned)
SYS_STR_DEFINE_FLUX(ausm, face_fluxes::ausm_up)
SYS_STR_DEFINE_FLUX(aufsr, face_fluxes::aufsr_plain)
SYS_STR_DEFINE_FLUX(aufsr_plus, face_fluxes::aufsr_plus)
#undef SYS_STR_DEFINE_FLUX

namespace {

// The kernel of any other registered flux of the perfect gas.
template <class Flux>
struct registered_kernel {
  // A static member has the same signature as the named kernels, and wrapping it in a class
  // template lets face_flux_registered_kernel receive it as a template parameter and instantiate
  // it for the flux it finds.
  static success_t run(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count)
  {
    return conv_faces<Flux>(ctx, first, count);
  }
};

}  // namespace

zone_kernel_f sys_str_select_face_rhs_conv(zone_worker_t*, std::uint64_t flags)
{
  // Only the low 32 bits hold kinds; the boundary bit and the orientation bit above them must not
  // take part in the choice. The wall test comes first, so a face carrying both a wall kind and
  // the 2d or axis kind gets the wall flux.
  const std::uint64_t kinds = flags & 0xFFFFFFFFull;
  if (kinds & (BCF_IMPERMEABLE | BCF_NOSLIP | BCF_SYMMETRY)) return sys_str_face_rhs_conv_wall;
  if (kinds & BCF_2D_AXIS) return sys_str_face_rhs_conv_zero;
  // Preconditioning changes only the two HLLC choices below; the other named schemes return the
  // same kernel whatever this flag is.
  const bool pre = g_precondition == 1;
  switch (g_convection_flux) {
    case CONVECTION_FLUX_HLLC_ROE:
      return pre ? sys_str_face_rhs_conv_hllc_roe_preconditioned : sys_str_face_rhs_conv_hllc_roe;
    case CONVECTION_FLUX_HLLC_DAVIS:
      return pre ? sys_str_face_rhs_conv_hllc_davis_preconditioned : sys_str_face_rhs_conv_hllc_davis;
    case CONVECTION_FLUX_AUSM:
      return sys_str_face_rhs_conv_ausm;
    case CONVECTION_FLUX_AUFSR:
      return sys_str_face_rhs_conv_aufsr;
    case CONVECTION_FLUX_AUFSR_PLUS:
      return sys_str_face_rhs_conv_aufsr_plus;
    default:
      return face_flux_registered_kernel<FLX_GAS_PERFECT, registered_kernel>(g_convection_flux);
  }
}

// ---- Jacobian blocks -------------------------------------------------------------------------------

success_t sys_str_face_lhs_conv_dig_zero(zone_worker_t* ctx)
{
  // The full 5 x 5 block is written, so out_cell must have room for 25 doubles even though the
  // values are zero.
  std::fill(ctx->out_cell, ctx->out_cell + 25, 0.0);
  return 1;
}

// These wrappers take everything from the context: the two cells, the normal and the output block.
// The caller must set all four before the call, as sys_str_lhs_pgs does, with the normal pointing
// out of kernel_cell_0.
#define SYS_STR_DEFINE_JACOBIAN(name, block)                                          \
  success_t sys_str_face_lhs_conv_##name(zone_worker_t* ctx)                         \
  {                                                                                   \
    return block(ctx, ctx->kernel_cell_0, ctx->kernel_cell_1, ctx->normal, ctx->out_cell); \
  }
SYS_STR_DEFINE_JACOBIAN(dig_wall, jac_mf_conv_wall_dig_r_ru_rv_rw_re)
SYS_STR_DEFINE_JACOBIAN(dig_vanleer, jac_mf_conv_dig_vanleer)
SYS_STR_DEFINE_JACOBIAN(odg_vanleer, jac_mf_conv_odg_vanleer)
SYS_STR_DEFINE_JACOBIAN(dig_rossow_lowmach, jac_mf_conv_dig_rossow_lowmach)
SYS_STR_DEFINE_JACOBIAN(odg_rossow_lowmach, jac_mf_conv_odg_rossow_lowmach)
SYS_STR_DEFINE_JACOBIAN(dig_hllc_roe, jac_mf_conv_dig_hllc_roe)
SYS_STR_DEFINE_JACOBIAN(odg_hllc_roe, jac_mf_conv_odg_hllc_roe)
SYS_STR_DEFINE_JACOBIAN(dig_hllc_roe_preconditioned, jac_mf_conv_dig_hllc_roe_preconditioned)
SYS_STR_DEFINE_JACOBIAN(odg_hllc_roe_preconditioned, jac_mf_conv_odg_hllc_roe_preconditioned)
SYS_STR_DEFINE_JACOBIAN(dig_hllc_davis, jac_mf_conv_dig_hllc_davis)
SYS_STR_DEFINE_JACOBIAN(odg_hllc_davis, jac_mf_conv_odg_hllc_davis)
SYS_STR_DEFINE_JACOBIAN(dig_hllc_davis_preconditioned, jac_mf_conv_dig_hllc_davis_preconditioned)
SYS_STR_DEFINE_JACOBIAN(odg_hllc_davis_preconditioned, jac_mf_conv_odg_hllc_davis_preconditioned)
#undef SYS_STR_DEFINE_JACOBIAN

namespace {

// The run's Jacobian: owner (dig) or neighbour (odg) block; null for a
// Jacobian without a structured kernel.
zone_task_f run_jacobian(bool owner)
{
  // Owner and neighbour blocks are picked from the same settings, so the two halves of a face's
  // linearisation come from the same scheme. A null result means the Jacobian has no kernel here,
  // which differs from ZONE_TASK_NONE, the deliberate choice of no work.
  const bool pre = g_precondition == 1;
  switch (g_convection_jacobian) {
    case CONVECTION_JACOBIAN_HLLC_ROE:
      if (pre) return owner ? sys_str_face_lhs_conv_dig_hllc_roe_preconditioned : sys_str_face_lhs_conv_odg_hllc_roe_preconditioned;
      return owner ? sys_str_face_lhs_conv_dig_hllc_roe : sys_str_face_lhs_conv_odg_hllc_roe;
    case CONVECTION_JACOBIAN_HLLC_DAVIS:
      if (pre)
        return owner ? sys_str_face_lhs_conv_dig_hllc_davis_preconditioned
                     : sys_str_face_lhs_conv_odg_hllc_davis_preconditioned;
      return owner ? sys_str_face_lhs_conv_dig_hllc_davis : sys_str_face_lhs_conv_odg_hllc_davis;
    case CONVECTION_JACOBIAN_VANLEER:
      return owner ? sys_str_face_lhs_conv_dig_vanleer : sys_str_face_lhs_conv_odg_vanleer;
    case CONVECTION_JACOBIAN_ROSSOW_LOWMACH:
    case CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF:
      return owner ? sys_str_face_lhs_conv_dig_rossow_lowmach : sys_str_face_lhs_conv_odg_rossow_lowmach;
    default:
      return nullptr;
  }
}

}  // namespace

zone_task_f sys_str_select_face_lhs_conv_dig(zone_worker_t*, std::uint64_t, std::uint64_t owner, std::uint32_t,
                                             std::uint64_t neighbour, std::uint32_t)
{
  // The ghost owner is ruled out before the neighbour is looked at, because a ghost row is not
  // solved. For an interior owner beside a 2d or axis ghost, the zero block matches the zero flux
  // chosen for such a face.
  if (owner & CELL_FLAG_BOUNDARY) return ZONE_TASK_NONE;
  if (neighbour & BCF_2D_AXIS) return sys_str_face_lhs_conv_dig_zero;
  return run_jacobian(true);
}

zone_task_f sys_str_select_face_lhs_conv_odg(zone_worker_t*, std::uint64_t, std::uint64_t, std::uint32_t,
                                             std::uint64_t neighbour, std::uint32_t)
{
  if (!(neighbour & CELL_FLAG_ACTIVE)) return ZONE_TASK_NONE;
  return run_jacobian(false);
}

// ---- forces ----------------------------------------------------------------------------------------

success_t sys_str_face_force_summation(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count)
{
  // Adds to the zone's totals without clearing them, so they must be reset before the first batch
  // of a summation. Batches of all three directions can then add up in the same totals.
  const zone_set_view_t q = zone_set_view(ctx, ZONE_SET_Q);
  if (!q || !ctx->eos) return 0;
  const str_array_t<str_face_t>& faces = faces_of(ctx);
  double* totals = ctx->zone->totals;
  const double x_ref[3] = {g_freestream.reference_point[0].value, g_freestream.reference_point[1].value,
                           g_freestream.reference_point[2].value};
  for (std::uint32_t f = first; f < first + count; ++f) {
    const str_face_t& face = faces[f];
    if (!wall_kind(face.word.flags)) continue;
    // n points from cell 0 to cell 1: out of the fluid when the interior
    // cell is cell 0, into it otherwise.
    const bool interior_first = (face.word.flags & FACE_FLAG_GHOST_IS_CELL_1) != 0;
    const std::uint32_t interior = interior_first ? face.cell_0 : face.cell_1;
    // The pressure function reads a table of pointers indexed by physical value, so the cell's
    // five conserved values are placed in a local table. Entries with no conserved value stay
    // zero, and each pointer refers to a single double, hence cell index 0.
    double values[PHYS_VALUE_RE + 1] = {};
    double* table[PHYS_VALUE_RE + 1];
    const double* qi = q.of(interior);
    const int slots[5] = {PHYS_VALUE_R, PHYS_VALUE_RU, PHYS_VALUE_RV, PHYS_VALUE_RW, PHYS_VALUE_RE};
    for (int k = 0; k < 5; ++k) values[slots[k]] = qi[k];
    for (int k = 0; k <= PHYS_VALUE_RE; ++k) table[k] = &values[k];
    const double p = ctx->system->model.phys.cell_pressure(ctx->eos, table, 0, 0.0);
    // With p = 2, area 3, n = (1, 0, 0) and the interior cell as cell 1, U is -6 and F is (-6, 0,
    // 0). For a face centre at (0, 1, 0) from the reference point, the z moment is 0 * 0 - 1 *
    // (-6) = 6.
    const double U = (interior_first ? 1.0 : -1.0) * face.area * p;
    const double F[3] = {face.n[0] * U, face.n[1] * U, face.n[2] * U};
    const double r[3] = {face.x[0] - x_ref[0], face.x[1] - x_ref[1], face.x[2] - x_ref[2]};
    totals[WALL_FX_PRESSURE] += F[0];
    totals[WALL_FY_PRESSURE] += F[1];
    totals[WALL_FZ_PRESSURE] += F[2];
    totals[WALL_MX_PRESSURE] += r[1] * F[2] - r[2] * F[1];
    totals[WALL_MY_PRESSURE] += r[2] * F[0] - r[0] * F[2];
    totals[WALL_MZ_PRESSURE] += r[0] * F[1] - r[1] * F[0];
    totals[WALL_WET_SURFACE] += face.area;
  }
  return 1;
}

// ---- cells -----------------------------------------------------------------------------------------

success_t sys_str_cell_expand(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(ctx, ZONE_SET_Q);
  const expanded_view_t x = expanded_view_t::of(ctx->pack);
  if (!q || !x.complete() || !ctx->eos) return 0;
  int ok = 1;
  for (std::uint32_t c = first; c < first + count; ++c) {
    flx_mf_state_t s;
    // The call stands left of && so that it still runs after an earlier failure: every cell of the
    // batch is expanded and stored, and the batch reports failure at the end.
    ok = sys_uns_mf_expand_r_ru_rv_rw_re(ctx, q.of(c), &s) && ok;
    x.store(c, s);
  }
  return ok;
}

success_t sys_str_cell_lhs_dig(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count)
{
  return sys_uns_mf_cell_lhs_dt(ctx, first, count);
}

success_t sys_str_cell_lhs_unsteady(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count)
{
  return sys_uns_mf_cell_lhs_dual(ctx, first, count);
}

namespace {

template <class Visit>
void for_range(zone_range_t range, Visit&& visit)
{
  // The range's order is kept, which matters to the sweeps of sys_str_lhs_pgs. The cast makes the
  // step modular: a stride of -1 becomes 4294967295, and 5 plus that wraps to 4, so a descending
  // range works with unsigned indices.
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) visit(c);
}

// Interior cells are numbered first and ghosts after them: with 8 interior cells, 7 is the last
// interior index and 8 the first ghost.
bool ghost_cell(const str_grid_t* g, std::uint32_t c) { return c >= str_grid_interior_cells(g); }

}  // namespace

success_t sys_str_cell_dt(zone_worker_t* ctx, zone_range_t range)
{
  const expanded_view_t x = expanded_view_t::of(ctx->pack);
  const zone_field_t dt1 = ctx->pack->cell[ZONE_CELL_DT_FACTOR];
  if (!x.complete() || !dt1) return 0;
  const str_grid_t* g = ctx->zone->str;
  const str_cell_faces_t& t = g->cell_faces;
  for_range(range, [&](std::uint32_t c) {
    if (ghost_cell(g, c)) return;
    const str_cell_t& cell = g->cells[c];
    const double xc[3] = {cell.x, cell.y, cell.z};
    const double v[3] = {x.u[c], x.v[c], x.w[c]};
    double dt = DBL_MAX;
    for (std::uint32_t k = 0; k < t.faces_per_cell; ++k) {
      const str_face_t& f = g->faces[t.face_direction[k]][cell.base_face + t.face_index_offset[k]];
      // The stored normal points from cell 0 to cell 1, towards the higher index. A negative
      // neighbour offset marks a face on the cell's low side, where the normal points inward and
      // has to be flipped.
      const double s = t.face_neighbour_offset[k] < 0 ? -1.0 : 1.0;
      const double n[3] = {s * f.n[0], s * f.n[1], s * f.n[2]};
      const double h = (f.x[0] - xc[0]) * n[0] + (f.x[1] - xc[1]) * n[1] + (f.x[2] - xc[2]) * n[2];
      // Twice the centre-to-face distance stands for the cell's width along this normal. With h =
      // 0.5, c = 340 and a normal velocity of 10, the face allows 1 / 350, about 0.00286. The CFL
      // number is not included; it is applied where dt1 is used.
      dt = std::min(dt, 2.0 * h / (x.c[c] + std::fabs(v[0] * n[0] + v[1] * n[1] + v[2] * n[2])));
    }
    dt1[c] = dt;
  });
  return 1;
}

success_t sys_str_cell_calc_residual(zone_worker_t* ctx, zone_range_t range)
{
  const zone_set_view_t rhs = zone_set_view(ctx, ZONE_SET_RHS);
  if (!rhs || !ctx->kernels) return 0;
  const str_grid_t* g = ctx->zone->str;
  kernel_array_set_t* set = ctx->kernels;
  for_range(range, [&](std::uint32_t c) {
    const double weight = ghost_cell(g, c) ? 0.0 : 1.0;
    // Sums and count accumulate in the context's kernel set and are not reset here. The count
    // rises once per cell, not per equation, and ghosts are counted while their squares are
    // weighted by zero.
    for (std::uint32_t k = 0; k < rhs.n; ++k) set->residual_sum += rhs.of(c)[k] * rhs.of(c)[k] * weight;
    set->residual_count += 1;
  });
  return 1;
}

success_t sys_str_cell_calc_explicit_dq(zone_worker_t* ctx, zone_range_t range)
{
  const zone_set_view_t rhs = zone_set_view(ctx, ZONE_SET_RHS), dq = zone_set_view(ctx, ZONE_SET_DQ);
  const zone_field_t dt1 = ctx->pack->cell[ZONE_CELL_DT_FACTOR];
  if (!rhs || !dq || !dt1) return 0;
  const str_grid_t* g = ctx->zone->str;
  const double cfl = ctx->system->ramp_value;
  for_range(range, [&](std::uint32_t c) {
    // For CFL 2, dt1 = 0.003 and volume 0.5 the factor is 0.012, so a residual of 10 gives an
    // increment of 0.12. Ghosts get an explicit zero, which overwrites whatever the increment
    // field held.
    const double factor = ghost_cell(g, c) ? 0.0 : cfl * dt1[c] / g->cells[c].volume;
    for (std::uint32_t k = 0; k < rhs.n; ++k) dq.of(c)[k] = rhs.of(c)[k] * factor;
  });
  return 1;
}

namespace {

constexpr std::uint32_t kMaxEquations = 5;

// out (n x n) += s * in.
void add_block(double* out, const double* in, double s, std::uint32_t n)
{
  for (std::uint32_t k = 0; k < n * n; ++k) out[k] += s * in[k];
}

// One cell kernel into a zeroed block; nothing for a role without kernel.
int cell_block(zone_worker_t* ctx, const str_cell_t& cell, int role, std::uint32_t c, double* block, std::uint32_t n)
{
  // The block is cleared even when the role has no kernel, so the caller can add it
  // unconditionally. A count of 1 makes the kernel write the block of cell c right at out_cell.
  std::fill(block, block + n * n, 0.0);
  const zone_kernel_f k = cell.kernels[role];
  if (!k || k == ZONE_KERNEL_NONE) return 1;
  ctx->out_cell = block;
  return k(ctx, c, 1);
}

int face_block(zone_worker_t* ctx, zone_task_f k, double* block, std::uint32_t n)
{
  std::fill(block, block + n * n, 0.0);
  if (!k || k == ZONE_TASK_NONE) return 1;
  ctx->out_cell = block;
  return k(ctx);
}

}  // namespace

success_t sys_str_lhs_pgs(zone_worker_t* ctx, zone_range_t range)
{
  const zone_set_view_t rhs = zone_set_view(ctx, ZONE_SET_RHS), dq = zone_set_view(ctx, ZONE_SET_DQ);
  const zone_set_view_t previous = zone_set_view(ctx, ZONE_SET_JACOBI);
  // The matrices below are fixed stack arrays for at most five equations, so a larger system is
  // refused before any cell is touched.
  if (!rhs || !dq || !previous || rhs.n > kMaxEquations) return 0;
  const std::uint32_t n = rhs.n;
  const str_grid_t* g = ctx->zone->str;
  const str_cell_faces_t& t = g->cell_faces;
  // The kernels write through ctx->out_cell, which is pointed at a stack block during the sweep.
  // It is restored at the end, otherwise the context would keep a pointer to a dead array.
  double* const saved_out = ctx->out_cell;
  int ok = 1;
  for_range(range, [&](std::uint32_t c) {
    if (ghost_cell(g, c)) return;
    const str_cell_t& cell = g->cells[c];
    double A[kMaxEquations * kMaxEquations] = {}, b[kMaxEquations], block[kMaxEquations * kMaxEquations];
    for (std::uint32_t k = 0; k < n; ++k) b[k] = rhs.of(c)[k];
    for (int role : {STR_CELL_LHS_DUAL, STR_CELL_LHS_DT, STR_CELL_LHS_SORC}) {
      ok = cell_block(ctx, cell, role, c, block, n) && ok;
      // Cell blocks are per unit volume and face blocks per unit area. Scaling them by volume and
      // by face area puts both in the units of the right-hand side, which is used unscaled.
      add_block(A, block, cell.volume, n);
    }
    ctx->kernel_cell_0 = c;
    for (std::uint32_t k = 0; k < t.faces_per_cell; ++k) {
      const std::uint32_t d = t.face_direction[k];
      const std::uint32_t f = cell.base_face + t.face_index_offset[k];
      const str_face_t& face = g->faces[d][f];
      const double s = t.face_neighbour_offset[k] < 0 ? -1.0 : 1.0;
      // The solved cell may be either side of the face. It is treated as the owner throughout, so
      // the other cell becomes kernel_cell_1 and the normal is turned outward to match.
      const std::uint32_t other = face.cell_0 == c ? face.cell_1 : face.cell_0;
      ctx->face = f;
      ctx->face_direction = d;
      ctx->kernel_cell_1 = other;
      for (int a = 0; a < 3; ++a) ctx->normal[a] = s * face.n[a];
      for (int role : {STR_FACE_JAC_CONV_DIG, STR_FACE_JAC_DIFF_DIG}) {
        ok = face_block(ctx, face.jacobian[role], block, n) && ok;
        add_block(A, block, face.area, n);
      }
      double O[kMaxEquations * kMaxEquations] = {};
      for (int role : {STR_FACE_JAC_CONV_ODG, STR_FACE_JAC_DIFF_ODG}) {
        ok = face_block(ctx, face.jacobian[role], block, n) && ok;
        add_block(O, block, face.area, n);
      }
      // A ghost neighbour has no increment: its block is none.
      if (ghost_cell(g, other)) continue;
      // The neighbour's part moves to the right-hand side with its last known increment. In one
      // equation, with b = 3, O = 0.5 and x = 2, b becomes 2, and a diagonal A = 4 then gives dQ =
      // 0.5.
      const double* x = previous.of(other);
      for (std::uint32_t r = 0; r < n; ++r)
        for (std::uint32_t l = 0; l < n; ++l) b[r] -= O[r * n + l] * x[l];
    }
    numutil_solve_partial_pivot(n, A, b);
    // Written at once, inside the sweep: when previous and dq view the same storage, later cells
    // of the range already use this value, so the visiting order affects the result. With a
    // separate copy it does not.
    for (std::uint32_t k = 0; k < n; ++k) dq.of(c)[k] = b[k];
  });
  ctx->out_cell = saved_out;
  return ok;
}
