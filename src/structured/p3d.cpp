/*
 * Reads and writes structured grids in the PLOT3D format, binary or text. Detection tries
 * candidate layouts in a fixed order: each one opens the file anew, reads the header, and must
 * then account for the whole file, down to its last byte or to trailing white space. The reader
 * opens the file again under the layout found, repeats the size checks, and loads one block. A
 * pass carries the open file, its layout and the first fault through the helpers, so that
 * detection can drop a candidate while the reader turns the fault into a message. Writing checks
 * its arguments first, then fills a temporary file and renames it over the target.
 */
#include "structured/p3d.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/log.h"
#include "structured/str_grid.h"

namespace {

constexpr int kMaxBlocks = 32767;
constexpr std::size_t kChunk = 4096;  // values read or written at a time

using wide_t = unsigned __int128;  // sizes of a header computed without overflow

// The file name of a path: up to its first colon.
std::string file_name_of(const char* path)
{
  // A null path gives an empty name. The cut is at the first colon anywhere, so "wing.p3d:2" opens
  // "wing.p3d", and a directory with a colon in its name cannot be reached.
  const std::string p = path ? path : "";
  return p.substr(0, p.find(':'));
}

// Extents come from 32-bit integers in the file, so points() can overflow 64 bits on a garbage
// header. The passes therefore compare the sizes in wide_t with the file size before they call
// points() or block_record().
struct dims_t {
  std::int64_t ni, nj, nk;
  std::int64_t points() const { return ni * nj * nk; }
};

bool text_layout(const p3d_layout_t& l) { return l.mode == P3D_MODE_TEXT; }

// A text layout is opened with fixed widths of 4 and 8 and no markers, whatever widths the layout
// holds; detection leaves them at 0 for text.
file_t* open_for_reading(const std::string& path, const p3d_layout_t& l)
{
  if (text_layout(l)) return file_open_read(path.c_str(), FILE_ASCII, 4, 8, 0);
  const int mode = l.mode == P3D_MODE_SWAPPED ? FILE_BINARY_SWAP : FILE_BINARY;
  return file_open_read(path.c_str(), mode, static_cast<std::uint64_t>(l.int_width),
                        static_cast<std::uint64_t>(l.real_width), static_cast<std::uint64_t>(l.marker_width));
}

// What went wrong in a pass over a file. A candidate test rejects quietly;
// the reader reports.
enum class fault_e { none, input, marker, index };

// State of one walk through an open file. The layout is held by reference, so it must outlive the
// pass, and what test_candidate or the reader stores in it is seen here too. The file position is
// shared by all helpers, which therefore have to run in file order unless a seek comes between
// them.
struct pass_t {
  file_t* f;
  const p3d_layout_t& layout;
  std::int64_t size = 0;
  fault_e fault = fault_e::none;
  std::int64_t marker_offset = 0;  // where a marker disagreed with its record

  // Keeps the first fault and returns false so that callers can return it directly. When header()
  // finds a wrong marker around the block count, marker() has already set fault_e::marker, and the
  // later fail(fault_e::input) leaves it in place.
  bool fail(fault_e why)
  {
    if (fault == fault_e::none) fault = why;
    return false;
  }
  // The three widths below are 0 for text. Record lengths then come out as 0 and marker() succeeds
  // without reading, so header() and read_block() serve both kinds of file.
  bool binary() const { return !text_layout(layout); }
  std::int64_t iw() const { return binary() ? layout.int_width : 0; }
  std::int64_t rw() const { return binary() ? layout.real_width : 0; }
  std::int64_t mw() const { return binary() ? layout.marker_width : 0; }

  // A marker whose value must be `length`.
  bool marker(std::int64_t length)
  {
    if (mw() == 0) return true;
    // The position is taken before the read, so that the reported offset is that of the marker
    // itself and not of the byte after it.
    std::uint64_t here = 0;
    if (!file_tell(f, &here)) return fail(fault_e::input);
    std::int64_t value = 0;
    if (!file_read_record_marker_value(f, &value)) return fail(fault_e::input);
    if (value != length) {
      marker_offset = static_cast<std::int64_t>(here);
      return fail(fault_e::marker);
    }
    return true;
  }

