/*
 * Converts a STAR-CD text grid into binary vertex, cell, boundary, patch name and face files,
 * either whole or cut down to one cell table. The whole-grid route streams vertices, then cells,
 * then boundaries, because the later files name vertices by number and boundaries are bounded by
 * the cell count. The block route walks the text repeatedly, first renumbering and counting, then
 * writing, with its state in block_t. Both count faces per vertex before the faces are put
 * together. Converters return 1, or 0 once an error is reported; line and record readers return 1,
 * 0 at the end and -1 on error.
 */
#include "grid/str2bin.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/global.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/system_list.h"

namespace {

// Room for 1022 characters, the newline and the terminator; the message in line_reader_t::next
// quotes that length.
constexpr int kLineSize = 1024;
// The text of kBoundaryRecord quotes this limit too, so the two change together.
constexpr std::size_t kNameMax = 127;

// Takes the size that could not be had and returns 0, so that a caller can report and fail in one
// statement.
int report_memory(std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), bytes);
  return 0;
}

// Message 18 naming the file, the field that breaks the layout and the line.
int bad_format(const std::string& path, long line, const char* what)
{
  const std::string text = path + " - " + what;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, text.c_str(), line);
  return 0;
}

// The fields of the STAR-CD text files, by their fixed columns (counted
// from 1): a vertex line is its number in 1-15 and x, y, z in 16-31, 32-47
// and 48-63; a cell line its number in 1-15, eight vertex numbers in nine
// columns each from 16 (16-24, 25-33, ..., 79-87) and its table (block) in
// 88-96. Boundary lines are words: number, four vertices, one or two
// integers and the patch name.
constexpr const char* kVertexFields[4] = {"vertex number (columns 1-15)", "x (columns 16-31)", "y (columns 32-47)",
                                          "z (columns 48-63)"};
// Entry k names columns 16 + 9k to 24 + 9k, the same range parse_cell reads for vertex k.
constexpr const char* kCellVertexFields[8] = {
    "vertex 1 of the cell (columns 16-24)", "vertex 2 of the cell (columns 25-33)",
    "vertex 3 of the cell (columns 34-42)", "vertex 4 of the cell (columns 43-51)",
    "vertex 5 of the cell (columns 52-60)", "vertex 6 of the cell (columns 61-69)",
    "vertex 7 of the cell (columns 70-78)", "vertex 8 of the cell (columns 79-87)"};
constexpr const char* kCellNumber = "cell number (columns 1-15)";
constexpr const char* kCellTable = "cell table (columns 88-96)";
constexpr const char* kCellOrder = "cell number, which must be its line's number";
constexpr const char* kCellUnknownVertex = "a vertex of the cell that is not in the vertex file";
constexpr const char* kCellShape = "the cell's vertices, which make no cell shape";
constexpr const char* kCellFaceShared = "a face of the cell that more than two cells share";
constexpr const char* kBoundaryRecord =
    "boundary record (number, four vertices, one or two integers and a patch name of at most 127 characters)";
constexpr const char* kBoundaryOrder = "boundary number, which must be its record's position";
constexpr const char* kBoundaryUnknownVertex = "a vertex of the boundary face that is not in the vertex file";
constexpr const char* kBoundaryFace = "a boundary face that is not the face of exactly one cell";

// Serves two cases: a count that reaches the 32-bit limit, and a vertex file whose lines do not
// agree with the numbering the block route relies on.
int out_of_bounds(const std::string& path)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, path.c_str());
  return 0;
}

