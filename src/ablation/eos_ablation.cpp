#include "ablation/eos_ablation.h"

#include "core/log.h"

int eos_ablation_print(eos_t*, std::FILE* stream)
{
  log_fprintf_local(stream, LOG_LEVEL_INF, 165);
  return 1;
}
