/*
 * Writes property tables to a fixed-layout binary image and reads them back, and also imports a
 * second, length-prefixed format whose tables have no extra nodes. Both readers load the whole
 * file into memory and check every field through reader_t before a table record is created, so a
 * malformed file adds nothing to the table list. If building the record fails afterwards, it is
 * taken off again with hype_table_remove_last. Export, matching and loading share one image
 * layout, so the byte offsets used by the writer and by read_header have to change together.
 * Failures are logged where they are found and reach the caller as 0 or a null pointer.
 */
#include "gas/hype_table_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/file.h"
#include "core/log.h"

namespace {

// Byte offsets of the fixed header. A 4-byte marker and an 8-byte value offset fill bytes 0 to 11,
// two 256-byte texts follow at 12 and 268, then the axis count at 524. Three axis blocks share
// bytes 528 to 1535, which is 336 bytes each, and the values start right after the 4-byte count.
constexpr std::size_t kDistributionAt = 12;
constexpr std::size_t kCompositionAt = 268;
constexpr std::size_t kNaxesAt = 524;
constexpr std::size_t kAxesAt = 528;
constexpr std::size_t kCountAt = 1536;
constexpr std::size_t kValuesAt = 1540;
// Exclusive upper bound for a length-prefixed text of the outer format and also for the path of
// such a file.
constexpr std::uint32_t kOuterTextLimit = 1700;
constexpr const char* kReadProblem = "problem with reading kavex table bin file";
constexpr const char* kOuterProblem = "problem with reading table bin file";

// --- writing ---------------------------------------------------------------

template <typename T>
void put(std::vector<unsigned char>& out, std::size_t at, T value)
{
  // Copied bytewise because the offsets are not aligned for their types, such as an 8-byte integer
  // at offset 4. The caller must have sized the buffer to hold the whole value at this position.
  std::memcpy(out.data() + at, &value, sizeof value);
}

// Copies the characters without a terminator and relies on the buffer being zero-filled
// beforehand. The length must therefore stay below the field size so that at least one zero byte
// remains, which reader_t::text looks for. A null text is stored as an empty one.
int put_text(std::vector<unsigned char>& out, std::size_t at, const char* text)
{
  const char* t = text ? text : "";
  const std::size_t length = std::strlen(t);
  if (length >= HYPE_BIN_TEXT) return 0;
  std::memcpy(out.data() + at, t, length);
  return 1;
}

// --- reading ---------------------------------------------------------------

enum read_result_e { READ_OK, READ_ABSENT, READ_FAILED };

// 1 when read, 0 when absent, -1 after message 16 (a read failure, or a
// file that is not regular: a FIFO would block every rank).
int read_whole_file(const char* path, std::vector<unsigned char>* bytes)
{
  std::FILE* f = file_fopen_regular(path, "rb");
  if (!f && file_open_read_message() == 16) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path);
    return -1;
  }
  if (!f) return 0;
  unsigned char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + got);
  // A short read means either end of file or an error, and only the stream can tell which, so it
  // has to be asked before it is closed.
  const int failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    hype_read_failed(0);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path);
    // Drops the part already read, so a caller never sees a truncated file as content.
    bytes->clear();
    return -1;
  }
  return 1;
}

// A cursor over the bytes of a file that reports the first bad field.
struct reader_t {
  const char* path;
  // Held by reference, like the path pointer above: both must outlive the reader. This is why
  // read_own frees the path only after read_header has returned.
  const std::vector<unsigned char>& bytes;
  const char* problem;

  int bad(std::size_t at) const
  {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path, static_cast<long>(at));
    return 0;
  }
  // For a file that ends too early. The callers pass the file size, so the message gives the place
  // where the data stopped and not the start of the field that was wanted.
  int short_at(std::size_t at) const
  {
    hype_read_failed(1);
    return bad(at);
  }
  template <typename T>
  int get(std::size_t at, T* value) const
  {
    if (at + sizeof(T) > bytes.size()) return short_at(bytes.size());
    std::memcpy(value, bytes.data() + at, sizeof(T));
    return 1;
  }
  // Reads a fixed-width text field. The terminator must lie inside the field; without one the
  // field is reported as bad instead of reading on into the next.
  int text(std::size_t at, std::string* out) const
  {
    if (at + HYPE_BIN_TEXT > bytes.size()) return short_at(bytes.size());
    const char* t = reinterpret_cast<const char*>(bytes.data() + at);
    const void* end = std::memchr(t, '\0', HYPE_BIN_TEXT);
    if (!end) return bad(at);
    out->assign(t, static_cast<const char*>(end));
    return 1;
  }
};