// Compares characters directly, which is independent of the locale and well defined for negative
// char values, unlike a bare isspace call.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The result still points into the caller's text; a field of blanks becomes empty.
std::string_view trim(std::string_view s)
{
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// A number is the whole field: "12x" or an empty field is no number.
bool parse_long(std::string_view field, long* out)
{
  field = trim(field);
  // An empty field has to be refused here, because strtol would read it as 0 and leave end on the
  // terminator. The length limit keeps the copy within text, which is needed as a view carries no
  // terminator.
  if (field.empty() || field.size() > 30) return false;
  char text[32];
  std::memcpy(text, field.data(), field.size());
  text[field.size()] = '\0';
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // errno catches a value too large for long; the end test catches trailing characters such as the
  // x of "12x".
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

bool parse_double(std::string_view field, double* out)
{
  field = trim(field);
  if (field.empty() || field.size() > 60) return false;
  char text[64];
  std::memcpy(text, field.data(), field.size());
  text[field.size()] = '\0';
  // Checked ahead of strtod, which on its own also takes hexadecimal numbers, inf and nan.
  if (!option_is_decimal(text)) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // ERANGE is set for overflow and may be set for underflow. An overflow returns a huge value and
  // is refused, while 1e-400 returns something close to zero and is kept.
  if (errno == ERANGE && std::fabs(v) > 1.0) return false;
  if (*end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Columns first..last, counted from 1; what the line holds of them.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last)
{
  // A line that ends before the field yields an empty view, which the number parsers refuse.
  if (line.size() < first) return {};
  // Columns 16 to 31 of a line of 20 characters give characters 16 to 20.
  return line.substr(first - 1, std::min(last, line.size()) - (first - 1));
}

// Text lines of an input file, newline removed; a line that does not fit
// the buffer is a format error.
class line_reader_t {
 public:
  int open(const std::string& path)
  {
    path_ = path;
    // The count restarts with each open, which bnd_reader_t needs because it opens its file twice.
    line_ = 0;
    return stream_.open_read(path, true);
  }
  // 1: a line; 0: end of file; -1: reported error.
  int next(std::string_view* out)
  {
    // Refills buffer_, so a view handed out by the previous call is no longer valid. A failed read
    // may be the end of the file or an error, and ferror tells which.
    if (!stream_.gets(buffer_, kLineSize)) {
      if (std::ferror(stream_.file())) {
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path_.c_str());
        return -1;
      }
      return 0;
    }
    ++line_;
    std::size_t n = std::strlen(buffer_);
    // A missing newline is accepted on the last line of the file; anywhere else it means that the
    // buffer was full before the line ended.
    if (n > 0 && buffer_[n - 1] == '\n') {
      --n;
    } else if (!std::feof(stream_.file())) {
      bad_format(path_, line_, "a line longer than 1022 characters");
      return -1;
    }
    *out = std::string_view(buffer_, n);
    return 1;
  }
  long line() const { return line_; }
  const std::string& path() const { return path_; }
  int close() { return stream_.close(); }

 private:
  grid_stream_t stream_;
  std::string path_;
  long line_ = 0;
  char buffer_[kLineSize];
};

struct star_vertex_t {
  long number;
  double xyz[3];
};

// The field of the line that does not read, or null.
const char* parse_vertex(std::string_view line, star_vertex_t* v)
{
  if (!parse_long(columns(line, 1, 15), &v->number)) return kVertexFields[0];
  for (int a = 0; a < 3; ++a) {
    // The coordinates start in columns 16, 32 and 48, each 16 columns wide.
    const std::size_t first = 16 + 16 * static_cast<std::size_t>(a);
    if (!parse_double(columns(line, first, first + 15), &v->xyz[a])) return kVertexFields[1 + a];
  }
  return nullptr;
}

// The vertices are numbers as the file writes them; they become 0-based indexes through
// vertex_numbers_t or, on the block route, through node_idx.
struct star_cell_t {
  long number;
  long vertex[8];
  long table;
};

// The field of the line that does not read, or null.
const char* parse_cell(std::string_view line, bool with_table, star_cell_t* c)
{
  if (!parse_long(columns(line, 1, 15), &c->number)) return kCellNumber;
  for (std::size_t k = 0; k < 8; ++k)
    if (!parse_long(columns(line, 16 + 9 * k, 24 + 9 * k), &c->vertex[k])) return kCellVertexFields[k];
  c->table = 0;
  // Without with_table the columns are not looked at, so a whole-grid conversion accepts cell
  // lines that carry no table.
  if (with_table && !parse_long(columns(line, 88, 96), &c->table)) return kCellTable;
  return nullptr;
}

// The name points into the reader's line buffer, so it must be used or copied before the next
// record is read.
struct star_bnd_t {
  long number;
  long vertex[4];
  std::string_view name;
};

// Counts all the words but stores no more than max of them, so a line with too many words shows up
// as a count above the expected one.
std::size_t split_words(std::string_view line, std::string_view* words, std::size_t max)
{
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::size_t j = i;
    while (j < line.size() && !is_blank(line[j])) ++j;
    if (n < max) words[n] = line.substr(i, j - i);
    ++n;
    i = j;
  }
  return n;
}

// Boundary records: number, four vertices, one or two skipped integers and
// the patch name, one record per line. The first line tells how many
// integers are skipped: six integers and two more words mean two.
class bnd_reader_t {
 public:
  int open(const std::string& path)
  {
    skipped_ = 2;
    if (!lines_.open(path)) return 0;
    std::string_view first;
    const int r = lines_.next(&first);
    if (r < 0) return 0;
    if (r == 1) {
      std::string_view w[8];
      long dummy;
      // "1 10 11 12 13 1 0 WALL" has eight words of which six are integers, so two integers are
      // skipped; "1 10 11 12 13 1 WALL" has seven words, so one is.
      bool six = split_words(first, w, 8) >= 8;
      for (int k = 0; six && k < 6; ++k) six = parse_long(w[k], &dummy);
      skipped_ = six ? 2 : 1;
    }
    lines_.close();
    return lines_.open(path);
  }
  // 1: a record; 0: end of file; -1: reported error.
  int next(star_bnd_t* b)
  {
    for (;;) {
      std::string_view line;
      const int r = lines_.next(&line);
      if (r <= 0) return r;
      std::string_view w[9];
      const std::size_t n = split_words(line, w, 9);
      // Blank lines are passed over but still count in line(), so a record's position and its line
      // number can differ.
      if (n == 0) continue;
      // The number, the four vertices and the name make six words, plus the skipped integers. A
      // patch name that contains a blank changes the count and is refused.
      const std::size_t expected = 6 + static_cast<std::size_t>(skipped_);
      long skip;
      bool ok = n == expected && parse_long(w[0], &b->number);
      for (int k = 0; ok && k < 4; ++k) ok = parse_long(w[1 + k], &b->vertex[k]);
      for (int k = 0; ok && k < skipped_; ++k) ok = parse_long(w[5 + k], &skip);
      if (ok) b->name = w[expected - 1];
      if (!ok || b->name.size() > kNameMax) {
        bad_format(lines_.path(), lines_.line(), kBoundaryRecord);
        return -1;
      }
      return 1;
    }
  }
  long line() const { return lines_.line(); }
  const std::string& path() const { return lines_.path(); }
  int close() { return lines_.close(); }

 private:
  line_reader_t lines_;
  int skipped_ = 2;
};

// Distinct patch names in order of first use, written to ".nam+32" as they come.
class name_table_t {
 public:
  int open(const std::string& path) { return stream_.open_write(path, true); }
  // Patch index of the name; 0 on a write failure.
  int index(std::string_view name, std::uint32_t* out)
  {
    const std::string key(name);
    auto it = map_.find(key);
    if (it != map_.end()) {
      *out = it->second;
      return 1;
    }
    // The map's size before the insertion is the 0-based line the name takes in the file. WALL,
    // INLET, WALL gives 0, 1, 0 and writes two lines.
    const std::uint32_t next = static_cast<std::uint32_t>(map_.size());
    if (!stream_.printf("%s\n", key.c_str())) return 0;
    map_.emplace(key, next);
    *out = next;
    return 1;
  }
  int close() { return stream_.close(); }

 private:
  grid_stream_t stream_;
  std::unordered_map<std::string, std::uint32_t> map_;
};

// The input is a common prefix: "wing" stands for wing.vrt, wing.cel and wing.bnd.
struct paths_t {
  std::string vrt, cel, bnd;
  explicit paths_t(const char* input)
      : vrt(std::string(input) + ".vrt"), cel(std::string(input) + ".cel"), bnd(std::string(input) + ".bnd")
  {
  }
};

// ---- whole grid -------------------------------------------------------

// The vertex numbers of a ".vrt" file. Exported grids often number their
// vertices with gaps or out of order; cells and boundary faces name vertices
// by number, and the binary vertex file holds them in line order, so every
// number is mapped to its line. A file numbered 1..N in order needs no table.
class vertex_numbers_t {
 public:
  void add(long number)
  {
    const std::uint32_t line = count_++;
    // As long as line k carries number k + 1, the number itself gives the index and nothing is
    // stored.
    if (in_order_ && number == static_cast<long>(line) + 1) return;
    // The first number out of order builds the table for the lines before it, whose numbers are
    // known to be 1 to line. With 1, 2, 5 the third call stores (1, 0) and (2, 1), and then (5,
    // 2). Allocation can throw here, and convert_vertices catches it.
    if (in_order_) {
      in_order_ = false;
      table_.reserve(std::size_t(count_) + 1);
      for (std::uint32_t k = 0; k < line; ++k) table_.push_back({static_cast<long>(k) + 1, k});
    }
    table_.push_back({number, line});
  }

  // Sorts the table; the line of a number given twice in *duplicate (1-based).
  bool finish(long* duplicate)
  {
    if (in_order_) return true;
    // Sorting brings equal numbers together and puts the table in the order index_of searches, so
    // finish must run after the last add and before the first lookup.
    std::sort(table_.begin(), table_.end());
    // Of two lines with the same number the later one is reported.
    for (std::size_t k = 1; k < table_.size(); ++k)
      if (table_[k].first == table_[k - 1].first) {
        *duplicate = static_cast<long>(std::max(table_[k].second, table_[k - 1].second)) + 1;
        return false;
      }
    return true;
  }

  // The 0-based vertex of a number; false for a number no line carries.
  bool index_of(long number, std::uint32_t* index) const
  {
    if (in_order_) {
      if (number < 1 || number > static_cast<long>(count_)) return false;
      *index = static_cast<std::uint32_t>(number - 1);
      return true;
    }
    // Index 0 is the smallest second member, so the search lands on the entry of this number if
    // there is one, or else on the next larger number or the end.
    const auto it = std::lower_bound(table_.begin(), table_.end(), std::pair<long, std::uint32_t>{number, 0});
    if (it == table_.end() || it->first != number) return false;
    *index = it->second;
    return true;
  }

  std::uint32_t count() const { return count_; }

 private:
  bool in_order_ = true;
  std::uint32_t count_ = 0;
  // Pairs of number and 0-based line; empty as long as in_order_ holds.
  std::vector<std::pair<long, std::uint32_t>> table_;
};

// A grid needs vertices and cells; an empty input file would otherwise
// convert into a grid of nothing that every later run reads.
int empty_grid(const std::string& path, const char* what)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, path.c_str(), what);
  return 0;
}

