/*
 * Writes binary output to a temporary file and moves it to its final name, alone or as part of a
 * set. The member writes go through ok() and check(), so the first failure sticks in ok_ and later
 * writes do nothing until commit() closes the stream and decides. A staged file waits for
 * output_publish() to settle the whole set.
 */
#include "output/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/parallel.h"

// path_ must stay declared before temp_: members are initialised in declaration order, and temp_
// reads path_ because the parameter has been moved from.
output_file_t::output_file_t(std::string path, int mode, std::uint64_t int_width, std::uint64_t real_width,
                             std::uint64_t marker_width)
    : path_(std::move(path)), temp_(path_ + ".tmp")
{
  stream_ = file_open_write_new(temp_.c_str(), mode, int_width, real_width, marker_width);
  // A link (or what is no file of ours) under the temporary name is named itself.
  const bool in_the_way = errno == ELOOP || errno == EEXIST;
  if (!stream_) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, (in_the_way ? temp_ : path_).c_str());
}

output_file_t::~output_file_t()
{
  if (done_ || !stream_) return;
  file_close(stream_);
  std::remove(temp_.c_str());
}

void output_file_t::ints(std::initializer_list<std::int32_t> values)
{
  if (ok()) check(file_write_int(stream_, values.size(), values.begin()));
}

void output_file_t::uint(std::uint32_t value)
{
  if (ok()) check(file_write_uint(stream_, 1, &value));
}

void output_file_t::uints(const std::vector<std::uint32_t>& values)
{
  if (ok() && !values.empty()) check(file_write_uint(stream_, values.size(), values.data()));
}

void output_file_t::reals(const double* values, std::size_t count)
{
  if (ok() && count) check(file_write_real(stream_, count, values));
}

void output_file_t::padded(const char* text, std::size_t width)
{
  if (!ok()) return;
  std::vector<char> field(width, ' ');
  std::memcpy(field.data(), text, std::min(width, std::strlen(text)));
  check(file_write_block(stream_, width, field.data()));
}

void output_file_t::marker()
{
  if (ok()) check(file_write_record_marker(stream_));
}

int output_file_t::commit() { return commit(nullptr); }

int output_file_t::commit(output_staged_t* staged)
{
  if (!stream_) return 0;
  done_ = true;
  const bool written = ok_;
  const int closed = file_close_checked(stream_);
  stream_ = nullptr;
  if (written && closed && staged) {
    staged->paths.push_back(path_);
    return 1;
  }
  // A failed write or close short-circuits the rename, so an earlier file under path_ stays
  // untouched. A failed file meant for staging also ends here and is not listed.
  if (!written || !closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
    std::remove(temp_.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, path_.c_str());
    return 0;
  }
  return 1;
}

int output_rename_staged(const std::vector<std::string>& paths)
{
  int ok = 1;
  for (const std::string& path : paths)
    if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, path.c_str());
      ok = 0;
    }
  return ok;
}

void output_remove_staged(const std::vector<std::string>& paths)
{
  for (const std::string& path : paths) std::remove((path + ".tmp").c_str());
}

int output_publish(output_staged_t* staged, int ok)
{
  // The second reduction is reached by all ranks or by none, because the first returns an agreed
  // flag; no rank renames before that.
  ok = mpi_and_reduce_own(ok) && mpi_and_reduce_own(output_rename_staged(staged->paths));
  // Files already renamed have no temporary left, so going through the full list removes only the
  // remainder.
  if (!ok) output_remove_staged(staged->paths);
  staged->paths.clear();
  return ok;
}
