/*
 * Moves integers, reals and record markers between 32-bit or double values in memory and the
 * widths and byte order of a file. open_stream checks the format and stores function pointers in
 * the file_t; the binary slots convert values and hand the bytes to read_bytes or write_bytes,
 * which differ in whether elements are reversed, while the text slots use stdio conversions
 * directly. The public calls go through these pointers or straight to the C stream. The rest works
 * on paths and plain C streams: opens that accept only regular files, creation of new files and
 * folders, closing with a check of the written data, and comparison of files.
 */
#include "core/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/log.h"

namespace {

constexpr std::size_t kBlock = 4096;

// ---- Element transfer -----------------------------------------------------

void reverse_elements(unsigned char* bytes, std::size_t size, std::size_t count)
{
  // Each element is reversed in place: at size 4 the bytes 01 02 03 04 become 04 03 02 01, and at
  // size 1 nothing changes.
  for (std::size_t i = 0; i < count; ++i) std::reverse(bytes + i * size, bytes + (i + 1) * size);
}

int read_native(file_t* f, std::size_t size, std::size_t count, void* data)
{
  // A count of 0 succeeds without touching the stream. A short read fails, though elements before
  // the gap may already be in data.
  return count == 0 || std::fread(data, size, count, f->stream) == count;
}

int write_native(file_t* f, std::size_t size, std::size_t count, const void* data)
{
  return count == 0 || std::fwrite(data, size, count, f->stream) == count;
}

int read_swapped(file_t* f, std::size_t size, std::size_t count, void* data)
{
  // After a short read nothing is reversed, so whatever arrived stays in file order.
  if (!read_native(f, size, count, data)) return 0;
  reverse_elements(static_cast<unsigned char*>(data), size, count);
  return 1;
}

// The caller's data stays untouched: reversed copies go out in blocks.
int write_swapped(file_t* f, std::size_t size, std::size_t count, const void* data)
{
  unsigned char block[kBlock];
  // Elements are 1, 2, 4 or 8 bytes wide, so a block holds at least 512 and the loop always
  // advances. For example, 1000 doubles go out as 512 and then 488.
  const std::size_t per_block = kBlock / size;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(per_block, count - done);
    std::memcpy(block, bytes + done * size, n * size);
    reverse_elements(block, size, n);
    if (std::fwrite(block, size, n, f->stream) != n) return 0;
    done += n;
  }
  return 1;
}

// ---- Range checks ---------------------------------------------------------

// A value that does not fit the program's 32 bits is never cut silently.
int out_of_range(const file_t* f)
{
  // The 0 lets a slot report and fail in one return statement.
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, f->path);
  return 0;
}

bool fits_int32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// ---- Binary slots ---------------------------------------------------------

int read_real8(file_t* f, std::size_t count, double* values) { return f->read_bytes(f, 8, count, values); }
int write_real8(file_t* f, std::size_t count, const double* values) { return f->write_bytes(f, 8, count, values); }

int read_real4(file_t* f, std::size_t count, double* values)
{
  // Elements pass through a float one at a time, because 4-byte file elements cannot be read
  // straight into an array of doubles. Widening is exact; after a failure the values read so far
  // remain stored.
  for (std::size_t i = 0; i < count; ++i) {
    float v;
    if (!f->read_bytes(f, 4, 1, &v)) return 0;
    values[i] = static_cast<double>(v);
  }
  return 1;
}

int write_real4(file_t* f, std::size_t count, const double* values)
{
  for (std::size_t i = 0; i < count; ++i) {
    // Narrowing leaves about seven significant digits: 0.1 reads back as roughly 0.10000000149.
    const float v = static_cast<float>(values[i]);
    if (!f->write_bytes(f, 4, 1, &v)) return 0;
  }
  return 1;
}

int read_int4(file_t* f, std::size_t count, std::int32_t* values) { return f->read_bytes(f, 4, count, values); }
int write_int4(file_t* f, std::size_t count, const std::int32_t* values)
{
  return f->write_bytes(f, 4, count, values);
}
int read_uint4(file_t* f, std::size_t count, std::uint32_t* values) { return f->read_bytes(f, 4, count, values); }
int write_uint4(file_t* f, std::size_t count, const std::uint32_t* values)
{
  return f->write_bytes(f, 4, count, values);
}

