#pragma once

#include <cstdio>

// Help texts both turbulence systems print alike: their log options, which
// report the eddy viscosity's and the residual's extremes the same way.

// The "-log" option with its list of log options.
int trb_help_log_options(std::FILE* stream);

// The log items, one per line, as the systems' "help log" prints them.
int trb_help_log_items(std::FILE* stream);
