/*
 * Evaluates time-dependent motion laws into the newest of a short history of motion states, and
 * gives the logs access to the components of a state. Each movement holds two record lists,
 * initial values and laws, whose records apply only within their own time interval.
 * movement_init_state0 fills states[0] from both lists at that state's time, and
 * movement_push_state later shifts the history to open a new time level. Other functions copy,
 * shift in time and release the record lists, and print the help for the motion options.
 */
#include "grid/movement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/kavex.h"
#include "core/log_monitor.h"
#include "grid/cluster.h"

// ---- law records -----------------------------------------------------------

int movement_law_active(const movement_law_t* law, double t) { return law->t0 <= t && t < law->t1; }

// Runs from 0 at t0 towards 1 at t1: with t0 = 2, t1 = 6 and t = 3 it is 0.25. An active record
// has t0 < t1, so the divisor is not zero; for a record that is not active this is not assured.
double movement_law_fraction(const movement_law_t* law, double t) { return (t - law->t0) / (law->t1 - law->t0); }

// The fraction is not clamped, so a value outside 0 to 1 extrapolates. From 10 to 20 with 0.25 the
// result is 12.5.
double movement_law_linear(double start, double end, double fraction) { return start + (end - start) * fraction; }

// Index into the omega and cosine arrays. The velocity and acceleration kinds give -1, so the
// result may be used as an index only after the kind is known to be a rate.
int movement_law_axis(std::int32_t kind)
{
  switch (kind) {
    case MOVEMENT_LAW_ROLL_RATE:
    case MOVEMENT_INIT_ROLL_RATE: return 0;
    case MOVEMENT_LAW_PITCH_RATE:
    case MOVEMENT_INIT_PITCH_RATE: return 1;
    case MOVEMENT_LAW_YAW_RATE:
    case MOVEMENT_INIT_YAW_RATE: return 2;
    default: return -1;
  }
}

// Requires axis 0, 1 or 2. The cosine form oscillates about the start rate, ignores the end rate,
// and uses t itself, not the time since t0. With start rate 1, amplitude 2, frequency 0 and shift
// 0 the result is 3.
double movement_law_rate(const movement_law_t* law, int axis, double t)
{
  const movement_cosine_t& c = law->start.cosine[axis];
  // A non-zero amplitude (NaN included) selects the cosine form.
  if (c.amplitude != 0.0) return law->start.omega[axis] + c.amplitude * std::cos(c.frequency * t + c.shift);
  return movement_law_linear(law->start.omega[axis], law->end.omega[axis], movement_law_fraction(law, t));
}

// ---- states ------------------------------------------------------------------

namespace {

void copy3(double* to, const double* from) { std::memcpy(to, from, 3 * sizeof(double)); }

void linear3(double* to, const double* start, const double* end, double fraction)
{
  for (int k = 0; k < 3; ++k) to[k] = movement_law_linear(start[k], end[k], fraction);
}

// Sets the one quantity the record's kind names and leaves the others alone, so several records
// can build up a state. Origin and centre cg are written by each record, so the last one applied
// decides them.
void apply_init(movement_state_t* s, const movement_law_t* r)
{
  // May be -1 here; it is used only in the branch for the rate kinds.
  const int axis = movement_law_axis(r->kind);
  if (r->kind == MOVEMENT_INIT_ROLL_RATE || r->kind == MOVEMENT_INIT_PITCH_RATE || r->kind == MOVEMENT_INIT_YAW_RATE)
    s->omega[axis] = r->start.omega[axis];
  else if (r->kind == MOVEMENT_INIT_ACCELERATION)
    copy3(s->acceleration, r->start.acceleration);
  else if (r->kind == MOVEMENT_INIT_VELOCITY)
    copy3(s->velocity, r->start.velocity);
  else
    kavex_assert_msg(false, "initial-value record of a law kind");
  copy3(s->origin, r->start.origin);
  copy3(s->cg, r->start.cg);
}

// Counterpart of apply_init for laws: it writes one quantity at time t, and in addition origin and
// cg, both interpolated over the record's interval. The caller must have checked that the record
// is active, as the fraction divides by the length of that interval.
void apply_law(movement_state_t* s, const movement_law_t* r, double t)
{
  const double d = movement_law_fraction(r, t);
  const int axis = movement_law_axis(r->kind);
  if (r->kind == MOVEMENT_LAW_ROLL_RATE || r->kind == MOVEMENT_LAW_PITCH_RATE || r->kind == MOVEMENT_LAW_YAW_RATE)
    s->omega[axis] = movement_law_rate(r, axis, t);
  else if (r->kind == MOVEMENT_LAW_ACCELERATION)
    linear3(s->acceleration, r->start.acceleration, r->end.acceleration, d);
  else if (r->kind == MOVEMENT_LAW_VELOCITY)
    linear3(s->velocity, r->start.velocity, r->end.velocity, d);
  else
    kavex_assert_msg(false, "law record of an initial-value kind");
  linear3(s->origin, r->start.origin, r->end.origin, d);
  linear3(s->cg, r->start.cg, r->end.cg, d);
}

const movement_law_t* law_at(const global_array_t* a, std::uint64_t i)
{
  return static_cast<const movement_law_t*>(global_array_at(a, i));
}

// Returns 0 as soon as the array cannot grow; the records copied up to then stay in the
// destination.
int copy_law_array(global_array_t* to, const global_array_t* from)
{
  // Asks for room for at least one record, also when the source list is empty.
  global_array_setup(to, sizeof(movement_law_t), std::max<std::uint64_t>(from->count, 1));
  for (std::uint64_t i = 0; i < from->count; ++i) {
    auto* r = static_cast<movement_law_t*>(global_array_grow(to));
    if (!r) return 0;
    *r = *law_at(from, i);
  }
  return 1;
}

}  // namespace

