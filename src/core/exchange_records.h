#pragma once
// Releases the solvers' exchange lists (g_solver.exchange) and leaves them
// empty: at the end of a run, and when the solver state is set up again
// over an earlier one.
void global_free_exchange_records();
