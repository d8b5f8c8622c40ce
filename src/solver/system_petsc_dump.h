#pragma once
// The debug dumps of the PETSc systems (DUMPPETSC), shared by the solve
// passes of both designations.
#include <petscmat.h>
#include <petscvec.h>

#include "core/system_list.h"

// Writes v (or A when given) of sub-system k under the name the agreed
// DUMPPETSC prefix, the context's stamp and the system give; nothing when
// dumps are off. PETSc's code, after the dump's message (petsc_dump_Mat).
PetscErrorCode system_petsc_dump(const zone_worker_t* w, const system_t* s, int k, const char* what, Vec v,
                                 Mat A = nullptr);