// The quantities no state has below zero: viscosity, conductivity, heat
// capacity, density, pressure, temperature, speed of sound and the mass
// fractions of the species tables.
bool never_negative(const char* name)
{
  // Kinds that are not listed go to the default, so their values are checked for being finite but
  // may have either sign.
  switch (hype_table_kind_of(name)) {
    case HYPE_MU_PT:
    case HYPE_KA_PT:
    case HYPE_CP_PT:
    case HYPE_R_PT:
    case HYPE_P_REPSILON:
    case HYPE_T_REPSILON:
    case HYPE_C_REPSILON:
    case -1:  // a species
      return true;
    default:
      return false;
  }
}

// Every value a number, and none below zero where the quantity cannot be:
// message 18 with the offset of the first that is not.
int check_values(const reader_t& in, const char* name, std::size_t at, const double* values, std::size_t count)
{
  const bool positive = never_negative(name);
  // The reported offset is that of the value itself: with values starting at byte 1540, a bad
  // fourth value (i = 3) is reported at 1540 + 24 = 1564.
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(values[i]) || (positive && values[i] < 0.0)) return in.bad(at + 8 * i);
  return 1;
}

struct stored_axis_t {
  hype_axis_spec_t spec;
};

// What read_header takes from a file before any table record exists. After it succeeds, count
// equals the product of the two axis totals and the distribution is one that
// hype_table_distribution accepted.
struct stored_table_t {
  hype_distribution_t distribution{};
  std::string composition;
  stored_axis_t axis[2];
  std::int32_t count = 0;
};

// The axis names a table of this name carries, in axis order.
void expected_axis_names(const char* name, std::string out[2])
{
  // A species name gives a negative kind, so it falls on the pressure and temperature side of the
  // comparison.
  const int kind = hype_table_kind_of(name);
  const bool repsilon = kind >= HYPE_P_REPSILON;
  out[0] = std::string(repsilon ? "r" : "p") + "_" + name;
  out[1] = std::string(repsilon ? "epsilon" : "T") + "_" + name;
}