  // The block count and the dimension record; the position is then the
  // start of the first block's record.
  bool header(int* nblocks, std::vector<dims_t>* dims)
  {
    *nblocks = 1;
    // A single-block file has no count record and begins with its dimensions; the count then stays
    // 1.
    if (layout.multi) {
      std::int32_t n = 0;
      if (!marker(iw()) || !file_read_int(f, 1, &n) || !marker(iw())) return fail(fault_e::input);
      if (n < 1 || n > kMaxBlocks) return fail(fault_e::input);
      *nblocks = n;
    }
    const std::int64_t per_block = layout.dimension == 3 ? 3 : 2;
    // Length of the dimension record in bytes: two 3-D blocks with 4-byte integers give 2 * 3 * 4
    // = 24, the value both of its markers must hold.
    const std::int64_t record = *nblocks * per_block * iw();
    // A dimension record longer than the file is a truncated file, not a
    // reason to read on.
    if (binary() && record + 2 * mw() > size) return fail(fault_e::input);
    if (!marker(record)) return false;
    dims->assign(static_cast<std::size_t>(*nblocks), dims_t{1, 1, 1});
    for (dims_t& d : *dims) {
      // The third extent starts at 1, so a 2-D file, which stores two per block, gets nk = 1 and
      // its products still hold.
      std::int32_t v[3] = {1, 1, 1};
      if (!file_read_int(f, static_cast<std::size_t>(per_block), v)) return fail(fault_e::input);
      for (int k = 0; k < per_block; ++k)
        if (v[k] < 1) return fail(fault_e::input);
      d = {v[0], v[1], v[2]};
    }
    return marker(record);
  }

  // Bytes one point takes in a block record: 3 * 8 + 4 = 28 for a 3-D block of 8-byte reals with
  // 4-byte iblank values, and 0 for text.
  std::int64_t per_point() const
  {
    return (layout.dimension == 3 ? 3 : 2) * rw() + (layout.iblank ? iw() : 0);
  }
  std::int64_t coordinates() const { return layout.dimension == 3 ? 3 : 2; }
};

// The size a binary file of these blocks has, from the start of the first
// block record to the end, with the header before it.
wide_t binary_size(const pass_t& p, std::int64_t header, const std::vector<dims_t>& dims)
{
  // Example: one 3-D block of 2 x 3 x 4 points, 4-byte integers and markers, 8-byte reals, no
  // count record, no iblank. The header is 4 + 12 + 4 = 20 bytes, the block 2 * 4 + 24 * 24 = 584,
  // and the file must have 604.
  wide_t total = static_cast<wide_t>(header);
  for (const dims_t& d : dims)
    total += static_cast<wide_t>(2 * p.mw()) +
             static_cast<wide_t>(d.ni) * static_cast<wide_t>(d.nj) * static_cast<wide_t>(d.nk) *
                 static_cast<wide_t>(p.per_point());
  return total;
}

std::int64_t block_record(const pass_t& p, const dims_t& d) { return d.points() * p.per_point(); }

// Reads and discards `n` values (reals or integers) of a text file.
bool skip_text_values(pass_t& p, std::int64_t n, bool integers)
{
  // Text has no fixed width per value, so values can be passed over only by parsing them. The
  // chunk buffers keep the memory constant however large the block is.
  std::vector<double> reals(kChunk);
  std::vector<std::int32_t> ints(kChunk);
  for (std::int64_t done = 0; done < n;) {
    const std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, n - done));
    const int ok = integers ? file_read_int(p.f, k, ints.data()) : file_read_real(p.f, k, reals.data());
    if (!ok) return p.fail(fault_e::input);
    done += static_cast<std::int64_t>(k);
  }
  return true;
}

// Nothing but white space remains of a text file.
bool only_white_space_left(file_t* f)
{
  // An int is needed to tell EOF from a character. fgetc also returns EOF on a read error, hence
  // the ferror test: a failed read does not count as the end of the file.
  int c;
  while ((c = std::fgetc(f->stream)) != EOF)
    if (!std::isspace(c)) return false;
  return !std::ferror(f->stream);
}

