/*
 * Reads cell renumbering tables and uses two of them to carry stored cell data from one numbering
 * to another. Each table row holds its own index k, the position of input cell k, and the input
 * number of the cell at position k. A conversion goes from an old position to the input number
 * through the first table, then to the new position through the second. Tables are checked in full
 * before they serve as indices, and results are written under temporary names that are renamed
 * once complete.
 */
#include "system/sys_uns_cnv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/file.h"
#include "core/global.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "system/sys_uns_file.h"

namespace {

inline constexpr std::uint32_t kKeyMark = 32;
// The readers report their two steps under this label.
inline constexpr const char* kProgress = "reading cnv files";

// The meaning of the number varies with the caller: a table row or record counted from 1, the row
// count found, or the expected mark. The 0 returned is the failure value, so callers can return
// this call directly.
int bad_format(const std::string& path, long where)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path.c_str(), where);
  return 0;
}

// Exactly three non-negative integers and nothing else on the line.
bool parse_line(const char* line, long v[3])
{
  int used = 0;
  // The blank before %n skips trailing white space, a carriage return included, so used stops at
  // the first leftover character. For "0 3 1 x" it is 6, where the x refuses the line. An empty
  // line fails too, as it yields no numbers.
  if (std::sscanf(line, "%ld %ld %ld %n", &v[0], &v[1], &v[2], &used) != 3) return false;
  return line[used] == '\0' && v[0] >= 0 && v[1] >= 0 && v[2] >= 0;
}

bool read_line(std::FILE* f, std::string* line)
{
  line->clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
  // A last line without a newline still counts, while a newline at the very end of the file adds
  // no empty line.
  return c != EOF || !line->empty();
}

}  // namespace

std::string cnv_temporary_name(const std::string& path) { return path + ".part~"; }

// Passing 0 for cells accepts a table of any length. The vectors are resized before the last
// checks, so their contents hold only when 1 is returned.
int cnv_read_columns(const char* path, std::uint32_t cells, std::vector<std::uint32_t>* position,
                     std::vector<std::uint32_t>* input)
{
  sys_uns_file_ptr f(file_fopen_regular(path, "r"));
  if (!f) return sys_uns_fail(file_open_read_message(), path);
  std::vector<long> rows[2];
  std::string line;
  long k = 0;
  while (read_line(f.get(), &line)) {
    long v[3];
    if (!parse_line(line.c_str(), v)) return sys_uns_fail(16, path);
    if (v[0] != k) return bad_format(path, k + 1);
    rows[0].push_back(v[1]);
    rows[1].push_back(v[2]);
    ++k;
  }
  // The loop ends alike on end of file and on a read error, so the two are told apart here.
  if (std::ferror(f.get())) return sys_uns_fail(16, path);
  const std::size_t n = rows[0].size();
  if (cells != 0 && n != cells) return bad_format(path, static_cast<long>(n));
  position->assign(n, 0);
  input->assign(n, 0);
  // The bounds must hold before the inverse check below, which uses one column to index the other.
  // That check also rules out duplicates: positions 2, 0, 1 need input numbers 1, 2, 0, and two
  // cells at one position could not both be found there.
  for (std::size_t i = 0; i < n; ++i) {
    if (rows[0][i] >= static_cast<long>(n) || rows[1][i] >= static_cast<long>(n))
      return bad_format(path, static_cast<long>(i + 1));
    (*position)[i] = static_cast<std::uint32_t>(rows[0][i]);
    (*input)[i] = static_cast<std::uint32_t>(rows[1][i]);
  }
  // Column 2 undoes column 1: the input number of the cell at position
  // pos(k) is k.
  for (std::size_t i = 0; i < n; ++i)
    if ((*input)[(*position)[i]] != i) return bad_format(path, static_cast<long>(i + 1));
  return 1;
}

