#include "input/global_read_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>

#include "core/global.h"
#include "core/list.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "solver/solver.h"

namespace {

// A line while the reader works on it, with the include depth of the file it
// came from (0 for the command line).
struct reader_line_t {
  std::string text;
  int depth;
};

using reader_lines_t = std::list<reader_line_t>;

bool starts_with_dashes(const std::string& s) { return s.size() >= 2 && s[0] == '-' && s[1] == '-'; }

void remove_control_characters(reader_lines_t& lines)
{
  for (auto& line : lines) {
    std::string& s = line.text;
    std::size_t out = 0;
    for (char c : s)
      if (static_cast<unsigned char>(c) >= 32) s[out++] = c;
    s.resize(out);
  }
}

bool cut_at(reader_lines_t& lines, const char* marks)
{
  bool changed = false;
  for (auto& line : lines) {
    const std::size_t at = line.text.find_first_of(marks);
    if (at == std::string::npos) continue;
    line.text.resize(at);
    changed = true;
  }
  return changed;
}

// Every "--" past the first character starts a line of its own.
bool split_at_dashes(reader_lines_t& lines)
{
  bool changed = false;
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    const std::size_t at = it->text.find("--", 1);
    if (at == std::string::npos) continue;
    reader_line_t rest{it->text.substr(at), it->depth};
    it->text.resize(at);
    lines.insert(std::next(it), std::move(rest));
    changed = true;
  }
  return changed;
}

// A line that does not begin with "--" continues the line before it; with no
// line before it, it is dropped.
bool join_continuations(reader_lines_t& lines)
{
  bool changed = false;
  auto it = lines.begin();
  while (it != lines.end()) {
    if (starts_with_dashes(it->text)) {
      ++it;
      continue;
    }
    changed = true;
    if (it == lines.begin()) {
      it = lines.erase(it);
      continue;
    }
    std::prev(it)->text += ' ';
    std::prev(it)->text += it->text;
    it = lines.erase(it);
  }
  return changed;
}

// Reads one physical line with its line feed; 0 at the end of the file.
// Stops reading a line as soon as it is too long, so that a file without line
// feeds (a device or a binary file named by mistake) cannot exhaust memory.
int read_physical_line(std::FILE* f, std::string* line, bool* too_long)
{
  line->clear();
  *too_long = false;
  for (int c; (c = std::getc(f)) != EOF;) {
    if (static_cast<long>(line->size()) >= INPUT_LINE_LENGTH) {
      *too_long = true;
      return 1;
    }
    line->push_back(static_cast<char>(c));
    if (c == '\n') return 1;
  }
  return line->empty() ? 0 : 1;
}

// Opens an included file for reading. Only a regular file is accepted: a
// FIFO or a device would block the reader or never end; anything else is
// a file that cannot be read (message 16). The file is opened
// without blocking and tested on the open descriptor, so that it cannot be
// exchanged between the test and the read.
std::FILE* open_include(const std::string& path)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path.c_str());
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path.c_str());
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  std::FILE* f = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, "r");
  if (!f) {
    ::close(fd);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path.c_str());
  }
  return f;
}

int read_file_lines(const std::string& path, int depth, reader_lines_t& lines, reader_lines_t::iterator after)
{
  std::FILE* f = open_include(path);
  if (!f) return 0;
  const auto position = std::next(after);
  std::string line;
  bool too_long = false;
  long number = 0;
  int ok = 1;
  while (read_physical_line(f, &line, &too_long)) {
    ++number;
    if (too_long) {
      const std::string reason =
          "line " + std::to_string(number) + " is longer than " + std::to_string(INPUT_LINE_LENGTH) + " characters";
      option_error_reason(path.c_str(), reason.c_str());
      ok = 0;
      break;
    }
    lines.insert(position, reader_line_t{line, depth});
  }
  if (ok && std::ferror(f)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path.c_str());
    ok = 0;
  }
  std::fclose(f);
  return ok;
}

std::string count_report(const std::string& line)
{
  return line + ": more than " + std::to_string(INPUT_INCLUDE_FILES) +
         " files included (does a file include itself?)";
}

std::string depth_report(const std::string& line)
{
  return line + ": files included more than " + std::to_string(INPUT_INCLUDE_DEPTH) +
         " levels deep (does a file include itself?)";
}

// Replaces every "--f" line by the lines of its file. The new lines are left
// for the next sweep, which first cleans them like every other line.
int resolve_includes(reader_lines_t& lines, long* included, bool* changed)
{
  auto it = lines.begin();
  while (it != lines.end()) {
    if (!option_line_is(it->text.c_str(), "--f")) {
      ++it;
      continue;
    }
    const std::vector<std::string> words = option_split_words(it->text.c_str());
    if (words.size() < 2) return option_error(it->text.c_str());
    if (it->depth >= INPUT_INCLUDE_DEPTH) return option_error(depth_report(it->text).c_str());
    if (words[1].size() >= static_cast<std::size_t>(INPUT_PATH_LENGTH))
      return option_error_reason(it->text.c_str(), "file name too long");
    // A file that includes itself twice doubles the input at every level.
    if (++*included > INPUT_INCLUDE_FILES) return option_error(count_report(it->text).c_str());
    auto following = std::next(it);
    std::string path = words[1];
    option_unmark_blanks(path);
    if (!read_file_lines(path, it->depth + 1, lines, it)) return 0;
    *changed = true;
    it = lines.erase(it);
    // Skip the lines just read.
    while (it != following) ++it;
  }
  return 1;
}

// One sweep of the reader; *changed tells whether it did anything besides
// removing control characters.
int sweep(reader_lines_t& lines, long* included, bool* changed)
{
  *changed = false;
  remove_control_characters(lines);
  if (cut_at(lines, "!")) *changed = true;
  if (split_at_dashes(lines)) *changed = true;
  if (join_continuations(lines)) *changed = true;
  if (cut_at(lines, "#%")) *changed = true;
  return resolve_includes(lines, included, changed);
}

int store_lines(const reader_lines_t& lines)
{
  list_t* tail = g_lines;
  while (tail && tail->next) tail = tail->next;
  for (const auto& line : lines) {
    char* text = strdup(line.text.c_str());
    list_t* added = nullptr;
    if (text) added = tail ? list_insert_after(tail, text) : list_push(nullptr, text);
    if (!added) {
      std::free(text);
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), line.text.size() + 1);
      return 0;
    }
    if (!tail) {
      g_lines = added;
      tail = added;
    } else {
      tail = tail->next;
    }
  }
  return 1;
}

}  // namespace

int global_read_input_args(int argc, char** argv)
{
  std::string text;
  for (int i = 1; i < argc; ++i) {
    text += argv[i] ? argv[i] : "";
    text += ' ';
  }
  reader_lines_t lines;
  lines.push_back(reader_line_t{std::move(text), 0});
  long included = 0;
  for (bool changed = true; changed;)
    if (!sweep(lines, &included, &changed)) return 0;
  return store_lines(lines);
}

int global_read_input(void* main_args)
{
  auto* args = static_cast<main_args_t*>(main_args);
  return global_read_input_args(args->argc, args->argv);
}
