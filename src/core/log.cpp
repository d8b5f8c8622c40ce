#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// A line kept by an open hold: the text for the stream and, when the line
// also goes to a run file, that file and its text.
struct held_line_t {
  std::FILE* stream;
  std::string text;
  std::string path;
  std::string file_text;
};

struct hold_t {
  bool open = false;
  std::vector<held_line_t> lines;
} g_hold;

std::string formatted(const char* fmt, va_list ap)
{
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), fmt, ap);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// Keeps a line as print_text would write it after `head` (which goes to the
// stream only) with `file_prefix` before it in the run file.
void hold_text(std::FILE* stream, const std::string& head, const char* path, const char* file_prefix, const char* fmt,
               va_list ap)
{
  const std::string body = formatted(fmt, ap);
  held_line_t line{stream, head + body, path ? path : "", ""};
  if (path) line.file_text = std::string(file_prefix ? file_prefix : "") + body;
  g_hold.lines.push_back(std::move(line));
}

std::string printed(const char* fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  std::string text = formatted(fmt, ap);
  va_end(ap);
  return text;
}

void write_held(const held_line_t& line)
{
  std::fputs(line.text.c_str(), line.stream);
  if (!line.path.empty()) log_append_run_file(line.path.c_str(), "%s", line.file_text.c_str());
  std::fflush(line.stream);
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

// The code's text after `head`, which goes to the stream only, also to the
// stream's run file; flushed.
void print_after(std::FILE* stream, const std::string& head, const char* fmt, va_list ap)
{
  if (g_hold.open) {
    hold_text(stream, head, run_file_of(stream), nullptr, fmt, ap);
    return;
  }
  std::fputs(head.c_str(), stream);
  print_text(stream, run_file_of(stream), nullptr, fmt, ap);
  std::fflush(stream);
}

// The format of a terminal line of this level: a bug, an error or a warning
// ends its line even where the code's text does not.
std::string line_format(unsigned level, const char* fmt)
{
  std::string text = fmt ? fmt : "";
  const bool alone = level == LOG_LEVEL_BUG || level == LOG_LEVEL_ERR || level == LOG_LEVEL_WRN;
  if (alone && (text.empty() || text.back() != '\n')) text += '\n';
  return text;
}

int vfprintf_prefixed(std::FILE* stream, unsigned level, unsigned long code, bool flush_on_newline, va_list ap)
{
  const char* fmt = text_of(code);
  char prefix[3] = {level == LOG_LEVEL_CONT ? ' ' : '#', ' ', '\0'};
  if (g_hold.open) {
    hold_text(stream, prefix, run_file_of(stream), prefix, fmt, ap);
    return 1;
  }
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
  std::string head;
  switch (level) {
    case LOG_LEVEL_BUG: head = printed("%c bug %04ld: ", '#', static_cast<long>(code)); break;
    case LOG_LEVEL_ERR: head = printed("%c err %04ld: ", '#', static_cast<long>(code)); break;
    case LOG_LEVEL_WRN: head = printed("%c wrn %04ld: ", '#', static_cast<long>(code)); break;
    case LOG_LEVEL_INF: head = "# "; break;
    case LOG_LEVEL_CONT: head = " "; break;
    default: head = printed("%c dbg %04ld: ", '#', static_cast<long>(code)); break;
  }
  va_list ap;
  va_start(ap, code);
  print_after(stdout, head, line_format(level, text_of(code)).c_str(), ap);
  va_end(ap);
  return 1;
}

int log_stderr(unsigned selector, unsigned level, unsigned long code, ...)
{
  if (!log_rank_match(selector) || level > LOG_VERBOSITY) return 0;
  char tag[9];
  log_rank_str(selector, tag);
  static const char* const kWords[] = {"bug", "err", "wrn", "inf", "", "dbg"};
  const std::string head =
      level != LOG_LEVEL_CONT ? printed("%c [%s] %s %04ld: ", '#', tag, kWords[level], static_cast<long>(code)) : "";
  va_list ap;
  va_start(ap, code);
  print_after(stderr, head, line_format(level, text_of(code)).c_str(), ap);
  va_end(ap);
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

// Text of the printers' own format on a stream and its run file, flushed.
void print_plain(std::FILE* stream, const char* fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  print_after(stream, "", fmt, ap);
  va_end(ap);
}

}  // namespace

int log_stderr_text(unsigned selector, const char* text)
{
  if (!log_rank_match(selector)) return 0;
  print_plain(stderr, "  %s", text);
  return 1;
}

int log_stderr_error(unsigned selector, unsigned long code, ...)
{
  if (!log_rank_match(selector) || LOG_VERBOSITY == 0) return 0;
  char tag[9];
  log_rank_str(selector, tag);
  const std::string head = printed("%c [%s] err %04ld: ", '#', tag, static_cast<long>(code));
  va_list ap;
  va_start(ap, code);
  print_after(stderr, head, line_format(LOG_LEVEL_ERR, text_of(code)).c_str(), ap);
  va_end(ap);
  return 1;
}

void log_hold_open() { g_hold.open = true; }

std::size_t log_hold_count() { return g_hold.lines.size(); }

void log_hold_drop(std::size_t first, std::size_t last)
{
  if (last > g_hold.lines.size()) last = g_hold.lines.size();
  if (first >= last) return;
  g_hold.lines.erase(g_hold.lines.begin() + static_cast<std::ptrdiff_t>(first),
                     g_hold.lines.begin() + static_cast<std::ptrdiff_t>(last));
}

void log_hold_close()
{
  g_hold.open = false;
  for (const held_line_t& line : g_hold.lines) write_held(line);
  g_hold.lines.clear();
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