// Checks the fields in file order and stops at the first bad one, leaving *s partly filled. The
// values are only checked here; fill_record copies them from the same bytes later.
int read_header(const reader_t& in, const char* name, stored_table_t* s)
{
  std::int32_t marker = 0;
  std::int64_t offset = 0;
  if (!in.get(0, &marker)) return 0;
  if (marker != 1) return in.bad(0);
  if (!in.get(4, &offset)) return 0;
  if (offset != HYPE_BIN_VALUE_OFFSET) return in.bad(4);
  std::string distribution;
  if (!in.text(kDistributionAt, &distribution)) return 0;
  if (!hype_table_distribution(distribution.c_str(), &s->distribution)) return in.bad(kDistributionAt);
  if (!in.text(kCompositionAt, &s->composition)) return 0;
  std::int32_t naxes = 0;
  if (!in.get(kNaxesAt, &naxes)) return 0;
  if (naxes != 2) return in.bad(kNaxesAt);
  std::string expected[2];
  expected_axis_names(name, expected);
  // Kept in 64 bits. Each total is limited to INT32_MAX before it is multiplied in, so the product
  // cannot overflow before its own limit is tested.
  std::int64_t product = 1;
  for (int a = 0; a < 2; ++a) {
    const std::size_t at = kAxesAt + HYPE_BIN_AXIS * static_cast<std::size_t>(a);
    hype_axis_spec_t& spec = s->axis[a].spec;
    std::int32_t n = 0, nmin = 0, nmax = 0;
    if (!in.text(at, &spec.name)) return 0;
    // The axis names contain the table name, so a file stored under another table's name is
    // refused here.
    if (spec.name != expected[a]) return in.bad(at);
    if (!in.get(at + 256, &n) || !in.get(at + 260, &nmin) || !in.get(at + 264, &spec.min) ||
        !in.get(at + 272, &spec.max) || !in.get(at + 280, &nmax))
      return 0;
    if (n < 2) return in.bad(at + 256);
    if (nmin < 0) return in.bad(at + 260);
    // Written as a negated comparison so that a NaN bound fails too. An empty or reversed range is
    // refused, and either bound is reported at the offset of the minimum.
    if (!(spec.min < spec.max) || !std::isfinite(spec.min) || !std::isfinite(spec.max)) return in.bad(at + 264);
    if (nmax < 0) return in.bad(at + 280);
    spec.n = n;
    spec.nmin = nmin;
    spec.nmax = nmax;
    // Extra nodes count as stored nodes. With n = 101 and 10 extra on each side, the total is 121;
    // two such axes give 14641 values and a file of 1540 + 8 * 14641 = 118668 bytes.
    const std::int64_t total = spec.n + spec.nmin + spec.nmax;
    if (total > INT32_MAX) return in.bad(at + 256);
    product *= total;
    if (product > INT32_MAX) return in.bad(at + 256);
  }
  if (!in.get(kCountAt, &s->count)) return 0;
  // A negative count fails here as well, since the product is at least 4, so the conversion to an
  // unsigned size below starts from a positive number.
  if (s->count != product) return in.bad(kCountAt);
  const std::size_t end = kValuesAt + 8 * static_cast<std::size_t>(s->count);
  if (in.bytes.size() < end) return in.short_at(in.bytes.size());
  // The length must match exactly: surplus bytes are an error, reported at the first of them.
  if (in.bytes.size() > end) return in.bad(end);
  std::vector<double> values(static_cast<std::size_t>(s->count));
  // The values begin at byte 1540, which is not a multiple of 8, so they are copied into an
  // aligned array before being used as doubles.
  if (!values.empty()) std::memcpy(values.data(), in.bytes.data() + kValuesAt, 8 * values.size());
  return check_values(in, name, kValuesAt, values.data(), values.size());
}

// Sets up the axes and values of a new record from a checked header.
int fill_record(hype_table_t* t, const stored_table_t& s, const std::vector<unsigned char>& bytes)
{
  // The distribution comes first because the axis nodes below are built from it. On any failure
  // the record is left half filled and the caller has to remove it.
  hype_table_set_distribution(t, s.distribution);
  std::free(t->composition);
  t->composition = strdup(s.composition.c_str());
  if (!t->distribution || !t->composition) return 0;
  for (int a = 0; a < 2; ++a) {
    if (!hype_link_apply(&t->axis[a], s.axis[a].spec)) return 0;
    if (!hype_link_build(&t->axis[a], s.distribution)) return 0;
  }
  t->nvalues = static_cast<std::uint32_t>(s.count);
  // Asks for at least one element, because malloc may return null for a size of zero and that
  // would look like a failure.
  t->values = static_cast<double*>(std::malloc(sizeof(double) * (t->nvalues ? t->nvalues : 1)));
  if (!t->values) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), sizeof(double) * t->nvalues);
    return 0;
  }
  std::memcpy(t->values, bytes.data() + kValuesAt, sizeof(double) * t->nvalues);
  return 1;
}

// Reads one table in this program's own format. The species flag does two things: it turns a file
// that does not exist into READ_ABSENT without a message, and it selects the constructor for
// species records. An empty folder is a failure in both cases.
read_result_e read_own(const char* name, const char* key, const char* type, bool species)
{
  if (!key || !*key) {
    const std::string text = std::string("Key is missing for table ") + name;
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, text.c_str());
    return READ_FAILED;
  }
  char* path = hype_table_bin_path(key, name);
  if (!path) return READ_FAILED;
  std::vector<unsigned char> bytes;
  const int opened = read_whole_file(path, &bytes);
  if (opened == 0) {
    const bool absent_allowed = species;
    if (!absent_allowed) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path);
    hype_table_bin_path_free(path);
    return absent_allowed ? READ_ABSENT : READ_FAILED;
  }
  stored_table_t stored;
  const reader_t in{path, bytes, kReadProblem};
  // A failed open skips the header check, so the default-initialized header is never used.
  int ok = opened > 0 && read_header(in, name, &stored);
  hype_table_bin_path_free(path);
  if (!ok) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, kReadProblem);
    return READ_FAILED;
  }
  hype_table_t* t = species ? hype_table_new_cy(name, key, type) : hype_table_new(name, key, type);
  if (!t) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, kReadProblem);
    return READ_FAILED;
  }
  if (species) t->kind = HYPE_SPECIES_FIRST;
  if (!fill_record(t, stored, bytes)) {
    // The record just created is the last one, so removing the last undoes exactly this read.
    hype_table_remove_last();
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, kReadProblem);
    return READ_FAILED;
  }
  return READ_OK;
}

