#pragma once
// Plain binary and text files of the system core: a C stream closed with its
// owner, the usual failure report naming the path, and a checked write.
#include <cstdio>
#include <memory>
#include <string>

#include "core/log.h"

struct sys_uns_file_closer {
  void operator()(std::FILE* f) const
  {
    if (f) std::fclose(f);
  }
};
using sys_uns_file_ptr = std::unique_ptr<std::FILE, sys_uns_file_closer>;

// Message `code` with the path; 0 for the caller to return.
inline int sys_uns_fail(unsigned long code, const std::string& path)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, code, path.c_str());
  return 0;
}

// Whether all count elements were written (nothing to write succeeds).
inline bool sys_uns_write_all(std::FILE* f, const void* data, std::size_t size, std::size_t count)
{
  return count == 0 || std::fwrite(data, size, count, f) == count;
}
