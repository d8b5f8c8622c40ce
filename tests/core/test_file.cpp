// Typed file streams: every combination of byte order, widths and record
// markers read back what was written, and the bytes on disk are the ones the
// file formats promise.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

// Googletest builds a new fixture object for each test, so every test gets its own folder from
// SetUp, and TearDown deletes it with whatever was left inside, links and FIFOs included. path()
// only concatenates, which is why SetUp puts the slash at the end of dir_.
class FileTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("file") + "/"; }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return dir_ + name; }
  std::string dir_;
};

// The conversion to unsigned char matters for comparisons: where plain char is signed, a stored
// 0xFF would read as -1 and not match the 0xFF in an expected list.
std::vector<unsigned char> bytes_of(const std::string& path)
{
  const std::string s = kavex_test::read_file(path);
  return std::vector<unsigned char>(s.begin(), s.end());
}

void write_text_file(const std::string& path, const std::string& text)
{
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the caller opens it. Binary mode keeps line ends as given, and an existing file is
  // truncated, so a test can reuse one name.
  std::ofstream(path, std::ios::binary) << text;
}

// Values that every integer width can hold, signed and unsigned.
const std::int32_t kInts[] = {0, 1, -1, 100, -128, 127};
// 255, 200 and 128 have the top bit of a byte set, so with one-byte integers they come back right
// only if the unsigned read widens without a sign: 200 is 0xC8, which taken as signed would be
// -56.
const std::uint32_t kUints[] = {0, 1, 255, 7, 200, 128};
// These values are exact in a four-byte float and in the twelve-decimal text form, so the round
// trip can compare with plain equality instead of a tolerance.
const double kReals[] = {0.0, 1.0, -2.5, 0.125, 1024.0, -0.75};

// Binary writers send whole arrays; text writers put a separator after each
// value (file_write_text does nothing on binary streams).
void write_values(file_t* w, bool whole_arrays)
{
  // The same call opens and closes a record; which one it does depends on whether a record is
  // already open on the stream. ASSERT macros return from the enclosing function, so this helper
  // must be void, and a failure here ends the helper but not its caller.
  ASSERT_EQ(file_write_record_marker(w), 1);
  if (whole_arrays) {
    ASSERT_EQ(file_write_int(w, 6, kInts), 1);
    ASSERT_EQ(file_write_uint(w, 6, kUints), 1);
    ASSERT_EQ(file_write_real(w, 6, kReals), 1);
  } else {
    // Without the separators the text digits would run together: 0 followed by 1 would be read
    // back as the single number 01. Spaces and newlines are both used, so the reader has to accept
    // either as a gap.
    for (int i = 0; i < 6; ++i) {
      ASSERT_EQ(file_write_int(w, 1, &kInts[i]), 1);
      ASSERT_EQ(file_write_text(w, " "), 1);
    }
    for (int i = 0; i < 6; ++i) {
      ASSERT_EQ(file_write_uint(w, 1, &kUints[i]), 1);
      ASSERT_EQ(file_write_newline(w), 1);
    }
    for (double v : kReals) {
      ASSERT_EQ(file_write_real_value(w, v), 1);
      ASSERT_EQ(file_write_text(w, " "), 1);
    }
  }
  ASSERT_EQ(file_write_record_marker(w), 1);
}

