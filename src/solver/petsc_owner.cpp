/*
 * Logs a failed PETSc destroy call as message 43, placed at its caller.
 */
#include "solver/petsc_owner.h"

#include "core/log.h"

void petsc_report_destroy_failure(const char* call, const std::source_location& where)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 43, where.file_name(), static_cast<int>(where.line()), call, "");
}
