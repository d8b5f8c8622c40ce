#pragma once
// Slope limiters: per cell and variable a value phi in [0, 1] that scales the
// cell's gradient in the face reconstruction q_f = q_c + phi (grad q_c . (x_f - x_c)).
//
// Every kind is a smooth limiter of Venkatakrishnan's form: with the
// unlimited increment d- and the allowed one d+ (bound minus cell value),
//
//   Phi = (d+^2 + 2 d+ d- + eps^2) / (d+^2 + d+ d- + 2 d-^2 + eps^2),
//
// phi the smallest Phi over the cell's faces or vertices, never above 1 and
// stored never below 0 (a value that is not a number is stored as 0).
//
// The smoothing eps^2 is measured in the variable's own reference magnitude
// s and the cell size relative to the reference length L (in a
// two-dimensional kind the cell's area V / W, W the width of the grid in its
// missing direction), so phi does not change with the units of q or of the
// grid: every kind works on q / s and on its cell size divided by L.
//
//   venka.3d   eps^2 = (K cbrt(V) / L)^3 s^2           bounds: the cell and its face neighbours
//   venka.2d   eps^2 = (K sqrt(V/W) / L)^3 s^2
//   mlp.3d     eps^2 = k1 R^2 / (R / T + 1), T = k2 s (cbrt(V) / L)^1.5,   bounds per vertex:
//   mlp.2d     the same with sqrt(V/W) for cbrt(V)          the cells around it, R = max - min
//   mlp.norm   mlp.3d
//   mlp.pw     eps^2 = (k1 h / L)^3 s^2, h = V^0.33333333333 (3-D) or sqrt(V/W) (2-D); bounds:
//              the face's vertex extremes and the cell's interpolated vertex values, blended
//              by the cube of the ratio of the cell's smallest to largest vertex pressure
//
// An increment below 1e-20 s (mlp) or whose square is at most 1e-40 s^2
// (venka) sets no bound. With s = L = W = 1 these are the textbook formulas.
#include <cmath>
#include <cstdint>

#include "core/kernel_forms.h"
#include "core/system_list.h"

struct zone_worker_t;
struct zone_t;

enum limiter_kind_e : std::int32_t {
  LIMITER_NONE = 0,
  LIMITER_1ST = 1,
  LIMITER_MLP_2D = 2,
  LIMITER_MLP_3D = 3,
  LIMITER_MLP_NORM = 4,
  LIMITER_MLP_PW_2D = 5,
  LIMITER_MLP_PW = 6,
  LIMITER_VENKA_2D = 7,
  LIMITER_VENKA_3D = 8,
  LIMITER_KINDS = 9,
};

// The variables of a limiter call, n of each list, in one order.
struct limiter_list_t {
  std::uint32_t n;
  const std::uint32_t* slots;           // cell slot of each variable
  const std::uint32_t* gradient_slots;  // slot of the x component of each gradient; y, z follow
  const std::uint32_t* phi_slots;       // slot that receives each limiter value
  const limiter_settings_t* settings;
  const double* scale;          // reference magnitude of each variable
  double l_ref;                 // reference length
  std::uint32_t pressure_slot;  // mlp.pw weights its bounds by this cell slot
};

using limiter_kernel_f = success_t (*)(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);

// Whether a limiter kind builds node records once per call (the vertex-based
// kinds): such a call is best given its whole range.
inline bool limiter_builds_node_records(std::int32_t kind) { return kind >= LIMITER_MLP_2D && kind <= LIMITER_MLP_PW; }

