// The option passes of the start-up, in their fixed order: later passes read
// what earlier ones declared (the boundary conditions bind columns of the
// monitor logs, the systems read the gas models), so the table itself is
// checked, function by function.
#include <gtest/gtest.h>

#include <string>

#include "app/main.h"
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
