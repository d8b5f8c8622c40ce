#pragma once
// The columns that system constructors add to plot and table objects. The
// objects live in the output layer, above the models; the output layer
// installs its adders when it creates its lists, and a constructor reaches
// them through these calls by the object's registry index.
#include <cstdint>

// Appends one column (quantity code, owning system's index, variable and
// system name; the system name may be empty). 1, or 0 after a message.
using output_column_add_f = int (*)(std::uint32_t index, int code, int system, const char* variable,
                                    const char* system_name);

enum output_column_kind_e : int { OUTPUT_COLUMN_PLOT = 0, OUTPUT_COLUMN_TABLE = 1 };

void output_columns_install(output_column_kind_e kind, output_column_add_f add);
// 0 after message 12 when no output layer installed an adder of the kind.
int output_column_add(output_column_kind_e kind, std::uint32_t index, int code, int system, const char* variable,
                      const char* system_name);
