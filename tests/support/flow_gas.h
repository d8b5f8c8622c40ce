#pragma once
// A flow system of one gas, for a test that builds no system of its own but
// reads what the run's flow systems solve (system_flow_gas): while it lives
// it is the one declared finite-volume system; it empties the lists when it
// goes.
#include "core/parallel.h"
#include "core/system_list.h"

namespace kavex_test {

class declared_flow_gas {
 public:
  explicit declared_flow_gas(system_gas_e gas)
  {
    system_pending_defaults(&record_);
    record_.designation = PARALLEL_SOLVER_FV;
    record_.name = "flow";
    record_.model.gas = gas;
    system_pending_add(&record_);
  }
  ~declared_flow_gas() { system_list_clear(); }
  declared_flow_gas(const declared_flow_gas&) = delete;
  declared_flow_gas& operator=(const declared_flow_gas&) = delete;

 private:
  system_t record_{};
};

}  // namespace kavex_test
