#pragma once
// "--parallel": which ranks work for which solver, and how each rank divides
// its share of the grid (threads, parts, read threads, load). Runs after the
// default designation and before the split of the world.

// Parses and removes every "--parallel" line, then checks that every
// declared solver still has ranks. Returns 1, or 0 after a reported error.
int global_parse_parallel_lines(void* unused);
