#pragma once
// PETSc's start and end on the solver ranks.

// On ranks of the finite-volume or finite-element group: PETSc's world
// becomes the rank's group and PETSc starts with the given arguments
// (argument 0 is the program name), read as PETSc's own command line. Other
// ranks do nothing. The arguments are copied. Returns 0, or PETSc's error code.
int petsc_init(int argc, char** argv);

// Ends PETSc when it was started here. Returns 0, or PETSc's error code.
int petsc_finalize();

// 1 once petsc_init has started PETSc on this rank.
int petsc_started();
