// The k-omega system's diffusive fluxes read the face viscosities (mu, mu_t)
// that its flow's diffusive fluxes kept earlier in the same pass instead of
// computing them again. The two must give the same run bit for bit: a box
// with a no-slip (or automatic wall-function) wall under a Mach 0.2 stream
// is run for a few implicit iterations twice on the same ranks, once with
// the kernels the selectors chose (the kept forms) and once with every kept
// kernel swapped for the form that computes the viscosities itself; the
// states of both systems in every own cell must be equal (tolerance 0), for
// TNT and SST, each face-gradient method, hexahedra and tetrahedra, on 1, 2
// and 4 ranks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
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
#include "turbulence/trb_kw_face_kernels.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"
#include "kw_whole_run.h"

namespace {

struct case_t {
  const char* flow_type;
  const char* turbulence_type;
  const char* face_gradient;
  grid_fixture::shape shape;
  bc_type_e wall;
};

// Each kept kernel and the kernel that computes the viscosities itself.
const std::map<zone_kernel_f, zone_kernel_f> kComputing = {
    {trb_kw_flx_diff_tnt_kept_thinlayer, trb_kw_flx_diff_tnt_thinlayer},
    {trb_kw_flx_diff_tnt_kept_hasselbacher, trb_kw_flx_diff_tnt_hasselbacher},
    {trb_kw_flx_diff_tnt_kept_diamond, trb_kw_flx_diff_tnt_diamond},
    {trb_kw_flx_diff_sst_kept_thinlayer, trb_kw_flx_diff_sst_thinlayer},
    {trb_kw_flx_diff_sst_kept_hasselbacher, trb_kw_flx_diff_sst_hasselbacher},
    {trb_kw_flx_diff_sst_kept_diamond, trb_kw_flx_diff_sst_diamond},
};

struct run_result_t {
  int status = 0;
  std::uint64_t kept_batches = 0;  // of the turbulence system's diffusive role, before any swap
  std::vector<double> state;       // rho, rho u, rho v, rho w, rho E, rho k, rho omega of every own cell
};

class KeptFaceValues : public kw_run::KOmegaRun {
 protected:
  KeptFaceValues() : KOmegaRun("kw-kept") {}

  // Counts the kept kernels of the turbulence system's diffusive role and,
  // when asked, swaps each for its computing form.
  static std::uint64_t kept_batches(bool swap)
  {
    const system_t* trb = system_get(PARALLEL_SOLVER_FV, 1);
    std::uint64_t n = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_batch_list_t& list = zone_kernel_set_of(zone_zone(z), trb)->face[FPTR_FACE_RHS_DIFF];
      for (std::uint32_t b = 0; b < list.count; ++b) {
        const auto it = kComputing.find(list.data[b].kernel);
        if (it == kComputing.end()) continue;
        ++n;
        if (swap) list.data[b].kernel = it->second;
      }
    }
    return n;
  }