// --- the other engine's file -----------------------------------------------

struct outer_axis_t {
  std::string name;
  std::uint32_t n = 0;
  double min = 0.0, max = 0.0;
  std::vector<double> nodes;
};

// Sequential reading for the outer format, where texts and node lists vary in length and offsets
// cannot be fixed. The position moves on only after a successful read, so on failure it still
// points at the item that failed.
struct outer_cursor_t {
  const reader_t& in;
  std::size_t at = 0;

  template <typename T>
  int get(T* value)
  {
    if (!in.get(at, value)) return 0;
    at += sizeof(T);
    return 1;
  }
  int text(std::string* out)
  {
    std::uint32_t length = 0;
    const std::size_t start = at;
    if (!get(&length)) return 0;
    if (length >= kOuterTextLimit) return in.bad(start);
    // A text is a 4-byte length followed by that many characters, without a terminator.
    if (at + length > in.bytes.size()) return in.short_at(in.bytes.size());
    out->assign(reinterpret_cast<const char*>(in.bytes.data() + at), length);
    at += length;
    return 1;
  }
  int doubles(std::size_t count, std::vector<double>* out)
  {
    // The size is compared with the file before the vector grows, so a corrupt count ends in a
    // message and not in a huge allocation.
    if (at + 8 * count > in.bytes.size()) return in.short_at(in.bytes.size());
    out->resize(count);
    if (count) std::memcpy(out->data(), in.bytes.data() + at, 8 * count);
    at += 8 * count;
    return 1;
  }
};

// Stored nodes must be the uniform nodes from min to max that the linear
// index of the table assumes.
int uniform(const outer_axis_t& a)
{
  // The caller has already required n of at least 2 and min below max, so the divisor is not zero
  // and the tolerance is positive. For 5 nodes from 0 to 10, delta is 2.5 and the tolerance 1e-8,
  // so a third node stored as 5.001 is refused. A NaN node fails the negated comparison.
  const double delta = (a.max - a.min) / (a.n - 1);
  const double tolerance = 1e-9 * (a.max - a.min);
  for (std::uint32_t i = 0; i < a.n; ++i)
    if (!(std::fabs(a.nodes[i] - (a.min + i * delta)) <= tolerance)) return 0;
  return 1;
}

// Reads name, node count, range and nodes of one axis, in that order. The index selects which
// expected name applies, so the two axes cannot be swapped in the file.
int read_outer_axis(outer_cursor_t& c, const char* table, int index, outer_axis_t* a)
{
  const std::size_t start = c.at;
  if (!c.text(&a->name)) return 0;
  std::string expected[2];
  expected_axis_names(table, expected);
  // The part before the first underscore is the bare parameter, so both "p" and "p_" followed by
  // the table name are accepted for a pressure axis.
  const std::string param = expected[index].substr(0, expected[index].find('_'));
  if (a->name != param && a->name != expected[index]) return c.in.bad(start);
  const std::size_t n_at = c.at;
  if (!c.get(&a->n) || !c.get(&a->min) || !c.get(&a->max)) return 0;
  // Leaves room for the 20 extra nodes, so the padded total still fits a signed 32-bit integer.
  if (a->n < 2 || a->n > INT32_MAX - 20) return c.in.bad(n_at);
  if (!(a->min < a->max) || !std::isfinite(a->min) || !std::isfinite(a->max)) return c.in.bad(n_at + 4);
  const std::size_t nodes_at = c.at;
  if (!c.doubles(a->n, &a->nodes)) return 0;
  if (!uniform(*a)) return c.in.bad(nodes_at);
  // Whichever spelling the file used, the table gets the full name.
  a->name = expected[index];
  return 1;
}

