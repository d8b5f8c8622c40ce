#pragma once
// CRC-32 of ISO-HDLC / IEEE 802.3 (the checksum zlib computes): reflected
// polynomial 0xEDB88320, initial value 0xFFFFFFFF, final complement.
// The checksums key the cache of converted grid files.
#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr std::size_t CRC32_FILE_BLOCK = 0x20000;

struct crc32_file_t {
  std::uint32_t crc;
  unsigned char* buffer;  // CRC32_FILE_BLOCK bytes, owned
};

crc32_file_t* crc32_file_alloc();
crc32_file_t* crc32_file_update(crc32_file_t* checksum, std::FILE* stream);
crc32_file_t* crc32_file_update_length(crc32_file_t* checksum, std::FILE* stream, std::uint64_t length);
std::uint32_t crc32_file_free(crc32_file_t* checksum);

std::uint32_t crc32_init();
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t length);
std::uint32_t crc32_final(std::uint32_t crc);
std::uint32_t crc32_buffer(const void* data, std::size_t length);
