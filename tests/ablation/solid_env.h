#pragma once
// A solid run in this process, for the in-process tests and the benchmark:
// every rank in the finite-element group with fresh lists, the six patches
// of the box fixtures as walls (the first two with thermal conditions), a
// material, the energy system and the grid read as a cluster of the solid,
// then the set-up of the finite-element run.
#include <mpi.h>

#include <string>
#include <vector>

#include "ablation/ablation_material.h"
#include "ablation/ablation_register.h"
#include "ablation/ablation_system_types.h"
#include "ablation/sys_ablation_energy_eq.h"
#include "bc/bc.h"
#include "core/global_settings.h"
#include "core/parallel.h"
#include "core/system_type.h"
#include "core/unique.h"
#include "grid/cluster.h"
#include "grid_fixture.h"
#include "numerics/numutil_affine.h"
#include "solver/solver.h"
#include "solver/system.h"
#include "zone/cluster_read.h"
#include "zone/zone.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace solid_env {

inline void start_lists()
{
  for (int r = 0; r < g_world_size; ++r) parallel_set_rank_designation(r, PARALLEL_SOLVER_FE);
  parallel_split();
  unique_init();
  solver_init();
  system_init();
  bc_init();
  cluster_init();
  zone_init();
  ablation_init();
  ablation_register();
  system_types_register(ablation_system_types());
}

// A thermal condition of the wall of patch p ("xmin" 0, "xmax" 1, ...).
struct wall_t {
  std::uint32_t patch;
  bc_thermal_e kind;
  double value;
};

// Walls, material and system (made under a PETSc march), then the run's
// march, the grid at prefix (converted, with its node counts) read as the
// solid's cluster, and the set-up. Null after a failure on any rank.
// A system of the solid: its type and words.
struct system_line_t {
  const char* type;
  std::vector<std::string> words;
};

// The kinds of the six patches ("xmin", ... "zmax") and their thermal conditions.
inline void add_walls(const std::vector<wall_t>& walls, const std::vector<bc_type_e>& kinds = {})
{
  for (std::size_t p = 0; p < 6; ++p)
    bc_pending_add(grid_fixture::kPatches[p], p < kinds.size() ? kinds[p] : BC_SOLID_WALL);
  for (const wall_t& w : walls) {
    bc_param_t& param = bc_get(w.patch)->param;
    (w.kind == BC_THERMAL_QS ? param.qs : param.Ts) = {w.value, 1};
    param.thermal_mode = w.kind;
  }
}

// The material, the systems (made under a PETSc march), then the run's
// march, the grid at prefix read as the solid's cluster, and the set-up.
// The systems in order, or empty after a failure on any rank.
inline std::vector<system_t*> start_systems(const std::string& prefix, const ablation_material_t& material,
                                            const std::vector<system_line_t>& lines, time_march_e march)
{
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  const ablation_material_t* m = ablation_material_add(unique_next_id(), "solid-material", material);
  std::vector<system_t*> systems;
  int made = m != nullptr;
  for (const system_line_t& l : lines) {
    std::vector<std::string> words = l.words;
    words.emplace_back("-ablation");
    const std::string line = std::string("--system -type ") + l.type;
    system_t* sys = system_ctor(unique_next_id(), l.type, system_type_find(l.type), line.c_str(), words);
    made = made && sys != nullptr;
    systems.push_back(sys);
  }
  if (!made) return {};
  g_time_march = march;
  transform_t t;
  numutil_affine_identity(&t);
  int ok = cluster_add(1, "solid", prefix.c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr, m,
                       PARALLEL_SOLVER_FE) != nullptr;
  ok = mpi_and_reduce(PARALLEL_ALL, ok) && parallel_run_world_mstr_first(cluster_read, nullptr) &&
       parallel_run_world_all(cluster_split, nullptr) && parallel_run_world_all(cluster_read_parts, nullptr) &&
       ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr) &&
       ZONE_WORKER_RUN(g_designation, zone_geom, reinterpret_cast<void*>(std::uintptr_t{ZONE_GEOM_ALL}));
  int success = 0;
  if (!ok || !solver_finite_elements_setup(nullptr, &success) || !success) return {};
  return systems;
}

// Walls, material and the energy system (made under a PETSc march), then the
// run's march, the grid at prefix (converted, with its node counts) read as
// the solid's cluster, and the set-up. Null after a failure on any rank.
inline system_t* start(const std::string& prefix, const ablation_material_t& material, const std::vector<wall_t>& walls,
                       time_march_e march, std::vector<std::string> words = {})
{
  add_walls(walls);
  const std::vector<system_t*> s = start_systems(prefix, material, {{"ablation.energy.eq", words}}, march);
  return s.empty() ? nullptr : s[0];
}

}  // namespace solid_env