// Ten extra nodes on each side, stepped by delta from the stored ones.
void outer_nodes(hype_link_t* axis, const outer_axis_t& a)
{
  constexpr std::uint32_t kExtra = 10;
  // The axis must already have its node array, total and delta from hype_link_apply. Stored nodes
  // go in the middle; with 21 of them they take indices 10 to 30 of 41.
  for (std::uint32_t i = 0; i < a.n; ++i) axis->nodes[kExtra + i] = a.nodes[i];
  // Runs downwards because each node is derived from its upper neighbour, and uses a signed index
  // so that the loop can end below zero. With node 10 at 0 and delta 0.5, node 9 becomes -0.5 and
  // node 0 becomes -5.
  for (int i = static_cast<int>(kExtra) - 1; i >= 0; --i) axis->nodes[i] = axis->nodes[i + 1] - axis->delta;
  for (std::uint32_t i = a.n + kExtra; i < axis->total; ++i) axis->nodes[i] = axis->nodes[i - 1] + axis->delta;
  axis->first = std::fmin(axis->nodes[0], axis->nodes[axis->total - 1]);
  axis->last = std::fmax(axis->nodes[0], axis->nodes[axis->total - 1]);
}

// Maps a padded index to the stored node whose value it repeats. With n = 5, index 3 gives 0,
// index 12 gives 2 and index 17 gives 4.
std::uint32_t nearest_stored(std::uint32_t i, std::uint32_t n)
{
  constexpr std::uint32_t kExtra = 10;
  if (i < kExtra) return 0;
  if (i >= n + kExtra) return n - 1;
  return i - kExtra;
}

}  // namespace

// Folder "tables" and name "x" give "tables/hype_tbl_bin_x". The caller owns the result and
// releases it with hype_table_bin_path_free; null means memory ran out and has been logged.
char* hype_table_bin_path(const char* folder, const char* name)
{
  const std::string path = std::string(folder ? folder : "") + "/hype_tbl_bin_" + (name ? name : "");
  char* p = strdup(path.c_str());
  if (!p) {
    std::printf("Error: Memory allocation failed.\n");
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 24);
  }
  return p;
}

void hype_table_bin_path_free(char* path) { std::free(path); }

void hype_read_failed(int at_end)
{
  if (at_end)
    std::printf("Error reading *.bin: unexpected end of file\n");
  else
    std::printf("Error reading *.bin: %s\n", std::strerror(errno));
}

// Builds the complete file content in memory, or returns an empty vector when a text does not fit
// its field.
std::vector<unsigned char> hype_table_bin_image(const hype_table_t* t)
{
  // Zero-filling supplies the text terminators and gives unused bytes a fixed value.
  // hype_table_bin_matches compares whole headers bytewise, so stray contents in a gap would make
  // equal tables differ.
  std::vector<unsigned char> out(kValuesAt + 8 * static_cast<std::size_t>(t->nvalues), 0);
  put<std::int32_t>(out, 0, 1);
  put<std::int64_t>(out, 4, HYPE_BIN_VALUE_OFFSET);
  if (!put_text(out, kDistributionAt, t->distribution)) return {};
  if (!put_text(out, kCompositionAt, t->composition)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, t->name, "composition longer than 255 characters");
    return {};
  }
  put<std::int32_t>(out, kNaxesAt, static_cast<std::int32_t>(t->naxes));
  for (std::uint32_t a = 0; a < 3; ++a) {
    const std::size_t at = kAxesAt + HYPE_BIN_AXIS * a;
    if (a >= t->naxes) {
      // Unused axis blocks are still present, with this name and zeros elsewhere, which keeps the
      // count and the values at fixed offsets for any number of axes.
      put_text(out, at, "no_param");
      continue;
    }
    const hype_link_t& axis = t->axis[a];
    if (!put_text(out, at, axis.name)) return {};
    put<std::int32_t>(out, at + 256, static_cast<std::int32_t>(axis.n));
    put<std::int32_t>(out, at + 260, static_cast<std::int32_t>(axis.nmin));
    put<double>(out, at + 264, axis.min);
    put<double>(out, at + 272, axis.max);
    put<std::int32_t>(out, at + 280, static_cast<std::int32_t>(axis.nmax));
  }
  put<std::int32_t>(out, kCountAt, static_cast<std::int32_t>(t->nvalues));
  if (t->nvalues) std::memcpy(out.data() + kValuesAt, t->values, 8 * static_cast<std::size_t>(t->nvalues));
  return out;
}