// Needs states[0].time and states[0].angles set beforehand: the time selects the active records
// and the angles give the quaternion.
void movement_init_state0(movement_t* m)
{
  movement_state_t* s = &m->states[0];
  const double t = s->time;
  for (std::uint64_t i = 0; i < m->inits.count; ++i) {
    const movement_law_t* r = law_at(&m->inits, i);
    if (movement_law_active(r, t)) apply_init(s, r);
  }
  // Laws come after the initial values, so where both are active for the same quantity the law
  // wins. Within a list a later record overrides an earlier one.
  for (std::uint64_t i = 0; i < m->laws.count; ++i) {
    const movement_law_t* r = law_at(&m->laws, i);
    if (movement_law_active(r, t)) apply_law(s, r, t);
  }
  movement_quaternion_from_angle_vector(s->angles, s->quaternion);
  // Runs over the full history, not just the nstates in use, and after the quaternion of states[0]
  // has been renewed.
  for (int k = 0; k < MOVEMENT_NSTATES; ++k) movement_quaternion_rate(&m->states[k]);
}

// Opens a new time level. states[0] keeps the values of the previous level as a starting point and
// only its time changes.
void movement_push_state(movement_t* m, double t)
{
  // Goes from the oldest state down, so each one is copied before it is overwritten. States a, b,
  // c become a, a, b; in the opposite order a would end up in all of them.
  for (int k = MOVEMENT_NSTATES - 1; k >= 1; --k) m->states[k] = m->states[k - 1];
  m->states[0].time = t;
  // Counts the levels filled so far and stays at MOVEMENT_NSTATES once the oldest state begins to
  // be dropped.
  m->nstates = std::min(m->nstates + 1, MOVEMENT_NSTATES);
}

// Moves the movements of all clusters to the same new time.
void movement_push_state(double t)
{
  for (std::uint32_t i = 0; i < cluster_count(); ++i) movement_push_state(&cluster_cluster(i)->movement, t);
}

// Both lists are copied before the flags and states, so when it returns 0 the destination's flags
// and states are unchanged, though its lists may be partly filled.
int movement_copy_laws(movement_t* destination, const movement_t* source)
{
  if (!copy_law_array(&destination->laws, &source->laws)) return 0;
  if (!copy_law_array(&destination->inits, &source->inits)) return 0;
  destination->ismovement = source->ismovement;
  destination->nstates = source->nstates;
  destination->restart_anew = source->restart_anew;
  std::memcpy(destination->states, source->states, sizeof(source->states));
  return 1;
}

// Turns an end time counted from the start of the run into an absolute one: t1 = 5 with start = 10
// becomes 15. Records with a fixed end are left as they are, and so is t0. Call it once per run,
// since a second call would add start again and give 25.
void movement_shift_run_end(movement_t* m, double start)
{
  for (global_array_t* a : {&m->laws, &m->inits})
    for (std::uint64_t i = 0; i < a->count; ++i) {
      auto* r = static_cast<movement_law_t*>(global_array_at(a, i));
      if (r->to_run_end) r->t1 += start;
    }
}

void movement_free(movement_t* m)
{
  global_array_release(&m->laws);
  global_array_release(&m->inits);
  // With the counts at zero, later loops over the records find empty lists and do not reach the
  // released storage.
  m->laws.count = m->laws.capacity = 0;
  m->inits.count = m->inits.capacity = 0;
}

// Index 0 is the newest state and higher ones are older. The index is not checked, and the pointer
// refers into m itself, so a later push changes what it shows.
movement_state_t* movement_state(movement_t* m, int i) { return &m->states[i]; }

namespace {

// The motion log codes: eight groups of three components from the first,
// then the mass and the six inertia items.
constexpr int kLogMass = LOG_MOTION_FIRST + 24;
constexpr int kLogInertia = kLogMass + 1;
// Ties the layout to the log codes: 24 vector components, one mass and six inertia items make 31
// consecutive codes. Adding a quantity on one side only stops the build.
static_assert(kLogInertia + 5 == LOG_MOTION_LAST);
using triple_t = double (movement_state_t::*)[3];
// Pointers to the vector members, in the order of the log codes. Reordering them would make the
// logs show another quantity under the same code.
constexpr triple_t kLogTriples[] = {&movement_state_t::omega,        &movement_state_t::omega_dot,
                                    &movement_state_t::angles,       &movement_state_t::velocity,
                                    &movement_state_t::acceleration, &movement_state_t::displacement,
                                    &movement_state_t::origin,       &movement_state_t::cg};

}  // namespace