int convert_vertices(const paths_t& in, const char* out, vertex_numbers_t* numbers)
{
  line_reader_t lines;
  grid_stream_t vrt;
  if (!lines.open(in.vrt) || !vrt.open_write(uns_path(out, UNS_SUFFIX_VRT))) return 0;
  global_progress_start("str2bin start");
  std::uint64_t count = 0;
  long last = 0;
  std::string_view line;
  int r;
  while ((r = lines.next(&line)) == 1) {
    star_vertex_t v;
    if (const char* field = parse_vertex(line, &v)) return bad_format(in.vrt, lines.line(), field);
    // The count is 64 bits wide and stops short of the 32-bit maximum, so the 32-bit line counter
    // in vertex_numbers_t cannot wrap.
    if (++count >= UINT32_MAX) return out_of_bounds(in.vrt);
    if (!vrt.write_real(v.xyz, 3)) return 0;
    try {
      numbers->add(v.number);
    } catch (const std::bad_alloc&) {
      return report_memory(std::size_t(count) * sizeof(std::pair<long, std::uint32_t>));
    }
    last = v.number;
    global_progress("saving new vrt+ file", static_cast<std::uint32_t>(count), 0);
  }
  // The closes are checked as well, because buffered output may fail to reach the disk as late as
  // that.
  if (r < 0 || !lines.close() || !vrt.close()) return 0;
  global_progress_done("vrt+ file saved", static_cast<std::uint32_t>(last));
  long duplicate = 0;
  // Duplicates come to light once all numbers are known, so this error is reported after the
  // binary vertices have been written. The line in the message is the one finish found.
  if (!numbers->finish(&duplicate)) return bad_format(in.vrt, duplicate, "vertex number given twice");
  if (count == 0) return empty_grid(in.vrt, "the grid has no vertices");
  return 1;
}

