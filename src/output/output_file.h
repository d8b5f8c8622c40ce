#pragma once
// A binary output file written under "<path>.tmp" and renamed to path only
// when every write and the close succeeded, so a failed write never leaves a
// half-written file nor destroys the one written before. Writes after the
// first failure are skipped; commit() reports message 17 with the path.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/file.h"

class output_file_t {
 public:
  // Opens the temporary file; ok() is false after message 14.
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

 private:
  void check(int result) { ok_ = ok_ && result; }
  std::string path_, temp_;
  file_t* stream_ = nullptr;
  bool ok_ = true;
  bool done_ = false;
};