// A reconstruction (the gradients of a range of cells, then their limiter
// values) run over consecutive chunks of an ascending range: the gradients
// a chunk writes, and the cell and face records both read, are still in
// cache when the limiter of the chunk reads them. Every cell's values are
// those of one call over the whole range. A limiter that builds node records
// per call takes the range whole. `pass(cells)` reconstructs one chunk.
inline constexpr std::uint32_t RECONSTRUCTION_CHUNK = 128;
template <typename Pass>
success_t sys_uns_reconstruct_by_chunks(zone_range_t range, std::int32_t limiter_kind, Pass pass)
{
  if (range.stride != 1 || limiter_builds_node_records(limiter_kind)) return pass(range);
  success_t ok = KAVEX_SUCCESS;
  for (std::uint32_t done = 0; done < range.count; done += RECONSTRUCTION_CHUNK) {
    const std::uint32_t n = range.count - done < RECONSTRUCTION_CHUNK ? range.count - done : RECONSTRUCTION_CHUNK;
    if (!pass(zone_range_t{range.first + done, n, 1})) ok = KAVEX_FAILURE;
  }
  return ok;
}

// Indexed by a system's limiter kind: kinds 0 to 8, slots 9 to 11 empty.
extern const limiter_kernel_f g_limiter_table[12];
// The twins of kinds 0 to 8, reading the cell values from the zone's own
// stack; mlp.pw in 2-D leaves out the ghost cells of "2d" and "axis"
// boundaries and its 3-D twin takes V K^3 without a power.
extern const limiter_kernel_f g_limiter_table_stack[LIMITER_KINDS];