int hype_table_export_bin(const hype_table_t* t)
{
  if (!t->key || !*t->key) {
    const std::string text = std::string("problem with hype key - table ") + t->name + " has not been exported";
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, text.c_str());
    return 0;
  }
  const std::vector<unsigned char> image = hype_table_bin_image(t);
  if (image.empty()) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, "problem with export hype table bin file");
    return 0;
  }
  char* path = hype_table_bin_path(t->key, t->name);
  if (!path) return 0;
  const std::string target = path;
  hype_table_bin_path_free(path);
  // The data goes to a neighbouring scratch file first and takes the final name only when
  // complete, so a failed write leaves an existing table file as it was.
  const std::string scratch = target + ".part";
  std::FILE* f = file_fopen_new(scratch.c_str(), "wb");
  if (!f) {
    const std::string text =
        target + " .problem with export hype table. check directory exist " + std::string(t->key) + " ";
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, text.c_str());
    return 0;
  }
  int ok = std::fwrite(image.data(), 1, image.size(), f) == image.size() ? 1 : 0;
  // Closing can report a write error that buffering had held back, so its result counts too. It
  // stands first in the expression so that the file is closed even after a short write, and before
  // the rename.
  ok = (std::fclose(f) == 0) && ok;
  ok = ok && std::rename(scratch.c_str(), target.c_str()) == 0;
  if (!ok) {
    std::remove(scratch.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, target.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, "problem with export hype table bin file");
  }
  return ok;
}

// A table of a known kind must exist. A missing species file also gives 0, but without the message
// about the file.
int hype_table_read_bin(const char* name, const char* key, const char* type)
{
  return read_own(name, key, type, hype_table_kind_of(name) < 0) == READ_OK ? 1 : 0;
}

// Differs from hype_table_read_bin in that a missing file counts as success, so a result of 1 does
// not prove that a table was added. The record is always created as a species table.
int hype_table_read_bin_optional(const char* name, const char* key, const char* type)
{
  return read_own(name, key, type, true) != READ_FAILED ? 1 : 0;
}