// Column 0 gives the row index, 1 the position, and any other value the input number. The values
// are written only after the whole table has passed.
int cnv_read(const char* path, int column, std::uint32_t* values, std::uint32_t count)
{
  if (!values) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::size_t{0});
    return 0;
  }
  global_progress_start(kProgress);
  std::vector<std::uint32_t> position, input;
  if (!cnv_read_columns(path, count, &position, &input)) return 0;
  for (std::uint32_t i = 0; i < count; ++i) values[i] = column == 0 ? i : column == 1 ? position[i] : input[i];
  return 1;
}

// Takes opposite columns of the two files, so that values_b[values_a[p]] turns a position p of the
// first numbering into one of the second. If the second file fails, values_a is already filled.
int sys_uns_read_cnv(const char* path_a, const char* path_b, std::uint32_t* values_a, std::uint32_t* values_b,
                     std::uint32_t count)
{
  if (!values_a || !values_b) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::size_t{0});
    return 0;
  }
  global_progress_start(kProgress);
  std::vector<std::uint32_t> position, input;
  if (!cnv_read_columns(path_a, count, &position, &input)) return 0;
  std::copy(input.begin(), input.end(), values_a);
  global_progress(kProgress, 1, 2);
  if (!cnv_read_columns(path_b, count, &position, &input)) return 0;
  std::copy(position.begin(), position.end(), values_b);
  global_progress_done(kProgress, 2);
  return 1;
}

