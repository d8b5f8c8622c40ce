#pragma once
// A five-equation system with its state and both dual-time levels on the
// zones of a box, each value a fixed function of the cell's cluster number,
// so that a field saved on one rank count can be checked bit for bit after
// loading on another.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "core/global.h"
#include "core/system_list.h"
#include "output/restart_field.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"
#include "zone_env.h"

namespace restart_fixture {

constexpr std::int32_t kQ = 454;
constexpr std::int32_t kDt0 = 470;
constexpr std::int32_t kDt1 = 476;
constexpr std::uint32_t kNeq = 5;
// The box every test uses: saved on four ranks, loaded on others.
inline grid_fixture::mesh_t box() { return grid_fixture::make_box(7, 4, 3, grid_fixture::shape::hexa); }

// Value k of set s at cluster cell n: no two alike, most of them inexact in
// binary, so a shifted or rounded value shows.
inline double value(std::uint32_t n, std::uint32_t k, int s) { return std::sin(1.37 * n + 0.11 * k + 2.9 * s) * 1e3 + n / 7.0; }

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Env : public zone_env::Env {
 protected:
  system_t flow{};
  std::string save_path, load_path;

  void SetUp() override
  {
    zone_env::Env::SetUp();
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    for (std::int32_t first : {kQ, kDt0, kDt1})
      for (std::int32_t k = first; k < first + static_cast<std::int32_t>(kNeq); ++k) fv.cell_slots[k] = -2;
    system_pending_defaults(&flow);
    flow.designation = PARALLEL_SOLVER_FV;
    flow.neq = kNeq;
    flow.name = "flow";
    flow.sets[SYSTEM_SET_Q] = kQ;
    flow.sets[SYSTEM_SET_DT0] = kDt0;
    flow.sets[SYSTEM_SET_DT1] = kDt1;
    system_pending_add(&flow);
  }
  void TearDown() override
  {
    g_run.save_path = nullptr;
    g_run.load_path = nullptr;
    g_run.load_sequence = 0;
    zone_env::Env::TearDown();
    system_list_clear();
  }

  void set_paths(const std::string& save, const std::string& load, unsigned sequence = 0)
  {
    save_path = save, load_path = load;
    g_run.save_path = save_path.data();
    g_run.load_path = load_path.data();
    g_run.load_sequence = sequence;
  }

  zone_set_view_t view(zone_t* zone, zone_set_e set) { return zone_set_view_of(zone, zone_kernel_set_of(zone, &flow), kNeq, set); }

  // Fills (or, with fill false, zeroes) the own cells of every zone with the
  // values of number_of(cluster number) (the cluster number itself by default).
  void fill(bool with_values, const std::function<std::uint32_t(std::uint32_t)>& number_of = {})
  {
    const zone_set_e sets[3] = {ZONE_SET_Q, ZONE_SET_DT0, ZONE_SET_DT1};
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (int s = 0; s < 3; ++s) {
        const zone_set_view_t v = view(zone, sets[s]);
        for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
          const std::uint32_t n = zone->grid.uns.cell.data[c].orig;
          for (std::uint32_t k = 0; k < kNeq; ++k)
            v.of(c)[k] = with_values ? value(number_of ? number_of(n) : n, k, s) : 0.0;
        }
      }
    }
  }

  // The own cells whose sets differ in any bit from the expected values of
  // cluster number expected_of(orig); counted over all ranks.
  template <typename Expected>
  long mismatches(int first_set, int nsets, Expected&& expected_of)
  {
    const zone_set_e sets[3] = {ZONE_SET_Q, ZONE_SET_DT0, ZONE_SET_DT1};
    long bad = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (int s = first_set; s < first_set + nsets; ++s) {
        const zone_set_view_t v = view(zone, sets[s]);
        for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c)
          for (std::uint32_t k = 0; k < kNeq; ++k)
            bad += !same_bits(v.of(c)[k], value(expected_of(zone->grid.uns.cell.data[c].orig), k, s));
      }
    }
    long all = 0;
    MPI_Allreduce(&bad, &all, 1, MPI_LONG, MPI_SUM, MPI_COMM_WORLD);
    return all;
  }
};

}  // namespace restart_fixture