// Imports a file of the outer format: table name, two axes, value count, values. The table is
// named by the file's content, not by its path. Returns the new record, or null after a message.
hype_table_t* read_outer_table_bin(const char* token, const char* key, const char* type)
{
  std::string path = token ? token : "";
  while (!path.empty() && path.back() == ' ') path.pop_back();
  std::vector<unsigned char> bytes;
  if (path.size() >= kOuterTextLimit || read_whole_file(path.c_str(), &bytes) <= 0) {
    std::printf("path:%s \n", path.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, kOuterProblem);
    return nullptr;
  }
  const reader_t in{path.c_str(), bytes, kOuterProblem};
  outer_cursor_t c{in};
  std::string name;
  outer_axis_t axes[2];
  std::uint32_t count = 0;
  if (!c.text(&name)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, kOuterProblem);
    return nullptr;
  }
  // Checked before the axes because the expected axis names depend on the kind. Species names have
  // no kind here and are refused.
  if (hype_table_kind_of(name.c_str()) < 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, "problem with init_table_struct");
    return nullptr;
  }
  int ok = read_outer_axis(c, name.c_str(), 0, &axes[0]) && read_outer_axis(c, name.c_str(), 1, &axes[1]);
  const std::size_t count_at = c.at;
  ok = ok && c.get(&count);
  // Multiplied in 64 bits, since the product of two 32-bit node counts can exceed 32 bits.
  if (ok && static_cast<std::uint64_t>(count) != static_cast<std::uint64_t>(axes[0].n) * axes[1].n) ok = in.bad(count_at);
  std::vector<double> values;
  ok = ok && c.doubles(count, &values);
  if (ok && c.at != bytes.size()) ok = in.bad(c.at);
  // The values follow the 4-byte count, hence the offset of 4 for messages.
  ok = ok && check_values(in, name.c_str(), count_at + 4, values.data(), values.size());
  // The size limit applies to the padded table, not to the stored one: 5 by 5 stored values become
  // 25 by 25 = 625.
  const std::uint64_t padded = static_cast<std::uint64_t>(axes[0].n + 20) * (axes[1].n + 20);
  if (ok && padded > INT32_MAX) ok = in.bad(count_at);
  if (!ok) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, kOuterProblem);
    return nullptr;
  }

  hype_table_t* t = hype_table_new(name.c_str(), key, type);
  if (!t) return nullptr;
  hype_distribution_t linear;
  hype_table_distribution("linear", &linear);
  hype_table_set_distribution(t, linear);
  ok = t->distribution != nullptr;
  for (int a = 0; a < 2 && ok; ++a) {
    hype_axis_spec_t spec;
    spec.name = axes[a].name;
    spec.n = axes[a].n;
    // Must agree with the extra-node constants in outer_nodes and nearest_stored, and with the 20
    // added per axis in the padded size.
    spec.nmin = spec.nmax = 10;
    spec.min = axes[a].min;
    spec.max = axes[a].max;
    ok = hype_link_apply(&t->axis[a], spec);
    // Takes the place of hype_link_build: the nodes come from the file and are not computed from
    // the distribution.
    if (ok) outer_nodes(&t->axis[a], axes[a]);
  }
  if (ok) {
    t->nvalues = static_cast<std::uint32_t>(padded);
    t->values = static_cast<double*>(std::malloc(sizeof(double) * t->nvalues));
    ok = t->values != nullptr;
    if (!ok) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), sizeof(double) * t->nvalues);
  }
  if (!ok) {
    hype_table_remove_last();
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, kOuterProblem);
    return nullptr;
  }
  // Axis 0 runs fastest in both arrays, but with different row lengths: the padded total here and
  // the stored n in the source. Extra nodes repeat the nearest edge value, separately per axis, so
  // a corner region holds a single corner value.
  const std::uint32_t T0 = t->axis[0].total;
  for (std::uint32_t j = 0; j < t->axis[1].total; ++j)
    for (std::uint32_t i = 0; i < T0; ++i)
      t->values[i + j * T0] = values[nearest_stored(i, axes[0].n) + nearest_stored(j, axes[1].n) * axes[0].n];
  return t;
}

// Tells whether the file on disk describes this same table, so that its values can be reused.
// Without a folder, or with a missing or unreadable file, the answer is 0.
int hype_table_bin_matches(const hype_table_t* t)
{
  if (!t->key || !*t->key) return 0;
  char* path = hype_table_bin_path(t->key, t->name);
  if (!path) return 0;
  std::vector<unsigned char> bytes;
  const int opened = read_whole_file(path, &bytes);
  hype_table_bin_path_free(path);
  if (opened <= 0) return 0;
  const std::vector<unsigned char> mine = hype_table_bin_image(t);
  // The header is the whole description of the table: equal headers and
  // equal lengths mean the stored values belong to this table.
  return !mine.empty() && bytes.size() == mine.size() && std::memcmp(bytes.data(), mine.data(), kValuesAt) == 0 ? 1
                                                                                                                  : 0;
}

// Fills an already allocated value array from the table's file. Only the length is compared here;
// whether the header describes this table is what hype_table_bin_matches answers. On failure the
// present values stay unchanged.
int hype_table_load_values(hype_table_t* t)
{
  char* path = hype_table_bin_path(t->key, t->name);
  if (!path) return 0;
  std::vector<unsigned char> bytes;
  const int opened = read_whole_file(path, &bytes);
  const std::size_t need = kValuesAt + 8 * static_cast<std::size_t>(t->nvalues);
  if (opened <= 0 || bytes.size() != need || !t->values) {
    if (opened == 0) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path);
    hype_table_bin_path_free(path);
    return 0;
  }
  hype_table_bin_path_free(path);
  std::memcpy(t->values, bytes.data() + kValuesAt, 8 * static_cast<std::size_t>(t->nvalues));
  return 1;
}