// Narrow widths: writing keeps the low bits, reading sign-extends (File is
// the signed file type) or zero-extends (the unsigned one).
template <typename File, typename Memory>
int read_narrow(file_t* f, std::size_t count, Memory* values)
{
  for (std::size_t i = 0; i < count; ++i) {
    File v;
    if (!f->read_bytes(f, sizeof v, 1, &v)) return 0;
    // The signedness of File decides the extension: the byte 0xFF becomes -1 through int8_t and
    // 255 through uint8_t.
    values[i] = static_cast<Memory>(v);
  }
  return 1;
}

template <typename File, typename Memory>
int write_narrow(file_t* f, std::size_t count, const Memory* values)
{
  for (std::size_t i = 0; i < count; ++i) {
    // At width 1 the value 300 keeps only its low byte and reads back as 44. With a 64-bit File
    // the cast widens and loses nothing, so the 8-byte writers use this template too.
    const File v = static_cast<File>(values[i]);
    if (!f->write_bytes(f, sizeof v, 1, &v)) return 0;
  }
  return 1;
}

int read_int8(file_t* f, std::size_t count, std::int32_t* values)
{
  for (std::size_t i = 0; i < count; ++i) {
    std::int64_t v;
    if (!f->read_bytes(f, 8, 1, &v)) return 0;
    // Checked while still 64 bits wide: 2147483647 passes, 2147483648 is reported and refused.
    // Values before the refused one are already stored.
    if (!fits_int32(v)) return out_of_range(f);
    values[i] = static_cast<std::int32_t>(v);
  }
  return 1;
}

int read_uint8(file_t* f, std::size_t count, std::uint32_t* values)
{
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t v;
    if (!f->read_bytes(f, 8, 1, &v)) return 0;
    if (v > UINT32_MAX) return out_of_range(f);
    values[i] = static_cast<std::uint32_t>(v);
  }
  return 1;
}

// ---- Text slots -----------------------------------------------------------

int read_real_text(file_t* f, std::size_t count, double* values)
{
  // The conversion skips leading white space, line feeds included, so the values may be spread
  // over lines in any way.
  for (std::size_t i = 0; i < count; ++i)
    if (std::fscanf(f->stream, "%lf", &values[i]) != 1) return 0;
  return 1;
}

int write_real_text(file_t* f, std::size_t count, const double* values)
{
  // No separator is written, and a finite value takes at least 18 characters (1.500000000000e+00),
  // so the width of 15 adds no blank. The caller has to put text between values, or they run
  // together.
  for (std::size_t i = 0; i < count; ++i)
    if (std::fprintf(f->stream, "%15.12e", values[i]) < 0) return 0;
  return 1;
}

int read_int_text(file_t* f, std::size_t count, std::int32_t* values)
{
  for (std::size_t i = 0; i < count; ++i) {
    long v;
    if (std::fscanf(f->stream, "%ld", &v) != 1) return 0;
    if (!fits_int32(v)) return out_of_range(f);
    values[i] = static_cast<std::int32_t>(v);
  }
  return 1;
}

int read_uint_text(file_t* f, std::size_t count, std::uint32_t* values)
{
  for (std::size_t i = 0; i < count; ++i) {
    long v;
    // Read signed, so that "-1" is refused rather than wrapped.
    if (std::fscanf(f->stream, "%ld", &v) != 1) return 0;
    // The cast relies on a 64-bit long; with it 4294967295 is accepted and 4294967296 refused.
    if (v < 0 || v > static_cast<long>(UINT32_MAX)) return out_of_range(f);
    values[i] = static_cast<std::uint32_t>(v);
  }
  return 1;
}

int write_int_text(file_t* f, std::size_t count, const std::int32_t* values)
{
  // As with reals, nothing separates the numbers: 1 and 2 written in one call give "12".
  for (std::size_t i = 0; i < count; ++i)
    if (std::fprintf(f->stream, "%ld", static_cast<long>(values[i])) < 0) return 0;
  return 1;
}

int write_uint_text(file_t* f, std::size_t count, const std::uint32_t* values)
{
  for (std::size_t i = 0; i < count; ++i)
    if (std::fprintf(f->stream, "%lu", static_cast<unsigned long>(values[i])) < 0) return 0;
  return 1;
}

// ---- Record markers -------------------------------------------------------

