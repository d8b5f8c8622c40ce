#pragma once
// What the solver tests share: the values of every rank on every rank, and
// the release of what an exchange test left behind.
#include <mpi.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/global_settings.h"
#include "core/solver_state.h"
#include "solver/solver_exchange.h"
#include "core/system_list.h"
#include "zone/zone_tasks.h"
#include "zone/zone_stack.h"
#include "gas/eos.h"

namespace solver_test {

// The run settings the solver fixtures change: taken at set-up, put back at
// tear-down, so that one test's march never leaks into the next.
struct run_settings_t {
  bc_param_t freestream{};
  time_march_e time_march{};
  std::int32_t steps = 0, iterations = 0, spatial_order = 0;
  convection_flux_e flux{};
  convection_jacobian_e jacobian{};
  std::uint32_t sweeps = 0;
  std::int32_t precondition = 0;
  double reference_velocity = 0.0, dt = 0.0;
  decltype(g_dual_time) dual_time{};
  decltype(g_moving_grid) moving_grid{};

  void save()
  {
    freestream = g_freestream;
    time_march = g_time_march, steps = g_steps, iterations = g_iterations, spatial_order = g_spatial_order;
    flux = g_convection_flux, jacobian = g_convection_jacobian, sweeps = g_sweeps;
    precondition = g_precondition, reference_velocity = g_reference_velocity;
    dt = g_dt, dual_time = g_dual_time, moving_grid = g_moving_grid;
  }
  void restore() const
  {
    g_freestream = freestream;
    g_time_march = time_march, g_steps = steps, g_iterations = iterations, g_spatial_order = spatial_order;
    g_convection_flux = flux, g_convection_jacobian = jacobian, g_sweeps = sweeps;
    g_precondition = precondition, g_reference_velocity = reference_velocity;
    g_dt = dt, g_dual_time = dual_time, g_moving_grid = moving_grid;
  }
};

// The exchange maps and the finite-volume packed-slot list.
inline void release_exchange()
{
  solver_exchange_free();
  solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
  std::free(x.index[0]);
  x.index[0] = nullptr;
  x.count[0] = 0;
}

inline MPI_Datatype mpi_type_of(const std::uint32_t*) { return MPI_UINT32_T; }
inline MPI_Datatype mpi_type_of(const double*) { return MPI_DOUBLE; }
inline MPI_Datatype mpi_type_of(const char*) { return MPI_CHAR; }

// The values of every rank, in rank order, on every rank.
template <class T>
std::vector<T> gather_all(const std::vector<T>& mine)
{
  int size = 0;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  int count = static_cast<int>(mine.size());
  std::vector<int> counts(static_cast<std::size_t>(size)), displs(counts.size() + 1, 0);
  MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
  for (std::size_t r = 0; r < counts.size(); ++r) displs[r + 1] = displs[r] + counts[r];
  std::vector<T> all(static_cast<std::size_t>(displs.back()));
  MPI_Allgatherv(mine.data(), count, mpi_type_of(mine.data()), all.data(), counts.data(), displs.data(),
                 mpi_type_of(all.data()), MPI_COMM_WORLD);
  return all;
}

// Per own cell of every zone, on every rank: its centroid's x and y, its
// pressure and one more value of its state, more(eos, q, p); four doubles a
// cell, in rank and zone order.
template <class More>
std::vector<double> own_cells_xy_p(system_t* sys, More more)
{
  const eos_t* eos = eos_get(0);
  std::vector<double> mine;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      const double* s = q.of(c);
      const double p = eos->p_cons(eos, s[0], s[1], s[2], s[3], s[4], 0.0);
      mine.insert(mine.end(), {g.of(c)[ZONE_CELL_X], g.of(c)[ZONE_CELL_X + 1], p, more(eos, s, p)});
    }
  }
  return gather_all(mine);
}

}  // namespace solver_test
