#include "system/sys_uns_forces.h"

#include <cmath>

#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/system_list.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "grid/cluster.h"
#include "numerics/axis.h"
#include "system/phys_table.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

// One boundary face seen from the fluid.
struct wall_face_t {
  std::uint32_t face;
  std::uint32_t interior;
  std::uint32_t ghost;
  double n[3];  // out of the fluid
  double x[3];  // face centre
  double area;  // A, before the area scale
  double radial;
};

// The interior cell's state as the physics hooks read it: a table of
// one-entry arrays at the hooks' positions, the cell at index 0. The
// conserved set is the mean flow's (r, r u, r v, r w, r E) or, with the
// multi-component gas, r u, r v, r w, r E and the partial densities, whose
// sum is the density.
struct cell_values_t {
  static constexpr int kEntries = PHYS_VALUE_SPECIES + static_cast<int>(MCG_SPECIES_MAX);
  double v[kEntries] = {};
  double* table[kEntries];
  std::uint32_t ns = 0;
  cell_values_t(const double* q, std::uint32_t species) : ns(species)
  {
    for (int k = 0; k < kEntries; ++k) table[k] = &v[k];
    if (ns == 0) {
      v[PHYS_VALUE_R] = q[0];
      for (int k = 0; k < 4; ++k) v[PHYS_VALUE_RU + k] = q[1 + k];
      return;
    }
    for (int k = 0; k < 4; ++k) v[PHYS_VALUE_RU + k] = q[k];
    for (std::uint32_t s = 0; s < ns; ++s) v[PHYS_VALUE_R] += (v[PHYS_VALUE_SPECIES + s] = q[4 + s]);
  }
};

// The density and momentum of a cell's conserved set, as cell_values_t
// holds them (the density the sum of the partial densities from 0 with
// species), without its table.
struct cell_mass_t {
  double r;
  double m[3];
};
cell_mass_t cell_mass(const double* q, std::uint32_t ns)
{
  if (ns == 0) return {q[0], {q[1], q[2], q[3]}};
  double r = 0.0;
  for (std::uint32_t s = 0; s < ns; ++s) r += q[4 + s];
  return {r, {q[0], q[1], q[2]}};
}

// The species of the conserved set of the run's flow systems: those of the
// mixture with the multi-component gas, none otherwise.
std::uint32_t conserved_species()
{
  const mcg_t* gas = mcg_get(0);
  return system_flow_gas() == SYSTEM_GAS_MIXTURE && gas ? gas->ns : 0;
}

// The molecular viscosity of the interior cell at pressure p (k its
// turbulent kinetic energy): the equilibrium gas's at the temperature of its
// density and internal energy, the perfect gas's at that of its density and
// pressure, the mixture's at that of its composition.
double viscosity(const zone_worker_t* w, const cell_values_t& cell, double p, double k)
{
  const double rho = cell.v[PHYS_VALUE_R];
  if (system_flow_gas() == SYSTEM_GAS_EQUILIBRIUM) {
    const eos_t* eos = w->eos;
    const double u = cell.v[PHYS_VALUE_RU] / rho, v = cell.v[PHYS_VALUE_RV] / rho, ww = cell.v[PHYS_VALUE_RW] / rho;
    const double epsilon = eos->epsilon_E(eos, cell.v[PHYS_VALUE_RE] / rho, u, v, ww, k);
    return w->molecular->mu_pT(eos, w->molecular, p, eos->T_repsilon(eos, rho, epsilon));
  }
  if (cell.ns == 0) {
    const double T = w->eos->T(w->eos, rho, p);
    return w->molecular->mu(w->eos, w->molecular, rho, p, T);
  }
  const mcg_t* gas = mcg_get(0);
  mcg_scratch_t Y(cell.ns);
  for (std::uint32_t s = 0; s < cell.ns; ++s) Y[s] = cell.v[PHYS_VALUE_SPECIES + s] / rho;
  const double T = w->eos->T_rpR(w->eos, rho, p, mcg_gas_constant(gas, Y.data()));
  return gas->mu(gas, Y.data(), T, p);
}

// The face if it is a boundary face whose interior cell this zone owns.
bool boundary_face(const zone_t* zone, std::uint32_t f, std::uint64_t word, wall_face_t* out)
{
  const std::uint32_t c0 = zone->stack.face_cell_0[f], c1 = zone->stack.face_cell_1[f];
  const bool ghost_is_1 = word & FACE_FLAG_GHOST_IS_CELL_1;
  out->face = f;
  out->interior = ghost_is_1 ? c0 : c1;
  out->ghost = ghost_is_1 ? c1 : c0;
  if (out->interior >= zone->grid.uns.build.idx_last_own) return false;
  const double* g = zone_face_geometry(zone).of(f);
  const double sign = ghost_is_1 ? 1.0 : -1.0;
  for (int i = 0; i < 3; ++i) {
    out->n[i] = sign * g[ZONE_FACE_NX + i];
    out->x[i] = g[ZONE_FACE_X + i];
  }
  out->area = g[ZONE_FACE_AREA];
  out->radial = g[ZONE_FACE_AREA_WEIGHT];
  return true;
}