int marker_none(file_t*) { return 1; }
// Serves text streams and marker width 0. The 0 stands for "no markers", not for an empty record,
// and the stream is not moved.
int marker_value_none(file_t*, std::int64_t* value)
{
  *value = 0;
  return 1;
}

// A marker holds its record's length as a signed integer of the marker
// width; a length that the width cannot hold is never cut.
int write_marker_value(file_t* f, std::int64_t value)
{
  switch (f->marker_width) {
    case 2: {
      // A 2-byte marker can describe a record of at most 32767 bytes; one of 32768 makes the write
      // fail.
      if (value < INT16_MIN || value > INT16_MAX) return 0;
      const std::int16_t v = static_cast<std::int16_t>(value);
      return f->write_bytes(f, 2, 1, &v);
    }
    case 8:
      return f->write_bytes(f, 8, 1, &value);
    // This is width 4: valid_widths admits only 0, 2, 4 and 8, and with 0 the stream gets
    // marker_none instead of write_marker.
    default: {
      if (!fits_int32(value)) return 0;
      const std::int32_t v = static_cast<std::int32_t>(value);
      return f->write_bytes(f, 4, 1, &v);
    }
  }
}

int read_marker_value(file_t* f, std::int64_t* value)
{
  switch (f->marker_width) {
    case 2: {
      std::int16_t v;
      if (!f->read_bytes(f, 2, 1, &v)) return 0;
      *value = v;
      return 1;
    }
    case 8:
      return f->read_bytes(f, 8, 1, value);
    default: {
      std::int32_t v;
      if (!f->read_bytes(f, 4, 1, &v)) return 0;
      *value = v;
      return 1;
    }
  }
}

int read_marker(file_t* f)
{
  std::int64_t v;
  return read_marker_value(f, &v);
}

// Called twice for each record. The first call writes 0 as a placeholder and remembers its offset;
// the second works out the length, goes back to fill the placeholder in, and writes the same
// length after the data. With 4-byte markers, a record opened at offset 100 with 24 bytes of data
// ends at 128, and 128 - 100 - 4 = 24 goes to offsets 100 and 128.
int write_marker(file_t* f)
{
  // Markers need a seekable stream: on a pipe ftello fails and nothing is written.
  const off_t here = ftello(f->stream);
  if (here < 0) return 0;
  if (!f->record_open) {
    f->record_start = here;
    if (!f->write_marker_value(f, 0)) return 0;
    // Set only once the placeholder is out, so after a failed opening the next call tries to open
    // again.
    f->record_open = 1;
    return 1;
  }
  // Refused before any seek, since in append mode the rewritten marker would land at the end of
  // the file instead of on the placeholder. The record stays open.
  if (f->appending) return 0;
  const std::int64_t length = here - f->record_start - static_cast<std::int64_t>(f->marker_width);
  if (fseeko(f->stream, f->record_start, SEEK_SET) != 0) return 0;
  if (!f->write_marker_value(f, length)) return 0;
  // Without this return to the end, the closing marker would overwrite the first bytes of the
  // data.
  if (fseeko(f->stream, here, SEEK_SET) != 0) return 0;
  if (!f->write_marker_value(f, length)) return 0;
  f->record_open = 0;
  return 1;
}

// ---- Opening --------------------------------------------------------------

bool valid_widths(int mode, std::uint64_t int_width, std::uint64_t real_width, std::uint64_t marker_width)
{
  // The range test relies on the modes being consecutive, 0 to 3.
  const bool mode_ok = mode >= FILE_BINARY_DEFAULT && mode <= FILE_ASCII;
  const bool int_ok = int_width == 1 || int_width == 2 || int_width == 4 || int_width == 8;
  const bool real_ok = real_width == 4 || real_width == 8;
  const bool marker_ok = marker_width == 0 || marker_width == 2 || marker_width == 4 || marker_width == 8;
  // The widths have to be valid for text streams as well, although the text slots do not use them.
  return mode_ok && int_ok && real_ok && marker_ok;
}

void choose_text_slots(file_t* f)
{
  f->read_real = read_real_text;
  f->write_real = write_real_text;
  f->read_int = read_int_text;
  f->write_int = write_int_text;
  f->read_uint = read_uint_text;
  f->write_uint = write_uint_text;
  f->read_marker = marker_none;
  f->read_marker_value = marker_value_none;
  f->write_marker = marker_none;
}

