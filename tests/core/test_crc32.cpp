/*
 * Checks the CRC-32 routines against the standard check value and against zlib as an independent
 * reference. In memory, a checksum runs from init through updates to final, and crc32_buffer must
 * give the same in one call. For files, an allocated object takes the updates, and freeing it
 * returns the checksum. Random data come from fixed seeds, so every run sees the same bytes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

#include "core/crc32.h"

namespace {

std::vector<unsigned char> random_bytes(std::size_t n, unsigned seed)
{
  std::mt19937 gen(seed);
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(gen());
  return v;
}

std::uint32_t zlib_crc(const std::vector<unsigned char>& v)
{
  // zlib returns its starting value for a null buffer; crc32_z takes a size_t length, so large
  // buffers need no splitting.
  uLong c = crc32(0L, Z_NULL, 0);
  return static_cast<std::uint32_t>(crc32_z(c, v.data(), v.size()));
}

}  // namespace

TEST(Crc32, CheckValueOfTheStandard)
{
  const char text[] = "123456789";
  std::uint32_t running = crc32_update(crc32_init(), text, 9);
  EXPECT_EQ(crc32_final(running), 0xCBF43926u);
  // The running value is the complement of the finished one, so it must not be compared before
  // crc32_final.
  EXPECT_EQ(running, ~0xCBF43926u);
  EXPECT_EQ(crc32_buffer(text, 9), 0xCBF43926u);
}

TEST(Crc32, EmptyInputIsZero) { EXPECT_EQ(crc32_buffer("", 0), 0u); }

TEST(Crc32, PiecewiseUpdateEqualsWhole)
{
  auto v = random_bytes(150, 1);
  std::uint32_t c = crc32_update(crc32_init(), v.data(), 100);
  c = crc32_update(c, v.data() + 100, 50);
  EXPECT_EQ(crc32_final(c), crc32_buffer(v.data(), v.size()));
}

TEST(Crc32, AgreesWithZlibOnLargeAndOddSizes)
{
  // Beyond 65535 bytes: the length is not a 16-bit count.
  for (std::size_t n : {1ul, 7ul, 8ul, 9ul, 65535ul, 65536ul, 70000ul, (1ul << 22) + 3}) {
    auto v = random_bytes(n, static_cast<unsigned>(n));
    EXPECT_EQ(crc32_buffer(v.data(), v.size()), zlib_crc(v)) << n << " bytes";
  }
}

TEST(Crc32, FileChecksumReadsBlocksAndStopsAtEnd)
{
  // One byte more than a block forces a second, partial read.
  auto v = random_bytes(CRC32_FILE_BLOCK + 1, 7);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(v.data(), 1, v.size(), f), v.size());

  // Writing left the position at the end of the file; without the rewind there would be nothing to
  // read.
  std::rewind(f);
  crc32_file_t* c = crc32_file_alloc();
  crc32_file_update(c, f);
  EXPECT_EQ(crc32_file_free(c), zlib_crc(v));

  // A length beyond the end of the file stops at the end.
  std::rewind(f);
  c = crc32_file_alloc();
  crc32_file_update_length(c, f, v.size() * 3);
  EXPECT_EQ(crc32_file_free(c), zlib_crc(v));

  // A shorter length covers exactly that prefix.
  std::rewind(f);
  c = crc32_file_alloc();
  crc32_file_update_length(c, f, 1000);
  EXPECT_EQ(crc32_file_free(c), crc32_buffer(v.data(), 1000));

  // A null stream leaves the value unchanged.
  c = crc32_file_alloc();
  crc32_file_update(c, nullptr);
  EXPECT_EQ(crc32_file_free(c), 0u);
  std::fclose(f);
}
