#pragma once
// "--var": named scalar functions of a coordinate, the time, the iteration
// or nothing ("-type" const, linear.*, sin.*, cos.*, tanh.*, table.*).

// Parses and removes every "--var" line, registering its variable. Returns
// 1, or 0 after a reported error.
int global_parse_var_lines(void* unused);
