/*
 * Logs message 12 and returns 0 without reading the line.
 */
#include "system/pending.h"

#include "core/log.h"

int cnv2cnv(const char*)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "cell-numbering conversion (--cnv2cnv) is not available yet");
  return 0;
}
