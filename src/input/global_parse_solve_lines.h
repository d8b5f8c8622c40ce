#pragma once
// "--solve": the global settings of the run (time march, scheme, iterations,
// physical steps, saves and restarts, wall distance, line search), the free
// stream and the reference values, and extra columns of plots and logs.
#include <vector>

// Parses and removes every "--solve" line in input order, then requires an
// equation of state. Returns 1, or 0 after a reported error.
int global_parse_solve_lines(void* unused);

// Parses one "--solve" line into the settings; a later line or a later word
// overrides an earlier value. Returns 1, or 0 after a reported error (values
// stored before the error stay stored).
int global_parse_solve(const char* line);

// The words of "-time.march" and of "-convection.jacobian", in the order
// the parser compares them; the help lists every one of them.
std::vector<const char*> global_time_march_keywords();
std::vector<const char*> global_convection_jacobian_keywords();

// After the split of the world, on the finite-volume ranks: an explicit
// time-accurate run takes the time-accurate twin of its march, and a march
// without one is refused. Returns 1, or 0 after message 3.
int global_solve_time_accurate_march(void* unused);