// A cell line's vertex numbers mapped to their vertices.
bool cell_record(const star_cell_t& c, const vertex_numbers_t& numbers, std::uint32_t record[8])
{
  // Repeated vertices map to repeated indexes, which keeps the collapsed corners of a cell in
  // place.
  for (int k = 0; k < 8; ++k)
    if (!numbers.index_of(c.vertex[k], &record[k])) return false;
  return true;
}

int convert_cells(const paths_t& in, const char* out, const vertex_numbers_t& numbers, uns_face_index_t* index,
                  std::uint32_t* ncells)
{
  line_reader_t lines;
  grid_stream_t cel;
  if (!lines.open(in.cel) || !cel.open_write(uns_path(out, UNS_SUFFIX_CEL))) return 0;
  global_progress_start("str2bin start");
  std::uint64_t count = 0, cell_faces = 0;
  std::string_view line;
  int r;
  while ((r = lines.next(&line)) == 1) {
    star_cell_t c;
    std::uint32_t record[8];
    std::uint32_t fn[6][4], fc[6], nf, nodes[8], nn;
    if (const char* field = parse_cell(line, false, &c)) return bad_format(in.cel, lines.line(), field);
    // Cell numbers must run 1, 2, 3 with the lines, so the position of a record in the binary file
    // is the cell's number less one.
    if (c.number != lines.line()) return bad_format(in.cel, lines.line(), kCellOrder);
    if (!cell_record(c, numbers, record)) return bad_format(in.cel, lines.line(), kCellUnknownVertex);
    // Splits the cell into nf faces, with the nodes of face f in fn[f] and their count in fc[f].
    if (!uns_star_cell_faces(record, fn, fc, &nf, nodes, &nn)) return bad_format(in.cel, lines.line(), kCellShape);
    if (++count >= UINT32_MAX) return out_of_bounds(in.cel);
    cell_faces += nf;
    // The sum of the faces over all cells must also stay within 32 bits, a limit reached well
    // before the one on cells: hexahedra add six each.
    if (cell_faces >= UINT32_MAX) return out_of_bounds(in.cel);
    if (!cel.write_uint(record, 8)) return 0;
    // This pass tallies faces per vertex and stores none; the faces are put together later from
    // these counts.
    for (std::uint32_t f = 0; f < nf; ++f)
      if (!uns_face_count_slot(index, fc[f], fn[f], in.cel.c_str())) return 0;
    global_progress("saving new cel+ file", static_cast<std::uint32_t>(count), 0);
  }
  if (r < 0 || !lines.close() || !cel.close()) return 0;
  global_progress_done("cel+ file saved", static_cast<std::uint32_t>(count));
  *ncells = static_cast<std::uint32_t>(count);
  if (count == 0) return empty_grid(in.cel, "the grid has no cells");
  return 1;
}

int convert_boundaries(const paths_t& in, const char* out, const vertex_numbers_t& numbers, std::uint32_t ncells,
                       uns_face_index_t* index, std::uint32_t* nbnd)
{
  bnd_reader_t records;
  name_table_t names;
  grid_stream_t bnd;
  if (!records.open(in.bnd) || !names.open(uns_path(out, UNS_SUFFIX_NAM)) ||
      !bnd.open_write(uns_path(out, UNS_SUFFIX_BND)))
    return 0;
  global_progress_start("str2bin start");
  std::uint64_t count = 0;
  star_bnd_t b;
  int r;
  while ((r = records.next(&b)) == 1) {
    uns_bnd_rec_t rec;
    // Compared with the number of records so far and not with the line, since blank lines are
    // passed over.
    if (b.number != static_cast<long>(count) + 1) return bad_format(in.bnd, records.line(), kBoundaryOrder);
    for (int k = 0; k < 4; ++k)
      if (!numbers.index_of(b.vertex[k], &rec.node[k])) return bad_format(in.bnd, records.line(), kBoundaryUnknownVertex);
    // Cells and boundary records together must fit in 32 bits, as a ghost number is a cell number
    // beyond the last cell.
    if (++count + ncells >= UINT32_MAX) return out_of_bounds(in.bnd);
    // A boundary record is counted with four nodes, and a triangle repeats one of them.
    if (!uns_face_count_slot(index, 4, rec.node, in.bnd.c_str())) return 0;
    if (!names.index(b.name, &rec.patch)) return 0;
    if (!bnd.write(&rec, sizeof rec)) return 0;
    global_progress("saving new bnd+ file", static_cast<std::uint32_t>(count), 0);
  }
  if (r < 0 || !records.close() || !names.close() || !bnd.close()) return 0;
  global_progress_done("bnd+ file saved", static_cast<std::uint32_t>(count));
  *nbnd = static_cast<std::uint32_t>(count);
  return 1;
}

int finish_counts(const char* out, std::uint32_t nv, std::uint32_t ncells, std::uint32_t nbnd)
{
  // The count file is optional: when system_count(1) is 0 nothing is written and the conversion
  // still succeeds.
  if (system_count(1) == 0) return 1;
  return str2bin_write_counts(out, nv, ncells, nbnd);
}

}  // namespace

