#include "input/global_parse_log_lines.h"

#include <cstring>

#include "core/log_monitor.h"
#include "core/option_parse.h"
#include "input/global_main_options.h"
#include "input/option_object.h"

namespace {

struct log_line_t {
  option_object_t object;
  int per = LOG_PER_POS;
  int echo_stdout = 0;
  int echo_stderr = 0;
  std::int32_t interval = 1;
};

int read_per(option_reader_t& words, int* per)
{
  const char* w = nullptr;
  if (!words.word(&w, "missing type")) return 0;
  if (std::strcmp(w, "iter") == 0)
    *per = LOG_PER_ITER;
  else if (std::strcmp(w, "step") == 0)
    *per = LOG_PER_STEP;
  else if (std::strcmp(w, "pos") == 0)
    *per = LOG_PER_POS;
  else
    return option_error_word(words.line(), w, "type is unknown");
  return 1;
}

int read_word(option_reader_t& words, const char* w, log_line_t* log)
{
  const int head = option_object_word(words, w, &log->object, true);
  if (head >= 0) return head;
  if (std::strcmp(w, "-per") == 0) return read_per(words, &log->per);
  if (std::strcmp(w, "-stdout") == 0 || std::strcmp(w, "-screen") == 0 || std::strcmp(w, "-display") == 0) {
    log->echo_stdout = 1;
    return 1;
  }
  if (std::strcmp(w, "-stderr") == 0) {
    log->echo_stderr = 1;
    return 1;
  }
  if (std::strcmp(w, "-interval") == 0) {
    if (!words.int32(&log->interval, "missing interval")) return 0;
    // A negative interval would be a multiple of every row count in reverse.
    if (log->interval <= 0) return option_error_reason(words.line(), "interval must be greater than zero");
    return 1;
  }
  return words.garbage(w);
}

int parse_log_line(const char* line)
{
  option_reader_t words(line);
  if (!words.check_not_empty()) return 0;
  log_line_t log;
  while (const char* w = words.next())
    if (!read_word(words, w, &log)) return 0;
  std::uint32_t id = 0;
  if (!option_object_finish(line, log.object, &id)) return 0;
  return log_add(id, log.object.name.c_str(), log.object.prefix.c_str(), log.per, log.echo_stdout, log.echo_stderr,
                 log.interval)
             ? 1
             : 0;
}

int sort_key(const log_variable_t& column)
{
  const int subject_class = (column.subject >= LOG_RUN && column.subject <= LOG_BC) ? column.subject : 4;
  return column.quantity + 1000 * subject_class;
}

// Selection sort: among equal keys the first column stays the candidate.
void sort_columns(global_array_t* columns)
{
  if (columns->count < 2) return;
  auto c = [columns](std::size_t i) -> log_variable_t& {
    return *static_cast<log_variable_t*>(global_array_at(columns, i));
  };
  const std::size_t n = columns->count;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    std::size_t smallest = i;
    for (std::size_t j = i + 1; j < n; ++j)
      if (sort_key(c(j)) < sort_key(c(smallest))) smallest = j;
    if (smallest != i) std::swap(c(i), c(smallest));
  }
}

}  // namespace

int global_parse_log_lines(void*)
{
  return option_consume_lines(g_kw_log, [](const char* line) { return parse_log_line(line); });
}

int global_sort_log_variables(void*)
{
  for (std::uint32_t i = 0; i < log_count(); ++i) sort_columns(&log_get(i)->columns);
  return 1;
}