void choose_binary_slots(file_t* f)
{
  f->read_real = f->real_width == 8 ? read_real8 : read_real4;
  f->write_real = f->real_width == 8 ? write_real8 : write_real4;
  switch (f->int_width) {
    case 1:
      f->read_int = read_narrow<std::int8_t, std::int32_t>;
      f->write_int = write_narrow<std::int8_t, std::int32_t>;
      f->read_uint = read_narrow<std::uint8_t, std::uint32_t>;
      f->write_uint = write_narrow<std::uint8_t, std::uint32_t>;
      break;
    case 2:
      f->read_int = read_narrow<std::int16_t, std::int32_t>;
      f->write_int = write_narrow<std::int16_t, std::int32_t>;
      f->read_uint = read_narrow<std::uint16_t, std::uint32_t>;
      f->write_uint = write_narrow<std::uint16_t, std::uint32_t>;
      break;
    case 4:
      f->read_int = read_int4;
      f->write_int = write_int4;
      f->read_uint = read_uint4;
      f->write_uint = write_uint4;
      break;
    // Width 8. Reading needs slots that check the range, because a 64-bit value may not fit in
    // memory; writing only widens.
    default:
      f->read_int = read_int8;
      f->write_int = write_narrow<std::int64_t, std::int32_t>;
      f->read_uint = read_uint8;
      f->write_uint = write_narrow<std::uint64_t, std::uint32_t>;
      break;
  }
  const bool marked = f->marker_width != 0;
  f->read_marker = marked ? read_marker : marker_none;
  f->read_marker_value = marked ? read_marker_value : marker_value_none;
  f->write_marker = marked ? write_marker : marker_none;
}

std::FILE* open_plain(const char* path, const char* how)
{
  // Only reading goes through the test for a regular file; writing and appending use plain fopen,
  // which follows links.
  return how[0] == 'r' ? file_fopen_regular(path, how) : std::fopen(path, how);
}

file_t* open_stream(const char* path, const char* how, int mode, std::uint64_t int_width, std::uint64_t real_width,
                    std::uint64_t marker_width, std::FILE* (*opener)(const char*, const char*) = open_plain)
{
  // The format is checked before the opener runs, so a refused format neither creates nor
  // truncates a file.
  if (!path || !valid_widths(mode, int_width, real_width, marker_width)) return nullptr;
  auto* f = static_cast<file_t*>(std::calloc(1, sizeof(file_t)));
  if (!f) return nullptr;
  f->path = strdup(path);
  if (f->path) f->stream = opener(path, how);
  // calloc left the stream null, so this one test also covers a failed strdup.
  if (!f->stream) {
    std::free(f->path);
    std::free(f);
    return nullptr;
  }
  // The widths must be stored before the slots are chosen, because choose_binary_slots reads them
  // from f.
  f->mode = mode;
  f->int_width = int_width;
  f->real_width = real_width;
  f->marker_width = marker_width;
  f->swap = mode == FILE_BINARY_SWAP ? 1 : 0;
  f->appending = how[0] == 'a' ? 1 : 0;
  f->read_bytes = f->swap ? read_swapped : read_native;
  f->write_bytes = f->swap ? write_swapped : write_native;
  f->write_marker_value = write_marker_value;
  if (mode == FILE_ASCII)
    choose_text_slots(f);
  else
    choose_binary_slots(f);
  return f;
}

bool is_text(const file_t* f) { return f->mode == FILE_ASCII; }

// Counts line feeds from the start of the file, putting the position back.
template <typename Counter>
int scan_lines(file_t* f, Counter&& on_line_feed)
{
  const off_t here = ftello(f->stream);
  if (here < 0 || fseeko(f->stream, 0, SEEK_SET) != 0) return 0;
  char block[kBlock];
  std::int64_t offset = 0;
  std::size_t n;
  // offset holds the bytes of the earlier blocks, so the callback receives positions in the whole
  // file: index 10 of the second full block is 4106.
  while ((n = std::fread(block, 1, sizeof block, f->stream)) > 0) {
    for (std::size_t i = 0; i < n; ++i)
      if (block[i] == '\n') on_line_feed(offset + static_cast<std::int64_t>(i));
    offset += static_cast<std::int64_t>(n);
  }
  // The error flag has to be read before clearerr drops it.
  const bool read_ok = !std::ferror(f->stream);
  std::clearerr(f->stream);
  return fseeko(f->stream, here, SEEK_SET) == 0 && read_ok;
}

}  // namespace

