#pragma once
// Typed file streams: numeric files read and written as native binary,
// byte-swapped binary or text, with chosen widths for integers (1, 2, 4 or 8
// bytes), reals (4 or 8 bytes) and record markers (none, or 2, 4 or 8 bytes
// framing a record as len|data|len).
//
// In memory integers are 32-bit and reals doubles; the stream converts them
// to and from the file's widths. A record marker holds the record's length in
// bytes as a signed integer of the marker width (2, 4 or 8 bytes), whatever
// the integer width. The operations for a combination are chosen
// once at open, so a writer calls the same operations whatever the format;
// the text-only operations (separators, line ends) do nothing on binary
// streams. Failures are a 0 result (NULL for the opens) and the caller
// reports them with file_path(); the one exception is an integer that does
// not fit 32 bits, which is reported here (message 56) because only the
// stream sees it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>
#include <utility>

enum : int {
  FILE_BINARY_DEFAULT = 0,  // behaves as FILE_BINARY
  FILE_BINARY = 1,          // native byte order
  FILE_BINARY_SWAP = 2,     // every element byte-reversed
  FILE_ASCII = 3,           // text
};

struct file_t;
using file_read_bytes_f = int (*)(file_t* f, std::size_t size, std::size_t count, void* data);
using file_write_bytes_f = int (*)(file_t* f, std::size_t size, std::size_t count, const void* data);
using file_read_real_f = int (*)(file_t* f, std::size_t count, double* values);
using file_write_real_f = int (*)(file_t* f, std::size_t count, const double* values);
using file_read_int_f = int (*)(file_t* f, std::size_t count, std::int32_t* values);
using file_write_int_f = int (*)(file_t* f, std::size_t count, const std::int32_t* values);
using file_read_uint_f = int (*)(file_t* f, std::size_t count, std::uint32_t* values);
using file_write_uint_f = int (*)(file_t* f, std::size_t count, const std::uint32_t* values);
using file_marker_f = int (*)(file_t* f);
using file_marker_value_f = int (*)(file_t* f, std::int64_t value);
using file_read_marker_value_f = int (*)(file_t* f, std::int64_t* value);

struct file_t {
  std::FILE* stream;
  std::int32_t mode;
  std::uint64_t int_width;
  std::uint64_t real_width;
  std::uint64_t marker_width;
  std::int64_t record_start;  // offset of the opening marker of the record being written
  std::int32_t record_open;
  std::int32_t swap;
  char* path;
  file_read_bytes_f read_bytes;
  file_write_bytes_f write_bytes;
  file_read_real_f read_real;
  file_write_real_f write_real;
  file_read_int_f read_int;
  file_write_int_f write_int;
  file_read_uint_f read_uint;
  file_write_uint_f write_uint;
  file_marker_f read_marker;
  file_read_marker_value_f read_marker_value;
  file_marker_f write_marker;
  file_marker_value_f write_marker_value;
  std::int32_t appending;  // opened for appending: writes always land at the end
};

// Input files are read only when they are regular files. The file is opened
// without blocking (a FIFO would block the open until a writer came, on
// every rank) and tested on the open descriptor, so that it cannot be
// exchanged between the test and the read. A file that is not regular
// (a FIFO, a folder, a device) fails with errno EINVAL.
std::FILE* file_fopen_regular(const char* path, const char* mode);
// The message for an input file that did not open, from errno: 16 ("unable
// to read file") for one that is not a regular file, else 14 ("unable to
// open file").
int file_open_read_message();
// The whole of a regular file; 0 when it cannot be opened or read.
int file_read_whole(const char* path, std::string* text);
// Its lines (appended, without their '\n'; a last line without one too).
int file_read_lines(const char* path, std::vector<std::string>* lines);

// NULL for an unknown mode or width, a failed allocation or open (an input
// file that is not regular included: see file_fopen_regular).
file_t* file_open_read(const char* path, int mode, std::uint64_t int_width, std::uint64_t real_width,
                       std::uint64_t marker_width);
file_t* file_open_write(const char* path, int mode, std::uint64_t int_width, std::uint64_t real_width,
                        std::uint64_t marker_width);
file_t* file_open_append(const char* path, int mode, std::uint64_t int_width, std::uint64_t real_width,
                         std::uint64_t marker_width);
// Closes and releases; accepts NULL; returns NULL for the caller to store.
file_t* file_close(file_t* stream);

// A new file for writing (mode "w" or "wb") at path, for the temporary
// names outputs are written under: never through a symbolic link, never
// into a file someone else made. A regular file there (a temporary an
// earlier run left) is removed first; a link (dangling or not) or anything
// else that is not a regular file stops the open (NULL, errno ELOOP), and so
// does a file that appears between the removal and the creation (EEXIST).
std::FILE* file_fopen_new(const char* path, const char* mode);
// file_open_write on such a new file.
file_t* file_open_write_new(const char* path, int mode, std::uint64_t int_width, std::uint64_t real_width,
                            std::uint64_t marker_width);

// A new folder (mode 0700) at path, for the temporaries of a library that
// opens its files by name (PETSc's viewers): nobody else can plant a link
// among the files written into it. A plain file there, or a folder an
// earlier run left holding nothing but the given names, is removed first; a
// link (dangling or not), a folder holding anything else, or anything that
// is neither stops it (0, errno ELOOP); so does a folder or file that
// appears between the removal and the creation (EEXIST). 1 when made.
int file_mkdir_new(const char* path, std::span<const std::string> leftovers);

