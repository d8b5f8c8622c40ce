/*
 * Streams the grid files through stdio with one large buffer per open file, and derives grid
 * counts from file sizes alone. A stream is opened, used and then ended by close(), which tells
 * whether the data got through, or by discard(), which says nothing and also runs in the
 * destructor and before a reopen. Failures come back as 0, mostly with a logged message naming the
 * path. The free functions at the end work on whole files: counting records, taking a size,
 * renaming into place.
 */
#include "grid/uns_bin.h"

#include <cstdlib>
#include <cstring>

#include "core/file.h"
#include "core/log.h"

namespace {

// Large sequential buffers: grid files are read and written front to back.
constexpr std::size_t kStreamBuffer = 1u << 20;

}  // namespace

std::string uns_path(const std::string& prefix, const char* suffix) { return prefix + suffix; }

grid_stream_t::~grid_stream_t() { discard(); }

int grid_stream_t::open(const std::string& path, const char* mode, bool report)
{
  // A file still open here is dropped without a report, so a writer that reuses the object must
  // call close() first to learn of a failed flush.
  discard();
  // Set before the open so that later messages name this path even when the open fails.
  path_ = path;
  // Inputs only when they are regular files: a FIFO would block the open.
  // Outputs are new files, never written through a link under their name.
  if (mode[0] == 'r')
    file_ = file_fopen_regular(path.c_str(), mode);
  else
    file_ = mode[0] == 'w' ? file_fopen_new(path.c_str(), mode) : file_open_append_no_link(path.c_str());
  if (!file_) {
    if (report) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, file_open_read_message(), path.c_str());
    return 0;
  }
  writing_ = mode[0] != 'r';
  buffer_ = static_cast<char*>(std::malloc(kStreamBuffer));
  // setvbuf must come before any transfer on the file. If the allocation failed, the stream keeps
  // the buffer stdio gives it.
  if (buffer_) std::setvbuf(file_, buffer_, _IOFBF, kStreamBuffer);
  return 1;
}

int grid_stream_t::open_read(const std::string& path, bool text) { return open(path, text ? "rt" : "rb", true); }

int grid_stream_t::open_write(const std::string& path, bool text) { return open(path, text ? "wt" : "wb", true); }

int grid_stream_t::open_append(const std::string& path) { return open(path, "at", false); }

int grid_stream_t::read(void* data, std::size_t bytes)
{
  if (bytes == 0) return 1;
  if (!file_ || std::fread(data, 1, bytes, file_) != bytes) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path_.c_str());
    return 0;
  }
  return 1;
}

int grid_stream_t::write(const void* data, std::size_t bytes)
{
  if (bytes == 0) return 1;
  if (!file_ || std::fwrite(data, 1, bytes, file_) != bytes) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, path_.c_str());
    return 0;
  }
  return 1;
}

int grid_stream_t::printf(const char* format, ...)
{
  if (!file_) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, path_.c_str());
    return 0;
  }
  va_list ap;
  va_start(ap, format);
  // Success here may only mean that the text reached the buffer; a full disk can show up as late
  // as close().
  const int n = std::vfprintf(file_, format, ap);
  va_end(ap);
  if (n < 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, path_.c_str());
    return 0;
  }
  return 1;
}

int grid_stream_t::gets(char* buffer, int size)
{
  if (!file_) return 0;
  // End of file and a read error both give 0; close() tells them apart through ferror.
  return std::fgets(buffer, size, file_) ? 1 : 0;
}

int grid_stream_t::size(std::uint64_t* bytes)
{
  if (!file_) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 20, path_.c_str());
    return 0;
  }
  // The position is remembered and restored, so the size can be asked in the middle of a read.
  const long here = std::ftell(file_);
  if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 20, path_.c_str());
    return 0;
  }
  const long end = std::ftell(file_);
  if (end < 0 || std::fseek(file_, here, SEEK_SET) != 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 20, path_.c_str());
    return 0;
  }
  *bytes = static_cast<std::uint64_t>(end);
  return 1;
}

int grid_stream_t::seek(std::uint64_t offset)
{
  if (!file_ || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 21, path_.c_str());
    return 0;
  }
  return 1;
}

int grid_stream_t::close()
{
  if (!file_) return 1;
  int ok = 1;
  if (writing_ && std::fflush(file_) != 0) ok = 0;
  // The error flag is sticky, so a transfer that failed earlier makes the close fail even if its
  // own result was ignored.
  if (std::ferror(file_)) ok = 0;
  if (std::fclose(file_) != 0) ok = 0;
  file_ = nullptr;
  // Freed only after fclose, which may still flush through this buffer.
  std::free(buffer_);
  buffer_ = nullptr;
  if (!ok) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, writing_ ? 17 : 15, path_.c_str());
  return ok;
}

void grid_stream_t::discard()
{
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::free(buffer_);
  buffer_ = nullptr;
}

int uns_read_bin_counts(const char* prefix, std::uint32_t* ncells, std::uint32_t* nghosts, std::uint32_t* nnodes,
                        std::uint32_t* nfaces)
{
  struct item_t {
    const char* suffix;
    std::uint64_t record;
    std::uint32_t* out;
  };
  const item_t items[] = {{UNS_SUFFIX_VRT, UNS_VRT_RECORD, nnodes},
                          {UNS_SUFFIX_CEL, UNS_CEL_RECORD, ncells},
                          {UNS_SUFFIX_BND, UNS_BND_RECORD, nghosts},
                          {UNS_SUFFIX_FAC, UNS_FAC_RECORD, nfaces}};
  for (const item_t& item : items) {
    // One stream per pass: its destructor closes the file on the early returns too.
    grid_stream_t stream;
    std::uint64_t bytes = 0;
    if (!stream.open_read(uns_path(prefix, item.suffix))) return 0;
    if (!stream.size(&bytes)) return 0;
    // For nodes, 2400 bytes / 24 gives 100; 2410 bytes leave 10 over and are refused below.
    const std::uint64_t count = bytes / item.record;
    // Checked before the narrowing cast, which would otherwise wrap silently. Counts of earlier
    // items are already stored when a later one fails, so the outputs are valid only on return 1.
    if (count > UINT32_MAX) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, stream.path().c_str());
      return 0;
    }
    // A file cut short (a copy interrupted, a full disk) ends inside a
    // record; a set without nodes or cells is no grid. Either is reported on
    // the file itself, with its size in bytes.
    const bool required = item.out == nnodes || item.out == ncells;
    // Zero boundary faces or faces are accepted. The item is recognised by its output pointer, so
    // the four pointers must differ.
    if (bytes % item.record != 0 || (required && count == 0)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, stream.path().c_str(), static_cast<long>(bytes));
      return 0;
    }
    *item.out = static_cast<std::uint32_t>(count);
  }
  return 1;
}

int uns_file_size(const std::string& path, std::uint64_t* bytes)
{
  std::FILE* f = file_fopen_regular(path.c_str(), "rb");
  if (!f) return 0;
  int ok = std::fseek(f, 0, SEEK_END) == 0;
  // A failed seek is turned into -1, so the file is closed before either failure is returned.
  const long end = ok ? std::ftell(f) : -1;
  std::fclose(f);
  if (end < 0) return 0;
  *bytes = static_cast<std::uint64_t>(end);
  return 1;
}

int uns_replace_file(const std::string& source, const std::string& target)
{
  // On POSIX an existing target is replaced in one step, but both paths must lie on the same file
  // system. The source should be closed first, so that its buffered data is in the file.
  if (std::rename(source.c_str(), target.c_str()) != 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, target.c_str());
    return 0;
  }
  return 1;
}
