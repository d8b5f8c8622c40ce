#include "input/pending.h"

#include "core/log.h"
#include "core/option_parse.h"
#include "input/global_main_options.h"

// Ablation materials feed only the ablation systems, which are not built:
// a "--material" line is refused rather than read and ignored.
int global_parse_material_lines(void*)
{
  return option_consume_lines(g_kw_material, [](const char* line) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "ablation materials (\"--material\")");
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, line);
    return 0;
  });
}