// The points a text file of this size can hold at most: every value takes a
// character and a separator.
bool text_counts_fit(const pass_t& p, const std::vector<dims_t>& dims)
{
  // Must run before points() or any allocation for a text file. The bound is loose, as it ignores
  // the separators and the header, but it keeps the number of points within the file size.
  wide_t values = 0;
  for (const dims_t& d : dims)
    values += static_cast<wide_t>(d.ni) * static_cast<wide_t>(d.nj) * static_cast<wide_t>(d.nk) *
              static_cast<wide_t>(p.coordinates() + (p.layout.iblank ? 1 : 0));
  return values <= static_cast<wide_t>(p.size);
}

// A file that cannot be opened is reported here even during a candidate test, unlike a layout that
// does not match.
bool open_or_report(const std::string& path, const p3d_layout_t& layout, file_owner_t* owner)
{
  *owner = file_owner_t(open_for_reading(path, layout), path);
  if (*owner) return true;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path.c_str());
  return false;
}

void store_dims(p3d_layout_t* layout, const dims_t& d)
{
  layout->ni = static_cast<int>(d.ni);
  layout->nj = static_cast<int>(d.nj);
  layout->nk = static_cast<int>(d.nk);
}

// Reads n values of one coordinate into the points.
bool read_coordinate(pass_t& p, std::vector<p3d_point_t>& points, double p3d_point_t::*member)
{
  // The file holds all x, then all y, then all z, while memory holds them point by point, so each
  // call fills one member across all points. 5000 points are read as 4096 and then 904.
  std::vector<double> buffer(kChunk);
  const std::size_t n = points.size();
  for (std::size_t done = 0; done < n;) {
    const std::size_t k = std::min(kChunk, n - done);
    if (!file_read_real(p.f, k, buffer.data())) return p.fail(fault_e::input);
    for (std::size_t i = 0; i < k; ++i) points[done + i].*member = buffer[i];
    done += k;
  }
  return true;
}

// The wanted block's record, the position at its opening marker.
bool read_block(pass_t& p, const dims_t& d, p3d_layout_t* layout)
{
  // The caller must have checked the sizes against the file, since the allocation follows the
  // header's extents. The order is opening marker, x, y, z, iblank, closing marker, and both
  // markers must equal the record length. In 2-D no z is read and it keeps the 0.0 set here.
  const std::int64_t n = d.points();
  layout->points.assign(static_cast<std::size_t>(n), p3d_point_t{0.0, 0.0, 0.0});
  std::printf("p3d_read_grid() points: %ld\n", static_cast<long>(n));
  std::fflush(nullptr);
  const std::int64_t record = block_record(p, d);
  if (!p.marker(record)) return false;
  if (!read_coordinate(p, layout->points, &p3d_point_t::x) || !read_coordinate(p, layout->points, &p3d_point_t::y))
    return false;
  if (layout->dimension == 3 && !read_coordinate(p, layout->points, &p3d_point_t::z)) return false;
  if (layout->iblank) {
    layout->iblank_values.assign(static_cast<std::size_t>(n), 0);
    if (!file_read_int(p.f, static_cast<std::size_t>(n), layout->iblank_values.data())) return p.fail(fault_e::input);
  }
  return p.marker(record);
}

// One NaN or infinite coordinate is enough to refuse the block.
bool finite_points(const std::vector<p3d_point_t>& points)
{
  for (const p3d_point_t& q : points)
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return false;
  return true;
}

// Run before a read and after a failed one, so that a caller never finds the points of an earlier
// or half-read block. The extents in the layout are not reset.
void clear_block(p3d_layout_t* layout)
{
  layout->points.clear();
  layout->points.shrink_to_fit();
  layout->iblank_values.clear();
  layout->iblank_values.shrink_to_fit();
}

// The byte offset of block b's record in a binary file.
std::int64_t block_offset(const pass_t& p, std::int64_t first, const std::vector<dims_t>& dims, long b)
{
  // Skips the records before block b, each with its two markers. With the 584-byte block of the
  // example above, block 1 starts at first + 584.
  std::int64_t offset = first;
  for (long k = 0; k < b; ++k) offset += 2 * p.mw() + block_record(p, dims[static_cast<std::size_t>(k)]);
  return offset;
}

