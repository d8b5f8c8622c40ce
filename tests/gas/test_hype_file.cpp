// Table files: the own layout byte for byte against an image assembled here
// field by field, the bit-for-bit round trip, files cut short or corrupted at
// every field, and the other engine's layout.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "gas/hype_table_file.h"
#include "gas/hype_table_lookup.h"
#include "table_fixture.h"

namespace {

// Gives each test its own directory for table files on top of the registries of the base fixture.
// A typical test makes a table, exports it, calls restart() to empty the registries, then reads
// the file back, intact or altered.
class TableFiles : public TableRegistries {
 protected:
  void SetUp() override
  {
    // The process id and the test name keep tests running side by side in separate directories;
    // the remove_all that follows clears whatever an earlier run under the same id left there.
    TableRegistries::SetUp();
    dir_ = testing::TempDir() + std::to_string(getpid()) + "_tables_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override
  {
    TableRegistries::TearDown();
    std::filesystem::remove_all(dir_);
  }
  // Empties the registries while the files in dir_ stay, since only the base class steps run.
  // Table pointers obtained before the call must not be used after it, so tests copy what they
  // want to compare first.
  void restart()
  {
    TableRegistries::TearDown();
    TableRegistries::SetUp();
  }
  // Where a table made or read with dir_ as its key has its file: a fixed prefix plus the table
  // name. Files of the other engine don't follow this rule and get free names in dir_.
  std::string path(const char* name) const { return dir_ + "/hype_tbl_bin_" + name; }
  // Reads a whole file without newline translation. A file that can't be opened gives an empty
  // vector, so comparing it with an expected image fails.
  static std::vector<unsigned char> bytes_of(const std::string& p)
  {
    std::ifstream in(p, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }
  // Truncates first, so an image shorter than the file already there leaves no old tail behind it.
  static void write_bytes(const std::string& p, const std::vector<unsigned char>& b)
  {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::string dir_;
};

// Overwrites bytes in place in the machine's byte order. Callers name T explicitly because it sets
// the field width: a plain 1 must take 4 bytes in one field and 8 in another. memcpy is needed
// because fields are unaligned, such as the 8-byte offset at byte 4. The range at .. at + sizeof v
// must lie inside b.
template <typename T>
void put(std::vector<unsigned char>& b, std::size_t at, T v)
{
  std::memcpy(b.data() + at, &v, sizeof v);
}

// Copies the characters without a terminator. The text ends only where a zero byte already
// follows, so a shorter text put over a longer one keeps the old tail.
void put_text(std::vector<unsigned char>& b, std::size_t at, const char* t) { std::memcpy(b.data() + at, t, std::strlen(t)); }

TEST_F(TableFiles, OwnFileLayoutByteForByte)
{
  const hype_table_t* t =
      make("epsilon.pT", "log", axis("p", 3, 1e3, 1e5, 1, 2), axis("T", 2, 300.0, 900.0),
           [](double p, double T) { return p + T; }, dir_.c_str(), "N2 0.767 O2 0.233");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(hype_table_export_bin(t), 1);
  // A 1536-byte header, a 4-byte value count and the values make up the file. The first axis has 3
  // nodes plus 1 extra below and 2 above, the second has 2, so 6 * 2 = 12 doubles follow byte
  // 1540. Starting from zeros means that padding and unused text bytes are compared as zero too.
  std::vector<unsigned char> e(1540 + 8 * 12, 0);
  put<std::int32_t>(e, 0, 1);
  put<std::int64_t>(e, 4, 1536);
  put_text(e, 12, "log");
  put_text(e, 268, "N2 0.767 O2 0.233");
  put<std::int32_t>(e, 524, 2);
  // Axis records are 316 bytes long and start at 528, 844 and 1160. Within a record the name takes
  // 256 bytes, then come the node count at 256, extra nodes below at 260, min at 264, max at 272
  // and extra nodes above at 280. The stored name is the axis name, an underscore and the table
  // name.
  put_text(e, 528, "p_epsilon.pT");
  put<std::int32_t>(e, 528 + 256, 3);
  put<std::int32_t>(e, 528 + 260, 1);
  put<double>(e, 528 + 264, 1e3);
  put<double>(e, 528 + 272, 1e5);
  put<std::int32_t>(e, 528 + 280, 2);
  put_text(e, 844, "T_epsilon.pT");
  put<std::int32_t>(e, 844 + 256, 2);
  // The extra node counts of this axis are 0, so the zero fill already stands for them.
  put<double>(e, 844 + 264, 300.0);
  put<double>(e, 844 + 272, 900.0);
  // The third record exists even for a table with two axes; apart from this placeholder name it is
  // all zero.
  put_text(e, 1160, "no_param");
  put<std::int32_t>(e, 1536, 12);
  // Taken from the table itself, so this test checks where the values are stored and not how they
  // were computed.
  std::memcpy(e.data() + 1540, t->values, 8 * 12);
  EXPECT_EQ(bytes_of(path("epsilon.pT")), e);
  // An export that succeeded must not leave a file with the .part suffix beside the table.
  EXPECT_FALSE(std::filesystem::exists(path("epsilon.pT") + ".part"));
}

TEST_F(TableFiles, SizeOfA400By300Table)
{
  const hype_table_t* t = make("r.pT", "tanh", axis("p", 400, 1e3, 1e6), axis("T", 300, 200.0, 6000.0),
                               [](double p, double T) { return p / T; }, dir_.c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(hype_table_export_bin(t), 1);
  const std::vector<unsigned char> b = bytes_of(path("r.pT"));
  // 400 * 300 = 120000 values of 8 bytes after the 1540 bytes before them, 961540 bytes in all.
  EXPECT_EQ(b.size(), 1540u + 8u * 120000u);
  std::int64_t offset = 0;
  std::memcpy(&offset, b.data() + 4, 8);
  EXPECT_EQ(offset, 1536);
}

// Density limits near 1e-7 kg/m^3 keep every bit: nodes and values.
TEST_F(TableFiles, RoundTripIsBitwise)
{
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(150.0, 9000.0);  // temperatures
  const double r_min = 1.2345678901234567e-7, r_max = 3.3e-7;
  hype_table_t* t = make("T.repsilon", "tanh", axis("r", 6, r_min, r_max, 3, 2), axis("epsilon", 5, 1e5, 9e6, 0, 1),
                         [&](double, double) { return u(rng); }, dir_.c_str(), "A 1");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(hype_table_export_bin(t), 1);
  // Values and nodes are copied out now because restart() below drops the table that t points to.
  // With the extra nodes the axes have 6 + 3 + 2 = 11 and 5 + 0 + 1 = 6 nodes.
  const std::vector<double> values(t->values, t->values + t->nvalues);
  std::vector<double> nodes[2];
  for (int a = 0; a < 2; ++a) nodes[a].assign(t->axis[a].nodes, t->axis[a].nodes + t->axis[a].total);
  restart();
  ASSERT_EQ(hype_table_read_bin("T.repsilon", dir_.c_str(), "read.kavex"), 1);
  const hype_table_t* back = hype_table_get_by_name("T.repsilon");
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->distribution, "tanh");
  EXPECT_STREQ(back->composition, "A 1");
  EXPECT_STREQ(back->type, "read.kavex");
  EXPECT_EQ(back->axis[0].min, r_min);
  EXPECT_EQ(back->axis[0].nmin, 3u);
  EXPECT_EQ(back->axis[1].nmax, 1u);
  ASSERT_EQ(back->nvalues, values.size());
  // memcmp compares bit patterns, which is stricter than ==: it would tell 0.0 from -0.0.
  EXPECT_EQ(std::memcmp(back->values, values.data(), 8 * values.size()), 0);
  for (int a = 0; a < 2; ++a)
    EXPECT_EQ(std::memcmp(back->axis[a].nodes, nodes[a].data(), 8 * nodes[a].size()), 0) << a;
}

TEST_F(TableFiles, EveryShortenedOrLengthenedFileFailsAndLeavesNothing)
{
  const hype_table_t* t = make("c.repsilon", "linear", axis("r", 2, 1.0, 2.0), axis("epsilon", 2, 1.0, 2.0),
                               [](double r, double e) { return r * e; }, dir_.c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(hype_table_export_bin(t), 1);
  const std::vector<unsigned char> whole = bytes_of(path("c.repsilon"));
  // The name has to be free again: the checks below expect empty registries after each refused
  // read.
  restart();
  testing::internal::CaptureStdout();
  // The intact file has 1540 + 8 * 4 = 1572 bytes. The loop tries each length from 0 to 1571 and
  // then 1573, the intact image with one zero byte added; 1572 itself is skipped because it is
  // valid.
  for (std::size_t n = 0; n <= whole.size() + 1; ++n) {
    if (n == whole.size()) continue;
    // min() keeps the end iterator inside the image when n is one past its size.
    std::vector<unsigned char> b(whole.begin(), whole.begin() + static_cast<long>(std::min(n, whole.size())));
    if (n > whole.size()) b.push_back(0);
    write_bytes(path("c.repsilon"), b);
    const std::string err = stderr_of([&] { EXPECT_EQ(hype_table_read_bin("c.repsilon", dir_.c_str(), "read.kavex"), 0) << n; });
    EXPECT_NE(err.find("err 0018: bad file format"), std::string::npos) << n << err;
    EXPECT_NE(err.find("problem with reading kavex table bin file"), std::string::npos) << n;
    // A refused file must leave no table, no registered name and no link, or it would affect the
    // next read in this loop. ASSERT stops at the first length that breaks this rather than
    // repeating the failure for the lengths after it.
    ASSERT_EQ(hype_table_count(), 0u) << n;
    ASSERT_EQ(unique_find_name("c.repsilon"), nullptr) << n;
    ASSERT_EQ(hype_link_count(), 0u) << n;
  }
  testing::internal::GetCapturedStdout();
  write_bytes(path("c.repsilon"), whole);
  // The intact file must still load after all the refusals, which shows that none of them left the
  // name taken.
  EXPECT_EQ(hype_table_read_bin("c.repsilon", dir_.c_str(), "read.kavex"), 1);
}

TEST_F(TableFiles, CorruptFieldsAreNamedByTheirOffset)
{
  const hype_table_t* t = make("p.repsilon", "linear", axis("r", 3, 1.0, 2.0), axis("epsilon", 2, 1.0, 2.0),
                               [](double r, double e) { return r * e; }, dir_.c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(hype_table_export_bin(t), 1);
  const std::vector<unsigned char> whole = bytes_of(path("p.repsilon"));
  restart();
  struct corruption_t {
    // The label for failure messages, the offset the reader must report, and the edit that damages
    // the image. The offset is the start of the damaged field.
    const char* what;
    std::size_t at;
    std::function<void(std::vector<unsigned char>&)> change;
  };
  // Offsets from 784 to 792 lie in the first axis record, 528 + 256 and on; 1124 is 844 + 280 in
  // the second. "cubic" over "linear" leaves "cubicr", and "T" turns "r_p.repsilon" into
  // "T_p.repsilon", neither of which is accepted. The unterminated cases fill all 256 bytes so
  // that the field holds no zero. The count 5 contradicts 3 * 2 = 6 nodes.
  const corruption_t cases[] = {
      {"marker 2", 0, [](auto& b) { put<std::int32_t>(b, 0, 2); }},
      {"offset", 4, [](auto& b) { put<std::int64_t>(b, 4, 1537); }},
      {"distribution", 12, [](auto& b) { put_text(b, 12, "cubic"); }},
      {"unterminated distribution", 12, [](auto& b) { std::memset(b.data() + 12, 'x', 256); }},
      {"unterminated composition", 268, [](auto& b) { std::memset(b.data() + 268, 'y', 256); }},
      {"naxes 3", 524, [](auto& b) { put<std::int32_t>(b, 524, 3); }},
      {"axis name", 528, [](auto& b) { put_text(b, 528, "T"); }},
      {"n 1", 784, [](auto& b) { put<std::int32_t>(b, 784, 1); }},
      {"nmin -1", 788, [](auto& b) { put<std::int32_t>(b, 788, -1); }},
      {"min above max", 792, [](auto& b) { put<double>(b, 792, 5.0); }},
      {"nmax -2", 1124, [](auto& b) { put<std::int32_t>(b, 1124, -2); }},
      {"wrong count", 1536, [](auto& b) { put<std::int32_t>(b, 1536, 5); }},
  };
  for (const corruption_t& c : cases) {
    // Each case starts from the intact image, so just one field is wrong at a time.
    std::vector<unsigned char> b = whole;
    c.change(b);
    write_bytes(path("p.repsilon"), b);
    const std::string err = stderr_of([&] { EXPECT_EQ(hype_table_read_bin("p.repsilon", dir_.c_str(), "read.kavex"), 0); });
    // The closing newline makes the match exact: without it an expected offset of 12 would also be
    // found in 124.
    const std::string expected = "bad file format: '" + path("p.repsilon") + "':" + std::to_string(c.at) + "\n";
    EXPECT_NE(err.find(expected), std::string::npos) << c.what << "\n" << err;
    EXPECT_EQ(hype_table_count(), 0u) << c.what;
  }
}

TEST_F(TableFiles, MissingFilesAndKeys)
{
  // A missing N2_pT file fails without a message, and the optional read counts it as success. For
  // r.pT below, the same situation is reported as an error.
  std::string err = stderr_of([&] { EXPECT_EQ(hype_table_read_bin("N2_pT", dir_.c_str(), "read.kavex"), 0); });
  EXPECT_EQ(err, "");
  EXPECT_EQ(hype_table_read_bin_optional("N2_pT", dir_.c_str(), "read.kavex"), 1);
  err = stderr_of([&] { EXPECT_EQ(hype_table_read_bin("r.pT", dir_.c_str(), "read.kavex"), 0); });
  EXPECT_NE(err.find("err 0014: unable to open file:'" + path("r.pT") + "'"), std::string::npos) << err;
  // An empty directory is treated as a missing key, before any question of whether a file exists.
  err = stderr_of([&] { EXPECT_EQ(hype_table_read_bin("r.pT", "", "read.kavex"), 0); });
  EXPECT_NE(err.find("Key is missing for table r.pT"), std::string::npos) << err;
  // Made without a directory, so the table has no key to export under, and the export must fail
  // with a message of its own.
  const hype_table_t* t = make("r.pT", "linear", axis("p", 2, 1.0, 2.0), axis("T", 2, 1.0, 2.0),
                               [](double, double) { return 1.0; });
  ASSERT_NE(t, nullptr);
  err = stderr_of([&] { EXPECT_EQ(hype_table_export_bin(t), 0); });
  EXPECT_NE(err.find("problem with hype key - table r.pT has not been exported"), std::string::npos) << err;
}

// A FIFO in place of a stored table ("read.kavex") or of an outer table is
// no file to read (message 16): it must never block the reader (the alarm
// ends a test whose reader blocks).
TEST_F(TableFiles, FifoInPlaceOfATableIsRefusedAtOnce)
{
  // Nothing opens these FIFOs for writing, so a plain blocking open for reading would wait
  // forever.
  ASSERT_EQ(::mkfifo(path("r.pT").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir_ + "/outer").c_str(), 0644), 0);
  ::alarm(20);
  std::string err = stderr_of([&] { EXPECT_EQ(hype_table_read_bin("r.pT", dir_.c_str(), "read.kavex"), 0); });
  // Message 16 differs from the 14 of an absent file: the path exists but can't be read as a
  // table.
  EXPECT_NE(err.find("err 0016: unable to read file:'" + path("r.pT") + "'"), std::string::npos) << err;
  err = stderr_of([&] { EXPECT_EQ(read_outer_table_bin((dir_ + "/outer").c_str(), nullptr, "read.outer"), nullptr); });
  EXPECT_NE(err.find("err 0016: unable to read file:'" + dir_ + "/outer'"), std::string::npos) << err;
  ::alarm(0);
  EXPECT_EQ(hype_table_count(), 0u);
}

TEST_F(TableFiles, LongCompositionIsRefusedAndNothingIsWritten)
{
  // One character too many: the field has 256 bytes and the terminator needs one of them.
  const std::string composition(256, 'N');
  const hype_table_t* t = make("r.pT", "linear", axis("p", 2, 1.0, 2.0), axis("T", 2, 1.0, 2.0),
                               [](double, double) { return 1.0; }, dir_.c_str(), composition.c_str());
  ASSERT_NE(t, nullptr);
  const std::string err = stderr_of([&] { EXPECT_EQ(hype_table_export_bin(t), 0); });
  EXPECT_NE(err.find("composition longer than 255 characters"), std::string::npos) << err;
  // The directory must be empty, so a partly written file would fail the test as well.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// The other engine's file: n = 5 nodes 1 .. 5 on each axis.
std::vector<unsigned char> outer_file(const char* table, const char* a0, const char* a1, std::uint32_t count,
                                      double shift_node = 0.0)
{
  std::vector<unsigned char> b;
  auto u32 = [&](std::uint32_t v) { b.insert(b.end(), reinterpret_cast<unsigned char*>(&v), reinterpret_cast<unsigned char*>(&v) + 4); };
  auto f64 = [&](double v) { b.insert(b.end(), reinterpret_cast<unsigned char*>(&v), reinterpret_cast<unsigned char*>(&v) + 8); };
  auto text = [&](const char* t) {
    u32(static_cast<std::uint32_t>(std::strlen(t)));
    b.insert(b.end(), t, t + std::strlen(t));
  };
  text(table);
  for (const char* name : {a0, a1}) {
    text(name);
    u32(5);
    f64(1.0);
    f64(5.0);
    for (int i = 0; i < 5; ++i) f64(1.0 + i + (i == 2 ? shift_node : 0.0));
  }
  u32(count);
  for (std::uint32_t k = 0; k < count; ++k) f64(100.0 + k);
  return b;
}

// A value no state has (not a number, infinite, or below zero where the
// quantity cannot be) is refused with its offset; energies and derivatives
// may be negative.
TEST_F(TableFiles, ValuesNoStateHasAreRefusedByTheirOffset)
{
  const struct {
    const char* table;
    const char* axes[2];
    double value;
    bool refused;
  } cases[] = {
      {"r.pT", {"p", "T"}, std::nan(""), true},
      {"r.pT", {"p", "T"}, HUGE_VAL, true},
      {"r.pT", {"p", "T"}, -1e-3, true},
      {"mu.pT", {"p", "T"}, -1e-5, true},
      {"c.repsilon", {"r", "epsilon"}, -1.0, true},
      {"T.repsilon", {"r", "epsilon"}, -HUGE_VAL, true},
      {"epsilon.pT", {"p", "T"}, -2e5, false},
      {"epsilon.pT", {"p", "T"}, std::nan(""), true},
      {"partial.dTdr.repsilon", {"r", "epsilon"}, -5.0, false},
      {"N2_pT", {"p", "T"}, -1e-3, true},  // a species' mass fraction
      {"N2_pT", {"p", "T"}, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.value));
    // A negative kind marks a name that is not one of the built-in tables; here that is N2_pT.
    const bool species = hype_table_kind_of(c.table) < 0;
    // A species table is a table of the same layout under the species' name.
    const char* made = species ? "r.pT" : c.table;
    hype_table_t* t = make(made, "linear", axis(c.axes[0], 3, 1.0, 2.0), axis(c.axes[1], 2, 1.0, 2.0),
                           [](double x, double y) { return x * y; }, dir_.c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(hype_table_export_bin(t), 1);
    std::vector<unsigned char> b = bytes_of(path(made));
    // Frees the name before the damaged file is read, since the table just made would otherwise
    // still be registered.
    restart();
    // Renames both axes to fit the species, for example "p_r.pT" to "p_N2_pT". The whole 256-byte
    // name is cleared first because put_text writes no terminator.
    for (int a = 0; species && a < 2; ++a) {
      std::memset(b.data() + 528 + 316 * a, 0, 256);
      put_text(b, 528 + 316 * a, (std::string(c.axes[a]) + "_" + c.table).c_str());
    }
    // The fifth of 3 * 2 = 6 values, at byte 1572. Being neither first nor last, it shows that the
    // reported offset follows the value's position.
    const std::size_t at = 1540 + 8 * 4;
    put<double>(b, at, c.value);
    write_bytes(path(c.table), b);
    const std::string err = stderr_of([&] { EXPECT_EQ(hype_table_read_bin(c.table, dir_.c_str(), "read.kavex"), c.refused ? 0 : 1); });
    if (c.refused) {
      EXPECT_NE(err.find("bad file format: '" + path(c.table) + "':" + std::to_string(at) + "\n"), std::string::npos) << err;
      EXPECT_EQ(hype_table_count(), 0u);
    }
    // An accepted table stays registered, and the next case may make one of the same name.
    restart();
  }
  // The other engine's tables likewise.
  std::vector<unsigned char> outer = outer_file("r.pT", "p", "T", 25);
  // The values end the file, so its last 8 bytes are the last value: 334 in a file of 342 bytes.
  put<double>(outer, outer.size() - 8, -1.0);
  write_bytes(dir_ + "/outer", outer);
  const std::string err = stderr_of([&] { EXPECT_EQ(read_outer_table_bin((dir_ + "/outer").c_str(), nullptr, "read.outer"), nullptr); });
  EXPECT_NE(err.find("bad file format: '" + dir_ + "/outer':" + std::to_string(outer.size() - 8)), std::string::npos) << err;
  EXPECT_EQ(hype_table_count(), 0u);
}

TEST_F(TableFiles, OuterTableGetsTenExtraNodesEachSide)
{
  const std::string p = dir_ + "/outer_r";
  // One axis name is bare and the other carries the table name; the reader has to take both forms.
  // The blank added to the path in the call below must be ignored too.
  write_bytes(p, outer_file("r.pT", "p", "T_r.pT", 25));
  const hype_table_t* t = read_outer_table_bin((p + " ").c_str(), nullptr, "read.outer");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->distribution, "linear");
  // 5 stored nodes plus 10 on each side make 25. With a step of 1 the axis then runs from 1 - 10 =
  // -9 to 5 + 10 = 15.
  EXPECT_EQ(t->axis[0].total, 25u);
  EXPECT_DOUBLE_EQ(t->axis[0].first, -9.0);
  EXPECT_DOUBLE_EQ(t->axis[0].last, 15.0);
  EXPECT_DOUBLE_EQ(t->axis[1].nodes[0], -9.0);
  // Stored node i now sits at index i + 10, and the first axis runs fastest with a stride of 25.
  // Index 10 + 10 * 25 is therefore the first stored value.
  EXPECT_DOUBLE_EQ(t->values[10 + 10 * 25], 100.0);
  EXPECT_DOUBLE_EQ(t->values[0], 100.0);                  // nearest stored value
  EXPECT_DOUBLE_EQ(t->values[24 + 24 * 25], 124.0);
  // Indexes 12 and 11 are stored nodes 2 and 1, so k = 2 + 1 * 5 = 7 and the value is 107. These
  // nodes lie at 3.0 and 2.0, where the interpolation below must give the same number.
  EXPECT_DOUBLE_EQ(t->values[12 + 11 * 25], 100.0 + 2 + 5);
  EXPECT_DOUBLE_EQ(hype_table_interpolate_2d(t, 3.0, 2.0), 100.0 + 2 + 5);
}

TEST_F(TableFiles, BadOuterTablesLeaveNothing)
{
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* message;
  } cases[] = {
      {"unknown table", outer_file("rho.pT", "p", "T", 25), "problem with init_table_struct"},
      {"wrong count", outer_file("r.pT", "p", "T", 24), "bad file format"},
      {"axis of another table", outer_file("r.pT", "r", "T", 25), "bad file format"},
      {"nodes not uniform", outer_file("r.pT", "p", "T", 25, 0.25), "bad file format"},
  };
  for (const auto& c : cases) {
    const std::string p = dir_ + "/outer";
    write_bytes(p, c.bytes);
    const std::string err = stderr_of([&] { EXPECT_EQ(read_outer_table_bin(p.c_str(), nullptr, "read.outer"), nullptr); });
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << err;
    EXPECT_EQ(hype_table_count(), 0u) << c.what;
    std::vector<unsigned char> cut = c.bytes;
    // Half of each image is tried as well. Only the null result and the empty registry are checked
    // here, not the message.
    cut.resize(cut.size() / 2);
    write_bytes(p, cut);
    stderr_of([&] { EXPECT_EQ(read_outer_table_bin(p.c_str(), nullptr, "read.outer"), nullptr); });
    EXPECT_EQ(hype_table_count(), 0u) << c.what;
  }
}

}  // namespace
