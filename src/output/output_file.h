#pragma once
// A binary output file written under "<path>.tmp" and renamed to path only
// when every write and the close succeeded, so a failed write never leaves a
// half-written file nor destroys the one written before. Writes after the
// first failure are skipped; commit() reports message 17 with the path.
//
// Files that belong together (the zone files of one plot on every rank)
// are staged instead: each stays under "<path>.tmp" until every rank has
// written all of its own, and only then are they renamed, so a failure on
// one rank leaves every previous file of the set as it was.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/file.h"

// Finished files under "<path>.tmp", listed by their final paths.
struct output_staged_t {
  std::vector<std::string> paths;
};

// Collective over the own designation: when every rank's flag is 1, renames
// every rank's staged files into place (message 17 for a failed rename) and
// agrees again; otherwise, or after a failed rename, removes what is still
// staged. The agreed flag. The list is emptied.
int output_publish(output_staged_t* staged, int ok);
// Renames the listed files into place on this rank; 0 after message 17 for
// any that failed (the rest are still renamed).
int output_rename_staged(const std::vector<std::string>& paths);
// Removes the listed files' "<path>.tmp".
void output_remove_staged(const std::vector<std::string>& paths);

class output_file_t {
 public:
  // Opens the temporary file as a new file (never through a link planted
  // under its name: core/file.h file_fopen_new); ok() is false after
  // message 14, which names the temporary when something is in its way.
  output_file_t(std::string path, int mode, std::uint64_t int_width, std::uint64_t real_width,
                std::uint64_t marker_width);
  ~output_file_t();
  output_file_t(const output_file_t&) = delete;
  output_file_t& operator=(const output_file_t&) = delete;

  bool ok() const { return stream_ && ok_; }
  file_t* stream() const { return stream_; }
  const std::string& path() const { return path_; }

  void ints(std::initializer_list<std::int32_t> values);
  void uint(std::uint32_t value);
  void uints(const std::vector<std::uint32_t>& values);
  void reals(const double* values, std::size_t count);
  void real(double value) { reals(&value, 1); }
  // text in a field of width bytes, blank-padded, without terminator.
  void padded(const char* text, std::size_t width);
  void marker();  // opens or closes a record
  // Marks the file as failed (the caller reported why).
  void fail() { ok_ = false; }

  // Closes and renames; 1, or 0 after message 14 (not opened) or 17.
  [[nodiscard]] int commit();
  // Closes and, when given a list, leaves the file staged in it (else
  // renames as commit()); 1, or 0 after message 14 or 17 with nothing staged.
  [[nodiscard]] int commit(output_staged_t* staged);

 private:
  void check(int result) { ok_ = ok_ && result; }
  std::string path_, temp_;
  file_t* stream_ = nullptr;
  bool ok_ = true;
  bool done_ = false;
};