int str2bin_convert(const char* input, const char* output)
{
  const paths_t in(input);
  uns_face_index_t index;
  vertex_numbers_t numbers;
  if (!convert_vertices(in, output, &numbers)) return 0;
  const std::uint32_t nv = numbers.count();
  std::uint32_t ncells = 0, nbnd = 0;
  try {
    // One count per vertex, zeroed before the cells and boundaries add to it; this needs the
    // vertex count, so the vertices are converted first.
    index.count.assign(nv, 0);
  } catch (const std::bad_alloc&) {
    return report_memory(std::size_t(nv) * 2);
  }
  if (!convert_cells(in, output, numbers, &index, &ncells)) return 0;
  if (!convert_boundaries(in, output, numbers, ncells, &index, &nbnd)) return 0;
  const uns_assembly_t assembly{output, ncells, nbnd, uns_star_cell_faces, in.cel.c_str(), in.bnd.c_str(), UNS_UNMATCHED_REFUSE_STAR};
  if (!uns_face_assemble(&assembly, &index)) return 0;
  return finish_counts(output, nv, ncells, nbnd);
}

// Reads the binary cells and boundaries back and counts, for each vertex, the records that use it.
// It must run after both files are written and closed.
int str2bin_write_counts(const char* prefix, std::uint32_t nnodes, std::uint32_t ncells, std::uint32_t nbnd)
{
  std::vector<std::uint32_t> counts(nnodes, 0);
  auto add = [&](const std::uint32_t* record, int n, const std::string& path) {
    for (int k = 0; k < n; ++k) {
      // A corner repeated right after itself counts once: the record 5 6 7 7 1 2 3 3 adds one to
      // vertex 7 and one to vertex 3.
      if (k > 0 && record[k] == record[k - 1]) continue;
      // Tested before the index is used on counts. The line in the message is 0 because a binary
      // file has no lines.
      if (record[k] >= nnodes) return bad_format(path, 0, "a vertex beyond the grid's count");
      ++counts[record[k]];
    }
    return 1;
  };
  grid_stream_t cel, bnd, cnt;
  if (!cel.open_read(uns_path(prefix, UNS_SUFFIX_CEL))) return 0;
  for (std::uint32_t i = 0; i < ncells; ++i) {
    std::uint32_t record[8];
    if (!cel.read_uint(record, 8) || !add(record, 8, cel.path())) return 0;
  }
  if (!cel.close() || !bnd.open_read(uns_path(prefix, UNS_SUFFIX_BND))) return 0;
  for (std::uint32_t i = 0; i < nbnd; ++i) {
    uns_bnd_rec_t rec;
    if (!bnd.read(&rec, sizeof rec) || !add(rec.node, 4, bnd.path())) return 0;
  }
  if (!bnd.close() || !cnt.open_write(uns_path(prefix, UNS_SUFFIX_CNT))) return 0;
  return cnt.write_uint(counts.data(), counts.size()) && cnt.close();
}

// ---- one cell-table block ----------------------------------------------