// A plain C stream appending to path, the file created (mode 0644) when
// missing, but never through a symbolic link: a link planted under the name
// of a log or record file must not send the text to a file of someone else's
// choosing. NULL when the file cannot be opened (a link included), and for
// anything there that is not a regular file (a FIFO, a folder, a device:
// errno EINVAL), which is refused at once, never waited on.
std::FILE* file_open_append_no_link(const char* path);

// 1 when path names a folder in which files can be created.
int file_folder_writable(const char* path);
// 0 when it does, else why not (an errno: ENOENT, ENOTDIR, EACCES ...).
int file_folder_error(const char* path);
// The folder a file path (or a prefix of file names) writes into: what
// comes before its last '/', "." without one.
std::string file_folder_of(const std::string& path);
// The same for writers: 1 when the buffered data reached the file.
int file_close_checked(file_t* stream);

int file_read_real(file_t* stream, std::size_t count, double* values);
int file_write_real(file_t* stream, std::size_t count, const double* values);
int file_write_real_value(file_t* stream, double value);
int file_read_int(file_t* stream, std::size_t count, std::int32_t* values);
int file_write_int(file_t* stream, std::size_t count, const std::int32_t* values);
int file_read_uint(file_t* stream, std::size_t count, std::uint32_t* values);
int file_write_uint(file_t* stream, std::size_t count, const std::uint32_t* values);
// Reads and discards one marker.
int file_read_record_marker(file_t* stream);
// Reads one marker's value (0 without markers), for a reader that checks it
// against the length of its record.
int file_read_record_marker_value(file_t* stream, std::int64_t* value);
// Opens a record, or closes the open one. Closing rewrites the opening
// marker, which a stream opened for appending cannot do: it fails there.
int file_write_record_marker(file_t* stream);

int file_read_block(file_t* stream, std::size_t length, void* buffer);
int file_write_block(file_t* stream, std::size_t length, const void* data);
// Text streams only; binary streams write nothing and succeed.
int file_write_text(file_t* stream, const char* text);
int file_write_newline(file_t* stream);
// Text streams only (else 0). expected is the number of values the format
// converts; with 0 the format is written verbatim.
int file_printf(file_t* stream, int expected, const char* format, ...) __attribute__((format(printf, 3, 4)));
int file_scanf(file_t* stream, int expected, const char* format, ...) __attribute__((format(scanf, 3, 4)));
int file_gets(file_t* stream, int size, char* buffer);
int file_count_lines(file_t* stream, std::uint32_t* count);
int file_count_nonempty_lines(file_t* stream, std::uint32_t* count);

int file_size(file_t* stream, std::int64_t* size);
int file_tell(file_t* stream, std::uint64_t* offset);
int file_seek(file_t* stream, std::uint64_t offset);
int file_eof(file_t* stream);
const char* file_path(const file_t* stream);
// 1 when path names a file this process may read; nothing is opened.
int file_exists(const char* path);
// The link() result: 0 on success.
int file_link(const char* existing, const char* created);
// 1 when the file and "<path>.org" hold the same bytes.
int file_compare_with_org(const char* path);

// Owners of an open stream: a typed stream (file_t) or a C stream (FILE*).
// Move-only; close() closes at once and returns 1 when the buffered data
// reached the file (the check a writer needs before it renames its file
// into place); the destructor closes a stream still open and reports a
// failed close (message 15) with the path it was given. release() hands the
// stream over without closing it.
// fclose with the stream's error state: 1 when every write reached the file.
int file_close_stream(std::FILE* stream);
// Message 15 for a stream that an owner closed without success.
void file_report_close_failure(const char* path);

template <typename Stream, int (*Close)(Stream*)>
class file_owner_base_t {
 public:
  file_owner_base_t() = default;
  file_owner_base_t(Stream* stream, std::string path) : stream_(stream), path_(std::move(path)) {}
  file_owner_base_t(const file_owner_base_t&) = delete;
  file_owner_base_t& operator=(const file_owner_base_t&) = delete;
  file_owner_base_t(file_owner_base_t&& other) noexcept
      : stream_(std::exchange(other.stream_, nullptr)), path_(std::move(other.path_))
  {
  }
  file_owner_base_t& operator=(file_owner_base_t&& other) noexcept
  {
    if (this != &other) {
      close_reporting();
      stream_ = std::exchange(other.stream_, nullptr);
      path_ = std::move(other.path_);
    }
    return *this;
  }
  ~file_owner_base_t() { close_reporting(); }

  Stream* get() const { return stream_; }
  explicit operator bool() const { return stream_ != nullptr; }
  const std::string& path() const { return path_; }
  [[nodiscard]] Stream* release() { return std::exchange(stream_, nullptr); }
  // 1 when nothing was open or the stream closed with its data written.
  [[nodiscard]] int close()
  {
    Stream* stream = std::exchange(stream_, nullptr);
    return stream ? Close(stream) : 1;
  }

 private:
  void close_reporting()
  {
    if (!close()) file_report_close_failure(path_.c_str());
  }

  Stream* stream_ = nullptr;
  std::string path_;
};

using file_owner_t = file_owner_base_t<file_t, file_close_checked>;
using file_stream_owner_t = file_owner_base_t<std::FILE, file_close_stream>;