namespace {

struct header_t {
  std::uint32_t mark, reals, parts;
};

// Only the first three words are read, in the machine's byte order; the header written by
// convert_set has two more.
int read_header(const std::string& path, header_t* h)
{
  sys_uns_file_ptr f(file_fopen_regular(path.c_str(), "rb"));
  if (!f) return sys_uns_fail(file_open_read_message(), path);
  std::uint32_t v[3];
  if (std::fread(v, sizeof(v[0]), 3, f.get()) != 3) return sys_uns_fail(16, path);
  *h = {v[0], v[1], v[2]};
  if (h->mark != kKeyMark) return bad_format(path, kKeyMark);
  return 1;
}


// Closes a written file, reporting a failed flush as a failed write.
int close_written(sys_uns_file_ptr* f, const std::string& path)
{
  // The pointer gives up the file before closing, so that it is not closed a second time on
  // destruction.
  const int closed = std::fclose(f->release());
  return closed == 0 ? 1 : sys_uns_fail(17, path);
}

// Removes the temporary files of a conversion that did not complete.
struct temporaries_t {
  std::vector<std::string> paths;
  ~temporaries_t()
  {
    // After a successful rename the temporary name is gone, and removing it does nothing.
    for (const std::string& p : paths) std::remove(p.c_str());
  }
};

// One system's set: read, renumber, write under temporary names.
int convert_set(const std::string& in, const std::string& out, const std::vector<std::uint32_t>& from,
                const std::vector<std::uint32_t>& to)
{
  header_t h;
  if (!read_header(in, &h)) return 0;
  const auto n = static_cast<std::uint32_t>(from.size());
  const std::string out_part = out + "@1";
  const std::string tmp_part = cnv_temporary_name(out_part), tmp_header = cnv_temporary_name(out);
  // Declared before the file pointers, hence destroyed after them: on an early return the files
  // are closed before they are removed.
  temporaries_t temporaries{{tmp_part, tmp_header}};
  sys_uns_file_ptr part(file_fopen_new(tmp_part.c_str(), "wb"));
  if (!part) return sys_uns_fail(14, tmp_part);
  std::vector<double> reals(h.reals);
  // All input parts, numbered from 1, are merged into the single output part. Records keep their
  // order; only their cell numbers change.
  for (std::uint32_t k = 1; k <= h.parts; ++k) {
    const std::string in_part = in + "@" + std::to_string(k);
    sys_uns_file_ptr src(file_fopen_regular(in_part.c_str(), "rb"));
    if (!src) return sys_uns_fail(file_open_read_message(), in_part);
    for (long record = 1;; ++record) {
      std::uint32_t m;
      const std::size_t got = std::fread(&m, sizeof(m), 1, src.get());
      if (got == 0 && std::feof(src.get())) break;
      // A record is a cell number followed by h.reals doubles. One cut short within its reals, or
      // with a cell outside the table, is refused before m is used as an index.
      if (got != 1 || std::fread(reals.data(), sizeof(double), h.reals, src.get()) != h.reals || m >= n)
        return bad_format(in_part, record);
      // With from[2] = 5 and to[5] = 0, the record of cell 2 is written for cell 0.
      const std::uint32_t cell = to[from[m]];
      if (!sys_uns_write_all(part.get(), &cell, sizeof(cell), 1) || !sys_uns_write_all(part.get(), reals.data(), sizeof(double), h.reals))
        return sys_uns_fail(17, tmp_part);
    }
  }
  if (!close_written(&part, tmp_part)) return 0;
  sys_uns_file_ptr head(file_fopen_new(tmp_header.c_str(), "wb"));
  if (!head) return sys_uns_fail(14, tmp_header);
  // One part, with cell numbers running from 0 to n - 1: 0 and 99 for 100 cells.
  const std::uint32_t fields[5] = {kKeyMark, h.reals, 1, 0, n - 1};
  if (!sys_uns_write_all(head.get(), fields, sizeof(fields[0]), 5)) return sys_uns_fail(17, tmp_header);
  if (!close_written(&head, tmp_header)) return 0;
  // The part first, the header last: a header names only complete parts.
  if (std::rename(tmp_part.c_str(), out_part.c_str()) != 0) return sys_uns_fail(17, out_part);
  if (std::rename(tmp_header.c_str(), out.c_str()) != 0) return sys_uns_fail(17, out);
  return 1;
}

// Whether an output of the set S names one of the inputs.
bool names_an_input(const std::vector<std::string>& w, const std::string& system)
{
  // Names are compared as text, so two spellings of one path count as different. Besides the
  // tables and the input header, any name starting with the input's name and "@" is refused,
  // whatever its part number.
  const std::string out = w[4] + system, in = w[3] + system;
  for (const std::string& o : {out, out + "@1"}) {
    if (o == w[1] || o == w[2] || o == in) return true;
    if (o.compare(0, in.size() + 1, in + "@") == 0) return true;
  }
  return false;
}

// Words 1 and 2 are the tables, 3 and 4 the input and output prefixes, and each further word a
// set: with old_, new_ and flow, old_flow becomes new_flow.
int convert(const char* line)
{
  const std::vector<std::string> w = option_split_words(line);
  if (w.size() < 5) return option_error_reason(line, "missing parameters");
  global_progress_start(kProgress);
  std::vector<std::uint32_t> unused, from, to;
  if (!cnv_read_columns(w[1].c_str(), 0, &unused, &from)) return 0;
  global_progress(kProgress, 1, 2);
  if (!cnv_read_columns(w[2].c_str(), 0, &to, &unused)) return 0;
  if (to.size() != from.size()) return sys_uns_fail(16, w[2]);
  global_progress_done(kProgress, 2);
  // Every set is checked before the first is written. Sets already converted stay in place if a
  // later one fails.
  for (std::size_t s = 5; s < w.size(); ++s)
    if (names_an_input(w, w[s])) return option_error_word(line, w[s].c_str(), "output names an input");
  for (std::size_t s = 5; s < w.size(); ++s)
    if (!convert_set(w[3] + w[s], w[4] + w[s], from, to)) return 0;
  std::fputs("kavex file saved\n", stdout);
  return 1;
}

}  // namespace

// "done" is printed on failure as well; only the return value tells the outcome.
int cnv2cnv(const char* line)
{
  const int ok = convert(line);
  std::fputs("done\n", stdout);
  std::fflush(stdout);
  return ok;
}
