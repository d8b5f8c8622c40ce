#pragma once
// A small tmpfs mounted for one test (unmounted when it goes), for what a run
// does on a full disk; not mounted when this user may not mount (root only).
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kavex_test {

struct small_disk_t {
  std::string path;
  bool mounted = false;
  small_disk_t(const std::string& at, const char* size) : path(at)
  {
    std::filesystem::create_directories(path);
    mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, size) == 0;
  }
  ~small_disk_t()
  {
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
  }
  small_disk_t(const small_disk_t&) = delete;
  small_disk_t& operator=(const small_disk_t&) = delete;
  // Writes a file until the disk is full, then gives back `left` bytes (0:
  // not a byte left, though files can still be created).
  void fill(std::uintmax_t left) const
  {
    const std::string filler = path + "/filler";
    std::FILE* f = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    const std::uintmax_t size = std::filesystem::file_size(filler);
    std::filesystem::resize_file(filler, size > left ? size - left : 0);
  }
};

}  // namespace kavex_test
