#pragma once
// The solvers' exchange lists (g_solver.exchange): each list's array is
// malloc'ed and grown by realloc where systems append their slots; its record
// owns it until one of these releases it.
struct solver_exchange_t;

// Frees one list's array and leaves the list empty (count 0, no array).
void global_release_exchange_list(solver_exchange_t* record, int list);

// Releases the solvers' exchange lists (g_solver.exchange) and leaves them
// empty: at the end of a run, and when the solver state is set up again
// over an earlier one.
void global_free_exchange_records();