TEST_F(FileTest, RoundTripOfEveryCombination)
{
  // The three binary modes run with both ways of writing and the text mode only with single
  // values: 3 x 64 + 32 = 224 files, all written under one name and therefore truncated by the
  // next open.
  for (int mode : {FILE_BINARY_DEFAULT, FILE_BINARY, FILE_BINARY_SWAP, FILE_ASCII}) {
    for (std::uint64_t iw : {1, 2, 4, 8}) {
      for (std::uint64_t rw : {4, 8}) {
        for (std::uint64_t mw : {0, 2, 4, 8}) {
          for (bool whole_arrays : {true, false}) {
            if (mode == FILE_ASCII && whole_arrays) continue;  // text values need separators
            SCOPED_TRACE("mode " + std::to_string(mode) + " int " + std::to_string(iw) + " real " +
                         std::to_string(rw) + " marker " + std::to_string(mw) + (whole_arrays ? " arrays" : ""));
            const std::string p = path("roundtrip");
            file_t* w = file_open_write(p.c_str(), mode, iw, rw, mw);
            ASSERT_NE(w, nullptr);
            write_values(w, whole_arrays);
            ASSERT_EQ(file_close_checked(w), 1);
            if (mode != FILE_ASCII) {
              // The size proves that nothing but values and markers is stored. With two-byte
              // integers, four-byte reals and two-byte markers it is 12 + 12 + 24 + 4 = 52; with
              // marker width 0 the marker calls still return 1 but add no bytes.
              EXPECT_EQ(fs::file_size(p), 6 * iw + 6 * iw + 6 * rw + 2 * mw);
            }

            // The file holds no description of its own layout, so the reader must be given the
            // same mode and widths as the writer.
            file_t* r = file_open_read(p.c_str(), mode, iw, rw, mw);
            ASSERT_NE(r, nullptr);
            std::int32_t ints[6] = {};
            std::uint32_t uints[6] = {};
            double reals[6] = {};
            // Reading follows the writing order and takes whole arrays even when the values were
            // written one at a time, so both ways of writing have to give the same layout.
            ASSERT_EQ(file_read_record_marker(r), 1);
            ASSERT_EQ(file_read_int(r, 6, ints), 1);
            ASSERT_EQ(file_read_uint(r, 6, uints), 1);
            ASSERT_EQ(file_read_real(r, 6, reals), 1);
            ASSERT_EQ(file_read_record_marker(r), 1);
            for (int i = 0; i < 6; ++i) {
              EXPECT_EQ(ints[i], kInts[i]);
              EXPECT_EQ(uints[i], kUints[i]);
              EXPECT_EQ(reals[i], kReals[i]);
            }
            unsigned char extra;
            if (mode != FILE_ASCII) {
              EXPECT_EQ(file_read_block(r, 1, &extra), 0);  // nothing behind the closing marker
            }
            file_close(r);
          }
        }
      }
    }
  }
}

// One value written between two record markers, with the bytes expected on disk. The value is a
// double because that holds the full range of both 32-bit integer types exactly; is_real and
// is_unsigned choose the write call, and is_unsigned is looked at only when is_real is false.
struct bytes_case_t {
  const char* what;
  int mode;
  std::uint64_t int_width, real_width, marker_width;
  bool is_real, is_unsigned;
  double value;
  std::vector<unsigned char> bytes;
};

