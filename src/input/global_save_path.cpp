#include "input/global_save_path.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/global.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "input/global_main_options.h"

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

// The folder part of a save path ("out/" of "out/case_"), empty for a plain
// prefix in the working folder.
std::string folder_of(const std::string& path)
{
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool usable_folder(const std::string& folder) { return folder.empty() || file_folder_writable(folder.c_str()); }

}  // namespace

std::string global_path_folder(const char* prefix)
{
  if (!prefix) return std::string();
  std::string folder = folder_of(prefix);
  if (folder.empty()) return ".";
  if (folder.size() > 1) folder.pop_back();  // "out/" -> "out"; "/" stays
  return folder;
}

int global_parse_save_path_lines(void*)
{
  std::string last_line, last_path;
  for (const char* line : option_lines_of(g_kw_solve)) {
    option_reader_t words(line);
    while (const char* w = words.next()) {
      if (std::strcmp(w, kSavePath) != 0) continue;
      // A missing path is left to the "--solve" pass, which reports it and
      // stops the run: one report of one mistake.
      const char* path = words.next();
      if (!path) break;
      last_line = line;
      last_path = path;
    }
  }
  if (last_line.empty()) return 1;
  option_unmark_blanks(last_path);
  // Run files that cannot be created would stop the run with nothing but a
  // warning; the run files stay in the working folder to hold this report.
  if (!usable_folder(folder_of(last_path)))
    return option_error_word(last_line.c_str(), last_path.c_str(), "no folder for the save path");
  set_save_path(last_path);
  return 1;
}
