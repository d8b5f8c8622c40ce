// Advance of the motion state over one physical step: the prescribed laws set
// rates and accelerations, an Adams-Moulton formula of up to fifth order over
// the stored states integrates everything they leave free.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "grid/cluster.h"
#include "grid/movement.h"

double movement_integrate(int order, double y1, double dt, double f0, double f1, double f2, double f3, double f4,
                          double* increment)
{
  double dy;
  switch (order) {
    case 0: dy = dt * f0; break;
    case 1: dy = dt / 2 * (f0 + f1); break;
    case 2: dy = dt / 12 * (5 * f0 + 8 * f1 - f2); break;
    case 3: dy = dt / 24 * (9 * f0 + 19 * f1 - 5 * f2 + f3); break;
    default: dy = dt / 720 * (251 * f0 + 646 * f1 - 264 * f2 + 106 * f3 - 19 * f4); break;
  }
  if (increment) *increment = dy;
  return y1 + dy;
}

namespace {

struct history_t {
  const movement_state_t* s;
  int order;
  double dt;
};

// Increment of component k of the array member `rate` over the step.
template <std::size_t N>
double step_increment(const history_t& h, double (movement_state_t::*rate)[N], int k)
{
  double dy = 0;
  movement_integrate(h.order, 0.0, h.dt, (h.s[0].*rate)[k], (h.s[1].*rate)[k], (h.s[2].*rate)[k],
                     (h.s[3].*rate)[k], (h.s[4].*rate)[k], &dy);
  return dy;
}

void law_pass_derivatives(movement_t* m, double t)
{
  movement_state_t* s0 = &m->states[0];
  for (std::uint64_t i = 0; i < m->laws.count; ++i) {
    const auto* r = static_cast<const movement_law_t*>(global_array_at(&m->laws, i));
    if (!movement_law_active(r, t)) continue;
    const int a = movement_law_axis(r->kind);
    if (a >= 0) {
      const movement_cosine_t& c = r->start.cosine[a];
      s0->omega_dot[a] = c.amplitude != 0.0 ? -c.amplitude * c.frequency * std::sin(c.frequency * t + c.shift) : 0.0;
    } else if (r->kind == MOVEMENT_LAW_ACCELERATION) {
      const double d = movement_law_fraction(r, t);
      for (int k = 0; k < 3; ++k)
        s0->acceleration[k] = movement_law_linear(r->start.acceleration[k], r->end.acceleration[k], d);
    } else if (r->kind == MOVEMENT_LAW_VELOCITY) {
      for (double& v : s0->acceleration) v = 0.0;
    }
  }
}

void law_pass_values(movement_t* m, double t)
{
  movement_state_t* s0 = &m->states[0];
  for (std::uint64_t i = 0; i < m->laws.count; ++i) {
    const auto* r = static_cast<const movement_law_t*>(global_array_at(&m->laws, i));
    if (!movement_law_active(r, t)) continue;
    const int a = movement_law_axis(r->kind);
    if (a >= 0) {
      s0->omega[a] = movement_law_rate(r, a, t);
    } else if (r->kind == MOVEMENT_LAW_VELOCITY) {
      const double d = movement_law_fraction(r, t);
      for (int k = 0; k < 3; ++k) s0->velocity[k] = movement_law_linear(r->start.velocity[k], r->end.velocity[k], d);
    }
  }
}

// Cosine rate laws have a closed-form angle; it replaces the integrated one.
void law_pass_cosine_angles(movement_t* m, double t)
{
  movement_state_t* s0 = &m->states[0];
  for (std::uint64_t i = 0; i < m->laws.count; ++i) {
    const auto* r = static_cast<const movement_law_t*>(global_array_at(&m->laws, i));
    const int a = movement_law_axis(r->kind);
    if (a < 0 || !movement_law_active(r, t)) continue;
    const movement_cosine_t& c = r->start.cosine[a];
    if (c.amplitude == 0.0) continue;
    const double angle = r->start.omega[a] * t + (c.amplitude / c.frequency) * std::sin(c.frequency * t + c.shift);
    // A zero (or vanishing) frequency makes the law a constant rate without a
    // closed-form angle: the integrated attitude stands.
    if (!std::isfinite(angle)) continue;
    s0->angles[a] = angle;
    movement_quaternion_from_angle_vector(s0->angles, s0->quaternion);
  }
}

// The Adams-Moulton formula is implicit in the attitude: its newest rate term
// depends on the attitude it produces. Iterating to the fixed point keeps the
// formula's order; a rate taken at the previous attitude would cut it to one.
void integrate_attitude(movement_t* m, const history_t& h)
{
  movement_state_t* s0 = &m->states[0];
  const movement_state_t* s1 = &m->states[1];
  std::memcpy(s0->quaternion, s1->quaternion, sizeof(s0->quaternion));
  for (int pass = 0; pass < 50; ++pass) {
    movement_quaternion_rate(s0);
    double q[4];
    for (int k = 0; k < 4; ++k) q[k] = s1->quaternion[k] + step_increment(h, &movement_state_t::quaternion_dot, k);
    movement_normalize_quaternion(q);
    double change = 0;
    for (int k = 0; k < 4; ++k) change = std::max(change, std::fabs(q[k] - s0->quaternion[k]));
    std::memcpy(s0->quaternion, q, sizeof(q));
    if (change <= 1e-15) break;
  }
}

}  // namespace

void movement_advance_one(movement_t* m)
{
  movement_state_t* s0 = &m->states[0];
  const movement_state_t* s1 = &m->states[1];
  const double t = s0->time;
  const history_t h{m->states, std::min(std::max(static_cast<int>(m->nstates), 1), 4), t - s1->time};

  for (int k = 0; k < 3; ++k) {
    s0->omega_dot[k] = s0->acceleration[k] = s0->velocity[k] = s0->omega[k] = 0;
    s0->displacement[k] = s0->angles[k] = s0->origin[k] = s0->cg[k] = 0;
  }
  law_pass_derivatives(m, t);
  for (int k = 0; k < 3; ++k) {
    s0->omega[k] = s1->omega[k] + step_increment(h, &movement_state_t::omega_dot, k);
    s0->velocity[k] = s1->velocity[k] + step_increment(h, &movement_state_t::acceleration, k);
  }
  law_pass_values(m, t);
  for (int k = 0; k < 3; ++k) {
    const double dx = step_increment(h, &movement_state_t::velocity, k);
    s0->displacement[k] = s1->displacement[k] + dx;
    s0->origin[k] = s1->origin[k] + dx;
    s0->cg[k] = s1->cg[k] + dx;
  }
  integrate_attitude(m, h);
  movement_quaternion_to_angle_vector(s0->quaternion, s0->angles);
  law_pass_cosine_angles(m, t);
  movement_quaternion_rate(s0);
}

int movement_advance()
{
  for (std::uint32_t i = 0; i < cluster_count(); ++i) {
    movement_t* m = &cluster_cluster(i)->movement;
    if (m->ismovement) movement_advance_one(m);
  }
  return 1;
}
