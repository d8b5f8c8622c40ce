/*
 * Keeps one adder per column kind and passes each column to it unchanged, returning the adder's
 * own flag.
 */
#include "core/output_columns.h"

#include "core/log.h"

namespace {

// Indexed directly by output_column_kind_e; null means that no adder is installed.
output_column_add_f g_adders[2] = {nullptr, nullptr};

}  // namespace

void output_columns_install(output_column_kind_e kind, output_column_add_f add) { g_adders[kind] = add; }

int output_column_add(output_column_kind_e kind, std::uint32_t index, int code, int system, const char* variable,
                      const char* system_name)
{
  if (!g_adders[kind]) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, kind == OUTPUT_COLUMN_PLOT ? "plot columns" : "table columns");
    return 0;
  }
  return g_adders[kind](index, code, system, variable, system_name);
}
