#pragma once
// Rigid-body motion of a cluster: its state history, the prescribed laws and
// the operations that initialise, shift and advance the state, the attitude
// quaternion toolkit and the grid velocities the kernels of moving grids read.
//
// Every rank holds the motion of every cluster and computes it identically,
// so nothing here communicates.
#include <cstdint>
#include <cstdio>

#include "core/global.h"

inline constexpr int MOVEMENT_NSTATES = 5;

// Parameters of a cosine rate law: rate = base + amplitude * cos(frequency * t + shift).
struct movement_cosine_t {
  double frequency;
  double shift;
  double amplitude;
};

// One state of the rigid body (SI units, angles in radians).
struct movement_state_t {
  double time;
  double omega[3];           // angular rates p, q, r (observer frame)
  double angles[3];          // roll, pitch, yaw
  double quaternion[4];      // attitude x, y, z, w (scalar last), unit length
  double quaternion_dot[4];  // its time derivative
  double omega_dot[3];
  double acceleration[3];
  double velocity[3];
  double displacement[3];  // translation accumulated since the start
  double origin[3];        // point about which the body rotates
  double cg[3];
  double mass;
  double inertia[6];  // Ixx, Ixy, Ixz, Iyy, Iyz, Izz
  movement_cosine_t cosine[3];  // roll, pitch, yaw; read only from law records
};

enum movement_law_e : std::int32_t {
  MOVEMENT_LAW_ROLL_RATE = 1,
  MOVEMENT_LAW_PITCH_RATE = 2,
  MOVEMENT_LAW_YAW_RATE = 3,
  MOVEMENT_LAW_ACCELERATION = 7,
  MOVEMENT_LAW_VELOCITY = 8,
  MOVEMENT_INIT_ROLL_RATE = 10,
  MOVEMENT_INIT_PITCH_RATE = 11,
  MOVEMENT_INIT_YAW_RATE = 12,
  MOVEMENT_INIT_ACCELERATION = 16,
  MOVEMENT_INIT_VELOCITY = 17,
};

// A law or an initial value, valid for t0 <= t < t1.
struct movement_law_t {
  std::int32_t kind;
  movement_state_t start;
  movement_state_t end;
  double t0;
  double t1;
  // The input gave no end: t1 is the end of the run, (steps + 1) dt after
  // the run's start.
  std::int32_t to_run_end;
};

struct movement_t {
  std::int32_t ismovement;
  std::int32_t nstates;  // valid history states behind states[0]
  movement_state_t states[MOVEMENT_NSTATES];
  global_array_t laws;   // movement_law_t, kinds 1 to 8
  global_array_t inits;  // movement_law_t, kinds 10 to 17
  // The input asks a restart to start the motion anew from the laws
  // ("-dof.reset"): the saved motion history is neither needed nor read.
  std::int32_t restart_anew;
};

// ---- law records ---------------------------------------------------------
int movement_law_active(const movement_law_t* law, double t);
double movement_law_fraction(const movement_law_t* law, double t);
double movement_law_linear(double start, double end, double fraction);
// Axis (0 roll, 1 pitch, 2 yaw) of a rate law or rate initial value, else -1.
int movement_law_axis(std::int32_t kind);
// The rate a rate law prescribes at t (cosine or linear form).
double movement_law_rate(const movement_law_t* law, int axis, double t);

// ---- states: initialisation, history and help ----------------------------
void movement_init_state0(movement_t* movement);
void movement_push_state(movement_t* movement, double t);
// The history of every cluster of the rank's designation, moving or not,
// shifted one place, with states[0] stamped at the new physical time t.
void movement_push_state(double t);
// Fills a fresh destination from a template; returns 0 after message 6 when
// memory runs out.
int movement_copy_laws(movement_t* destination, const movement_t* source);
// A run that starts at time `start` (a restart): the records that last to
// the end of the run end that much later.
void movement_shift_run_end(movement_t* movement, double start);
void movement_free(movement_t* movement);
movement_state_t* movement_state(movement_t* movement, int i);
int movement_help(std::FILE* stream);

// The value a motion log column of quantity code 57 to 87 reads in a state:
// 57-59 omega (p, q, r), 60-62 omega_dot, 63-65 angles (phi, theta, psi),
// 66-68 velocity (u, v, w), 69-71 acceleration, 72-74 displacement,
// 75-77 origin, 78-80 cg, 81 mass, 82-87 inertia (Ixx, Ixy, Ixz, Iyy, Iyz,
// Izz). 0 for any other code.
int movement_log_value(const movement_state_t* state, int quantity, double* value);

// ---- attitude quaternions and rotations ----------------------------------
void movement_normalize_quaternion(double q[4]);
void movement_quaternion_from_angles(double q[4], double roll, double pitch, double yaw);
void movement_quaternion_from_angle_vector(const double angles[3], double q[4]);
void movement_state_attitude(movement_t* movement, int i);
void movement_quaternion_to_angles(const double q[4], double* roll, double* pitch, double* yaw);
void movement_quaternion_to_angle_vector(const double q[4], double angles[3]);
void movement_quaternion_rate(movement_state_t* state);
void movement_quaternion_multiply(double c[4], const double a[4], const double b[4]);
void movement_quaternion_inverse(const double q[4], double inverse[4]);
void movement_quaternion_to_matrix(const double q[4], double m[9]);
void movement_angles_to_matrix(const double angles[3], double m[9]);
void movement_matrix_to_quaternion(const double m[9], double q[4]);
int movement_point_from_body(const movement_t* movement, double p[3], int i);
int movement_point_to_body(const movement_t* movement, double p[3], int i);
int movement_transform_point(const movement_t* movement, double p[3], int i, int j);
// The parser's names for the attitude of a state and its rate.
void movement_set_attitude(movement_state_t* state, double roll, double pitch, double yaw);
void movement_set_attitude_rate(movement_state_t* state);

// ---- motion advance --------------------------------------------------------
// One Adams-Moulton step of the given order; writes the increment y0 - y1.
double movement_integrate(int order, double y1, double dt, double f0, double f1, double f2, double f3, double f4,
                          double* increment);
void movement_advance_one(movement_t* movement);
// states[0] of every moving cluster of the rank's designation. Returns 1.
int movement_advance();

// ---- placement of body points --------------------------------------------
// Where the body point saved at b (coordinates at the start of the motion)
// is found in state i: rotated about the initial origin, then translated.
void movement_place_point(const movement_t* movement, int i, const double b[3], double x[3]);
void movement_point_kinematics(const double x0[3], const movement_t* movement, unsigned reserved, double v[3],
                               double a[3], double d[3]);

// ---- grid velocities -------------------------------------------------------
// x must not share storage with an output.
void movement_grid_velocities(const double x[3], const movement_t* movement, unsigned reserved, double v[3],
                              double a[3], double d[3]);
void movement_grid_velocity(const double x[3], const movement_t* movement, double v[3]);
