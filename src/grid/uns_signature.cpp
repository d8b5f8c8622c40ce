/*
 * Makes a text signature of a grid's input files from CRC-32 checksums, so that a changed file can
 * be noticed. The threaded functions cut each file into sections, let uns_signature_crc_section
 * check each one on its own file handle and join the hexadecimal results with dashes in file
 * order. The serial functions take one checksum over each whole file. The text depends on the
 * number of sections, so two signatures can be compared only when both were made with the same
 * number.
 */
#include "grid/uns_signature.h"

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/crc32.h"
#include "core/log.h"

namespace {

// Whole-file checksum; 0 after message 14 when the file cannot be opened or read.
int crc_whole_file(const std::string& path, std::uint32_t* crc)
{
  std::FILE* f = file_fopen_regular(path.c_str(), "rb");
  if (!f) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, file_open_read_message(), path.c_str());
    *crc = 0;
    return 0;
  }
  crc32_file_t* acc = crc32_file_alloc();
  if (!acc) {
    std::fclose(f);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), sizeof(crc32_file_t));
    *crc = 0;
    return 0;
  }
  crc32_file_update(acc, f);
  // The error flag belongs to the stream and has to be read before fclose.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  *crc = crc32_file_free(acc);
  if (failed) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path.c_str());
    return 0;
  }
  return 1;
}

void* section_thread(void* arg)
{
  uns_signature_crc_section(static_cast<crc_section_t*>(arg));
  return nullptr;
}

// Finds the size by seeking to the end. The file is closed again because every section opens its
// own handle.
int file_size(const char* path, std::uint64_t* size)
{
  std::FILE* f = file_fopen_regular(path, "rb");
  if (!f) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, file_open_read_message(), path);
    return 0;
  }
  if (std::fseek(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 21, path);
    return 0;
  }
  const long end = std::ftell(f);
  std::fclose(f);
  if (end < 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 20, path);
    return 0;
  }
  *size = static_cast<std::uint64_t>(end);
  return 1;
}

// Copies at most 1023 characters and ends the text with a null byte. It returns 1 so that callers
// can return its result directly.
int copy_text(char* buffer, const std::string& text)
{
  std::snprintf(buffer, UNS_SIGNATURE_SIZE, "%.1023s", text.c_str());
  return 1;
}

}  // namespace

void uns_signature_crc_section(crc_section_t* s)
{
  // An empty section, which a file shorter than its section count can produce, succeeds with the
  // text 0 and does not open the file.
  std::snprintf(s->text, sizeof s->text, "0");
  s->status = 1;
  if (s->length == 0) return;
  // Stays 0 until the checksum is complete, so each early return below reports failure without
  // further code.
  s->status = 0;
  std::FILE* f = file_fopen_regular(s->path, "rb");
  if (!f) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, file_open_read_message(), s->path);
    return;
  }
  if (std::fseek(f, static_cast<long>(s->offset), SEEK_SET) != 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 21, s->path);
    std::fclose(f);
    return;
  }
  crc32_file_t* acc = crc32_file_alloc();
  if (!acc) {
    std::fclose(f);
    return;
  }
  crc32_file_update_length(acc, f, s->length);
  // The range must have been read whole: a file that shrank or failed to
  // read would otherwise give a key that does not describe its content.
  const long end = std::ftell(f);
  // Reading exactly length bytes from offset leaves the position at offset + length; an early end
  // of file leaves it short. Both this and the error flag must be taken before the file is closed.
  const bool whole = !std::ferror(f) && end >= 0 && static_cast<std::uint64_t>(end) == s->offset + s->length;
  std::fclose(f);
  const std::uint32_t crc = crc32_file_free(acc);
  if (!whole) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, s->path);
    return;
  }
  std::snprintf(s->text, sizeof s->text, "%X", crc);
  s->status = 1;
}

