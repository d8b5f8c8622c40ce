// The option passes of the start-up, in their fixed order: later passes read
// what earlier ones declared (the boundary conditions bind columns of the
// monitor logs, the systems read the gas models), so the table itself is
// checked, function by function.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/main.h"
#include "core/exchange_records.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "input/global_lib.h"
#include "input/global_parse_dof.h"
#include "input/global_parse_eos_lines.h"
#include "input/global_parse_log_lines.h"
#include "input/global_parse_mcg_lines.h"
#include "input/global_parse_molecular_lines.h"
#include "input/global_parse_output_lines.h"
#include "input/global_parse_solve_lines.h"
#include "input/global_parse_system_lines.h"
#include "input/global_parse_var_lines.h"
#include "input/global_parse_vertex_lines.h"
#include "input/global_parse_bc_lines.h"
#include "input/global_parse_domain_lines.h"
#include "input/global_parse_init_lines.h"
#include "input/global_parse_tabulate_lines.h"
#include "input/global_parse_material_lines.h"

TEST(MainOps, OptionPassesInTheirFixedOrder)
{
  const main_pass_t expected[MAIN_OPTION_PASSES] = {
      {"global_parse_lib_lines", global_parse_lib_lines},
      {"global_scan_dof_motion", global_scan_dof_motion},
      {"global_scan_system_types", global_scan_system_types},
      {"global_parse_mcg_lines", global_parse_mcg_lines},
      {"global_parse_tabulate_lines", global_parse_tabulate_lines},
      {"global_parse_material_lines", global_parse_material_lines},
      {"global_parse_var_lines", global_parse_var_lines},
      {"global_parse_vertex_lines", global_parse_vertex_lines},
      {"global_parse_molecular_lines", global_parse_molecular_lines},
      {"global_parse_eos_lines", global_parse_eos_lines},
      {"global_parse_log_lines", global_parse_log_lines},
      {"global_parse_bc_lines", global_parse_bc_lines},
      {"global_parse_table_lines", global_parse_table_lines},
      {"global_parse_plot_lines", global_parse_plot_lines},
      {"global_parse_pcd_lines", global_parse_pcd_lines},
      {"global_parse_solve_lines", global_parse_solve_lines},
      {"global_parse_system_lines", global_parse_system_lines},
  };
  const main_ops_t ops = main_ops_default();
  for (int i = 0; i < MAIN_OPTION_PASSES; ++i) {
    SCOPED_TRACE("pass " + std::to_string(i + 1));
    EXPECT_STREQ(ops.passes[i].name, expected[i].name);
    EXPECT_EQ(ops.passes[i].fn, expected[i].fn) << expected[i].name;
  }
}

namespace {

// Bytes the process holds from malloc, in its arenas and in mapped chunks.
std::size_t bytes_in_use()
{
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void fill_list(solver_exchange_t* x, int list, std::uint64_t count)
{
  x->index[list] = static_cast<std::uint32_t*>(std::malloc(count * sizeof(std::uint32_t)));
  ASSERT_NE(x->index[list], nullptr);
  for (std::uint64_t k = 0; k < count; ++k) x->index[list][k] = static_cast<std::uint32_t>(k);
  x->count[list] = count;
}

}  // namespace

// The start-up empties the two index lists of every designation its solver
// names and frees their arrays; the other lists stay as they are.
TEST(MainOps, ClearingTheExchangeListsFreesTheirArrays)
{
  constexpr std::uint64_t kCount = std::uint64_t{1} << 20;  // 4 MiB per list
  const int designation = g_designation;
  g_designation = PARALLEL_SOLVER_FV;
  solver_t& solver = g_solver.solver[PARALLEL_SOLVER_FV];
  const int listed = solver.ndesignations;
  int designations[3];
  std::copy(std::begin(solver.designations), std::end(solver.designations), designations);
  solver.ndesignations = 2;
  solver.designations[0] = PARALLEL_SOLVER_FV;
  solver.designations[1] = PARALLEL_SOLVER_FE;
  for (int d : {PARALLEL_SOLVER_FV, PARALLEL_SOLVER_FE})
    for (int list = 0; list < 3; ++list) fill_list(&g_solver.exchange[d], list, kCount);

  const std::size_t before = bytes_in_use();
  EXPECT_EQ(global_clear_exchange_lists(), 1);
  const std::size_t after = bytes_in_use();

  for (int d : {PARALLEL_SOLVER_FV, PARALLEL_SOLVER_FE}) {
    SCOPED_TRACE("designation " + std::to_string(d));
    const solver_exchange_t& x = g_solver.exchange[d];
    for (int list = 0; list < 2; ++list) {
      EXPECT_EQ(x.count[list], 0u);
      EXPECT_EQ(x.index[list], nullptr);
    }
    EXPECT_EQ(x.count[2], kCount);
    ASSERT_NE(x.index[2], nullptr);
    EXPECT_EQ(x.index[2][kCount - 1], kCount - 1);
  }
#ifndef __SANITIZE_ADDRESS__
  // (The sanitizer's allocator keeps its own books; its leak check reports
  // arrays left behind there.)
  EXPECT_GE(before - std::min(before, after), 4 * kCount * sizeof(std::uint32_t));
#endif

  global_free_exchange_records();
  solver.ndesignations = listed;
  std::copy(std::begin(designations), std::end(designations), solver.designations);
  g_designation = designation;
}
