#pragma once
// What the coming update of a k-omega system leaves in its cells, as the
// update checks see it before the update is made.
#include <cmath>
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

// The values of a k-omega system after its coming update, as its update
// check predicts them: with the stage's coefficients c1 (times the system's
// relaxation, 1 in time-accurate marches), c2, c3 and the increment dq of
// the march's form,
//   in place      c3 Q + c1 dq
//   from start    c3 Q + c1 dq + c2 RKn
//   time-accurate c2 Q + c3 RKn + c1 dq
//   single pass   c3 Q + c1 x, x the cell's entry of PETSc's solution of
//                 the equation's scalar system.
// `of` takes the system's sets from the worker's zone and stage; a view of
// no system (or of a zone without its sets) is empty.
struct flx_trb_kw_coming_t {
  enum class form_e { in_place, from_start, time_accurate, single_pass };
  form_e form = form_e::in_place;
  zone_set_view_t q{}, dq{}, rk{};
  const double* x[2] = {nullptr, nullptr};
  const uns_cell_t* records = nullptr;
  double c1 = 0.0, c2 = 0.0, c3 = 0.0;
  bool ready = false;

  static flx_trb_kw_coming_t of(const zone_worker_t* w, const system_t* system);
  // Equation e (0 rho k, 1 rho omega) of cell c.
  double value(std::uint32_t c, int e) const
  {
    const double* Q = q.of(c);
    switch (form) {
      case form_e::single_pass: return c3 * Q[e] + c1 * x[e][records[c].petsc_local];
      case form_e::time_accurate: return c2 * Q[e] + c3 * rk.of(c)[e] + c1 * dq.of(c)[e];
      case form_e::from_start: return c3 * Q[e] + c1 * dq.of(c)[e] + c2 * rk.of(c)[e];
      case form_e::in_place: break;
    }
    return c3 * Q[e] + c1 * dq.of(c)[e];
  }
};

// The rho k the coming update of the designation's k-omega system leaves in
// the flow's cells, for the update checks of the flows whose energy carries
// k: k of cell c at the candidate density r is its predicted rho k (at least
// 0, as the floors keep it) over r; without a k-omega system, or where the
// prediction is not a number (that system's own check rejects it), the
// current rho k over r.
struct flx_trb_kw_coming_k_t {
  flx_trb_kw_coming_t coming;
  zone_field_t rho_k;  // the current rho k, when the zone has the system's slots

  static flx_trb_kw_coming_k_t of(const zone_worker_t* w);
  double k(std::uint32_t c, double r) const
  {
    if (coming.ready) {
      const double predicted = coming.value(c, 0);
      if (std::isfinite(predicted)) return (predicted > 0.0 ? predicted : 0.0) / r;
    }
    return rho_k ? rho_k[c] / r : 0.0;
  }
};

