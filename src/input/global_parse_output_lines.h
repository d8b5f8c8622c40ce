#pragma once
// "--table", "--plot" and "--pcd": the output tables, plot objects and point clouds of a run. Two
// objects whose files would have the same names are refused here, before a
// run overwrites one output with the other.

// Parses and removes every "--table" line. Returns 1, or 0 after a reported error.
int global_parse_table_lines(void* unused);
// Parses and removes every "--plot" line. Returns 1, or 0 after a reported error.
int global_parse_plot_lines(void* unused);
// Parses and removes every "--pcd" line. Returns 1, or 0 after a reported error.
int global_parse_pcd_lines(void* unused);