double* bc_record(const zone_t* zone, std::uint32_t ghost, std::int16_t* bc)
{
  *bc = zone->grid.uns.cell.data[ghost].bc_index;
  if (*bc < 0 || static_cast<std::uint64_t>(*bc) >= zone->bc_sums.count) return nullptr;
  return static_cast<double*>(zone->bc_sums.data) + WALL_TOTALS * static_cast<std::size_t>(*bc);
}

void add_moment(double* t, int first, const double d[3], const double F[3])
{
  t[first] += d[1] * F[2] - d[2] * F[1];
  t[first + 1] += d[2] * F[0] - d[0] * F[2];
  t[first + 2] += d[0] * F[1] - d[1] * F[0];
}

void offset_from_reference(const double x[3], double d[3])
{
  for (int i = 0; i < 3; ++i) d[i] = x[i] - g_freestream.reference_point[i].value;
}

// Force with the face's pressure difference, and the pressure-centre sums.
void add_pressure(double* t, const wall_face_t& face, double p, double p_ref, double S)
{
  const double* G = g_axis_active.as_double;
  const double dp = p - p_ref;
  const double F[3] = {G[0] * face.n[0] * dp * S, G[1] * face.n[1] * dp * S, G[2] * face.n[2] * dp * S};
  double d[3];
  offset_from_reference(face.x, d);
  for (int i = 0; i < 3; ++i) t[WALL_FX_PRESSURE + i] += F[i];
  add_moment(t, WALL_MX_PRESSURE, d, F);
  const double pS = p * S;
  const double dF[3] = {G[0] * face.n[0] * pS, G[1] * face.n[1] * pS, G[2] * face.n[2] * pS};
  const double* x = face.x;
  t[WALL_WET_SURFACE] += S;
  t[WALL_X_PS] += x[0] * pS;
  t[WALL_X_DFY] += x[0] * dF[1];
  t[WALL_X_DFZ] += x[0] * dF[2];
  t[WALL_Y_DFX] += x[1] * dF[0];
  t[WALL_Y_PS] += x[1] * pS;
  t[WALL_Y_DFZ] += x[1] * dF[2];
  t[WALL_Z_DFX] += x[2] * dF[0];
  t[WALL_Z_DFY] += x[2] * dF[1];
  t[WALL_Z_PS] += x[2] * pS;
  t[WALL_PS] += pS;
}

void add_friction(double* t, const wall_face_t& face, const double f[3])
{
  const double* G = g_axis_active.as_double;
  const double F[3] = {G[0] * f[0], G[1] * f[1], G[2] * f[2]};
  double d[3];
  offset_from_reference(face.x, d);
  for (int i = 0; i < 3; ++i) t[WALL_FX_FRICTION + i] += F[i];
  add_moment(t, WALL_MX_FRICTION, d, F);
}

// The part of v tangent to the wall.
void tangent(const double v[3], const double n[3], double t[3])
{
  const double vn = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
  for (int i = 0; i < 3; ++i) t[i] = v[i] - vn * n[i];
}

// Friction force of a no-slip face on the wall.
void friction(const zone_worker_t* w, const wall_face_t& face, const cell_values_t& cell, double p, double k, double S,
              std::uint64_t ghost_word, double out[3])
{
  const zone_cell_geometry_t cg = zone_cell_geometry(w->zone);
  const double* xi = cg.of(face.interior) + ZONE_CELL_X;
  const double* xg = cg.of(face.ghost) + ZONE_CELL_X;
  const double rho = cell.v[PHYS_VALUE_R];
  const double u[3] = {cell.v[PHYS_VALUE_RU] / rho, cell.v[PHYS_VALUE_RV] / rho, cell.v[PHYS_VALUE_RW] / rho};
  double vg[3] = {0.0, 0.0, 0.0};
  if (w->cluster && w->cluster->movement.ismovement == 1) {
    const double wall[3] = {0.5 * (xi[0] + xg[0]), 0.5 * (xi[1] + xg[1]), 0.5 * (xi[2] + xg[2])};
    movement_grid_velocity(wall, &w->cluster->movement, vg);
  }
  if (ghost_word & (BCF_AUTOMATIC_WF | BCF_NICHOLS_WF)) {
    const double D[3] = {u[0] - vg[0], u[1] - vg[1], u[2] - vg[2]};
    double t[3];
    tangent(D, face.n, t);
    const double size = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    const zone_field_t tau = w->zone->stack.cell[ZONE_SLOT_WALL_SHEAR];
    const double tau_w = tau ? tau[face.interior] : 0.0;
    for (int i = 0; i < 3; ++i) out[i] = size > 0.0 ? S * tau_w * t[i] / size : 0.0;
    return;
  }
  const double d = std::sqrt((xi[0] - xg[0]) * (xi[0] - xg[0]) + (xi[1] - xg[1]) * (xi[1] - xg[1]) +
                             (xi[2] - xg[2]) * (xi[2] - xg[2]));
  const double mu = viscosity(w, cell, p, k);
  const double D[3] = {2.0 * (u[0] - vg[0]), 2.0 * (u[1] - vg[1]), 2.0 * (u[2] - vg[2])};
  double t[3];
  tangent(D, face.n, t);
  for (int i = 0; i < 3; ++i) out[i] = S * mu / d * t[i];
}

