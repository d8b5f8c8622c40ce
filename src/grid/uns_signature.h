#pragma once
// Signatures of input grid files: CRC-32 texts that change whenever a file
// changes, the cache keys of converted grids. The sectioned form cuts each
// file into N byte ranges checksummed by N worker threads at once.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t UNS_SIGNATURE_SIZE = 1025;  // buffer bytes; texts hold at most 1023 characters
inline constexpr int UNS_SIGNATURE_SECTIONS_DEFAULT = 10;
// The three texts of a STAR-CD grid (up to 8 digits and a separator per
// section) fit the 1023 characters of a signature whole, so no file's
// checksums are ever cut off the key.
inline constexpr int UNS_SIGNATURE_SECTIONS_MAX = 37;

// The form of every signature function: buffer of UNS_SIGNATURE_SIZE bytes,
// input prefix, section count. Returns 1 with the text in the buffer, or 0
// after reporting why.
using grid_signature_f = int (*)(char* buffer, const char* prefix, int sections);

int uns_signature_star_serial(char* buffer, const char* prefix, int sections);  // "%X-%X-%X" of .bnd .vrt .cel
int uns_signature_cgns_serial(char* buffer, const char* prefix, int sections);  // "%X" of .cgns
int uns_signature_star(char* buffer, const char* prefix, int sections);
int uns_signature_cgns(char* buffer, const char* prefix, int sections);

// The sectioned text of one file: the sections' "%X" joined by "-".
int uns_signature_crc_threads(const char* path, char* buffer, int sections);

// One section of a file: a byte range and its text.
struct crc_section_t {
  const char* path;
  std::uint64_t offset;
  std::uint64_t length;
  int status;  // 1 when the range was read whole
  char text[16];
};
// The work of one section (a worker thread's entry calls it).
void uns_signature_crc_section(crc_section_t* section);

// Section count of a text (KAVEX_CRC_THREADS or "-crc.sections"): an
// integer, clamped to 1..UNS_SIGNATURE_SECTIONS_MAX. 0 when the text is no number.
int uns_signature_parse_sections(const char* text, int* sections);

// The default section count: KAVEX_CRC_THREADS, else 10. 0 when the
// variable holds no number (the caller reports it).
int uns_signature_default_sections(int* sections);
