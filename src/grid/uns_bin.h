#pragma once
// The binary grid files of a converted grid block: one path prefix, fixed
// suffixes, headerless native 32-bit integers and 8-byte reals.
//
// `grid_stream_t` is the checked stream the converters and the partitioning
// write them with: every read, write and close is checked and reported with
// the file's path, and an open stream is closed when the object goes away.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr const char* UNS_SUFFIX_VRT = ".vrt+32";
inline constexpr const char* UNS_SUFFIX_CEL = ".cel+32";
inline constexpr const char* UNS_SUFFIX_BND = ".bnd+32";
inline constexpr const char* UNS_SUFFIX_FAC = ".fac+32";
inline constexpr const char* UNS_SUFFIX_NAM = ".nam+32";
inline constexpr const char* UNS_SUFFIX_ADJ = ".adj+32";
inline constexpr const char* UNS_SUFFIX_CNT = ".cnt+32";
inline constexpr const char* UNS_SUFFIX_RNK = ".rnk+32";
inline constexpr const char* UNS_SUFFIX_CNV = ".cnv";
inline constexpr const char* UNS_SUFFIX_TMP = ".tmp+32";

// Record sizes in bytes.
inline constexpr std::uint64_t UNS_VRT_RECORD = 24;
inline constexpr std::uint64_t UNS_CEL_RECORD = 32;
inline constexpr std::uint64_t UNS_BND_RECORD = 20;
inline constexpr std::uint64_t UNS_FAC_RECORD = 24;

// "No cell" in a face's cell field.
inline constexpr std::uint32_t UNS_NO_CELL = 0xFFFFFFFFu;

// A face of ".fac+32" as it lies on disk.
struct uns_face_rec_t {
  std::uint32_t node[4];
  std::uint32_t cell[2];
};
static_assert(sizeof(uns_face_rec_t) == UNS_FAC_RECORD);

// A boundary face of ".bnd+32" as it lies on disk.
struct uns_bnd_rec_t {
  std::uint32_t node[4];
  std::uint32_t patch;
};
static_assert(sizeof(uns_bnd_rec_t) == UNS_BND_RECORD);

std::string uns_path(const std::string& prefix, const char* suffix);

class grid_stream_t {
 public:
  grid_stream_t() = default;
  grid_stream_t(const grid_stream_t&) = delete;
  grid_stream_t& operator=(const grid_stream_t&) = delete;
  ~grid_stream_t();

  // Open modes; each reports message 14 with the path when the file cannot
  // be opened, and returns 0.
  int open_read(const std::string& path, bool text = false);
  int open_write(const std::string& path, bool text = false);
  int open_append(const std::string& path);  // text, silent on failure

  bool is_open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  std::FILE* file() { return file_; }

  // Whole-record transfers; a short one reports message 16 (read) or 17
  // (write) with the path and returns 0.
  int read(void* data, std::size_t bytes);
  int write(const void* data, std::size_t bytes);
  int read_uint(std::uint32_t* values, std::size_t n) { return read(values, n * 4); }
  int write_uint(const std::uint32_t* values, std::size_t n) { return write(values, n * 4); }
  int write_int(const std::int32_t* values, std::size_t n) { return write(values, n * 4); }
  int read_real(double* values, std::size_t n) { return read(values, n * 8); }
  int write_real(const double* values, std::size_t n) { return write(values, n * 8); }
  // Formatted text; message 17 when it cannot be written whole.
  int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // One text line of at most size - 1 characters; 0 at the end of the file.
  int gets(char* buffer, int size);
  // Size in bytes; message 20 when it cannot be taken.
  int size(std::uint64_t* bytes);
  // Absolute position; message 21 on failure.
  int seek(std::uint64_t offset);

  // Closes and reports a failing close (message 15); an unopened stream closes with success.
  int close();
  // Closes without a report (error paths).
  void discard();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  char* buffer_ = nullptr;
  bool writing_ = false;
  int open(const std::string& path, const char* mode, bool report);
};

// Counts of a converted grid from its file sizes: nodes = size(".vrt+32") / 24,
// cells = size(".cel+32") / 32, ghosts = size(".bnd+32") / 20, faces =
// size(".fac+32") / 24. Messages 14 or 20 with the path on failure.
int uns_read_bin_counts(const char* prefix, std::uint32_t* ncells, std::uint32_t* nghosts, std::uint32_t* nnodes,
                        std::uint32_t* nfaces);

// Size of a file in bytes; 0 without a message when it cannot be opened.
int uns_file_size(const std::string& path, std::uint64_t* bytes);

// Replaces target by the complete file at source (rename); message 17 for
// the target on failure.
int uns_replace_file(const std::string& source, const std::string& target);
