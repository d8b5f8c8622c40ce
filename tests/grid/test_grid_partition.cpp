/*
 * Tests how grid files are signed, how METIS option text is parsed, and how cells are renumbered
 * by part and by locality inside a part. The grid tests write a small text grid under one prefix,
 * convert it to binary files under another, load those, run a reorder that rewrites them in place,
 * and load them again. The first load therefore has to come before the reorder, or there is
 * nothing left to compare with. Failure tests capture stderr and then check that the files on disk
 * still hold their earlier content.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#include "grid/bin_reorder.h"
#include "grid/bin_reorder_locality.h"
#include "grid/metis.h"
#include "grid/str2bin.h"
#include "grid/uns_signature.h"
#include "grid_files.h"
#include "star_grid.h"
#include "support/run_command.h"

using grid_test::load;
using star_test::shape_e;

namespace {

// gtest builds a new fixture for every TEST_F and runs TearDown even after a failed ASSERT, so
// short names such as "g" and "o" can be used again from test to test.
class GridDir : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("partition"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// Mode "wb" truncates, so a second put to the same path replaces the file. The bytes go out
// unchanged, with no newline added, which the checksum tests rely on.
void put(const std::string& path, const std::string& bytes)
{
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Checksum of one slice as upper-case hex without leading zeros, so a value of 0x0A reads "A". The
// signatures are compared as text, so this format has to match theirs exactly. The slice must lie
// inside the string, as no bounds are checked here.
std::string hex_crc(const std::string& bytes, std::size_t offset, std::size_t length)
{
  uLong c = crc32(0L, Z_NULL, 0);
  c = crc32(c, reinterpret_cast<const Bytef*>(bytes.data()) + offset, static_cast<uInt>(length));
  char b[16];
  std::snprintf(b, sizeof b, "%X", static_cast<unsigned>(c));
  return b;
}

// Reads whitespace-separated triples and stops at the first one that is incomplete or not a
// number. Line breaks are not checked, so callers compare the number of triples with the number of
// cells.
std::vector<std::array<long, 3>> cnv_lines(const std::string& text)
{
  std::vector<std::array<long, 3>> out;
  std::istringstream in(text);
  std::array<long, 3> l;
  while (in >> l[0] >> l[1] >> l[2]) out.push_back(l);
  return out;
}

}  // namespace

// ---- signatures ----------------------------------------------------------

TEST_F(GridDir, SerialSignaturesAreZlibChecksums)
{
  const std::string bnd = "boundary", vrt(1000, 'v'), cel = "cells\n";
  // The CGNS file is the vertex and boundary texts joined, so its checksum differs from those of
  // the three STAR-CD files.
  put(path("g.bnd"), bnd), put(path("g.vrt"), vrt), put(path("g.cel"), cel), put(path("g.cgns"), vrt + bnd);
  char text[UNS_SIGNATURE_SIZE];
  // The expected text has one checksum per file, joined by dashes in the order bnd, vrt, cel. The
  // 7 passed here must leave no trace in it.
  ASSERT_EQ(uns_signature_star_serial(text, path("g").c_str(), 7), 1);
  EXPECT_EQ(std::string(text), hex_crc(bnd, 0, bnd.size()) + "-" + hex_crc(vrt, 0, vrt.size()) + "-" +
                                   hex_crc(cel, 0, cel.size()));
  const std::string serial = text;
  ASSERT_EQ(uns_signature_star(text, path("g").c_str(), 1), 1);
  EXPECT_EQ(std::string(text), serial);  // one section is the whole file
  ASSERT_EQ(uns_signature_cgns_serial(text, path("g").c_str(), 3), 1);
  EXPECT_EQ(std::string(text), hex_crc(vrt + bnd, 0, vrt.size() + bnd.size()));
  const std::string cgns = text;
  ASSERT_EQ(uns_signature_cgns(text, path("g").c_str(), 1), 1);
  EXPECT_EQ(std::string(text), cgns);
  // Three sections give several checksums per file instead of one, so the text can no longer equal
  // the serial one.
  ASSERT_EQ(uns_signature_star(text, path("g").c_str(), 3), 1);
  EXPECT_NE(std::string(text), serial);
}

TEST_F(GridDir, SectionsCoverTheFileInEqualRanges)
{
  struct case_t {
    std::string bytes;
    int sections;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // length 0: "0"
  };
  // The section length is the file size divided by the section count, rounded up. Ten bytes in 4
  // sections give length 3, so the last section starts at 9 and holds 1 byte. Two bytes in 4
  // sections give length 1, and sections 2 and 3 are empty. The last case leaves its ranges out
  // and has them computed below.
  const case_t cases[] = {
      {"0123456789", 4, {{0, 3}, {3, 3}, {6, 3}, {9, 1}}},
      {"ab", 4, {{0, 1}, {1, 1}, {2, 0}, {3, 0}}},
      {"", 3, {{0, 0}, {0, 0}, {0, 0}}},
      {std::string(300000, 'q') + "end", 10, {}},
  };
  for (const auto& c : cases) {
    put(path("f"), c.bytes);
    char text[UNS_SIGNATURE_SIZE];
    ASSERT_EQ(uns_signature_crc_threads(path("f").c_str(), text, c.sections), 1);
    std::string expected;
    auto ranges = c.ranges;
    if (ranges.empty()) {
      // For 300003 bytes in 10 sections the length is 30001, and the last section starts at 270009
      // with 29994 bytes. The inner min keeps the unsigned subtraction from wrapping when a
      // section would start past the end of the file.
      const std::size_t l = (c.bytes.size() + c.sections - 1) / c.sections;
      for (int i = 0; i < c.sections; ++i)
        ranges.push_back({i * l, std::min(l, c.bytes.size() - std::min(c.bytes.size(), i * l))});
    }
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (i) expected += "-";
      expected += ranges[i].second ? hex_crc(c.bytes, ranges[i].first, ranges[i].second) : "0";
    }
    EXPECT_EQ(std::string(text), expected);
  }
}

TEST_F(GridDir, MissingSignatureFileFails)
{
  // The vertex file is left out on purpose; it is the middle one of the three, so the checks can
  // see what happens on both sides of the gap.
  put(path("g.bnd"), "b"), put(path("g.cel"), "c");
  char text[UNS_SIGNATURE_SIZE];
  testing::internal::CaptureStderr();
  EXPECT_EQ(uns_signature_star_serial(text, path("g").c_str(), 1), 0);
  // The missing file leaves a "0" in its place, and the dash after it shows that the text goes on
  // to the next file.
  EXPECT_EQ(std::string(text).substr(std::string(text).find('-'), 3), "-0-");
  EXPECT_EQ(uns_signature_star(text, path("g").c_str(), 4), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  // Two calls give two messages, so the call with four sections reports the missing file once and
  // not once per section.
  EXPECT_EQ(kavex_test::count_occurrences(err, "unable to open file:'" + path("g.vrt") + "'"), 2);
}

// At the largest section count the three texts of a STAR-CD grid must all
// fit the signature: a change in the last file alone changes the key.
TEST_F(GridDir, EveryFileCountsAtTheLargestSectionCount)
{
  std::string bytes(20000, ' ');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 7919) % 26);
  put(path("g.bnd"), bytes), put(path("g.vrt"), bytes), put(path("g.cel"), bytes);
  char before[UNS_SIGNATURE_SIZE], after[UNS_SIGNATURE_SIZE], cel[UNS_SIGNATURE_SIZE];
  ASSERT_EQ(uns_signature_star(before, path("g").c_str(), UNS_SIGNATURE_SECTIONS_MAX), 1);
  ASSERT_EQ(uns_signature_crc_threads(path("g.cel").c_str(), cel, UNS_SIGNATURE_SECTIONS_MAX), 1);
  const std::string text = before;
  // Guards the subtraction in the next check, which would wrap around if the combined text were
  // shorter than the last file's own checksums.
  ASSERT_GE(text.size(), std::strlen(cel));
  EXPECT_EQ(text.substr(text.size() - std::strlen(cel)), cel);
  // The text holds only the letters a to z, so '#' is sure to change the last byte while the
  // length, and with it the section borders, stays the same.
  bytes.back() = '#';
  put(path("g.cel"), bytes);
  ASSERT_EQ(uns_signature_star(after, path("g").c_str(), UNS_SIGNATURE_SECTIONS_MAX), 1);
  EXPECT_STRNE(before, after);
}

TEST(Signature, SectionCountsAreValidatedAndClamped)
{
  // Starts at a value that no successful parse below may return, so a call that reports success
  // without storing a count is caught.
  int n = -1;
  EXPECT_EQ(uns_signature_parse_sections("12", &n), 1);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(uns_signature_parse_sections("0", &n), 1);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(uns_signature_parse_sections("-5", &n), 1);
  EXPECT_EQ(n, 1);
  // This number does not fit in 64 bits, yet it counts as a valid number that is too large: it is
  // clamped to the maximum and not refused.
  EXPECT_EQ(uns_signature_parse_sections("100000000000000000000", &n), 1);
  EXPECT_EQ(n, UNS_SIGNATURE_SECTIONS_MAX);
  for (const char* bad : {"", "ten", "4x", "1.5"}) EXPECT_EQ(uns_signature_parse_sections(bad, &n), 0) << bad;
  // The variable is cleared first so that the caller's environment cannot decide the default, and
  // cleared again at the end so that later tests in the same process do not inherit it.
  unsetenv("KAVEX_CRC_THREADS");
  EXPECT_EQ(uns_signature_default_sections(&n), 1);
  EXPECT_EQ(n, 10);
  setenv("KAVEX_CRC_THREADS", "3", 1);
  EXPECT_EQ(uns_signature_default_sections(&n), 1);
  EXPECT_EQ(n, 3);
  // A value that is not a number is an error; it does not fall back to the default of 10.
  setenv("KAVEX_CRC_THREADS", "many", 1);
  EXPECT_EQ(uns_signature_default_sections(&n), 0);
  unsetenv("KAVEX_CRC_THREADS");
}

// ---- METIS options --------------------------------------------------------

TEST(MetisOptions, WordsFillTheOptionArray)
{
  // For a result of 1 the test checks recursive and the one option named by entry; for -1 it
  // checks only the error text.
  struct case_t {
    const char* text;
    int result;
    int recursive;
    const char* error;
    int entry;
    idx_t value;
  };
  // A value of -1 is what METIS uses for an option left at its default. The words before the first
  // option are passed over, the last of two -ptype words wins, and option names are case
  // sensitive, so -Ptype is unknown. Numbers must be numeric to the end, which is why "3x" is
  // refused.
  const case_t cases[] = {
      {"", 1, 0, "", METIS_OPTION_UFACTOR, -1},
      {"--star2metis g 4 o", 1, 0, "", METIS_OPTION_IPTYPE, -1},
      {"--star2metis g 4 o -ptype rb -iptype random", 1, 1, "", METIS_OPTION_IPTYPE, METIS_IPTYPE_RANDOM},
      {"--star2metis g 4 o -ptype kway -ptype rb", 1, 1, "", METIS_OPTION_OBJTYPE, -1},
      {"--star2metis g 4 o -ufactor 50 -seed 7", 1, 0, "", METIS_OPTION_UFACTOR, 50},
      {"--star2metis g 4 o -objtype vol", 1, 0, "", METIS_OPTION_OBJTYPE, METIS_OBJTYPE_VOL},
      {"--star2metis g 4 o -ctype rm -no2hop", 1, 0, "", METIS_OPTION_NO2HOP, 1},
      {"--star2metis g 4 o -contig -minconn", 1, 0, "", METIS_OPTION_MINCONN, 1},
      {"--star2metis g 4 o -iptype node", 1, 0, "", METIS_OPTION_IPTYPE, METIS_IPTYPE_NODE},
      {"--star2metis g 4 o -seed", -1, 0, "missing seed", 0, 0},
      {"--star2metis g 4 o -objtype area", -1, 0, "unknown objtype", 0, 0},
      {"--star2metis g 4 o -Ptype rb", -1, 0, "unknwon option", 0, 0},
      {"--star2metis g 4 o -ptype", -1, 0, "missing ptype", 0, 0},
      {"--star2metis g 4 o -ufactor abc", -1, 0, "bad ufactor", 0, 0},
      {"--star2metis g 4 o -niter 3x", -1, 0, "bad niter", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    idx_t options[METIS_NOPTIONS];
    int recursive = -1;
    char err[128] = "";
    EXPECT_EQ(metis_parse_options(c.text, options, &recursive, sizeof err, err), c.result);
    if (c.result == 1) {
      EXPECT_EQ(recursive, c.recursive);
      EXPECT_EQ(options[c.entry], c.value);
    } else {
      EXPECT_STREQ(err, c.error);
    }
  }
}

TEST(MetisOptions, HelpListsTheParserWords)
{
  char* text = nullptr;
  std::size_t size = 0;
  // The buffer and its size are only dependable after a flush or close, so the stream is closed
  // before the string is built. The buffer comes from malloc and is freed here once it has been
  // copied.
  std::FILE* f = open_memstream(&text, &size);
  metis_help(f);
  std::fclose(f);
  const std::string help(text, size);
  std::free(text);
  EXPECT_NE(help.find("\t-ptype {rb | kway}\n"), std::string::npos);
  EXPECT_NE(help.find("\t\t\tkway - Direct k-way partitioning [default]\n"), std::string::npos);
  EXPECT_NE(help.find("\t-iptype {grow | random}\n"), std::string::npos);
  EXPECT_NE(help.find("\t\t\tvol -  Minimize the total communication volume\n"), std::string::npos);
  EXPECT_NE(help.find("\t-ufactor #x\n"), std::string::npos);
  EXPECT_NE(help.find("\t-seed #s\n"), std::string::npos);
  EXPECT_NE(help.find("\t-no2hop\n"), std::string::npos);
  EXPECT_EQ(help.find("edge -"), std::string::npos);
}

// ---- partitioning ----------------------------------------------------------

namespace {

// Checks everything a renumbering must keep, given the same grid loaded before and after. A failed
// ASSERT leaves only this function, and the calling test carries on.
void check_partition(const grid_test::grid_bin_t& before, const grid_test::grid_bin_t& after, int nparts)
{
  const std::size_t nc = before.cel.size();
  ASSERT_EQ(after.cel.size(), nc);
  // The first entry is the number of parts, followed by the first cell of each part. Part p starts
  // at rnk[p + 1] and ends where the next part starts, or at the cell count for the last one.
  ASSERT_EQ(after.rnk.size(), std::size_t(nparts) + 1);
  EXPECT_EQ(after.rnk[0], std::uint32_t(nparts));
  EXPECT_EQ(after.rnk[1], 0u);
  // Equal neighbouring starts are allowed because a part may be empty; tests that expect cells in
  // every part check that themselves.
  for (int p = 1; p < nparts; ++p) EXPECT_LE(after.rnk[p], after.rnk[p + 1]);
  EXPECT_LE(after.rnk[nparts], nc);
  const auto cnv = cnv_lines(after.cnv);
  ASSERT_EQ(cnv.size(), nc);
  // In line k, the second number is the new place of old cell k and the third is the old cell now
  // at place k.
  std::vector<std::uint32_t> old_to_new(nc), new_to_old(nc);
  for (std::size_t k = 0; k < nc; ++k) {
    EXPECT_EQ(cnv[k][0], long(k));
    old_to_new[k] = std::uint32_t(cnv[k][1]);
    new_to_old[k] = std::uint32_t(cnv[k][2]);
  }
  for (std::size_t k = 0; k < nc; ++k) {
    // The bound has to hold before the value is used as an index. If the round trip then returns k
    // for every cell, no two cells share a new number, so the map is a permutation.
    ASSERT_LT(old_to_new[k], nc);
    EXPECT_EQ(new_to_old[old_to_new[k]], k);
    EXPECT_EQ(std::memcmp(&after.cel[k], &before.cel[new_to_old[k]], sizeof(grid_test::cel_t)), 0);
  }
  ASSERT_EQ(after.fac.size(), before.fac.size());
  for (std::size_t f = 0; f < before.fac.size(); ++f) {
    // Faces keep their order and their nodes; only the cell numbers stored in them are translated.
    EXPECT_EQ(std::memcmp(after.fac[f].node, before.fac[f].node, 16), 0);
    for (int s = 0; s < 2; ++s) {
      const std::uint32_t c = before.fac[f].cell[s];
      // Numbers from nc upwards do not name a cell of the grid, so they have no entry in the map
      // and must come out unchanged.
      EXPECT_EQ(after.fac[f].cell[s], c < nc ? old_to_new[c] : c);
    }
  }
  EXPECT_EQ(after.adj, before.adj);
  EXPECT_EQ(after.bnd.size(), before.bnd.size());
  EXPECT_EQ(after.vrt, before.vrt);
}

}  // namespace

TEST_F(GridDir, MetisPartsAreContiguousAndCoverEveryCell)
{
  for (const char* options : {"", "--star2metis g 4 o -ptype rb", "--star2metis g 4 o -contig -seed 3"}) {
    SCOPED_TRACE(options);
    // The grid is written and converted again for each option text, because the reorder of the
    // previous round has already changed the files.
    star_test::write(star_test::box(4, 4, 2, shape_e::hexa), path("g"));
    ASSERT_EQ(str2bin_convert(path("g").c_str(), path("o").c_str()), 1);
    const auto before = load(path("o"));
    ASSERT_EQ(bin_reorder_metis(path("o").c_str(), 4, options), 1);
    const auto after = load(path("o"));
    check_partition(before, after, 4);
    // METIS balances a regular grid: four non-empty parts.
    for (int p = 1; p < 4; ++p) EXPECT_LT(after.rnk[p], after.rnk[p + 1]);
    EXPECT_FALSE(std::filesystem::exists(path("o.tmp+32")));
  }
}

// One part kept in its order is the identity; ordered for locality it is
// still one part holding every cell.
TEST_F(GridDir, OnePartIsTheIdentityWhenKeptInOrder)
{
  for (bin_locality_e method : {BIN_LOCALITY_KEEP, BIN_LOCALITY_DEFAULT}) {
    SCOPED_TRACE(static_cast<int>(method));
    star_test::write(star_test::box(3, 2, 1, shape_e::tetra), path("g"));
    ASSERT_EQ(str2bin_convert(path("g").c_str(), path("o").c_str()), 1);
    const auto before = load(path("o"));
    ASSERT_EQ(bin_reorder_metis(path("o").c_str(), 1, "", method), 1);
    const auto after = load(path("o"));
    check_partition(before, after, 1);
    // Only the kept order promises an unchanged conversion table; ordering for locality may move
    // cells within the single part.
    if (method == BIN_LOCALITY_KEEP) {
      EXPECT_EQ(after.cnv, before.cnv);
    }
    EXPECT_EQ(after.fac.size(), before.fac.size());
  }
}

TEST_F(GridDir, EmptyPartsStartWhereTheNextPartStarts)
{
  star_test::write(star_test::box(2, 1, 1, shape_e::hexa), path("g"));
  ASSERT_EQ(str2bin_convert(path("g").c_str(), path("o").c_str()), 1);
  // Cell 0 goes to part 3 and cell 1 to part 1, so parts 0 and 2 are empty. Cell 1 becomes new
  // cell 0 and cell 0 becomes new cell 1, which gives the starts 0, 0, 1, 1 after the count 4.
  ASSERT_EQ(bin_reorder_apply(path("o").c_str(), 4, {3, 1}), 1);
  const auto g = load(path("o"));
  EXPECT_EQ(g.rnk, (std::vector<std::uint32_t>{4, 0, 0, 1, 1}));
  EXPECT_EQ(g.cnv, "         0          1          1\n         1          0          0\n");
}

TEST_F(GridDir, WrongOptionsOrAdjacencyLeaveTheGridUnchanged)
{
  star_test::write(star_test::box(2, 2, 2, shape_e::hexa), path("g"));
  ASSERT_EQ(str2bin_convert(path("g").c_str(), path("o").c_str()), 1);
  const std::string cel = kavex_test::read_file(path("o.cel+32"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(bin_reorder_metis(path("o").c_str(), 2, "--star2metis g 2 o -objtype area"), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("metis options: unknown objtype"), std::string::npos) << err;
  EXPECT_EQ(kavex_test::read_file(path("o.cel+32")), cel);
  // The missing ".rnk+32" file shows that the options are refused before any partition is written.
  EXPECT_FALSE(std::filesystem::exists(path("o.rnk+32")));

  std::string adj = kavex_test::read_file(path("o.adj+32"));
  // Changing one byte keeps the file length, so the error has to come from the content. The same
  // grid serves for this second half because the first failure must have left it as it was.
  adj[0] = static_cast<char>(adj[0] + 1);
  put(path("o.adj+32"), adj);
  testing::internal::CaptureStderr();
  EXPECT_EQ(bin_reorder_metis(path("o").c_str(), 2, ""), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("bad file format: '" + path("o.adj+32") + "'"), std::string::npos) << err;
  EXPECT_EQ(kavex_test::read_file(path("o.cel+32")), cel);
}

// ---- locality inside the parts ----------------------------------------------

namespace {

// Old cells of the new numbers [first, end), by ".cnv".
std::set<std::uint32_t> old_cells(const grid_test::grid_bin_t& g, std::uint32_t first, std::uint32_t end)
{
  // The third number of line k is the old cell at new number k. Collecting these in a set drops
  // their order, so two orderings of the same part compare equal. The range must end within the
  // table.
  const auto cnv = cnv_lines(g.cnv);
  std::set<std::uint32_t> out;
  for (std::uint32_t k = first; k < end; ++k) out.insert(static_cast<std::uint32_t>(cnv[k][2]));
  return out;
}

// Mean distance of the face neighbours inside the parts of ".rnk+32".
double mean_distance(const std::string& prefix, const grid_test::grid_bin_t& g)
{
  bin_cell_graph_t graph;
  EXPECT_EQ(bin_reorder_read_cell_graph(prefix.c_str(), static_cast<std::uint32_t>(g.cel.size()), &graph), 1);
  // The first entry of rnk is the part count, so it is skipped to leave the starts. The graph is
  // read from the files of the prefix, which must therefore belong to the same grid as g.
  return bin_reorder_locality_stats(graph, std::vector<std::uint32_t>(g.rnk.begin() + 1, g.rnk.end())).mean_distance;
}

}  // namespace

// The same METIS partition ordered two ways: every part holds the same cells
// (a permutation of the part kept in order), and ordered for locality its
// face neighbours lie much closer together.
TEST_F(GridDir, LocalityMovesCellsOnlyInsideTheirPart)
{
  struct case_t {
    shape_e shape;
    int nparts;
    bin_locality_e method;
  };
  const case_t cases[] = {{shape_e::hexa, 1, BIN_LOCALITY_RCM},  {shape_e::hexa, 4, BIN_LOCALITY_RCM},
                          {shape_e::tetra, 3, BIN_LOCALITY_RCM}, {shape_e::hexa, 4, BIN_LOCALITY_SNAKE},
                          {shape_e::prism, 2, BIN_LOCALITY_SNAKE}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.shape) << " parts " << c.nparts << " method " << c.method);
    // The cells are shuffled so that the kept order scatters neighbours; in a regular numbering
    // they could already lie close together, leaving little to gain.
    star_test::write(star_test::shuffle_cells(star_test::box(10, 8, 6, c.shape), 7), path("g"));
    ASSERT_EQ(str2bin_convert(path("g").c_str(), path("k").c_str()), 1);
    ASSERT_EQ(str2bin_convert(path("g").c_str(), path("o").c_str()), 1);
    const auto before = load(path("o"));
    ASSERT_EQ(bin_reorder_metis(path("k").c_str(), c.nparts, "", BIN_LOCALITY_KEEP), 1);
    ASSERT_EQ(bin_reorder_metis(path("o").c_str(), c.nparts, "", c.method), 1);
    const auto kept = load(path("k")), after = load(path("o"));
    check_partition(before, after, c.nparts);
    // The loop below uses one pair of bounds for both grids, so it only makes sense when both runs
    // gave the same parts.
    ASSERT_EQ(after.rnk, kept.rnk);
    const auto nc = static_cast<std::uint32_t>(after.cel.size());
    for (int p = 0; p < c.nparts; ++p) {
      const std::uint32_t first = after.rnk[p + 1], end = p + 1 < c.nparts ? after.rnk[p + 2] : nc;
      EXPECT_EQ(old_cells(after, first, end), old_cells(kept, first, end)) << "part " << p;
    }
    EXPECT_LT(mean_distance(path("o"), after), 0.5 * mean_distance(path("k"), kept));
  }
}

TEST_F(GridDir, RenumberingRefusesAnOrderThatIsNotAPermutation)
{
  star_test::write(star_test::box(2, 2, 1, shape_e::hexa), path("g"));
  ASSERT_EQ(str2bin_convert(path("g").c_str(), path("o").c_str()), 1);
  const auto before = load(path("o"));
  // Of the four cells, the first order repeats 1 and omits 2, the second names a cell 4 that does
  // not exist, and the third is too short.
  for (const std::vector<std::uint32_t>& order :
       {std::vector<std::uint32_t>{0, 1, 1, 3}, std::vector<std::uint32_t>{0, 1, 2, 4}, std::vector<std::uint32_t>{0, 1}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(bin_reorder_renumber(path("o").c_str(), order), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bug in file"), std::string::npos);
    // The grid is converted only once for all three orders, so a refusal that wrote anything would
    // also spoil the rounds after it.
    const auto after = load(path("o"));
    EXPECT_EQ(after.cnv, before.cnv);
    EXPECT_EQ(std::memcmp(after.cel.data(), before.cel.data(), before.cel.size() * sizeof(grid_test::cel_t)), 0);
  }
}