// Always returns 0, so that callers can return it. The default case also covers a pass without a
// recorded fault, as when the file size cannot be had or the block count differs from the
// layout's.
int report(const pass_t& p, const std::string& path, long block)
{
  switch (p.fault) {
    case fault_e::marker:
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(p.marker_offset));
      break;
    case fault_e::index:
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 29, block);
      break;
    default:
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, path.c_str());
      break;
  }
  return 0;
}

}  // namespace

namespace {

// Opens the file for a candidate layout and reads its header, which sets the
// layout's block count and the dimensions of the last block; then the
// candidate's own check of the rest.
template <class Check>
int test_candidate(const char* path, p3d_layout_t* layout, Check&& rest)
{
  // The block count and extents are stored before the candidate's own check runs, so a rejected
  // candidate leaves them changed. Detection therefore tests on a copy and assigns it to the
  // caller's layout on success.
  const std::string name = file_name_of(path);
  file_owner_t owner;
  if (!open_or_report(name, *layout, &owner)) return 0;
  pass_t p{owner.get(), *layout};
  if (!file_size(p.f, &p.size)) return 0;
  int nblocks = 0;
  std::vector<dims_t> dims;
  if (!p.header(&nblocks, &dims)) return 0;
  layout->nblocks = nblocks;
  store_dims(layout, dims.back());
  return rest(p, dims) ? 1 : 0;
}

}  // namespace

int p3d_test_binary_layout(const char* path, p3d_layout_t* layout)
{
  return test_candidate(path, layout, [](pass_t& p, const std::vector<dims_t>& dims) {
    // The exact size match comes first: it is cheap, rejects most wrong widths, and bounds the
    // extents so that the 64-bit offsets below cannot overflow. Without markers it is the sole
    // check after the header.
    std::uint64_t first = 0;
    if (!file_tell(p.f, &first)) return false;
    if (binary_size(p, static_cast<std::int64_t>(first), dims) != static_cast<wide_t>(p.size)) return false;
    // Both markers of every block record.
    std::int64_t offset = static_cast<std::int64_t>(first);
    for (const dims_t& d : dims) {
      if (p.mw() == 0) break;
      const std::int64_t record = block_record(p, d);
      if (!file_seek(p.f, static_cast<std::uint64_t>(offset)) || !p.marker(record)) return false;
      // The closing marker follows the opening one and the data: for a 576-byte record with 4-byte
      // markers it lies 580 bytes after the block's offset.
      if (!file_seek(p.f, static_cast<std::uint64_t>(offset + p.mw() + record)) || !p.marker(record)) return false;
      offset += 2 * p.mw() + record;
    }
    return true;
  });
}

int p3d_test_text_layout(const char* path, p3d_layout_t* layout)
{
  // Every value is parsed, so a file with an iblank array fails the candidate without one: its
  // integers are left over where only white space may remain.
  return test_candidate(path, layout, [](pass_t& p, const std::vector<dims_t>& dims) {
    if (!text_counts_fit(p, dims)) return false;
    for (const dims_t& d : dims) {
      if (!skip_text_values(p, d.points() * p.coordinates(), false)) return false;
      if (p.layout.iblank && !skip_text_values(p, d.points(), true)) return false;
    }
    return only_white_space_left(p.f);
  });
}

// The first layout that passes wins, so the order of the loops decides for a file that fits
// several: no iblank before iblank, multi-block before single, 3-D before 2-D, 8-byte reals before
// 4-byte, and binary before text. Up to 256 binary and 8 text candidates are tried. When none fits
// it returns 0 without a message and leaves that to the caller.
int p3d_detect_layout(const char* path, p3d_layout_t* layout)
{
  layout->ni = layout->nj = layout->nk = 0;
  layout->nblocks = 0;
  const std::string name = file_name_of(path);
  {
    // Opening the file once beforehand reports a missing file a single time; otherwise each
    // candidate would report it again.
    file_owner_t probe(file_open_read(name.c_str(), FILE_BINARY, 4, 8, 0), name);
    if (!probe) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, name.c_str());
      return 0;
    }
  }
  p3d_layout_t c;
  c.format = 1;
  for (int iblank : {0, 1})
    for (int multi : {1, 0})
      for (int dimension : {3, 2})
        for (int marker : {4, 0, 8, 2})
          for (int mode : {P3D_MODE_NATIVE, P3D_MODE_SWAPPED})
            for (int iw : {4, 2})
              for (int rw : {8, 4}) {
                c.iblank = iblank, c.multi = multi, c.dimension = dimension, c.marker_width = marker;
                c.mode = mode, c.int_width = iw, c.real_width = rw;
                if (!p3d_test_binary_layout(name.c_str(), &c)) continue;
                clear_block(layout);
                *layout = c;
                return 1;
              }
  c.format = 0;
  c.mode = P3D_MODE_TEXT;
  c.int_width = c.real_width = c.marker_width = 0;
  for (int iblank : {0, 1})
    for (int multi : {1, 0})
      for (int dimension : {3, 2}) {
        c.iblank = iblank, c.multi = multi, c.dimension = dimension;
        if (!p3d_test_text_layout(name.c_str(), &c)) continue;
        clear_block(layout);
        *layout = c;
        return 1;
      }
  return 0;
}

