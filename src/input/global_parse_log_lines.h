#pragma once
// "--log": monitor logs, created empty; the "-log" items of other options
// and the systems add their columns, which are put in a fixed order once all
// exist.

// Parses and removes every "--log" line. Returns 1, or 0 after a reported error.
int global_parse_log_lines(void* unused);

// Orders the columns of every log: run-wide values first, then clusters,
// systems and boundary conditions, each by quantity code. Returns 1.
int global_sort_log_variables(void* unused);
