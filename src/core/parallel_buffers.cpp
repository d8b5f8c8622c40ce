// Debug buffers: an exchanged buffer saved to a file, loaded back, or
// compared with a later exchange. Any problem stops the run: they exist to
// catch a wrong exchange while a developer watches.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/global.h"
#include "core/kavex.h"
#include "core/parallel_exchange.h"

namespace {

// Fills the single %s of text with path and passes on the caller's line, so the assertion report
// points to the check that failed and not to this helper. Control does not come back, which is why
// callers need no cleanup after it.
[[noreturn]] void stop(const char* text, const char* path, long line)
{
  std::fprintf(stderr, text, path);
  std::fflush(stderr);
  kavex_assert_fail("(0)", "parallel", line, "debug buffers");
}

// The names are predictable, and /tmp is shared: the file is always created
// anew, never through a link someone else planted there. A stale file of our
// own is removed first.
int create_exclusively(const char* path)
{
  // O_EXCL makes open fail with EEXIST when any entry already has the name, a dangling link
  // included.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(path, flags, 0600);
  // unlink removes the name itself, never the target of a link. There is one retry: if the name
  // reappears in between, the second open fails too and the caller gets -1.
  if (fd < 0 && errno == EEXIST && unlink(path) == 0) fd = open(path, flags, 0600);
  return fd;
}

std::FILE* open_for_reading(const char* path)
{
  const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "rb");
  // A failed fdopen leaves the descriptor with the caller, so it is closed here.
  if (!f) close(fd);
  return f;
}

}  // namespace

// Keys 1, 2 and 3 with no save path give "/tmp/mpi-1-2-3.bin". No separator is inserted, so a save
// path has to bring its own trailing slash. The caller frees the result.
char* parallel_buffer_path(int key1, int key2, int key3)
{
  const char* save_path = global_save_path();
  const char* directory = save_path && *save_path ? save_path : "/tmp/";
  char* path = nullptr;
  if (asprintf(&path, "%smpi-%d-%d-%d.bin", directory, key1, key2, key3) < 0) return nullptr;
  return path;
}

void save_buffers(int key1, int key2, const void* data, std::size_t size, std::size_t count, int key3)
{
  char* path = parallel_buffer_path(key1, key2, key3);
  if (!path) stop("Error opening file (wb): %s\n", "(no memory for the name)", __LINE__);
  const int fd = create_exclusively(path);
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!f) {
    if (fd >= 0) close(fd);
    stop("Error opening file (wb): %s\n", path, __LINE__);
  }
  // An empty buffer skips fwrite, so data may then be null and the file is simply empty.
  const bool written = count == 0 || std::fwrite(data, size, count, f) == count;
  // fclose comes first in the condition so that it runs even after a short write; it also flushes
  // the stream, and a write error may show only then.
  if (std::fclose(f) != 0 || !written) stop("Error writing file: %s\n", path, __LINE__);
  std::free(path);
}

std::size_t load_buffers(int key1, int key2, void* buffer, std::size_t size, std::size_t capacity, int key3)
{
  // Each element passes through the 8-byte scratch array below, which sets this limit.
  if (!(size <= 8)) kavex_assert_fail("size <= 8", "parallel", __LINE__, "load_buffers");
  char* path = parallel_buffer_path(key1, key2, key3);
  if (!path) stop("Error opening file (rb): %s\n", "(no memory for the name)", __LINE__);
  std::FILE* f = open_for_reading(path);
  if (!f) stop("Error opening file (rb): %s\n", path, __LINE__);
  auto* out = static_cast<unsigned char*>(buffer);
  unsigned char element[8];
  std::size_t n = 0;
  while (std::fread(element, size, 1, f) == 1) {
    // The check comes after a whole further element has been read, so a file of exactly capacity
    // elements still loads.
    if (n == capacity) stop("Error reading file (larger than the buffer): %s\n", path, __LINE__);
    std::memcpy(out + n * size, element, size);
    ++n;
  }
  std::fclose(f);
  std::free(path);
  return n;
}

void verify_buffers(int key1, int key2, const void* buffer, std::size_t size, std::size_t count, int key3)
{
  char* path = parallel_buffer_path(key1, key2, key3);
  if (!path) stop("Error opening file (rb): %s\n", "(no memory for the name)", __LINE__);
  std::vector<unsigned char> saved;
  try {
    saved.resize(size * count);
  } catch (...) {
    kavex_assert_fail("(0)", "parallel", __LINE__, "verify_buffers");
  }
  std::FILE* f = open_for_reading(path);
  if (!f) stop("Error opening file (rb): %s\n", path, __LINE__);
  // A file shorter than the buffer stops here, before the comparison.
  if (count > 0 && std::fread(saved.data(), size, count, f) != count) stop("Error reading file: %s\n", path, __LINE__);
  if (count > 0 && std::memcmp(saved.data(), buffer, size * count) != 0) {
    std::fprintf(stderr, "incorrrect file buffer comparing to MPI: %s\n", path);
    // The 32-bit words that lie inside the buffer, whatever the element size.
    const std::size_t words = size * count / sizeof(std::int32_t);
    // Three elements of 2 bytes make 6 bytes, so one word is printed and the last 2 bytes are
    // compared but not shown.
    for (std::size_t i = 0; i < words; ++i) {
      std::int32_t mine = 0, theirs = 0;
      std::memcpy(&mine, static_cast<const unsigned char*>(buffer) + i * sizeof mine, sizeof mine);
      std::memcpy(&theirs, saved.data() + i * sizeof theirs, sizeof theirs);
      std::fprintf(stderr, "(mpi) %6d <==> %6d (file)\n", mine, theirs);
    }
    // The details are already printed, so only the assertion is left to raise.
    stop("%s", "", __LINE__);
  }
  // One more readable byte proves the file longer than the buffer. With count 0 this is the only
  // check of the contents.
  unsigned char extra;
  if (std::fread(&extra, 1, 1, f) == 1) stop("incorrrect file size comparing to MPI: %s\n", path, __LINE__);
  std::fclose(f);
  std::free(path);
}
