#pragma once
// Whole finite-volume runs of a flow and its k-omega system on a box, set
// up as the program does it: the gas, the "--system" lines through their
// parser, the boundary kinds, the grid written for the ranks and read back,
// and the solver's set-up. A march in physical time (`steps` steps to
// end_time), time-accurate or, with `inner_iterations` given, in dual time;
// or, with `iterations` given, a steady one.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/list.h"
#include "core/status.h"
#include "core/system_list.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "input/global_parse_system_lines.h"
#include "solver/solver.h"
#include "whole_run.h"
#include "zone/zone_stack.h"

namespace kw_run {

constexpr double kP = 1e5, kT = 300.0, kR = 287.22;
constexpr double kIntensity = 0.05, kSpeed = 100.0, kRatio = 50.0;
constexpr double kBetaStar = 0.09;

struct model_t {
  const char* name;
  const char* flow_type;
  const char* turbulence_type;
  double beta;  // of the destruction of omega away from walls
};

inline constexpr model_t kModels[] = {
    {"TNT", "ideal.gas.mf.tnt", "turbulent.kw.tnt", 0.075},
    {"SST", "ideal.gas.mf.sst", "turbulent.kw.sst", 0.0828},
    {"SST-SAS", "ideal.gas.mf.sst", "turbulent.kw.sst.sas", 0.0828},
};

// What the run puts around the turbulence: the stream, the kind of every
// boundary (and of single patches), the grid, the march, the words added to
// the flow's and the turbulence system's lines (no turbulence system at all
// without `with_turbulence`).
struct setting_t {
  std::array<double, 3> u = {0.0, 0.0, 0.0};
  bc_type_e boundary = BC_SYMMETRY;
  std::vector<std::pair<std::uint32_t, bc_type_e>> patches;
  time_march_e march = TIME_MARCH_EXPLICIT_RK3;
  grid_fixture::mesh_t mesh = grid_fixture::make_box(6, 4, 2, grid_fixture::shape::hexa, {1.0, 0.7, 0.4});
  std::uint32_t iterations = 0;  // a steady run of this many iterations
  std::uint32_t inner_iterations = 0;  // dual time: this many iterations per physical step
  std::uint32_t sweeps = 0;
  std::string flow_words;
  std::string turbulence_words;
  bool with_turbulence = true;
};

// Every cell of every zone (ghosts and halos too) of the flow and its
// turbulence system from field(x), x the cell centre, returning rho, u, v,
// w, k, omega; the pressure kP of the first gas; the total energy carries
// rho k with `with_k`.
template <class Field>
void fill_cells(const system_t* flow, const system_t* turbulence, const Field& field, bool with_k)
{
  const double gamma = eos_get(0)->gamma;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, flow), 5, ZONE_SET_Q);
    const zone_set_view_t t = zone_set_view_of(zone, zone_kernel_set_of(zone, turbulence), 2, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      const auto s = field(g.of(c) + ZONE_CELL_X);
      q.of(c)[0] = s.rho;
      q.of(c)[1] = s.rho * s.u, q.of(c)[2] = s.rho * s.v, q.of(c)[3] = s.rho * s.w;
      q.of(c)[4] = kP / (gamma - 1.0) + 0.5 * s.rho * (s.u * s.u + s.v * s.v + s.w * s.w) + (with_k ? s.rho * s.k : 0.0);
      t.of(c)[0] = s.rho * s.k;
      t.of(c)[1] = s.rho * s.omega;
    }
  }
}

class KOmegaRun : public solver_test::WholeRun {
 protected:
  explicit KOmegaRun(const char* tag) : WholeRun(tag) {}
  void SetUp() override
  {
    WholeRun::SetUp();
    init_registry_init();
    domain_init();
    status_clear();
  }
  void TearDown() override
  {
    WholeRun::TearDown();
    domain_free();
    init_registry_free();
    status_clear();
  }

  // The "--system" lines as the reader leaves them, declared in order (a
  // turbulent flow looks for its turbulence system on a later line).
  // The list owns its lines (malloc'd) and frees each one it consumes.
  int declare(const std::vector<std::string>& lines)
  {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) g_lines = list_push(g_lines, strdup(it->c_str()));
    return global_parse_system_lines(nullptr);
  }

  // The gas, the two systems, the grid and the solver's set-up.
  int set_up(const model_t& m, int steps, double end_time, const setting_t& at)
  {
    EXPECT_EQ(molecular_parse(unique_next_id(), "air-sutherland", "--molecular -type molecular.sutherland"), 1);
    EXPECT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", 0, "--equation.of.state"), 1);
    g_eos_index = 0;
    g_spatial_order = 2;
    g_dual_time = 0;
    if (at.iterations > 0) {
      g_steps = 0;
      g_iterations = at.iterations;
      g_time_march = at.march;
      g_sweeps = at.sweeps;
    } else if (at.inner_iterations > 0) {
      g_dual_time = 1;
      g_steps = steps;
      g_dt = end_time / steps;
      g_iterations = at.inner_iterations;
      g_time_march = at.march;
      g_sweeps = at.sweeps;
    } else {
      g_steps = steps;
      g_dt = end_time / steps;
      g_iterations = 1;
      g_time_march = static_cast<time_march_e>(system_time_march_to_time_accurate(at.march));
    }
    g_freestream.p = {kP, 1};
    g_freestream.T = {kT, 1};
    g_freestream.u = {at.u[0], 1}, g_freestream.v = {at.u[1], 1}, g_freestream.w = {at.u[2], 1};
    g_freestream.trb_intensity = {kIntensity, 1};
    g_freestream.trb_mt = {kRatio, 1};
    g_freestream.reference_velocity_trb = {kSpeed, 1};
    // The boundary kinds come first, as the input's "--bc" lines: the
    // constructors read them (a wall function claims its slots).
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = at.boundary;
    for (const auto& [patch, type] : at.patches) bc_get(patch)->type = type;
    std::vector<std::string> lines = {std::string("--system -name flow -type ") + m.flow_type + " " + at.flow_words};
    if (at.with_turbulence)
      lines.push_back(std::string("--system -name trb -type ") + m.turbulence_type + " " + at.turbulence_words);
    EXPECT_EQ(declare(lines), 1);
    zone_env::write_shared(dir_ + "/box", at.mesh, g_world_size);
    EXPECT_EQ(read(dir_ + "/box"), 1);
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    return setup;
  }
};

}  // namespace kw_run