namespace {

// First slot holding the smallest node, then forward (cyclically) to the
// first slot holding another node: that node tells the winding.
std::uint32_t winding_node(const std::uint32_t slots[4])
{
  // Starting at the smallest node makes the answer independent of the slot a face starts in. 7 3 5
  // 9 gives 5, and the same face reversed, 9 5 3 7, gives 7. Four equal slots give that node
  // itself.
  const std::uint32_t m = uns_face_min_node(slots);
  int i = 0;
  while (slots[i] != m) ++i;
  for (int step = 1; step < 4; ++step) {
    const std::uint32_t v = slots[(i + step) % 4];
    if (v != m) return v;
  }
  return m;
}

// Tests one direction only, in any order: the triangle 1 2 3 3 is also contained in the
// quadrilateral 1 2 3 4.
bool face_contains(const uns_face_rec_t& face, const std::uint32_t slots[4])
{
  for (int k = 0; k < 4; ++k) {
    const std::uint32_t v = slots[k];
    if (face.node[0] != v && face.node[1] != v && face.node[2] != v && face.node[3] != v) return false;
  }
  return true;
}

// What the steps of a block conversion hand on to one another. str2bin_convert_block fixes their
// order, and a step relies on the fields filled by those before it.
struct block_t {
  const paths_t* in;
  const char* out;
  long number;
  std::uint32_t nv = 0;
  // Indexed by the vertex number of the file; -1 for a vertex off the block, otherwise its new
  // 0-based index.
  std::vector<std::int64_t> node_idx;
  std::uint32_t nnew = 0;
  std::uint32_t ncells = 0;
  // Sum of faces over the block's cells, so a face between two of them counts twice.
  std::uint64_t cell_faces = 0;
  std::uint32_t nrec = 0;    // records of the boundary file
  std::uint32_t nbnd_on = 0; // records that lie on the block
  std::uint32_t nbnd = 0;    // records written
  uns_face_index_t index;
  std::vector<uns_face_rec_t> faces;
  // Indexed by record number from 1; set to 1 for a record that holds a face once all have
  // competed.
  std::vector<std::uint8_t> won;
};

int block_count_vertices(block_t* b)
{
  line_reader_t lines;
  if (!lines.open(b->in->vrt)) return 0;
  std::uint64_t count = 0;
  std::string_view line;
  int r;
  while ((r = lines.next(&line)) == 1)
    if (++count >= UINT32_MAX) return out_of_bounds(b->in->vrt);
  if (r < 0 || !lines.close()) return 0;
  b->nv = static_cast<std::uint32_t>(count);
  try {
    // One extra slot lets vertex numbers 1 to nv index the array directly; slot 0 stays at -1.
    b->node_idx.assign(std::size_t(b->nv) + 1, -1);
    // Sized for the vertices of the whole file, because how many the block uses is not known yet.
    b->index.count.assign(b->nv, 0);
  } catch (const std::bad_alloc&) {
    return report_memory((std::size_t(b->nv) + 1) * 10);
  }
  return 1;
}

// Walks the cells of the block in file order; fn(cell line, line number).
template <typename Fn>
int block_walk_cells(block_t* b, const char* running, Fn fn)
{
  line_reader_t lines;
  if (!lines.open(b->in->cel)) return 0;
  global_progress_start("str2bin start");
  std::string_view line;
  int r;
  while ((r = lines.next(&line)) == 1) {
    star_cell_t c;
    if (const char* field = parse_cell(line, true, &c)) return bad_format(b->in->cel, lines.line(), field);
    // Lines of other tables have been parsed by now, so an unreadable field anywhere in the file
    // stops the conversion, while the vertex range is checked for the block's cells.
    if (c.table != b->number) continue;
    // The numbers index node_idx directly in the callbacks, so they are checked before fn runs.
    // The block route thus needs vertices numbered 1 to nv.
    for (long v : c.vertex)
      if (v < 1 || v > static_cast<long>(b->nv)) return bad_format(b->in->cel, lines.line(), kCellUnknownVertex);
    // The callback has reported its own error, so none is added here.
    if (!fn(c, lines.line())) return 0;
    global_progress(running, static_cast<std::uint32_t>(lines.line()), 0);
  }
  return r == 0 && lines.close();
}

int block_select_vertices(block_t* b)
{
  if (!block_walk_cells(b, "couting new vertexes", [&](const star_cell_t& c, long) {
        for (long v : c.vertex) b->node_idx[static_cast<std::size_t>(v)] = 0;
        return 1;
      }))
    return 0;
  // Numbers the marked vertices in ascending order: a block that uses 4, 7 and 9 gets 0, 1 and 2.
  // block_write_vertices writes them in the same order.
  std::uint32_t next = 0;
  for (std::int64_t& idx : b->node_idx)
    if (idx >= 0) idx = next++;
  b->nnew = next;
  return 1;
}

// Valid once block_select_vertices has run. It marked every vertex of these same cells, so no -1
// is converted here.
bool block_record(const block_t* b, const star_cell_t& c, std::uint32_t record[8])
{
  for (int k = 0; k < 8; ++k) record[k] = static_cast<std::uint32_t>(b->node_idx[static_cast<std::size_t>(c.vertex[k])]);
  return true;
}

int block_count_cells(block_t* b)
{
  std::uint64_t count = 0;
  if (!block_walk_cells(b, "saving new cel+ file", [&](const star_cell_t& c, long line) {
        std::uint32_t record[8], fn[6][4], fc[6], nf, nodes[8], nn;
        block_record(b, c, record);
        // The number is compared with the line in the whole file, not with the position within the
        // block.
        if (c.number != line) return bad_format(b->in->cel, line, kCellOrder);
        if (!uns_star_cell_faces(record, fn, fc, &nf, nodes, &nn)) return bad_format(b->in->cel, line, kCellShape);
        if (++count >= UINT32_MAX) return out_of_bounds(b->in->cel);
        b->cell_faces += nf;
        if (b->cell_faces >= UINT32_MAX) return out_of_bounds(b->in->cel);
        for (std::uint32_t f = 0; f < nf; ++f)
          if (!uns_face_count_slot(&b->index, fc[f], fn[f], b->in->cel.c_str())) return 0;
        return 1;
      }))
    return 0;
  global_progress_done("cel+ file saved", static_cast<std::uint32_t>(count));
  b->ncells = static_cast<std::uint32_t>(count);
  // No line carries the requested table, which is an error and not an empty grid.
  if (b->ncells == 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 19, b->in->cel.c_str(), static_cast<int>(b->number));
    return 0;
  }
  return 1;
}

// Walks the boundary records (numbers checked, vertices in 0..nv);
// fn(record, mapped slots, on block).
template <typename Fn>
int block_walk_boundaries(block_t* b, Fn fn)
{
  bnd_reader_t records;
  if (!records.open(b->in->bnd)) return 0;
  star_bnd_t rec;
  // Counts all the records of the file, on the block or off it.
  long expected = 1;
  int r;
  while ((r = records.next(&rec)) == 1) {
    if (rec.number != expected++) return bad_format(b->in->bnd, records.line(), kBoundaryOrder);
    std::uint32_t slots[4];
    bool on = true;
    for (int k = 0; k < 4; ++k) {
      // Vertex 0 passes this test; node_idx[0] is -1, so such a record is off the block.
      if (rec.vertex[k] < 0 || rec.vertex[k] > static_cast<long>(b->nv))
        return bad_format(b->in->bnd, records.line(), kBoundaryUnknownVertex);
      const std::int64_t idx = b->node_idx[static_cast<std::size_t>(rec.vertex[k])];
      on = on && idx >= 0;
      // The 0 is a filler and also a valid index, so a callback must check that the record is on
      // the block, or has won a face, before it uses the slots.
      slots[k] = idx >= 0 ? static_cast<std::uint32_t>(idx) : 0;
    }
    if (!fn(rec, slots, on, records.line())) return 0;
  }
  return r == 0 && records.close();
}

int block_count_boundaries(block_t* b)
{
  std::uint64_t nrec = 0, on_block = 0;
  if (!block_walk_boundaries(b, [&](const star_bnd_t&, const std::uint32_t* slots, bool on, long) {
        // Records off the block count towards the limit too, because provisional ghosts are ncells
        // plus the record's number in the whole file.
        if (++nrec + b->ncells >= UINT32_MAX) return out_of_bounds(b->in->bnd);
        if (!on) return 1;
        ++on_block;
        return uns_face_count_slot(&b->index, 4, slots, b->in->bnd.c_str());
      }))
    return 0;
  b->nrec = static_cast<std::uint32_t>(nrec);
  b->nbnd_on = static_cast<std::uint32_t>(on_block);
  return 1;
}