// Expects a layout that detection has filled, and a block index counted from 0; a ":N" in the path
// is cut off and does not choose the block. On success the extents are those of the wanted block,
// no longer the last one. On failure the points are empty and a message has been given.
int p3d_read_grid(const char* path, p3d_layout_t* layout, long block)
{
  clear_block(layout);
  const std::string name = file_name_of(path);
  file_owner_t owner;
  if (!open_or_report(name, *layout, &owner)) return 0;
  pass_t p{owner.get(), *layout};
  if (!file_size(p.f, &p.size)) return report(p, name, block);
  int nblocks = 0;
  std::vector<dims_t> dims;
  if (!p.header(&nblocks, &dims) || nblocks != layout->nblocks) return report(p, name, block);
  if (block < 0 || block >= nblocks) {
    p.fail(fault_e::index);
    return report(p, name, block);
  }
  const dims_t& wanted = dims[static_cast<std::size_t>(block)];
  store_dims(layout, wanted);
  if (layout->dimension == 2) layout->nk = 1;
  bool ok = true;
  if (p.binary()) {
    std::uint64_t first = 0;
    // The order matters: the size match must hold before block_offset() multiplies the extents,
    // and the seek leaves the position at the opening marker that read_block() expects.
    ok = file_tell(p.f, &first) &&
         binary_size(p, static_cast<std::int64_t>(first), dims) == static_cast<wide_t>(p.size) &&
         file_seek(p.f, static_cast<std::uint64_t>(block_offset(p, static_cast<std::int64_t>(first), dims, block)));
    if (!ok) p.fail(fault_e::input);
    ok = ok && read_block(p, wanted, layout);
  } else {
    ok = text_counts_fit(p, dims) || p.fail(fault_e::input);
    // Text cannot be sought by block, so the blocks before the wanted one are parsed and dropped.
    // Those after it are parsed as well, so that the check for trailing white space covers the
    // whole file.
    for (long b = 0; ok && b < nblocks; ++b) {
      const dims_t& d = dims[static_cast<std::size_t>(b)];
      if (b == block) {
        ok = read_block(p, d, layout);
      } else {
        ok = skip_text_values(p, d.points() * p.coordinates(), false) &&
             (!layout->iblank || skip_text_values(p, d.points(), true));
      }
    }
    ok = ok && (only_white_space_left(p.f) || p.fail(fault_e::input));
  }
  if (!ok) {
    clear_block(layout);
    return report(p, name, block);
  }
  if (!finite_points(layout->points)) {
    clear_block(layout);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, name.c_str(), block);
    return 0;
  }
  return 1;
}

namespace {

// The block index of a "file:N" name: 0 without a colon; -2 (message 30)
// for more than one colon or a suffix that is not a decimal integer.
constexpr long kBadName = -2;

// Gives the N of "file:N", counted from 0, so "wing.p3d" and "wing.p3d:0" name the same block.
long block_of_name(const char* name)
{
  const char* colon = std::strchr(name, ':');
  if (!colon) return 0;
  if (std::strchr(colon + 1, ':')) return kBadName;
  const char* digits = colon + 1;
  // strtol skips leading white space by itself, so "file: 3" has to be refused before the call.
  if (*digits == '\0' || std::isspace(static_cast<unsigned char>(*digits))) return kBadName;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value would make a
  // good number look bad. The test of *end refuses trailing characters, as in "file:3x".
  errno = 0;
  const long n = std::strtol(digits, &end, 10);
  if (errno != 0 || *end != '\0') return kBadName;
  return n;
}

}  // namespace