TEST_F(FileTest, ExactBytes)
{
  // The expected lists fix the byte order itself, not just agreement between reader and writer:
  // FILE_BINARY is expected least significant byte first and FILE_BINARY_SWAP most significant
  // first. 300 is 0x012C, so one byte keeps 0x2C. A marker holds the payload length in bytes, so a
  // four-byte integer is framed by 4 and an eight-byte one by 8, whatever the marker's own width.
  const std::vector<bytes_case_t> cases = {
      {"300 in one byte keeps its low bits", FILE_BINARY, 1, 8, 0, false, false, 300, {0x2C}},
      {"-1 in one byte", FILE_BINARY, 1, 8, 0, false, false, -1, {0xFF}},
      {"1 in two swapped bytes", FILE_BINARY_SWAP, 2, 8, 0, false, false, 1, {0x00, 0x01}},
      {"1 in two native bytes", FILE_BINARY, 2, 8, 0, false, false, 1, {0x01, 0x00}},
      {"-5 in eight bytes", FILE_BINARY, 8, 8, 0, false, false, -5, {0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"2^32-5 unsigned in eight bytes", FILE_BINARY, 8, 8, 0, false, true, 4294967291.0,
       {0xFB, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      {"1.0 swapped", FILE_BINARY_SWAP, 4, 8, 0, true, false, 1.0, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"1.0 in four bytes", FILE_BINARY, 4, 4, 0, true, false, 1.0, {0x00, 0x00, 0x80, 0x3F}},
      {"a marked integer record", FILE_BINARY, 4, 8, 4, false, false, 7, {4, 0, 0, 0, 7, 0, 0, 0, 4, 0, 0, 0}},
      {"a marked record swapped", FILE_BINARY_SWAP, 4, 8, 4, false, false, 7,
       {0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 4}},
      {"eight-byte markers around a four-byte integer", FILE_BINARY, 4, 8, 8, false, false, 7,
       {4, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}},
      {"two-byte markers around an eight-byte integer, swapped", FILE_BINARY_SWAP, 8, 8, 2, false, false, 7,
       {0, 8, 0, 0, 0, 0, 0, 0, 0, 7, 0, 8}},
      {"two-byte markers around a four-byte real", FILE_BINARY, 4, 4, 2, true, false, 1.0,
       {4, 0, 0x00, 0x00, 0x80, 0x3F, 4, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = path("bytes");
    file_t* w = file_open_write(p.c_str(), c.mode, c.int_width, c.real_width, c.marker_width);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(file_write_record_marker(w), 1);
    if (c.is_real) {
      ASSERT_EQ(file_write_real_value(w, c.value), 1);
    } else if (c.is_unsigned) {
      // 4294967291 is outside the range of int32_t, and converting an out-of-range double to an
      // integer is undefined, so large unsigned values need this branch of their own. The writer
      // must then widen without a sign: the upper four bytes are expected to be 0x00, not 0xFF.
      const std::uint32_t v = static_cast<std::uint32_t>(c.value);
      ASSERT_EQ(file_write_uint(w, 1, &v), 1);
    } else {
      const std::int32_t v = static_cast<std::int32_t>(c.value);
      ASSERT_EQ(file_write_int(w, 1, &v), 1);
    }
    ASSERT_EQ(file_write_record_marker(w), 1);
    // The bytes may be compared only after the close, because until then output can still sit in
    // the stream's buffer.
    ASSERT_EQ(file_close_checked(w), 1);
    EXPECT_EQ(bytes_of(p), c.bytes);
  }
}

// The opening marker is written before the payload length is known, yet it must read back as 24,
// the size of three eight-byte reals. The closing call therefore has to complete the opening
// marker as well as write its own.
TEST_F(FileTest, MarkerValuesReadBackAndLengthsBeyondTheWidthAreRefused)
{
  for (std::uint64_t mw : {2, 4, 8}) {
    SCOPED_TRACE("marker " + std::to_string(mw));
    const std::string p = path("markers");
    file_t* w = file_open_write(p.c_str(), FILE_BINARY_SWAP, 2, 8, mw);
    ASSERT_NE(w, nullptr);
    const std::vector<double> values(3, 1.5);
    ASSERT_EQ(file_write_record_marker(w), 1);
    ASSERT_EQ(file_write_real(w, values.size(), values.data()), 1);
    ASSERT_EQ(file_write_record_marker(w), 1);
    ASSERT_EQ(file_close_checked(w), 1);
    file_t* r = file_open_read(p.c_str(), FILE_BINARY_SWAP, 2, 8, mw);
    std::int64_t opening = 0, closing = 0;
    double back[3];
    ASSERT_EQ(file_read_record_marker_value(r, &opening), 1);
    ASSERT_EQ(file_read_real(r, 3, back), 1);
    ASSERT_EQ(file_read_record_marker_value(r, &closing), 1);
    EXPECT_EQ(opening, 24);
    EXPECT_EQ(closing, 24);
    // A third read finds no marker and must report 0 rather than repeat the last value.
    EXPECT_EQ(file_read_record_marker_value(r, &closing), 0);  // end of file
    file_close(r);
  }
  // 40000 bytes do not fit a two-byte marker: closing the record fails.
  const std::string p = path("long");
  file_t* w = file_open_write(p.c_str(), FILE_BINARY, 4, 8, 2);
  // 5000 reals of eight bytes make 40000. An unsigned two-byte number could hold that, as it goes
  // up to 65535, so the refusal shows that the limit is lower, as it is for a signed one at 32767.
  // The payload write itself succeeds; the length is judged when the record is closed.
  const std::vector<double> values(5000, 0.0);
  ASSERT_EQ(file_write_record_marker(w), 1);
  ASSERT_EQ(file_write_real(w, values.size(), values.data()), 1);
  EXPECT_EQ(file_write_record_marker(w), 0);
  file_close(w);
  // Other marker widths are refused at open.
  for (std::uint64_t mw : {1, 3, 16}) EXPECT_EQ(file_open_write(p.c_str(), FILE_BINARY, 4, 8, mw), nullptr);
}

// The width decides what is stored and the read call decides the sign. 300 is cut to 0x2C and
// reads as 44 either way, while -1 is stored as 0xFF and reads as -1 signed but 255 unsigned.
TEST_F(FileTest, NarrowIntegersReadBackSignedOrUnsigned)
{
  const std::string p = path("narrow");
  file_t* w = file_open_write(p.c_str(), FILE_BINARY, 1, 8, 0);
  const std::int32_t v[2] = {300, -1};
  ASSERT_EQ(file_write_int(w, 2, v), 1);
  file_close(w);
  file_t* r = file_open_read(p.c_str(), FILE_BINARY, 1, 8, 0);
  std::int32_t as_int[2];
  ASSERT_EQ(file_read_int(r, 2, as_int), 1);
  EXPECT_EQ(as_int[0], 44);
  EXPECT_EQ(as_int[1], -1);
  // Going back to the start lets the same two bytes be read a second time through the unsigned
  // call.
  ASSERT_EQ(file_seek(r, 0), 1);
  std::uint32_t as_uint[2];
  ASSERT_EQ(file_read_uint(r, 2, as_uint), 1);
  EXPECT_EQ(as_uint[0], 44u);
  EXPECT_EQ(as_uint[1], 255u);
  file_close(r);
}

// Narrowing on write drops high bits silently, but a wide value that does not fit the 32-bit
// result on reading is an error: the call returns 0, reports it on stderr and leaves the target
// alone.
TEST_F(FileTest, WideIntegersThatDoNotFitAreRefused)
{
  // The binary contents give their length of 8 explicitly because they contain zero bytes; built
  // from the literal alone, the string would end at the first one.
  struct {
    const char* what;
    int mode;
    std::string content;
    bool is_unsigned;
  } cases[] = {
      {"2^32+7 as uint", FILE_BINARY, std::string("\x07\x00\x00\x00\x01\x00\x00\x00", 8), true},
      {"2^32+7 as int", FILE_BINARY, std::string("\x07\x00\x00\x00\x01\x00\x00\x00", 8), false},
      {"2^31 as int", FILE_BINARY, std::string("\x00\x00\x00\x80\x00\x00\x00\x00", 8), false},
      {"-1 as uint", FILE_BINARY, std::string(8, '\xFF'), true},
      {"swapped 2^32 as uint", FILE_BINARY_SWAP, std::string("\x00\x00\x00\x01\x00\x00\x00\x00", 8), true},
      {"text 4294967303 as uint", FILE_ASCII, "4294967303\n", true},
      {"text 2147483648 as int", FILE_ASCII, "2147483648\n", false},
      {"text -1 as uint", FILE_ASCII, "-1\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = path("wide");
    write_text_file(p, c.content);
    file_t* r = file_open_read(p.c_str(), c.mode, 8, 8, 0);
    ASSERT_NE(r, nullptr);
    testing::internal::CaptureStderr();
    // 12345 occurs in none of the inputs, so finding it afterwards shows that the failed read
    // stored nothing, not even a truncated value such as 7 for 2^32+7.
    std::int32_t i = 12345;
    std::uint32_t u = 12345;
    const int ok = c.is_unsigned ? file_read_uint(r, 1, &u) : file_read_int(r, 1, &i);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(i, 12345);
    EXPECT_EQ(u, 12345u);
    EXPECT_NE(err.find("err 0056: list '" + p + "' is out of bounds in kavex integer bytes."), std::string::npos)
        << err;
    file_close(r);
  }
  // In range, the 64-bit values are read exactly.
  const std::string p = path("wide-ok");
  // Two eight-byte integers, low byte first: the first is -7 with its sign carried through all
  // eight bytes, the second is 4294967295, the largest value an unsigned 32-bit result can take.
  write_text_file(p, std::string("\xF9\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 16));
  file_t* r = file_open_read(p.c_str(), FILE_BINARY, 8, 8, 0);
  std::int32_t i;
  std::uint32_t u;
  ASSERT_EQ(file_read_int(r, 1, &i), 1);
  ASSERT_EQ(file_read_uint(r, 1, &u), 1);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(u, 0xFFFFFFFFu);
  file_close(r);
}

// 0.1 has no exact binary form, so passing through four bytes changes it to the nearest float. The
// value read must equal that float widened to double, and so differ from the double 0.1.
TEST_F(FileTest, FourByteRealsAreFloats)
{
  const std::string p = path("float");
  file_t* w = file_open_write(p.c_str(), FILE_BINARY, 4, 4, 0);
  ASSERT_EQ(file_write_real_value(w, 0.1), 1);
  file_close(w);
  file_t* r = file_open_read(p.c_str(), FILE_BINARY, 4, 4, 0);
  double v = 0;
  ASSERT_EQ(file_read_real(r, 1, &v), 1);
  EXPECT_EQ(v, static_cast<double>(0.1f));
  EXPECT_NE(v, 0.1);
  file_close(r);
}

TEST_F(FileTest, TextValuesAndTextOnlyOperations)
{
  const std::string p = path("text");
  file_t* w = file_open_write(p.c_str(), FILE_ASCII, 4, 8, 0);
  const double two[2] = {1.0, 2.0};
  // No separator is added between array elements in text mode, so the two numbers stand directly
  // against each other in the expected string. That is why text values meant to be read back are
  // written singly with a gap after each.
  ASSERT_EQ(file_write_real(w, 2, two), 1);
  // With a value count of 0 the format is copied as it is, so both percent signs reach the file;
  // with a count of 2 on the next call it is expanded in the usual printf way.
  ASSERT_EQ(file_printf(w, 0, "50%%\n"), 1);  // verbatim without values
  ASSERT_EQ(file_printf(w, 2, "%d %s\n", 5, "five"), 1);
  ASSERT_EQ(file_close_checked(w), 1);
  EXPECT_EQ(kavex_test::read_file(p), "1.000000000000e+002.000000000000e+0050%%\n5 five\n");

  // Binary streams ignore separators and refuse the text operations.
  file_t* b = file_open_write(path("bin").c_str(), FILE_BINARY, 4, 8, 0);
  // Returning 1 here lets the same writing code serve text and binary streams, since separators
  // simply vanish. Calls whose result would be lost or meaningless on a binary stream return 0
  // instead, and the final size of 0 shows that none of them left a byte behind.
  EXPECT_EQ(file_write_text(b, "ignored"), 1);
  EXPECT_EQ(file_write_newline(b), 1);
  EXPECT_EQ(file_printf(b, 0, "x"), 0);
  char line[16];
  EXPECT_EQ(file_gets(b, sizeof line, line), 0);
  int n = 0;
  EXPECT_EQ(file_scanf(b, 1, "%d", &n), 0);
  std::uint32_t count = 0;
  EXPECT_EQ(file_count_lines(b, &count), 0);
  ASSERT_EQ(file_close_checked(b), 1);
  EXPECT_EQ(fs::file_size(path("bin")), 0u);
}

TEST_F(FileTest, TextReadsFailOnShortOrBadInput)
{
  const std::string p = path("short");
  write_text_file(p, "1.5 2.5\n");
  file_t* r = file_open_read(p.c_str(), FILE_ASCII, 4, 8, 0);
  double v[3];
  // Three reals are requested and two are present, so the whole call fails; a short read is not
  // reported as a partial count.
  EXPECT_EQ(file_read_real(r, 3, v), 0);
  file_close(r);
  write_text_file(p, "7 x 9\n");
  r = file_open_read(p.c_str(), FILE_ASCII, 4, 8, 0);
  std::int32_t i[3];
  EXPECT_EQ(file_read_int(r, 3, i), 0);
  // Values converted before the bad word stay in the array, so after a failed read its contents
  // are partly new and must not be used as a complete result.
  EXPECT_EQ(i[0], 7);
  file_close(r);
  r = file_open_read(p.c_str(), FILE_ASCII, 4, 8, 0);
  int a = 0;
  char word[8];
  // file_scanf returns 1 only when as many values were converted as its count says. The first call
  // takes 7 and x; the second converts 9, finds nothing for the word and returns 0. The limit in
  // %7s leaves room for the terminating zero in word.
  EXPECT_EQ(file_scanf(r, 2, "%d %7s", &a, word), 1);
  EXPECT_EQ(file_scanf(r, 2, "%d %7s", &a, word), 0);
  file_close(r);
}

TEST_F(FileTest, LineCounts)
{
  const std::string p = path("lines");
  write_text_file(p, "a\nb\nc");
  file_t* r = file_open_read(p.c_str(), FILE_ASCII, 4, 8, 0);
  char first[4];
  // file_gets keeps the newline, as the comparison with "b\n" below shows, so four bytes hold one
  // letter, the newline and the terminating zero.
  ASSERT_EQ(file_gets(r, sizeof first, first), 1);
  std::uint32_t n = 0;
  ASSERT_EQ(file_count_lines(r, &n), 1);
  EXPECT_EQ(n, 2u);
  // The position is kept.
  char second[4];
  ASSERT_EQ(file_gets(r, sizeof second, second), 1);
  EXPECT_STREQ(second, "b\n");
  file_close(r);

  // Of these five lines ab and cd make up the 2. The empty line, the one-character line x and the
  // line holding only a carriage return are not counted, so a line needs more than one character
  // before its newline.
  write_text_file(p, "ab\n\nx\ncd\n\r\n");
  r = file_open_read(p.c_str(), FILE_ASCII, 4, 8, 0);
  ASSERT_EQ(file_count_nonempty_lines(r, &n), 1);
  EXPECT_EQ(n, 2u);
  file_close(r);
}

TEST_F(FileTest, LongBlocksAndText)
{
  // 10000 characters pass through both the text and the block call on one stream, so neither may
  // cut its input at some internal buffer size, and the two outputs must follow each other without
  // a gap.
  const std::string p = path("long");
  const std::string big(10000, 'k');
  file_t* w = file_open_write(p.c_str(), FILE_ASCII, 4, 8, 0);
  ASSERT_EQ(file_write_text(w, big.c_str()), 1);
  ASSERT_EQ(file_write_block(w, big.size(), big.data()), 1);
  ASSERT_EQ(file_close_checked(w), 1);
  EXPECT_EQ(kavex_test::read_file(p), big + big);

  // Swapped doubles go out in blocks without touching the caller's array.
  std::vector<double> values(5000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i) * 0.5;
  // Byte swapping has to happen on a copy. This snapshot would differ from values after the write
  // if the bytes were reversed in the caller's memory and left that way.
  const std::vector<double> before = values;
  w = file_open_write(p.c_str(), FILE_BINARY_SWAP, 4, 8, 0);
  ASSERT_EQ(file_write_real(w, values.size(), values.data()), 1);
  ASSERT_EQ(file_close_checked(w), 1);
  EXPECT_EQ(values, before);
  file_t* r = file_open_read(p.c_str(), FILE_BINARY_SWAP, 4, 8, 0);
  std::vector<double> back(values.size());
  ASSERT_EQ(file_read_real(r, back.size(), back.data()), 1);
  EXPECT_EQ(back, values);
  file_close(r);
}

TEST_F(FileTest, PositionSizeAndIdentity)
{
  const std::string p = path("pos");
  write_text_file(p, "0123456789");
  file_t* r = file_open_read(p.c_str(), FILE_BINARY, 4, 8, 0);
  // A position away from both ends shows that file_size restores it: after the query the size is
  // 10 and file_tell still gives 3.
  ASSERT_EQ(file_seek(r, 3), 1);
  std::int64_t size = 0;
  ASSERT_EQ(file_size(r, &size), 1);
  EXPECT_EQ(size, 10);
  std::uint64_t at = 0;
  ASSERT_EQ(file_tell(r, &at), 1);
  EXPECT_EQ(at, 3u);
  char rest[8];
  EXPECT_EQ(file_eof(r), 0);
  // Asking for 8 bytes with 7 left is a failure, and only this attempt to read past the end makes
  // file_eof true; it was still 0 just before.
  EXPECT_EQ(file_read_block(r, 8, rest), 0);  // only 7 left
  EXPECT_EQ(file_eof(r), 1);
  EXPECT_EQ(std::string(file_path(r)), p);
  file_close(r);

  EXPECT_EQ(file_exists(p.c_str()), 1);
  EXPECT_EQ(file_exists(path("none").c_str()), 0);
  // file_link returns 0 on success, unlike the calls around it that return 1. The second attempt
  // fails because the name is already taken, so an existing file is never replaced by a link.
  EXPECT_EQ(file_link(p.c_str(), path("hard").c_str()), 0);
  EXPECT_EQ(kavex_test::read_file(path("hard")), "0123456789");
  EXPECT_NE(file_link(p.c_str(), path("hard").c_str()), 0);
  // Closing a null stream is allowed and gives null back, so callers can close without testing
  // whether the open succeeded.
  EXPECT_EQ(file_close(nullptr), nullptr);
}

// The file is compared with the one of the same name plus ".org"; 1 means identical. The second
// case changes one character at offset 5000 and keeps the length, so only the contents can reveal
// it, while the third drops the last byte. An empty message is found in any text, so for equal
// files nothing is asserted about stderr.
TEST_F(FileTest, CompareWithOriginal)
{
  const std::string big(9000, 'z');
  struct {
    const char* what;
    std::string file, org;
    int same;
    const char* message;
  } cases[] = {
      {"equal", big, big, 1, ""},
      {"differ in the second block", big, big.substr(0, 5000) + "y" + big.substr(5001), 0,
       "detected incompatibility"},
      {"shorter", big, big.substr(0, 8999), 0, "not same length"},
      {"empty", "", "", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = path("cmp");
    write_text_file(p, c.file);
    write_text_file(p + ".org", c.org);
    testing::internal::CaptureStderr();
    EXPECT_EQ(file_compare_with_org(p.c_str()), c.same);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos);
  }
  // A missing counterpart counts as a difference, not as nothing to compare.
  fs::remove(path("cmp.org"));
  EXPECT_EQ(file_compare_with_org(path("cmp").c_str()), 0);
}

TEST_F(FileTest, OpensRefuseUnknownWidthsAndMissingFiles)
{
  const std::string p = path("w");
  // One argument is wrong at a time, in order: integer width 3, real width 2, marker width 6 and a
  // mode outside the known ones. The last two opens have valid arguments and fail because the file
  // or its folder is missing.
  EXPECT_EQ(file_open_write(p.c_str(), FILE_BINARY, 3, 8, 0), nullptr);
  EXPECT_EQ(file_open_write(p.c_str(), FILE_BINARY, 4, 2, 0), nullptr);
  EXPECT_EQ(file_open_write(p.c_str(), FILE_BINARY, 4, 8, 6), nullptr);
  EXPECT_EQ(file_open_write(p.c_str(), 4, 4, 8, 0), nullptr);
  EXPECT_EQ(file_open_read(path("missing").c_str(), FILE_BINARY, 4, 8, 0), nullptr);
  EXPECT_EQ(file_open_write((dir_ + "no/dir/x").c_str(), FILE_BINARY, 4, 8, 0), nullptr);
}

// In append mode writes go to the end of the file wherever the position is, so the length cannot
// be put into an opening marker already written. Opening the record and writing its payload
// succeed; the closing call is the one that returns 0.
TEST_F(FileTest, AppendedRecordsCannotBeClosed)
{
  const std::string p = path("append");
  write_text_file(p, "abcd");
  file_t* a = file_open_append(p.c_str(), FILE_BINARY, 4, 8, 4);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(file_write_record_marker(a), 1);
  const std::int32_t v = 1;
  EXPECT_EQ(file_write_int(a, 1, &v), 1);
  EXPECT_EQ(file_write_record_marker(a), 0);
  file_close(a);
  // Without markers appending works as usual.
  a = file_open_append(p.c_str(), FILE_BINARY, 4, 8, 0);
  EXPECT_EQ(file_write_int(a, 1, &v), 1);
  EXPECT_EQ(file_close_checked(a), 1);
  // The sum is "abcd", the opening marker, the integer of the unclosed record and the one appended
  // later: 16 bytes. The refused closing marker must have added nothing.
  EXPECT_EQ(fs::file_size(p), 4u + 4 + 4 + 4);
}

}  // namespace

namespace {

// Input files are read only when they are regular files, and opening one
// that is not never blocks: a FIFO without a writer, a folder, a missing
// file each fail at once with the message the readers give (16 for what is
// there but not a file to read, 14 for what is not there).
TEST_F(FileTest, OnlyRegularFilesOpenForReadingAndNothingBlocks)
{
  write_text_file(path("regular"), "one\ntwo\n");
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  fs::create_directory(path("folder"));
  const struct {
    const char* name;
    bool opens;
    int message;
  } cases[] = {{"regular", true, 0}, {"fifo", false, 16}, {"folder", false, 16}, {"missing", false, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The three readers are given the same path in turn, the plain stream, the typed stream and
    // the line reader, and must agree on whether it opens. The message number is read straight
    // after a failure, before another open can change it.
    std::FILE* f = file_fopen_regular(path(c.name).c_str(), "rb");
    EXPECT_EQ(f != nullptr, c.opens);
    if (f)
      std::fclose(f);
    else
      EXPECT_EQ(file_open_read_message(), c.message);
    file_t* typed = file_open_read(path(c.name).c_str(), FILE_ASCII, 4, 8, 0);
    EXPECT_EQ(typed != nullptr, c.opens);
    if (!typed) EXPECT_EQ(file_open_read_message(), c.message);
    file_close(typed);
    std::vector<std::string> lines;
    EXPECT_EQ(file_read_lines(path(c.name).c_str(), &lines), c.opens ? 1 : 0);
    if (c.opens) EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    // Whether a file is there never opens it.
    EXPECT_EQ(file_exists(path(c.name).c_str()), std::string(c.name) != "missing" ? 1 : 0);
  }
  // "r+" would also allow writing, so it is refused even for a regular file that exists.
  EXPECT_EQ(file_fopen_regular(path("regular").c_str(), "r+"), nullptr) << "input opens only";
}

// The temporary names outputs are written under: a plain file there (one an
// earlier run left, or a second name of a file of the user's) is replaced by
// a new file; a link, dangling or not, or anything else that is no plain
// file, is refused and left as it was with what it points at.
TEST_F(FileTest, NewFilesReplacePlainFilesAndRefuseLinks)
{
  const std::string precious = "the user's own\n";
  write_text_file(path("precious"), precious);
  const struct {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so the path of the precious
    // file has to come in as a parameter.
    void (*plant)(const std::string& at, const std::string& precious);
    bool opens;
  } cases[] = {
      {"absent", [](const std::string&, const std::string&) {}, true},
      {"stale", [](const std::string& at, const std::string&) { write_text_file(at, "left by a killed run"); }, true},
      {"hard link", [](const std::string& at, const std::string& p) { fs::create_hard_link(p, at); }, true},
      {"link", [](const std::string& at, const std::string& p) { fs::create_symlink(p, at); }, false},
      {"dangling link", [](const std::string& at, const std::string&) { fs::create_symlink(at + ".nowhere", at); }, false},
      {"folder", [](const std::string& at, const std::string&) { fs::create_directory(at); }, false},
      {"fifo", [](const std::string& at, const std::string&) { ::mkfifo(at.c_str(), 0644); }, false},
  };
  for (const bool typed : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (typed ? " (typed)" : ""));
      // The typed round uses another suffix, so its names have not been touched by the first round
      // and each plant starts on a free name.
      const std::string at = path(c.name) + std::string(typed ? ".typed.tmp" : ".tmp");
      c.plant(at, path("precious"));
      // symlink_status looks at the link itself. Following it would report the type of the target,
      // and a link replaced by a regular file would go unnoticed.
      const auto before = fs::symlink_status(at).type();
      if (typed) {
        file_t* f = file_open_write_new(at.c_str(), FILE_ASCII, 4, 8, 0);
        EXPECT_EQ(f != nullptr, c.opens);
        if (f) {
          EXPECT_EQ(file_write_text(f, "new"), 1);
          EXPECT_EQ(file_close_checked(f), 1);
        } else {
          // ELOOP is the error for all refusals, for a folder or a FIFO as well as for links, so
          // callers can tell a refusal from other failures by one value.
          EXPECT_EQ(errno, ELOOP);
        }
      } else {
        std::FILE* f = file_fopen_new(at.c_str(), "wb");
        EXPECT_EQ(f != nullptr, c.opens);
        if (f) {
          EXPECT_EQ(std::fputs("new", f) >= 0, true);
          EXPECT_EQ(std::fclose(f), 0);
        } else {
          EXPECT_EQ(errno, ELOOP);
        }
      }
      // The hard link case depends on this: both names share one file, so truncating it in place
      // would empty the user's file too. The old name has to be removed and a new file created
      // under it.
      EXPECT_EQ(kavex_test::read_file(path("precious")), precious) << "written through the planted name";
      if (c.opens) {
        EXPECT_EQ(kavex_test::read_file(at), "new");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
      } else {
        EXPECT_EQ(fs::symlink_status(at).type(), before) << "what was planted was changed";
      }
    }
  EXPECT_EQ(file_fopen_new(path("r").c_str(), "r"), nullptr) << "output opens only";
  EXPECT_EQ(file_fopen_new(path("r").c_str(), "w+"), nullptr) << "output opens only";
}

}  // namespace
