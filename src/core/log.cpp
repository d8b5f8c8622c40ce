#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/file.h"
#include "core/global.h"
#include "core/kavex.h"
#include "core/parallel.h"

namespace {

const char* const kMessages[LOG_MSG_COUNT] = {
#include "core/log_messages.inc"
};

const char* text_of(unsigned long code)
{
  const char* fmt = log_msg_fmt(code);
  return fmt ? fmt : "";
}

// Prints the code's text to a stream and, unless path is null, appends the
// same text to that run file. The file is opened around every message so
// that lines of different ranks never interleave inside one write.
void print_text(std::FILE* stream, const char* path, const char* file_prefix, const char* fmt, va_list ap)
{
  va_list copy;
  va_copy(copy, ap);
  std::vfprintf(stream, fmt, ap);
  if (path) {
    if (std::FILE* f = file_open_append_no_link(path)) {
      if (file_prefix) std::fputs(file_prefix, f);
      std::vfprintf(f, fmt, copy);
      std::fclose(f);
    }
  }
  va_end(copy);
}

const char* run_file_of(std::FILE* stream)
{
  if (stream == stdout) return g_run.stdout_path;
  if (stream == stderr) return g_run.stderr_path;
  return nullptr;
}

int vfprintf_prefixed(std::FILE* stream, unsigned level, unsigned long code, bool flush_on_newline, va_list ap)
{
  const char* fmt = text_of(code);
  char prefix[3] = {level == LOG_LEVEL_CONT ? ' ' : '#', ' ', '\0'};
  std::fputs(prefix, stream);
  print_text(stream, run_file_of(stream), prefix, fmt, ap);
  std::size_t n = std::strlen(fmt);
  if (code == 121 || (flush_on_newline && n > 0 && fmt[n - 1] == '\n')) std::fflush(stream);
  return 1;
}

}  // namespace

const char* log_msg_fmt(unsigned long code)
{
  if (code >= LOG_MSG_COUNT) return nullptr;
  return kMessages[code];
}

int log_rank_match(unsigned selector)
{
  switch (selector) {
    case LOG_RANK_MSTR:
    case LOG_RANK_SOL:
    case LOG_RANK_OVR:
    case LOG_RANK_MSTR_NUM:
      return g_designated_mstr_rank == g_world_rank;
    case LOG_RANK_ALL:
      return 1;
    default:
      kavex_assert_msg(0, "log_rank_match");
  }
}

void log_rank_str(unsigned selector, char* buffer)
{
  switch (selector) {
    case LOG_RANK_MSTR: std::snprintf(buffer, 9, "***"); break;
    case LOG_RANK_SOL: std::snprintf(buffer, 9, "SOL"); break;
    case LOG_RANK_OVR: std::snprintf(buffer, 9, "OVR"); break;
    default: std::snprintf(buffer, 9, "%03d", g_world_rank); break;
  }
}

int log_stdout(unsigned selector, unsigned level, unsigned long code, ...)
{
  if (!log_rank_match(selector) || level > LOG_VERBOSITY) return 0;
  switch (level) {
    case LOG_LEVEL_BUG: std::printf("%c bug %04ld: ", '#', static_cast<long>(code)); break;
    case LOG_LEVEL_ERR: std::printf("%c err %04ld: ", '#', static_cast<long>(code)); break;
    case LOG_LEVEL_WRN: std::printf("%c wrn %04ld: ", '#', static_cast<long>(code)); break;
    case LOG_LEVEL_INF: std::printf("%c ", '#'); break;
    case LOG_LEVEL_CONT: std::printf(" "); break;
    default: std::printf("%c dbg %04ld: ", '#', static_cast<long>(code)); break;
  }
  va_list ap;
  va_start(ap, code);
  print_text(stdout, g_run.stdout_path, nullptr, text_of(code), ap);
  va_end(ap);
  std::fflush(stdout);
  return 1;
}

int log_stderr(unsigned selector, unsigned level, unsigned long code, ...)
{
  if (!log_rank_match(selector) || level > LOG_VERBOSITY) return 0;
  char tag[9];
  log_rank_str(selector, tag);
  static const char* const kWords[] = {"bug", "err", "wrn", "inf", "", "dbg"};
  if (level != LOG_LEVEL_CONT)
    std::fprintf(stderr, "%c [%s] %s %04ld: ", '#', tag, kWords[level], static_cast<long>(code));
  va_list ap;
  va_start(ap, code);
  print_text(stderr, g_run.stderr_path, nullptr, text_of(code), ap);
  va_end(ap);
  std::fflush(stderr);
  return 1;
}

int log_fprintf(unsigned selector, std::FILE* stream, unsigned level, unsigned long code, ...)
{
  if (!log_rank_match(selector) || level > LOG_VERBOSITY) return 0;
  va_list ap;
  va_start(ap, code);
  int r = vfprintf_prefixed(stream, level, code, true, ap);
  va_end(ap);
  return r;
}

int log_fprintf_local(std::FILE* stream, unsigned level, unsigned long code, ...)
{
  if (level > LOG_VERBOSITY) return 0;
  va_list ap;
  va_start(ap, code);
  int r = vfprintf_prefixed(stream, level, code, false, ap);
  va_end(ap);
  return r;
}

namespace {

void print_plain(std::FILE* stream, const char* path, const char* fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  print_text(stream, path, nullptr, fmt, ap);
  va_end(ap);
}

}  // namespace

int log_stderr_text(unsigned selector, const char* text)
{
  if (!log_rank_match(selector)) return 0;
  print_plain(stderr, g_run.stderr_path, "  %s", text);
  std::fflush(stderr);
  return 1;
}

int log_stderr_error(unsigned selector, unsigned long code, ...)
{
  if (!log_rank_match(selector) || LOG_VERBOSITY == 0) return 0;
  char tag[9];
  log_rank_str(selector, tag);
  std::fprintf(stderr, "%c [%s] err %04ld: ", '#', tag, static_cast<long>(code));
  va_list ap;
  va_start(ap, code);
  print_text(stderr, g_run.stderr_path, nullptr, text_of(code), ap);
  va_end(ap);
  std::fflush(stderr);
  return 1;
}

void log_append_run_file(const char* path, const char* fmt, ...)
{
  if (!path) return;
  std::FILE* f = file_open_append_no_link(path);
  if (!f) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(f, fmt, ap);
  va_end(ap);
  std::fclose(f);
}