// The name is checked before the file is touched, then the layout is detected and the block read
// in a second opening. The block is compared with the count here so that a wrong index is reported
// before any points are allocated.
int str_grid_read_plot3d(const void*, const char* name, str_grid_t* grid)
{
  const long block = block_of_name(name);
  if (block == kBadName) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 30, name);
    return 0;
  }
  if (block < 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 29, block);
    return 0;
  }
  p3d_layout_t layout;
  const std::string file = file_name_of(name);
  if (!p3d_detect_layout(file.c_str(), &layout)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, name);
    return 0;
  }
  if (block >= layout.nblocks) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 29, block);
    return 0;
  }
  if (!p3d_read_grid(file.c_str(), &layout, block)) return 0;
  // The points belong to the local layout and are gone when this function returns.
  return str_grid_set_block(grid, layout.ni, layout.nj, layout.nk, layout.points.data());
}

namespace {

// The common form of both public writers. It borrows the point and iblank arrays, which must stay
// alive until write_plan() returns.
struct write_plan_t {
  int mode, int_width, real_width, marker_width, iblank, multi;
  std::int32_t ni, nj, nk;
  const p3d_point_t* points;
  const std::int32_t* iblank_values;
};

// Two-byte integers hold -32768 to 32767, so an extent of 40000 is refused at width 2; at any
// other width the value passes.
bool fits_int_width(std::int64_t v, int width) { return width != 2 || (v >= INT16_MIN && v <= INT16_MAX); }

// The counterpart of read_coordinate(). Text goes out value by value, because a separator must
// follow each number.
bool write_coordinate(file_t* f, const write_plan_t& w, std::size_t n, double p3d_point_t::*member)
{
  std::vector<double> buffer(kChunk);
  for (std::size_t done = 0; done < n;) {
    const std::size_t k = std::min(kChunk, n - done);
    for (std::size_t i = 0; i < k; ++i) buffer[i] = w.points[done + i].*member;
    if (w.mode == P3D_MODE_TEXT) {
      for (std::size_t i = 0; i < k; ++i)
        if (!file_write_real(f, 1, &buffer[i]) || !file_write_text(f, " ")) return false;
    } else if (!file_write_real(f, k, buffer.data())) {
      return false;
    }
    done += k;
  }
  return true;
}

bool write_ints(file_t* f, const write_plan_t& w, std::size_t n, const std::int32_t* values)
{
  for (std::size_t i = 0; i < n; ++i)
    if (!file_write_int(f, 1, &values[i]) || !file_write_text(f, " ")) return false;
  return true;
}

// The order must match what header() and read_block() expect. It writes one block with three
// extents and a z array whatever the source was, so a grid read from a 2-D file comes out as 3-D
// with nk = 1 and z = 0.
bool write_records(file_t* f, const write_plan_t& w, std::size_t n)
{
  if (w.multi) {
    const std::int32_t one = 1;
    if (!file_write_record_marker(f) || !file_write_int(f, 1, &one) || !file_write_record_marker(f) ||
        !file_write_newline(f))
      return false;
  }
  if (!file_write_record_marker(f) || !file_write_int(f, 1, &w.ni) || !file_write_text(f, " ") ||
      !file_write_int(f, 1, &w.nj) || !file_write_text(f, " ") || !file_write_int(f, 1, &w.nk) ||
      !file_write_record_marker(f) || !file_write_newline(f))
    return false;
  std::printf("write_grid() %ld\n", static_cast<long>(n));
  std::fflush(nullptr);
  if (!file_write_record_marker(f) || !write_coordinate(f, w, n, &p3d_point_t::x) ||
      !write_coordinate(f, w, n, &p3d_point_t::y) || !write_coordinate(f, w, n, &p3d_point_t::z))
    return false;
  if (w.iblank && !write_ints(f, w, n, w.iblank_values)) return false;
  return file_write_record_marker(f) && file_write_newline(f) && file_write_newline(f);
}

// All arguments are checked before anything is opened, so a refused grid leaves no temporary file
// and does not touch the target.
int write_plan(const char* path, const write_plan_t& w)
{
  const std::string name = file_name_of(path);
  const bool text = w.mode == P3D_MODE_TEXT;
  const bool widths_ok = text || ((w.int_width == 4 || w.int_width == 2) && (w.real_width == 8 || w.real_width == 4) &&
                                  (w.marker_width == 0 || w.marker_width == 2 || w.marker_width == 4 ||
                                   w.marker_width == 8) && (w.mode == P3D_MODE_NATIVE || w.mode == P3D_MODE_SWAPPED));
  bool ok = widths_ok && w.ni >= 1 && w.nj >= 1 && w.nk >= 1 && w.points;
  // Text has no integer width to overflow, so the width of 4 switches the two-byte limit off.
  const int iw = text ? 4 : w.int_width;
  ok = ok && fits_int_width(w.ni, iw) && fits_int_width(w.nj, iw) && fits_int_width(w.nk, iw);
  const std::size_t n = ok ? static_cast<std::size_t>(w.ni) * static_cast<std::size_t>(w.nj) * static_cast<std::size_t>(w.nk) : 0;
  // Iblank values are subject to the same width limit as the extents, and a set flag without an
  // array is refused.
  if (ok && w.iblank) {
    ok = w.iblank_values != nullptr;
    for (std::size_t i = 0; ok && i < n; ++i) ok = fits_int_width(w.iblank_values[i], iw);
  }
  if (!ok) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, name.c_str());
    return 0;
  }
  // Writing beside the target and renaming at the end keeps an existing grid intact until the new
  // one is complete.
  const std::string temporary = name + ".tmp";
  const int mode = text ? FILE_ASCII : w.mode == P3D_MODE_SWAPPED ? FILE_BINARY_SWAP : FILE_BINARY;
  file_t* f = text ? file_open_write_new(temporary.c_str(), mode, 4, 8, 0)
                   : file_open_write_new(temporary.c_str(), mode, static_cast<std::uint64_t>(w.int_width),
                                     static_cast<std::uint64_t>(w.real_width),
                                     static_cast<std::uint64_t>(w.marker_width));
  if (!f) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, name.c_str());
    return 0;
  }
  const bool written = write_records(f, w, n);
  // The close runs even after a failed write, and its result counts: buffered data may fail to
  // reach the disk only then.
  const bool closed = file_close_checked(f) == 1;
  if (!written || !closed || std::rename(temporary.c_str(), name.c_str()) != 0) {
    std::remove(temporary.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, name.c_str());
    return 0;
  }
  return 1;
}

}  // namespace