success_t sys_uns_limiter_none(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_1st(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_mlp_2d(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_mlp_3d(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_mlp_norm(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_mlp_pw_2d(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_mlp_pw(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_venka_2d(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_venka_3d(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);

success_t sys_uns_limiter_none_zone(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_1st_zone(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_mlp_2d_zone(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_mlp_3d_zone(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_mlp_norm_zone(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_mlp_pw_2d_stack(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_mlp_pw_stack(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_venka_2d_stack(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);
success_t sys_uns_limiter_venka_3d_stack(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list);

// Zone task: room for the node records of the vertex-based kinds (mlp.2d,
// mlp.3d, mlp.norm, mlp.pw) of the context's system, for up to its number of
// equations of variables, so that a call computes each node's interpolated
// values and extremes once; a no-op for the other kinds. Without it the
// kernels compute them per cell and vertex, with the same results.
success_t sys_uns_limiter_setup(zone_worker_t* worker);
// Releases the node records of every zone.
void sys_uns_limiter_release();

// The limiter values of a steady run of the point-implicit sweeps rise behind the
// state where they swing: at every iteration a cell's value that the limiter
// raises within LIMITER_LAG_MEMORY iterations after it fell moves from the
// value it had at the iteration before a fraction LIMITER_LAG of the way;
// every other value is the limiter's,
//
//   phi = phi_before + LIMITER_LAG 2^-d (phi_limiter - phi_before)  where phi_limiter > phi_before soon after a fall,
//   phi = phi_limiter                                               elsewhere,
//
// d the value's depth: 0, one more at every swing (a fall within
// LIMITER_LAG_MEMORY iterations of an earlier one with a rise between them,
// at most LIMITER_LAG_DEPTH), one less at every iteration that follows
// LIMITER_LAG_MEMORY iterations without a fall; while d > 0 a rise is lagged
// even without a recent fall. A value that swings on under the half-way rise
// (the normal velocity of a turbulent hypersonic plate's second wall cell,
// between 0 and 0.15 every other iteration) so comes to rest where it fell,
// and then back to the limiter's own value in ever larger steps;
// so a converged run's limiter values are the limiter's own, as without the
// lag, a shock that forms or moves is limited at once, and a transient whose
// limiter values rise steadily runs much as without the lag (the Mach 5 ramp
// of the tests: 49 iterations of the HLLC blocks' sweeps, 73 when every rise
// lagged). The limiter is not differentiable (a minimum over faces, bounds
// that switch with the increment's sign, a function as steep as eps is
// small), and the implicit operator does not see it: where it acts on a
// feature that moves it by a large step per small change of the state (the
// leading edge of a plate, the shock and the stagnation point of a blunt
// body), an unlagged march at large CFL numbers swapped the limiter values
// between two states every other iteration and stalled; lagging only the
// rise right after a fall let a blunt body's values still swing 6.5 decades
// down. While the system's CFL ramp climbs (the start, and after a halving)
// the values are the limiter's own: a shock that moves through the start
// ends where it ended without the lag (the equilibrium gas's normal shock in
// a tube, whose position its start chooses). Every pass of an iteration that
// a run repeats (a positivity failure) takes the same values before; a run
// that repeats no iteration after a history's last one, and every set-up of
// the zone's reconstruction (sys_uns_limiter_setup), start it afresh (the
// limiter's own values).
inline constexpr double LIMITER_LAG = 0.5;
inline constexpr std::uint8_t LIMITER_LAG_MEMORY = 3;
inline constexpr std::uint8_t LIMITER_LAG_DEPTH = 16;
// Whether the run's march lags the limiter values (once the system's CFL
// ramp has reached its end): steady runs of the point-implicit sweeps
// ("implicit.pgs" and its relatives; the PETSc marches, whose single pass
// evaluates the residual of a state in another order of the iteration, take
// the limiter's own values) without the line search (whose merit compares the
// residuals of states, which the limiter's own values keep functions of the
// state alone).
bool sys_uns_limiter_lags();
// The lag over the cells of a range for the n limiter values in the zone's
// stack slots `phi_slots` (just written by the limiter for the context's
// system); nothing where the march does not lag. 0 (message 6) when memory runs out.
success_t sys_uns_limiter_lag(zone_worker_t* worker, zone_range_t cells, std::uint32_t n,
                              const std::uint32_t* phi_slots);

// A cell stands at a shock where the pressure of a face neighbour (own,
// halo or ghost cell) is more than LIMITER_SHOCK_PRESSURE_RATIO times its
// own or less than its inverse: every cell of a captured shock's ramp has
// such a face, a smooth compression's cells none.
inline constexpr double LIMITER_SHOCK_PRESSURE_RATIO = 2.0;
bool sys_uns_limiter_at_shock(const zone_t* zone, std::uint32_t cell);
// First-order face states at shocks: the n limiter values in the stack
// slots `phi_slots` of every cell of the range at a shock 0 (the start of a
// steady PETSc march, solver_report_t::shocks_first_order).
void sys_uns_limiter_first_order_at_shocks(zone_worker_t* worker, zone_range_t cells, std::uint32_t n,
                                           const std::uint32_t* phi_slots);

// mlp.pw with the cell length h given by the caller for every cell of the range.
success_t sys_uns_limiter_mlp_pw_given_length(zone_worker_t* worker, zone_range_t cells, const limiter_list_t& list,
                                              double h);

// The smooth limiting function above for one increment pair (or for lanes
// of them, where T has the arithmetic of double per lane).
template <class T>
inline __attribute__((always_inline)) T limiter_venkatakrishnan(T d_plus, T d_minus, T eps2)
{
  return (d_plus * d_plus + 2.0 * d_plus * d_minus + eps2) /
         (d_plus * d_plus + d_plus * d_minus + 2.0 * d_minus * d_minus + eps2);
}

// Of (d- / s)^2: venka's increments whose square is at most this set no bound.
inline constexpr double LIMITER_VENKA_THRESHOLD = 1e-40;

// venka's smoothing volume of a cell of volume V (eps^2 / s^2 of the
// limiter): b = K / L, the limiter's constant over the reference length;
// width the grid's width in the missing direction of a two-dimensional kind.
template <bool TwoD>
inline double limiter_venka_smoothing(double V, double b, double width)
{
  if (TwoD) {
    const double a = V / width;
    return a * std::sqrt(a) * b * b * b;
  }
  return ((V * b) * b) * b;
}

// The smoothing of mlp.pw for a cell length h (mlp.pw: V^0.33333333333).
double limiter_mlp_pw_eps2(double k1, double h, double scale, double l_ref);