int block_write_cells(block_t* b)
{
  grid_stream_t cel;
  // Comes after all cells and boundary records on the block are counted, and before uns_face_add
  // and str2bin_add_face_ghost use the index.
  if (!uns_face_index_build(&b->index, b->in->cel.c_str())) return 0;
  try {
    // A face is met twice, by two cells or by a cell and a boundary record, hence the half. Two
    // hexahedra that share a face and are closed by 10 records give (12 + 10) / 2 = 11 faces.
    b->faces.reserve((b->cell_faces + b->nbnd_on) / 2 + 1);
  } catch (const std::bad_alloc&) {
    return report_memory(((b->cell_faces + b->nbnd_on) / 2 + 1) * sizeof(uns_face_rec_t));
  }
  if (!cel.open_write(uns_path(b->out, UNS_SUFFIX_CEL))) return 0;
  std::uint32_t cell = 0;
  if (!block_walk_cells(b, "saving new cel+ file", [&](const star_cell_t& c, long line) {
        std::uint32_t record[8], fn[6][4], fc[6], nf, nodes[8], nn;
        block_record(b, c, record);
        // The result is not tested because block_count_cells has accepted the shape of these same
        // cells.
        uns_star_cell_faces(record, fn, fc, &nf, nodes, &nn);
        if (!cel.write_uint(record, 8)) return 0;
        for (std::uint32_t f = 0; f < nf; ++f) {
          const uns_face_add_e r = uns_face_add(fc[f], fn[f], &b->faces, cell, &b->index);
          // Both results mean that the face cannot take this cell; the line of the offending cell
          // goes into the message.
          if (r == UNS_FACE_TAKEN || r == UNS_FACE_OVERFLOW) return bad_format(b->in->cel, line, kCellFaceShared);
        }
        ++cell;
        return 1;
      }))
    return 0;
  if (!cel.close()) return 0;
  global_progress_done("cel+ file saved", cell);
  return 1;
}

int block_write_vertices(block_t* b)
{
  line_reader_t lines;
  grid_stream_t vrt;
  if (!lines.open(b->in->vrt) || !vrt.open_write(uns_path(b->out, UNS_SUFFIX_VRT))) return 0;
  global_progress_start("str2bin start");
  std::string_view line;
  int r;
  while ((r = lines.next(&line)) == 1) {
    const long n = lines.line();
    // The file has more lines than the first pass counted, and node_idx ends at nv.
    if (n > static_cast<long>(b->nv)) return out_of_bounds(b->in->vrt);
    // Lines off the block are skipped before they are parsed, so their fields are not checked.
    if (b->node_idx[static_cast<std::size_t>(n)] < 0) continue;
    star_vertex_t v;
    if (const char* field = parse_vertex(line, &v)) return bad_format(b->in->vrt, n, field);
    // node_idx was looked up by line, which is right if the vertex's number is its line.
    if (v.number != n) return out_of_bounds(b->in->vrt);
    if (!vrt.write_real(v.xyz, 3)) return 0;
    global_progress("saving new vrt+ file", static_cast<std::uint32_t>(n), b->nv);
  }
  if (r < 0 || !lines.close() || !vrt.close()) return 0;
  global_progress_done("vrt+ file saved", b->nnew);
  return 1;
}

// A record that finds no face, or finds its face already held, is dropped without an error: its
// four vertices may lie on the block while the face belongs to a neighbouring block.
int report_ghost(const block_t* b, str2bin_ghost_e result, long line)
{
  if (result == STR2BIN_GHOST_INTERIOR || result == STR2BIN_GHOST_AMBIGUOUS) return bad_format(b->in->bnd, line, kBoundaryFace);
  return 1;
}

// Every name of the boundary file goes to ".nam+32"; the records on the
// block compete for their faces with provisional ghosts ncells + r.
int block_names_and_ghosts(block_t* b)
{
  name_table_t names;
  if (!names.open(uns_path(b->out, UNS_SUFFIX_NAM))) return 0;
  global_progress_start("str2bin start");
  if (!block_walk_boundaries(b, [&](const star_bnd_t& rec, const std::uint32_t* slots, bool on, long line) {
        std::uint32_t patch;
        // Done before the test for the block, so a patch has the same index whichever block is
        // converted.
        if (!names.index(rec.name, &patch)) return 0;
        if (!on) return 1;
        // Record numbers start at 1, so provisional ghosts start at ncells + 1: with 100 cells,
        // record 3 competes as 103.
        const std::uint32_t ghost = b->ncells + static_cast<std::uint32_t>(rec.number);
        return report_ghost(b, str2bin_add_face_ghost(slots, &b->faces, ghost, b->ncells, &b->index), line);
      }))
    return 0;
  if (!names.close()) return 0;
  try {
    b->won.assign(std::size_t(b->nrec) + 1, 0);
  } catch (const std::bad_alloc&) {
    return report_memory(std::size_t(b->nrec) + 1);
  }
  // Reads the winners off the faces, then frees those faces again, so block_write_boundaries can
  // hand out final ghosts without gaps.
  for (uns_face_rec_t& f : b->faces) {
    const std::uint32_t c = f.cell[1];
    // Passes over faces with no second cell and faces between two cells; what remains is a
    // provisional ghost of a known record.
    if (c == UNS_NO_CELL || c <= b->ncells || c - b->ncells > b->nrec) continue;
    b->won[c - b->ncells] = 1;
    f.cell[1] = UNS_NO_CELL;
  }
  global_progress_done("nam+ file saved", b->nrec);
  return 1;
}