int p3d_write_grid(const char* path, const p3d_layout_t* l)
{
  // Iblank values are used when there is one per point. A layout that has the flag set with any
  // other number of values is refused below and not written without them.
  const bool has_iblank = l->iblank && l->iblank_values.size() == l->points.size();
  write_plan_t w{l->mode, l->int_width, l->real_width, l->marker_width, has_iblank ? 1 : 0, l->multi,
                 l->ni, l->nj, l->nk, l->points.data(), has_iblank ? l->iblank_values.data() : nullptr};
  // Negative extents are raised to 0, as the cast to an unsigned type would turn them into huge
  // ones. An empty grid with no points passes this test and is refused by write_plan(), which
  // wants extents of at least 1.
  const std::size_t n = static_cast<std::size_t>(std::max(l->ni, 0)) * static_cast<std::size_t>(std::max(l->nj, 0)) *
                        static_cast<std::size_t>(std::max(l->nk, 0));
  if (n != l->points.size() || (l->iblank && !has_iblank)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, file_name_of(path).c_str());
    return 0;
  }
  return write_plan(path, w);
}

// Writes from plain arrays, with a leading block count of 1. The caller vouches for ni * nj * nk
// entries in points, and in iblank_values when iblank is set, since a bare pointer carries no
// length to check.
int write_grid(const char* path, int mode, int int_width, int real_width, int marker_width, int iblank, int ni,
               int nj, int nk, const p3d_point_t* points, const std::int32_t* iblank_values)
{
  return write_plan(path, {mode, int_width, real_width, marker_width, iblank ? 1 : 0, 1, ni, nj, nk, points,
                           iblank_values});
}