file_t* file_open_read(const char* path, int mode, std::uint64_t int_width, std::uint64_t real_width,
                       std::uint64_t marker_width)
{
  return open_stream(path, "rb", mode, int_width, real_width, marker_width);
}

file_t* file_open_write(const char* path, int mode, std::uint64_t int_width, std::uint64_t real_width,
                        std::uint64_t marker_width)
{
  return open_stream(path, "wb", mode, int_width, real_width, marker_width);
}

file_t* file_open_write_new(const char* path, int mode, std::uint64_t int_width, std::uint64_t real_width,
                            std::uint64_t marker_width)
{
  return open_stream(path, "wb", mode, int_width, real_width, marker_width, file_fopen_new);
}

file_t* file_open_append(const char* path, int mode, std::uint64_t int_width, std::uint64_t real_width,
                         std::uint64_t marker_width)
{
  return open_stream(path, "ab", mode, int_width, real_width, marker_width);
}

// The result of closing is dropped here; a writer that has to know it calls file_close_checked.
file_t* file_close(file_t* stream)
{
  file_close_checked(stream);
  return nullptr;
}

int file_close_checked(file_t* stream)
{
  if (!stream) return 1;
  // The path and the record are freed whatever this returns, so the pointer is invalid after a
  // failed close too.
  const int closed = file_close_stream(stream->stream);
  std::free(stream->path);
  std::free(stream);
  return closed;
}

int file_close_stream(std::FILE* stream)
{
  if (!stream) return 1;
  // The flag must be read before fclose ends the stream. Both results count: an earlier failed
  // write leaves the flag set even if the last flush succeeds, and a full disk may show only when
  // fclose flushes the buffer.
  const bool written = !std::ferror(stream);
  const bool closed = std::fclose(stream) == 0;
  return written && closed;
}

void file_report_close_failure(const char* path) { log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 15, path); }

// These calls forward to the slots chosen at open and do not test the stream for null.
int file_read_real(file_t* s, std::size_t count, double* values) { return s->read_real(s, count, values); }
int file_write_real(file_t* s, std::size_t count, const double* values) { return s->write_real(s, count, values); }
int file_write_real_value(file_t* s, double value) { return s->write_real(s, 1, &value); }
int file_read_int(file_t* s, std::size_t count, std::int32_t* values) { return s->read_int(s, count, values); }
int file_write_int(file_t* s, std::size_t count, const std::int32_t* values) { return s->write_int(s, count, values); }
int file_read_uint(file_t* s, std::size_t count, std::uint32_t* values) { return s->read_uint(s, count, values); }
int file_write_uint(file_t* s, std::size_t count, const std::uint32_t* values)
{
  return s->write_uint(s, count, values);
}
int file_read_record_marker(file_t* s) { return s->read_marker(s); }
int file_read_record_marker_value(file_t* s, std::int64_t* value) { return s->read_marker_value(s, value); }
int file_write_record_marker(file_t* s) { return s->write_marker(s); }

// Bytes pass as they are, without reversal even on a swapped stream, so numbers that depend on
// byte order belong in the typed calls.
int file_read_block(file_t* s, std::size_t length, void* buffer)
{
  return length == 0 || std::fread(buffer, 1, length, s->stream) == length;
}

int file_write_block(file_t* s, std::size_t length, const void* data)
{
  return length == 0 || std::fwrite(data, 1, length, s->stream) == length;
}

int file_write_text(file_t* s, const char* text)
{
  if (!is_text(s)) return 1;
  return file_write_block(s, std::strlen(text), text);
}

int file_write_newline(file_t* s) { return file_write_text(s, "\n"); }

int file_printf(file_t* s, int expected, const char* format, ...)
{
  if (!is_text(s)) return 0;
  // fputs does not interpret the text: a single % is fine here, and "%%" comes out as two
  // characters.
  if (expected == 0) return std::fputs(format, s->stream) >= 0;
  va_list ap;
  va_start(ap, format);
  const int n = std::vfprintf(s->stream, format, ap);
  va_end(ap);
  // vfprintf returns a number of characters, not of values, so it is tested only for an error and
  // not against expected.
  return n >= 0;
}