bool totals_finite(const double* t)
{
  for (int i = 0; i < WALL_TOTALS; ++i)
    if (!std::isfinite(t[i])) return false;
  return true;
}

void report_bad_integration(const zone_t* zone, std::uint32_t cell)
{
  const double* x = zone_cell_geometry(zone).of(cell) + ZONE_CELL_X;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 52, static_cast<long>(cell), x[0], x[1], x[2], "pressure");
}

bool wall(std::uint64_t word) { return word & (BCF_IMPERMEABLE | BCF_NOSLIP); }

// The boundary faces of an ascending range: they follow the zone's interior
// faces, which carry no boundary condition, so the sums skip those.
zone_range_t boundary_part(const zone_t* zone, zone_range_t range)
{
  const std::uint32_t first = zone->grid.uns.faces.first_boundary;
  if (range.stride != 1 || range.first >= first) return range;
  const std::uint32_t end = range.first + range.count;
  return {first, end > first ? end - first : 0u, 1};
}

success_t force_summation(zone_worker_t* w, zone_range_t range, bool viscous)
{
  zone_t* zone = w->zone;
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  if (!q) return 1;
  const auto* words = static_cast<const std::uint64_t*>(zone->face_flags.data);
  const auto* cells = static_cast<const flag_word_t*>(zone->cell_flags.data);
  bool reported = false;
  const std::uint32_t species = conserved_species();
  const phys_table_t& phys = w->system->model.phys;
  range = boundary_part(zone, range);
  std::uint32_t f = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, f += static_cast<std::uint32_t>(range.stride)) {
    wall_face_t face;
    if (!wall(words[f]) || !boundary_face(zone, f, words[f], &face)) continue;
    std::int16_t bc = 0;
    double* record = bc_record(zone, face.ghost, &bc);
    const cell_values_t cell(q.of(face.interior), species);
    const double k = viscous ? phys.tke(cell.table, 0) : 0.0;
    const double p = phys.cell_pressure(w->eos, cell.table, 0, k);
    const double S = face.area * phys.area_scale(face.radial);
    add_pressure(zone->totals, face, p, g_freestream.reference_pressure.value, S);
    if (record) add_pressure(record, face, p, bc_get(static_cast<std::uint32_t>(bc))->param.reference_pressure.value, S);
    const std::uint64_t ghost_word = cells[face.ghost].flags;
    if (viscous && (ghost_word & BCF_NOSLIP)) {
      w->cell = face.interior;
      double force[3];
      friction(w, face, cell, p, k, S, ghost_word, force);
      add_friction(zone->totals, face, force);
      if (record) add_friction(record, face, force);
    }
    if (!reported && !totals_finite(zone->totals)) {
      report_bad_integration(zone, face.interior);
      reported = true;
    }
  }
  return 1;
}

}  // namespace

success_t sys_uns_force_summation_pressure(zone_worker_t* w, zone_range_t range) { return force_summation(w, range, false); }
success_t sys_uns_force_summation_viscous(zone_worker_t* w, zone_range_t range) { return force_summation(w, range, true); }

success_t sys_uns_bc_surface_integrals(zone_worker_t* w, zone_range_t range)
{
  zone_t* zone = w->zone;
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  if (!q) return 1;
  const auto* words = static_cast<const std::uint64_t*>(zone->face_flags.data);
  const std::uint32_t species = conserved_species();
  range = boundary_part(zone, range);
  std::uint32_t f = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, f += static_cast<std::uint32_t>(range.stride)) {
    wall_face_t face;
    if (!(words[f] & FACE_FLAG_BOUNDARY) || wall(words[f]) || !boundary_face(zone, f, words[f], &face)) continue;
    std::int16_t bc = 0;
    double* record = bc_record(zone, face.ghost, &bc);
    if (!record) continue;
    const cell_mass_t cell = cell_mass(q.of(face.interior), species);
    const double S = face.area * w->system->model.phys.area_scale(face.radial);
    record[WALL_WET_SURFACE] += S;
    record[WALL_MASS_FLOW] += (face.n[0] * cell.m[0] + face.n[1] * cell.m[1] + face.n[2] * cell.m[2]) * S;
    record[WALL_RHO_S] += cell.r * S;
  }
  return 1;
}

system_op_f sys_uns_force_summation_of(bool viscous)
{
  return viscous ? sys_uns_force_summation_viscous : sys_uns_force_summation_pressure;
}

int sys_uns_install_force_summation(system_t* system, bool viscous)
{
  system->ops[FPTR_SYSTEM_FACE_FORCE_SUMMATION] = sys_uns_force_summation_of(viscous);
  system->ops[FPTR_SYSTEM_FACE_MASSFLOW_SUMMATION] = sys_uns_bc_surface_integrals;
  return 1;
}
