#pragma once
// "--petsc": words handed to PETSc's start as if they were the command line
// of a PETSc program (for example -ksp_max_it 50).
#include <string>
#include <vector>

// The words of every "--petsc" line after "kavex", in input order.
// 0 after message 3 for a line without words.
int global_petsc_arguments(std::vector<std::string>* arguments);

// phase (int*) 0: world rank 0 collects the words once and leaves the lines;
// 1: every rank collects and removes them and starts PETSc (on the solver
// ranks). Returns 1, or 0 after a reported error.
int global_parse_petsc_lines(void* phase);