int uns_signature_crc_threads(const char* path, char* buffer, int sections)
{
  buffer[0] = '\0';
  if (sections < 1) sections = 1;
  if (sections > UNS_SIGNATURE_SECTIONS_MAX) sections = UNS_SIGNATURE_SECTIONS_MAX;
  std::uint64_t size = 0;
  if (!file_size(path, &size)) return 0;
  const std::uint64_t n = static_cast<std::uint64_t>(sections);
  // Rounded up so that the sections cover the whole file. A size of 5 in 4 sections gives length 2
  // at offsets 0, 2, 4, 6, with section lengths 2, 2, 1 and 0.
  const std::uint64_t length = size / n + (size % n != 0 ? 1 : 0);
  // Sized once before any thread starts, because each thread holds a pointer to its record. All
  // threads are joined before the records are read or go out of scope.
  std::vector<crc_section_t> records(n);
  std::vector<pthread_t> threads(n);
  std::vector<int> started(n, 0);
  for (std::uint64_t i = 0; i < n; ++i) {
    crc_section_t& s = records[i];
    s.path = path;
    s.offset = i * length;
    s.length = s.offset + length < size ? length : (s.offset < size ? size - s.offset : 0);
    s.status = -2;
    s.text[0] = '\0';
  }
  for (std::uint64_t i = 0; i < n; ++i)
    started[i] = pthread_create(&threads[i], nullptr, section_thread, &records[i]) == 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    if (started[i])
      pthread_join(threads[i], nullptr);
    else
      uns_signature_crc_section(&records[i]);  // no thread to be had: the section is still read
  }
  // Joined by section index, not by order of completion, so thread timing cannot change the text.
  // One failed section makes the whole call fail and leaves the buffer empty.
  std::string text;
  int ok = 1;
  for (std::uint64_t i = 0; i < n; ++i) {
    if (i > 0) text += '-';
    text += records[i].text;
    if (records[i].status != 1) ok = 0;
  }
  if (!ok) return 0;
  return copy_text(buffer, text);
}

int uns_signature_star_serial(char* buffer, const char* prefix, int)
{
  std::uint32_t crc[3];
  int ok = 1;
  const char* suffixes[3] = {".bnd", ".vrt", ".cel"};
  // The call stands before && ok, so all three files are tried and reported even after one has
  // failed, and no crc entry is left unset for the text below. Unlike the threaded version, the
  // buffer is filled on failure too.
  for (int k = 0; k < 3; ++k) ok = crc_whole_file(std::string(prefix) + suffixes[k], &crc[k]) && ok;
  std::snprintf(buffer, UNS_SIGNATURE_SIZE, "%X-%X-%X", crc[0], crc[1], crc[2]);
  return ok;
}

int uns_signature_cgns_serial(char* buffer, const char* prefix, int)
{
  std::uint32_t crc;
  const int ok = crc_whole_file(std::string(prefix) + ".cgns", &crc);
  std::snprintf(buffer, UNS_SIGNATURE_SIZE, "%X", crc);
  return ok;
}

// The files keep the order .bnd, .vrt, .cel. Sections and files are joined by the same dash, so
// two sections per file give six numbers in a row. Every file is tried even after a failure, but
// the buffer then stays empty.
int uns_signature_star(char* buffer, const char* prefix, int sections)
{
  buffer[0] = '\0';
  char texts[3][UNS_SIGNATURE_SIZE];
  int ok = 1;
  const char* suffixes[3] = {".bnd", ".vrt", ".cel"};
  for (int k = 0; k < 3; ++k)
    ok = uns_signature_crc_threads((std::string(prefix) + suffixes[k]).c_str(), texts[k], sections) && ok;
  if (!ok) return 0;
  return copy_text(buffer, std::string(texts[0]) + "-" + texts[1] + "-" + texts[2]);
}

int uns_signature_cgns(char* buffer, const char* prefix, int sections)
{
  buffer[0] = '\0';
  char text[UNS_SIGNATURE_SIZE];
  if (!uns_signature_crc_threads((std::string(prefix) + ".cgns").c_str(), text, sections)) return 0;
  return copy_text(buffer, text);
}

// Accepts a decimal number with blanks or tabs after it and clamps it to the allowed range: "0"
// gives 1, while "8x" is refused and leaves sections untouched.
int uns_signature_parse_sections(const char* text, int* sections)
{
  if (!text) return 0;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text) return 0;  // out of range reads as the nearest bound and is clamped below
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return 0;
  *sections = v < 1 ? 1 : (v > UNS_SIGNATURE_SECTIONS_MAX ? UNS_SIGNATURE_SECTIONS_MAX : static_cast<int>(v));
  return 1;
}

// The default applies only when the variable is not set. A value that does not parse returns 0 and
// does not fall back to it.
int uns_signature_default_sections(int* sections)
{
  const char* text = std::getenv("KAVEX_CRC_THREADS");
  if (!text) {
    *sections = UNS_SIGNATURE_SECTIONS_DEFAULT;
    return 1;
  }
  return uns_signature_parse_sections(text, sections);
}
