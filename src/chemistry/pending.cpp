/*
 * Logs that a reaction file cannot be handled and returns 0.
 */
#include "chemistry/pending.h"

#include "core/log.h"

int mcg_read_reactions(mcg_t*)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12,
             "finite-rate chemistry ('-kinetics laminar'); declare the mixture with '-kinetics none'");
  return 0;
}