// Returns 0 and leaves *value untouched when the code is not a motion quantity, so a caller can
// tell that case from a logged zero.
int movement_log_value(const movement_state_t* s, int quantity, double* value)
{
  if (quantity < LOG_MOTION_FIRST || quantity > LOG_MOTION_LAST) return 0;
  if (quantity >= kLogInertia) {
    *value = s->inertia[quantity - kLogInertia];
  } else if (quantity == kLogMass) {
    *value = s->mass;
  } else {
    // Below the mass code, k lies in 0 to 23. For k = 10, k / 3 = 3 picks velocity and k % 3 = 1
    // its second component.
    const int k = quantity - LOG_MOTION_FIRST;
    *value = (s->*kLogTriples[k / 3])[k % 3];
  }
  return 1;
}

int movement_help(std::FILE* stream)
{
  std::fprintf(stream, "#########################################\n");
  std::fprintf(stream,
               "{%s | %s | %s} {%s | %s}  {#rate [sin #amplitude #frequency #shift] | %s [#t0 #v0 #t1 #v1 ... #tN "
               "#vN| file #filename ] %s}\n",
               "-dof.angular.roll.rate.motion", "-dof.angular.pitch.rate.motion", "-dof.angular.yaw.rate.motion",
               "rad", "deg", "table.t", "table.end");
  // States the same formula as the cosine form in movement_law_rate; the two have to be changed
  // together.
  std::fprintf(stream, "\tdeclare rotational angle rate motion, rate = #rate + #amplitude * cos(#frequency * t + #shift)\n");
  std::fprintf(stream,
               "%s {#u #v #w | %s [#t0 #u0 #v0 #w0 #t1 #u1 #v1 #w1 ... #tN #uN #vN #wN| file #filename ] %s}\n",
               "-dof.velocity.motion", "table.t", "table.end");
  std::fprintf(stream, "\tdeclare translational motion velocity components\n");
  std::fprintf(stream,
               "%s {#ax #ay #az | %s [#t0 #ax0 #ay0 #t1 #az0 #ax1 #ay1 #az1  ... #tN #axN #ayN #azN| file "
               "#filename ] %s}\n",
               "-dof.acceleration.motion", "table.t", "table.end");
  std::fprintf(stream, "\tdeclare translational motion acceleration components\n");
  std::fprintf(stream, "#########################################\n");
  std::fprintf(stream, "{%s | %s | %s} {%s | %s} #rate\n", "-dof.angular.roll.rate.init",
               "-dof.angular.pitch.rate.init", "-dof.angular.yaw.rate.init", "rad", "deg");
  std::fprintf(stream, "\tdeclare initial value of rotational angle rate\n");
  std::fprintf(stream, "%s #u #v #w\n", "-dof.velocity.init");
  std::fprintf(stream, "\tdeclare initial components of translational velocity\n");
  std::fprintf(stream, "%s #ax #ay #az\n", "-dof.acceleration.init");
  std::fprintf(stream, "\tdeclare initial components of translational acceleration\n");
  std::fprintf(stream, "%s #x #y #z\n", "-dof.origin.of.motion");
  std::fprintf(stream, "\tdeclare origin of motion point \"(x, y, z)\"\n");
  std::fprintf(stream, "dof-related log options are:\n");
  // Pairs of log key and description. The descriptions carry their own tab and line end, which is
  // why the loop below adds a newline only after the key.
  static const char* const kKeys[][2] = {
      {"dof.p", "\tAdds p-angular velocity in body frame\n"},
      {"dof.q", "\tAdds q-angular velocity in body frame\n"},
      {"dof.r", "\tAdds r-angular velocity in body frame\n"},
      {"dof.all.angular", "\tAdds all angular information\n"},
      {"dof.u", "\tAdds u-translational velocity in observer frame\n"},
      {"dof.v", "\tAdds v-translational velocity in observer frame\n"},
      {"dof.w", "\tAdds w-translational velocity in observer frame\n"},
      {"dof.all.translational", "\tAdds all translational information\n"},
      {"dof.origin.of.motion", "\tAdds origin of motion vector\n"},
      {"dof.origin.of.motion.x", "\tAdds origin of motion x - coordinate\n"},
      {"dof.origin.of.motion.y", "\tAdds origin of motion y - coordinate\n"},
      {"dof.origin.of.motion.z", "\tAdds origin of motion z - coordinate\n"},
  };
  for (const auto& key : kKeys) {
    std::fprintf(stream, "%s\n", key[0]);
    std::fprintf(stream, "%s", key[1]);
  }
  return 1;
}
