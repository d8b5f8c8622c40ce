// The gas of the run's flow systems, as the outputs, restarts and gas tables
// ask it: the last declared finite-volume system that solves a gas decides;
// a system of no gas (turbulence) and the finite-element systems do not;
// without any, the perfect gas.
#include <gtest/gtest.h>

#include <vector>

#include "core/parallel.h"
#include "core/system_list.h"

namespace {

struct declared_t {
  std::int32_t designation;
  system_gas_e gas;
};

struct gas_case_t {
  const char* what;
  std::vector<declared_t> systems;
  system_gas_e expected;
};

system_gas_e flow_gas_of(const std::vector<declared_t>& declared)
{
  std::vector<system_t> records(declared.size());
  for (std::size_t i = 0; i < declared.size(); ++i) {
    system_pending_defaults(&records[i]);
    records[i].designation = declared[i].designation;
    records[i].model.gas = declared[i].gas;
    system_pending_add(&records[i]);
  }
  const system_gas_e gas = system_flow_gas();
  system_list_clear();
  return gas;
}

TEST(SystemModel, TheLastFlowSystemWithAGasGivesTheRunsGas)
{
  constexpr std::int32_t FV = PARALLEL_SOLVER_FV, FE = PARALLEL_SOLVER_FE;
  const gas_case_t cases[] = {
      {"no system", {}, SYSTEM_GAS_PERFECT},
      {"a solid alone", {{FE, SYSTEM_GAS_NONE}}, SYSTEM_GAS_PERFECT},
      {"the mean flow", {{FV, SYSTEM_GAS_PERFECT}}, SYSTEM_GAS_PERFECT},
      {"a mixture and its k-omega system", {{FV, SYSTEM_GAS_MIXTURE}, {FV, SYSTEM_GAS_NONE}}, SYSTEM_GAS_MIXTURE},
      {"the equilibrium gas beside a solid", {{FE, SYSTEM_GAS_NONE}, {FV, SYSTEM_GAS_EQUILIBRIUM}},
       SYSTEM_GAS_EQUILIBRIUM},
      {"a mixture, then the mean flow", {{FV, SYSTEM_GAS_MIXTURE}, {FV, SYSTEM_GAS_PERFECT}}, SYSTEM_GAS_PERFECT},
      {"the mean flow, then a mixture", {{FV, SYSTEM_GAS_PERFECT}, {FV, SYSTEM_GAS_MIXTURE}}, SYSTEM_GAS_MIXTURE},
  };
  for (const gas_case_t& c : cases) EXPECT_EQ(flow_gas_of(c.systems), c.expected) << c.what;
}

// The defaults of a record clear what a model chose before: no gas, no
// hooks (the registry gives the physics defaults), no finite-element solve.
TEST(SystemModel, DefaultsClearTheModelBlock)
{
  system_t record{};
  record.model.gas = SYSTEM_GAS_MIXTURE;
  record.model.fe.petsc = 1;
  record.model.fe.solve_subsystem[2] = 1;
  record.model.fe.range = {"density", "kg/m3", 0.0, 1};
  system_pending_defaults(&record);
  EXPECT_EQ(record.model.gas, SYSTEM_GAS_NONE);
  EXPECT_EQ(record.model.phys.cell_pressure, nullptr);
  EXPECT_EQ(record.model.fe.petsc, 0);
  EXPECT_EQ(record.model.fe.solve_subsystem[2], 0);
  EXPECT_EQ(record.model.fe.range.quantity, nullptr);
}

}  // namespace
