/*
 * Computes CRC-32 checksums of memory and of streams. A running value goes through crc32_init, any
 * number of updates and crc32_final; the updates carry the uninverted state, so data may be split
 * anywhere without changing the result. The file functions keep that state beside a reusable read
 * buffer, and crc32_file_free both finishes the value and releases the object.
 */
#include "core/crc32.h"

#include <array>
#include <cstdlib>

namespace {

// Slicing-by-8 tables: the same checksum as the bitwise definition, eight bytes
// per step, because grid files of many gigabytes go through here.
constexpr std::array<std::array<std::uint32_t, 256>, 8> make_tables()
{
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // One step per bit, lowest bit first, which is why the polynomial is in its reflected form.
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
    t[0][i] = c;
  }
  // t[s][i] is the effect of byte i followed by s zero bytes. Each table is built from the one
  // before, so s must ascend.
  for (std::uint32_t i = 0; i < 256; ++i)
    for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
  return t;
}

constexpr auto kTables = make_tables();

}  // namespace

std::uint32_t crc32_init() { return 0xFFFFFFFFu; }

std::uint32_t crc32_final(std::uint32_t crc) { return ~crc; }

std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t length)
{
  const auto* p = static_cast<const unsigned char*>(data);
  while (length >= 8) {
    // Assembling the word from bytes keeps the result independent of host byte order and
    // alignment. Only the first four bytes meet the 32-bit state.
    std::uint32_t lo = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                              std::uint32_t(p[3]) << 24);
    // The table number is the count of bytes still to follow in the block: 7 for p[0], 0 for p[7].
    crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
          kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
    p += 8;
    length -= 8;
  }
  while (length--) crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xFFu];
  return crc;
}

std::uint32_t crc32_buffer(const void* data, std::size_t length)
{
  return crc32_final(crc32_update(crc32_init(), data, length));
}

crc32_file_t* crc32_file_alloc()
{
  auto* c = static_cast<crc32_file_t*>(std::malloc(sizeof(crc32_file_t)));
  if (!c) return nullptr;
  c->buffer = static_cast<unsigned char*>(std::calloc(CRC32_FILE_BLOCK, 1));
  if (!c->buffer) {
    std::free(c);
    return nullptr;
  }
  c->crc = crc32_init();
  return c;
}

crc32_file_t* crc32_file_update_length(crc32_file_t* checksum, std::FILE* stream, std::uint64_t length)
{
  if (!checksum || !stream) return checksum;
  std::uint64_t total = 0;
  while (total < length) {
    std::uint64_t want = length - total;
    if (want > CRC32_FILE_BLOCK) want = CRC32_FILE_BLOCK;
    std::size_t got = std::fread(checksum->buffer, 1, want, stream);
    checksum->crc = crc32_update(checksum->crc, checksum->buffer, got);
    total += got;
    // A short read means end of file or a read error; the checksum then covers just the bytes
    // obtained.
    if (got < want) break;
  }
  return checksum;
}

crc32_file_t* crc32_file_update(crc32_file_t* checksum, std::FILE* stream)
{
  // The unreachable length makes the short read the end condition.
  return crc32_file_update_length(checksum, stream, UINT64_MAX);
}

std::uint32_t crc32_file_free(crc32_file_t* checksum)
{
  // A null object yields the checksum of empty data, ~0xFFFFFFFF = 0.
  if (!checksum) return crc32_final(crc32_init());
  std::uint32_t value = crc32_final(checksum->crc);
  std::free(checksum->buffer);
  std::free(checksum);
  return value;
}