int block_write_boundaries(block_t* b)
{
  grid_stream_t bnd;
  if (!bnd.open_write(uns_path(b->out, UNS_SUFFIX_BND))) return 0;
  // Patch indices come from the names already written, in the same order.
  std::unordered_map<std::string, std::uint32_t> patches;
  global_progress_start("str2bin start");
  if (!block_walk_boundaries(b, [&](const star_bnd_t& rec, const std::uint32_t* slots, bool, long line) {
        const std::string name(rec.name);
        // Runs for losing records as well, since an index depends on every name used earlier in
        // the file; skipping them would shift the indexes away from the lines of the name file.
        const auto it = patches.emplace(name, static_cast<std::uint32_t>(patches.size())).first;
        if (!b->won[static_cast<std::size_t>(rec.number)]) return 1;
        // Final ghosts run on from ncells in the order the records are written. If records 3 and 5
        // win with 100 cells, they become 100 and 101.
        const std::uint32_t ghost = b->ncells + b->nbnd;
        // A winner must get its face this time too, as the losers no longer take part.
        if (str2bin_add_face_ghost(slots, &b->faces, ghost, b->ncells, &b->index) != STR2BIN_GHOST_TAKEN)
          return bad_format(b->in->bnd, line, kBoundaryFace);
        const uns_bnd_rec_t out{{slots[0], slots[1], slots[2], slots[3]}, it->second};
        if (!bnd.write(&out, sizeof out)) return 0;
        ++b->nbnd;
        global_progress("saving new bnd+ file", static_cast<std::uint32_t>(rec.number), b->nrec);
        return 1;
      }))
    return 0;
  if (!bnd.close()) return 0;
  global_progress_done("bnd+ file saved", b->nbnd);
  return 1;
}

}  // namespace

// Looks for the faces that contain the vertices among those listed under the smallest vertex, and
// gives one of them the ghost as its second cell. The index must be built and the cells' faces
// added beforehand. The result tells whether a face was taken or why not.
str2bin_ghost_e str2bin_add_face_ghost(const std::uint32_t verts[4], std::vector<uns_face_rec_t>* faces,
                                       std::uint32_t ghost, std::uint32_t first_ghost,
                                       const uns_face_index_t* index)
{
  const std::uint32_t m = uns_face_min_node(verts);
  const std::uint32_t first = index->position[m];
  std::uint32_t found[3];
  std::uint32_t nfound = 0;
  for (std::uint32_t i = 0; i < index->count[m]; ++i) {
    const std::uint32_t f = index->list[first + i];
    if (!face_contains((*faces)[f], verts)) continue;
    // At most two faces may match, such as two coinciding faces seen from opposite sides; a third
    // makes the choice ambiguous.
    if (nfound == 2) return STR2BIN_GHOST_AMBIGUOUS;
    found[nfound++] = f;
  }
  if (nfound == 0) return STR2BIN_GHOST_NONE;
  // A face between two cells of the grid has no room for a boundary.
  for (std::uint32_t i = 0; i < nfound; ++i)
    if ((*faces)[found[i]].cell[1] < first_ghost) return STR2BIN_GHOST_INTERIOR;
  // The face with the record's own winding is preferred, and it is taken even if an earlier record
  // holds it, so the later one wins.
  const std::uint32_t mine = winding_node(verts);
  for (std::uint32_t i = 0; i < nfound; ++i) {
    uns_face_rec_t& face = (*faces)[found[i]];
    if (winding_node(face.node) == mine) {
      face.cell[1] = ghost;
      return STR2BIN_GHOST_TAKEN;
    }
  }
  // No winding agrees, so the first face without a second cell is taken; unlike above, an earlier
  // holder is not displaced.
  for (std::uint32_t i = 0; i < nfound; ++i) {
    uns_face_rec_t& face = (*faces)[found[i]];
    if (face.cell[1] == UNS_NO_CELL) {
      face.cell[1] = ghost;
      return STR2BIN_GHOST_TAKEN;
    }
  }
  return STR2BIN_GHOST_REFUSED;
}

int str2bin_convert_block(const char* input, const char* output, const char* block, const char* zone)
{
  // Without a block the whole grid is converted, and vertices may then be numbered with gaps.
  if (!block) return str2bin_convert(input, output);
  const paths_t in(input);
  block_t b;
  b.in = &in;
  b.out = output;
  if (!parse_long(block, &b.number) || b.number < 1) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 19, in.cel.c_str(), static_cast<int>(b.number));
    return 0;
  }
  // The order matters: sizes and new vertex numbers first, then the counts, then the faces, and
  // the contest for ghosts before the boundaries are written.
  if (!block_count_vertices(&b) || !block_select_vertices(&b) || !block_count_cells(&b) ||
      !block_count_boundaries(&b) || !block_write_cells(&b) || !block_write_vertices(&b) ||
      !block_names_and_ghosts(&b) || !block_write_boundaries(&b))
    return 0;
  // Faces and adjacency go out last, once the second cells hold final ghosts in place of
  // provisional ones.
  return uns_write_faces(output, b.faces, b.ncells, b.nbnd, UNS_UNMATCHED_REFUSE_STAR) &&
         uns_write_adjacency(output, b.faces, b.ncells, b.nbnd) && uns_write_identity_cnv(output, b.ncells) &&
         finish_counts(output, b.nnew, b.ncells, b.nbnd);
}
