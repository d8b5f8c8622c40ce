#pragma once
// Reading and patching the bytes of binary files, for tests that check a
// written file's layout or damage one on purpose.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace file_bytes {

inline std::vector<char> bytes_of(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The value at offset; zero past the end.
template <typename T>
T at(const std::vector<char>& b, std::size_t offset)
{
  T v{};
  if (offset + sizeof v <= b.size()) std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// Overwrites the bytes at offset with value.
template <typename T>
void patch(const std::string& path, std::size_t offset, T value)
{
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace file_bytes
