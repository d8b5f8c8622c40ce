#include "input/global_save_path.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/global.h"
#include "core/log.h"
#include "input/global_main_options.h"
#include "input/option_parse.h"

namespace {

const char* kSavePath = "-save.path";

void set_save_path(std::string path)
{
  option_unmark_blanks(path);
  char* copy = strdup(path.c_str());
  if (!copy) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), path.size() + 1);
    return;
  }
  std::free(g_run.save_path);
  g_run.save_path = copy;
  log_set_run_file_names();
}

}  // namespace

int global_parse_save_path_lines(void*)
{
  for (const char* line : option_lines_of(g_kw_solve)) {
    option_reader_t words(line);
    while (const char* w = words.next()) {
      if (std::strcmp(w, kSavePath) != 0) continue;
      // A missing path is left to the "--solve" pass, which reports it and
      // stops the run: one report of one mistake.
      const char* path = words.next();
      if (!path) break;
      set_save_path(path);
    }
  }
  return 1;
}
