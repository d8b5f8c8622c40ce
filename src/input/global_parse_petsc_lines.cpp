/*
 * Gathers the words behind the keyword of each PETSc option line into one argument vector that
 * starts with the program word, and hands it to petsc_init only when the phase is not 0.
 */
#include "input/global_parse_petsc_lines.h"

#include "core/global.h"
#include "core/list.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "input/global_main_options.h"
#include "solver/petsc.h"

namespace {

constexpr char kProgram[] = "kavex";

int start_petsc(std::vector<std::string>& arguments)
{
  // The pointers lead into the caller's strings, which must outlive the call; the count passed on
  // leaves out the closing null.
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = petsc_init(static_cast<int>(arguments.size()), argv.data());
  if (rc == 0) return 1;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 43, __FILE__, __LINE__, "petsc_init", "");
  return 0;
}

}  // namespace

int global_petsc_arguments(std::vector<std::string>* arguments)
{
  arguments->assign(1, kProgram);
  for (const char* line : option_lines_of(g_kw_petsc)) {
    std::vector<std::string> words = option_split_words(line);
    if (words.empty()) return option_error(line);
    arguments->insert(arguments->end(), words.begin() + 1, words.end());
  }
  return 1;
}

int global_parse_petsc_lines(void* phase)
{
  std::vector<std::string> arguments;
  if (!global_petsc_arguments(&arguments)) return 0;
  if (*static_cast<int*>(phase) == 0) return 1;
  option_consume_lines(g_kw_petsc, [](const char*) { return 1; });
  return start_petsc(arguments);
}