int file_scanf(file_t* s, int expected, const char* format, ...)
{
  if (!is_text(s)) return 0;
  va_list ap;
  va_start(ap, format);
  const int n = std::vfscanf(s->stream, format, ap);
  va_end(ap);
  // A partial match fails as well: with expected 2 and one number converted, n is 1, and that
  // number has already been stored. At the end of the input n is EOF.
  return n == expected;
}

int file_gets(file_t* s, int size, char* buffer)
{
  if (!is_text(s)) return 0;
  // At most size - 1 characters are stored, with the '\n' kept when it fits; a longer line
  // continues in the next call.
  return std::fgets(buffer, size, s->stream) != nullptr;
}

int file_count_lines(file_t* s, std::uint32_t* count)
{
  if (!is_text(s)) return 0;
  // Line feeds are counted, so a last line without one does not count: "a\nb" gives 1.
  std::uint32_t n = 0;
  const int ok = scan_lines(s, [&n](std::int64_t) { ++n; });
  *count = n;
  return ok;
}

int file_count_nonempty_lines(file_t* s, std::uint32_t* count)
{
  if (!is_text(s)) return 0;
  std::uint32_t n = 0;
  // As if a line feed stood just before the file, so the first line is measured like the others.
  std::int64_t previous = -1;
  const int ok = scan_lines(s, [&n, &previous](std::int64_t at) {
    if (at - previous > 2) ++n;
    previous = at;
  });
  *count = n;
  return ok;
}

int file_size(file_t* s, std::int64_t* size)
{
  const off_t here = ftello(s->stream);
  if (here < 0 || fseeko(s->stream, 0, SEEK_END) != 0) return 0;
  const off_t end = ftello(s->stream);
  // The position is put back before a failed ftello is acted on, so that failure does not leave
  // the stream at the end.
  const bool back = fseeko(s->stream, here, SEEK_SET) == 0;
  if (end < 0 || !back) return 0;
  *size = end;
  return 1;
}

int file_tell(file_t* s, std::uint64_t* offset)
{
  const off_t here = ftello(s->stream);
  if (here < 0) return 0;
  *offset = static_cast<std::uint64_t>(here);
  return 1;
}

