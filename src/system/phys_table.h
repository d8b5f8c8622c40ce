#pragma once
// The physics hooks through which model-independent kernels reach the gas
// properties of a cell or face and the axisymmetric modifications: a table
// in every system's model block (core/system_model.h). The defaults suit a
// perfect gas; a model constructor replaces entries of its own system's
// table while the input is read, before any kernel runs. Kernels call the
// entry of the system they run for and never test the model.
#include <cstdint>

#include "core/kavex.h"
#include "core/kernel_forms.h"
#include "core/system_model.h"
#include "gas/eos.h"

struct init_registry_t;
struct system_t;
struct molecular_t;
struct zone_worker_t;

enum phys_hook_e : int {
  PHYS_CELL_PRESSURE = 0,
  PHYS_CELL_CP = 1,
  PHYS_FACE_CP = 2,
  PHYS_VISCOSITY = 3,
  PHYS_TKE = 4,
  PHYS_KW_FACE_DIFFUSION = 5,
  PHYS_KW_FACE_WALL_DISTANCE = 6,
  PHYS_HOOP = 7,
  PHYS_AREA_SCALE = 8,
  PHYS_HOOKS = 9,
};

// The block every new system starts from (the registry's system_ctor gives
// it before the constructor runs): the gas unset and the nine hooks at the defaults below, entries 7 and 8
// the axisymmetric ones when the solve options said "-axisymmetric" (they
// are read before the systems are declared).
system_model_t sys_uns_model_defaults();

double sys_uns_phys_zero(double* const* values, uint_t cell);
// Whether the total energy of the system's flow carries the turbulent
// kinetic energy (its entry 4 is not the zero); false without a system.
bool sys_uns_carries_tke(const system_t* system);
// Entry 4 of the gas models whose flow carries a k-omega system: k = (rho k)
// / rho from the table's PHYS_VALUE_RK and PHYS_VALUE_R (0 where the caller
// left rho k at 0).
double sys_uns_tke_kw(double* const* values, uint_t cell);
// Entries 5 and 6 until a k-omega mixture binds them: a call reports message
// 12 and yields NaN, so a kernel that reached them cannot pass unnoticed.
void sys_uns_kw_face_diffusion_unbound(zone_worker_t* ctx, uint_t cell0, uint_t cell1, uint_t face,
                                       const double grad_k[3], const double grad_omega[3], double blend,
                                       const double n[3], const double dx[3], double out[2]);
double sys_uns_kw_face_wall_distance_unbound(const zone_worker_t* ctx, uint_t cell0, uint_t cell1);
double sys_uns_hoop_zero(double w, double z);
double sys_uns_area_scale_unit(double radial_factor);

// The axisymmetric entries: the hoop strain w / r of the velocity divergence,
// and wall forces of the one-cell wedge scaled to the whole revolution
// (2 pi over the width of the grid in its missing direction).
double sys_uns_axisymmetric_ratio(double w, double r);
double sys_uns_axisymmetric_scale(double radial_factor);

// The velocity divergence of the viscous kernels: the hoop entry applied to
// (w, z), then + dudx, + dvdy, + dwdz, in that order.
double sys_uns_divergence(phys_hoop_f hoop, double dudx, double dvdy, double dwdz, double w, double z);

// The body-force acceleration (gx, gy, gz) [m/s^2]. No input option sets it;
// it stays zero unless a program sets it before the systems are built.
extern double g_gravity[3];

// Gravity source of the five-equation flow systems, a cell kernel of the
// user-source role (output contract of the residual drivers): per cell
// (., rho g, (rho u) . g), the mass entry left as the driver set it.
success_t sys_uns_cell_rhs_sorc_gravity(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// Its Jacobian block (25 doubles per cell, row-major): the six entries
// (1,0) (2,0) (3,0) = -g and (4,1) (4,2) (4,3) = -g; the others untouched.
success_t sys_uns_cell_lhs_sorc_gravity(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
// Selectors of the two roles: the gravity kernels for every cell when the
// acceleration is not zero, else nothing.
zone_kernel_f sys_uns_select_gravity_rhs(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_select_gravity_lhs(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);

// Completes a cell's private copy of an initial state from the cell's
// current values (the hook value table): each of p, T, u, v and w that the
// record does not give takes the cell's value and becomes given; with the
// multi-component gas, a record without a composition takes the cell's mass
// fractions. Values the input gave are kept. The domain initialisations
// call it when the record was built for a loaded solution (from_defaults).
void sys_uns_cell_state_fill(init_registry_t* record, double* const* values, uint_t cell);