  run_result_t run(const case_t& c, bool computing)
  {
    run_result_t r;
    EXPECT_EQ(molecular_parse(unique_next_id(), "air-sutherland", "--molecular -type molecular.sutherland"), 1);
    EXPECT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", 0, "--equation.of.state"), 1);
    g_eos_index = 0;
    g_spatial_order = 2;
    g_steps = 0;
    g_iterations = 4;
    g_time_march = TIME_MARCH_IMPLICIT_PGS;
    g_sweeps = 4;
    g_no_restart_save = 1;
    g_freestream.p = {1e5, 1};
    g_freestream.T = {300.0, 1};
    g_freestream.mach = {0.2, 1};
    g_freestream.trb_intensity = {0.01, 1};
    g_freestream.trb_mt = {10.0, 1};
    // The wall's kind before the declarations: a wall function needs slots of its own.
    for (std::uint32_t b = 0; b < bc_count(); ++b)
      bc_get(b)->type = std::strcmp(bc_get(b)->name, "ymin") == 0 ? c.wall : BC_EXTRAP;
    EXPECT_EQ(bc_count(), 6u);
    const std::string options = std::string(" -face.gradient ") + c.face_gradient + " -time.step 1 1 cfl.linear 50";
    EXPECT_EQ(declare({std::string("--system -name flow -type ") + c.flow_type + options,
                       std::string("--system -name trb -type ") + c.turbulence_type + options}),
              1);
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(6, 5, 2, c.shape, {0.3, 0.02, 0.01}),
                           g_world_size);
    EXPECT_EQ(read(dir_ + "/box"), 1);
    const int setup = solver_finite_volume_setup(nullptr);
    EXPECT_EQ(setup, 1);
    r.kept_batches = kept_batches(computing);
    MPI_Allreduce(MPI_IN_PLACE, &r.kept_batches, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
    r.status = solver_finite_volume_loop(setup);
    const system_t* flow = system_get(PARALLEL_SOLVER_FV, 0);
    const system_t* trb = system_get(PARALLEL_SOLVER_FV, 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, flow), 5, ZONE_SET_Q);
      const zone_set_view_t t = zone_set_view_of(zone, zone_kernel_set_of(zone, trb), 2, ZONE_SET_Q);
      for (std::uint32_t cell = 0; cell < zone->grid.uns.build.idx_last_own; ++cell) {
        r.state.insert(r.state.end(), q.of(cell), q.of(cell) + 5);
        r.state.insert(r.state.end(), t.of(cell), t.of(cell) + 2);
      }
    }
    TearDown();
    SetUp();
    return r;
  }
};

TEST_F(KeptFaceValues, TheRunIsTheSameBitForBitAsWithTheViscositiesComputedAgain)
{
  using grid_fixture::shape;
  std::vector<case_t> cases;
  for (const char* type : {"tnt", "sst"})
    for (const char* gradient : {"thin.layer", "hasselbacher", "diamond"})
      for (shape kind : {shape::hexa, shape::tetra})
        cases.push_back({type[0] == 't' ? "ideal.gas.mf.tnt" : "ideal.gas.mf.sst",
                         type[0] == 't' ? "turbulent.kw.tnt" : "turbulent.kw.sst", gradient, kind, BC_NOSLIP_WALL});
  cases.push_back({"ideal.gas.mf.sst", "turbulent.kw.sst", "diamond", shape::hexa, BC_AUTOMATIC_WALL_FUNCTION});
  for (const case_t& c : cases) {
    SCOPED_TRACE(std::string(c.turbulence_type) + " " + c.face_gradient +
                 (c.shape == grid_fixture::shape::hexa ? " hexa" : " tetra") +
                 (c.wall == BC_NOSLIP_WALL ? " no-slip" : " wall function"));
    const run_result_t kept = run(c, false);
    const run_result_t computing = run(c, true);
    ASSERT_EQ(kept.status, 1);
    ASSERT_EQ(computing.status, 1);
    EXPECT_GT(kept.kept_batches, 0u);  // the selectors chose the kept forms
    ASSERT_EQ(kept.state.size(), computing.state.size());
    std::size_t differ = 0;
    double largest = 0.0;
    for (std::size_t i = 0; i < kept.state.size(); ++i)
      if (kept.state[i] != computing.state[i]) {
        ++differ;
        largest = std::max(largest, std::fabs(kept.state[i] - computing.state[i]) / std::fabs(computing.state[i]));
      }
    EXPECT_EQ(differ, 0u) << "largest relative difference " << largest;
  }
}

// The run changed the state: the comparison above is not between two
// untouched free streams.
TEST_F(KeptFaceValues, TheWallHasSlowedTheStream)
{
  const case_t c{"ideal.gas.mf.sst", "turbulent.kw.sst", "diamond", grid_fixture::shape::hexa, BC_NOSLIP_WALL};
  const run_result_t r = run(c, false);
  ASSERT_EQ(r.status, 1);
  double lo = 1e300, hi = -1e300;
  for (std::size_t i = 1; i < r.state.size(); i += 7) lo = std::min(lo, r.state[i]), hi = std::max(hi, r.state[i]);
  MPI_Allreduce(MPI_IN_PLACE, &lo, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
  MPI_Allreduce(MPI_IN_PLACE, &hi, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  EXPECT_LT(lo, 0.999 * hi);  // rho u varies across the layer
}

}  // namespace