int file_seek(file_t* s, std::uint64_t offset)
{
  // off_t is signed, and a larger offset would become negative in the cast.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
  return fseeko(s->stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// Becomes 1 only after a read has run into the end; a stream merely positioned there still gives
// 0.
int file_eof(file_t* s) { return std::feof(s->stream) ? 1 : 0; }

const char* file_path(const file_t* s) { return s->path; }

// A folder with read permission passes too, and access tests with the real user id, not the
// effective one.
int file_exists(const char* path) { return path && ::access(path, R_OK) == 0 ? 1 : 0; }

std::FILE* file_fopen_regular(const char* path, const char* mode)
{
  // The descriptor below is read-only, so modes with '+' are refused along with those for writing.
  if (!path || !mode || mode[0] != 'r' || std::strchr(mode, '+')) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  // O_NONBLOCK was needed only for the open, so it is taken off before the stream is made.
  const int flags = ::fcntl(fd, F_GETFL);
  std::FILE* f = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, mode);
  // fdopen takes over the descriptor only when it succeeds; otherwise it is closed here, with
  // errno saved because close may change it.
  if (!f) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return f;
}

namespace {

// The descriptor of a new file at path: see file_fopen_new.
int create_new(const char* path)
{
  struct stat info {};
  // lstat looks at the name itself, so a link is recognised as a link whatever it points to.
  if (::lstat(path, &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      errno = ELOOP;
      return -1;
    }
    // ENOENT means that the file vanished after the lstat, which is the state wanted anyway.
    if (::unlink(path) != 0 && errno != ENOENT) return -1;
  }
  // O_EXCL makes the creation fail if anything, even a dangling link, has taken the name since the
  // check.
  return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

}  // namespace

std::FILE* file_fopen_new(const char* path, const char* mode)
{
  if (!path || !mode || mode[0] != 'w' || std::strchr(mode, '+')) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = create_new(path);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, mode);
  // Without a stream, the descriptor is closed and the empty file just created is removed, so a
  // failure leaves nothing behind.
  if (!f) {
    const int saved = errno;
    ::close(fd);
    ::unlink(path);
    errno = saved;
  }
  return f;
}

int file_mkdir_new(const char* path, std::span<const std::string> leftovers)
{
  struct stat info {};
  if (::lstat(path, &info) == 0) {
    if (S_ISREG(info.st_mode)) {
      if (::unlink(path) != 0 && errno != ENOENT) return 0;
    } else if (S_ISDIR(info.st_mode)) {
      // Only the given names are unlinked, and rmdir then succeeds only on an empty folder. If the
      // leftovers are "a" and "b" and the folder holds "a" and "c", "a" is removed, "c" stays and
      // the call fails with ELOOP.
      for (const std::string& name : leftovers) {
        const std::string inside = std::string(path) + "/" + name;
        if (::unlink(inside.c_str()) != 0 && errno != ENOENT) return 0;
      }
      if (::rmdir(path) != 0) {
        errno = ELOOP;
        return 0;
      }
    } else {
      errno = ELOOP;
      return 0;
    }
  }
  return ::mkdir(path, 0700) == 0 ? 1 : 0;
}

// To be called right after the failed open, before another library call changes errno.
int file_open_read_message() { return errno == EINVAL ? 16 : 14; }

int file_read_lines(const char* path, std::vector<std::string>* lines)
{
  std::string text;
  if (!file_read_whole(path, &text)) return 0;
  for (std::size_t start = 0; start < text.size();) {
    // Without a further line feed, find gives npos, the largest size_t, and min turns it into the
    // end of the text. "a\n\nb" yields "a", "" and "b"; a final '\n' adds no empty line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines->push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return 1;
}

int file_read_whole(const char* path, std::string* text)
{
  std::FILE* f = file_fopen_regular(path, "rb");
  if (!f) return 0;
  // A failed open leaves the caller's text as it was; a failed read leaves the part that arrived.
  text->clear();
  char block[kBlock];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text->append(block, n);
  const bool read = !std::ferror(f);
  std::fclose(f);
  return read ? 1 : 0;
}

int file_link(const char* existing, const char* created) { return link(existing, created); }

int file_compare_with_org(const char* path)
{
  char* org = nullptr;
  if (asprintf(&org, "%s.org", path) < 0) return 0;
  std::FILE* a = std::fopen(path, "rb");
  std::FILE* b = std::fopen(org, "rb");
  // If either file is missing the result is 0, without a message.
  int same = a && b ? 1 : 0;
  while (same) {
    char block_a[kBlock], block_b[kBlock];
    const std::size_t na = std::fread(block_a, 1, sizeof block_a, a);
    const std::size_t nb = std::fread(block_b, 1, sizeof block_b, b);
    // The part that both blocks have is compared before the lengths: "abc" against "abd" is an
    // incompatibility, "abc" against "abcd" a difference in length.
    if (std::memcmp(block_a, block_b, std::min(na, nb)) != 0) {
      std::fprintf(stderr, "detected incompatibility: %s; %s\n", path, org);
      same = 0;
    } else if (na != nb) {
      std::fprintf(stderr, "not same length: %s; %s\n", path, org);
      same = 0;
    } else if (na == 0) {
      // Both reads gave nothing, either at the end of both files or through an error; only the
      // first counts as equal.
      if (std::ferror(a) || std::ferror(b)) same = 0;
      break;
    }
  }
  if (a) std::fclose(a);
  if (b) std::fclose(b);
  std::free(org);
  return same;
}

std::FILE* file_open_append_no_link(const char* path)
{
  if (!path) return nullptr;
  // Opened without blocking, so that a FIFO at the name (no reader: the open
  // would wait for one for ever) is refused as any other file that is not a
  // regular one.
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return nullptr;
  struct stat info {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    // info starts zeroed, so a failed fstat also counts as not regular and gives EINVAL. For a
    // regular file it was fcntl that failed, and its errno is kept across the close.
    const int why = S_ISREG(info.st_mode) ? errno : EINVAL;
    ::close(fd);
    errno = why;
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "a");
  if (!f) ::close(fd);
  return f;
}

int file_folder_writable(const char* path) { return file_folder_error(path) == 0 ? 1 : 0; }

int file_folder_error(const char* path)
{
  struct stat info {};
  // stat follows links, so a link to a folder is accepted as a folder.
  if (!path || ::stat(path, &info) != 0) return path ? errno : EINVAL;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  // Creating a file in a folder takes both write and search permission.
  return ::access(path, W_OK | X_OK) == 0 ? 0 : errno;
}

std::string file_folder_of(const std::string& path)
{
  // "out/run" gives "out", "out/" also gives "out", "/run" gives "/" and "run" gives ".".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
