#pragma once
// "--vertex": named points whose coordinates are named variables or numbers
// (a number becomes a constant variable of its own).

// Parses and removes every "--vertex" line, registering its vertex. Returns
// 1, or 0 after a reported error.
int global_parse_vertex_lines(void* unused);
