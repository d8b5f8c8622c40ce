// Plot3D grid files against an independent implementation, the cgns-convert
// tools: files Kavex writes are read by plot3d_to_cgns into the same
// coordinates, files cgns_to_plot3d writes are detected and read equal;
// layouts the tools lack round-trip bit for bit; detection takes the first
// candidate that fits; bad files give their message and leave nothing
// behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cgns_blocks.h"
#include "core/file.h"
#include "structured/p3d.h"
#include "structured/str_grid.h"
#include "support/run_command.h"

namespace fs = std::filesystem;
using cgns_blocks::block_t;

namespace {

// Fixture that gives each test a temporary folder of its own, made in SetUp and removed with its
// contents in TearDown. The tools run with that folder as working directory, so they take bare
// names such as "k.xyz", while the Kavex functions under test get the same file through path().
class Plot3d : public testing::Test {
 protected:
  // The slash added here lets path() be a plain concatenation.
  void SetUp() override { dir_ = kavex_test::make_temp_dir("p3d") + "/"; }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return dir_ + name; }

  // Runs a cgns-convert tool in the test's folder; its status.
  int tool(const std::string& program, const std::vector<std::string>& flags, const std::vector<std::string>& files)
  {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.insert(argv.end(), files.begin(), files.end());
    const kavex_test::command_result_t r = kavex_test::run_command(argv, dir_, 60);
    // EXPECT, not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
    // function returning int. The caller asserts on the returned status to stop its own test.
    EXPECT_EQ(r.status, 0) << program << ": " << r.out << r.err;
    return r.status;
  }

  std::string dir_;
};

enum class precision_e { exact, single, text };

// Rounds through float and widens back, which is what a four-byte real holds: 0.1 becomes about
// 0.100000001. Widening is exact, so even single-precision files can be compared with EXPECT_EQ.
double expected_value(double v, precision_e p) { return p == precision_e::single ? static_cast<float>(v) : v; }

// Compares point by point, exactly for binary files and within a tolerance for text.
// text_tolerance has no effect unless p is precision_e::text.
void expect_points(const std::vector<p3d_point_t>& got, const std::vector<p3d_point_t>& want, precision_e p,
                   double text_tolerance)
{
  // Guards the indexing of want below. A failure leaves this helper only; the calling test goes
  // on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const double g[3] = {got[i].x, got[i].y, got[i].z}, w[3] = {want[i].x, want[i].y, want[i].z};
    for (int a = 0; a < 3; ++a) {
      // The tolerance is absolute near zero and relative for large values: text_tolerance itself
      // at 0, and 101 times that at 100.
      if (p == precision_e::text)
        EXPECT_NEAR(g[a], w[a], text_tolerance * (1.0 + std::fabs(w[a]))) << "point " << i << " axis " << a;
      else
        EXPECT_EQ(g[a], expected_value(w[a], p)) << "point " << i << " axis " << a;
    }
  }
}

// Builds a layout without dimensions or points; hold_block() adds those. A text layout gets width
// 0 for integers, reals and markers whatever the caller passes, which is also what detection is
// expected to report for such files.
p3d_layout_t layout_of(int mode, int iw, int rw, int mw, int multi, int iblank)
{
  p3d_layout_t l;
  l.format = mode == P3D_MODE_TEXT ? 0 : 1;
  l.mode = mode;
  l.int_width = mode == P3D_MODE_TEXT ? 0 : iw;
  l.real_width = mode == P3D_MODE_TEXT ? 0 : rw;
  l.marker_width = mode == P3D_MODE_TEXT ? 0 : mw;
  l.multi = multi;
  l.iblank = iblank;
  l.dimension = 3;
  l.nblocks = 1;
  return l;
}

// Gives the layout the block's dimensions and points, plus an iblank list if its iblank flag is
// set, so the flag must be set first. The values repeat -1, 0, 1, -1, 0, ... by point index, so a
// list that is shifted, or has lost its sign, no longer compares equal.
void hold_block(p3d_layout_t* l, const block_t& b)
{
  l->ni = b.ni, l->nj = b.nj, l->nk = b.nk;
  l->points = b.points;
  l->iblank_values.clear();
  if (l->iblank)
    for (std::size_t i = 0; i < b.points.size(); ++i) l->iblank_values.push_back(static_cast<std::int32_t>(i % 3) - 1);
}

// Whole file as unsigned bytes, so that tests can compare files exactly and damage single bytes at
// known offsets.
std::vector<unsigned char> bytes_of(const std::string& p)
{
  const std::string s = kavex_test::read_file(p);
  return {s.begin(), s.end()};
}

void put_bytes(const std::string& p, const std::vector<unsigned char>& bytes)
{
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the next reader opens it. An existing file is replaced, not extended.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps the line ends exactly as given.
void put_text(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// ---- Kavex writes, plot3d_to_cgns reads -------------------------------------------------------

struct to_tool_case_t {
  const char* what;
  int mode, iw, rw, mw, multi, iblank;
  // Has to describe to the tool the same layout as the numbers above: "-u" goes with four-byte
  // markers, "-d" with eight-byte reals, "-s" with multi 0, "-i" with iblank 1.
  std::vector<std::string> flags;
  precision_e precision;
};

TEST_F(Plot3d, FilesKavexWritesConvertToTheSameCoordinates)
{
  // Three different dimensions, so exchanged axes show up in ni, nj and nk. 4 * 3 * 5 = 60 is the
  // point count expected in the writer's output below.
  const block_t b = cgns_blocks::make_block(4, 3, 5, 0.25);
  // The cases pair the swapped mode with big-endian files, so they hold on a little-endian host.
  const std::vector<to_tool_case_t> cases = {
      {"fortran unformatted, single precision", P3D_MODE_NATIVE, 4, 4, 4, 1, 0, {"-u"}, precision_e::single},
      {"fortran unformatted, double precision", P3D_MODE_NATIVE, 4, 8, 4, 1, 0, {"-u", "-d"}, precision_e::exact},
      {"plain binary, single precision", P3D_MODE_NATIVE, 4, 4, 0, 1, 0, {}, precision_e::single},
      {"plain binary, double precision", P3D_MODE_NATIVE, 4, 8, 0, 1, 0, {"-d"}, precision_e::exact},
      {"formatted", P3D_MODE_TEXT, 0, 0, 0, 1, 0, {"-f", "-d"}, precision_e::text},
      {"single block", P3D_MODE_NATIVE, 4, 8, 4, 0, 0, {"-s", "-u", "-d"}, precision_e::exact},
      {"formatted single block", P3D_MODE_TEXT, 0, 0, 0, 0, 0, {"-s", "-f", "-d"}, precision_e::text},
      {"big-endian unformatted", P3D_MODE_SWAPPED, 4, 8, 4, 1, 0, {"-u", "-Mieee", "-d"}, precision_e::exact},
      {"big-endian plain binary", P3D_MODE_SWAPPED, 4, 4, 0, 1, 0, {"-Mieee"}, precision_e::single},
      {"with iblank", P3D_MODE_NATIVE, 4, 8, 4, 1, 1, {"-u", "-d", "-i"}, precision_e::exact},
  };
  for (const to_tool_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    p3d_layout_t l = layout_of(c.mode, c.iw, c.rw, c.mw, c.multi, c.iblank);
    hold_block(&l, b);
    testing::internal::CaptureStdout();
    ASSERT_EQ(p3d_write_grid(path("k.xyz").c_str(), &l), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("write_grid() 60\n"), std::string::npos);
    // After a successful write no temporary file may remain beside the result.
    EXPECT_FALSE(fs::exists(path("k.xyz.tmp")));
    // Removes the previous case's result, so that a conversion which writes nothing cannot pass on
    // an old file.
    fs::remove(path("k.cgns"));
    ASSERT_EQ(tool("plot3d_to_cgns", c.flags, {"k.xyz", "k.cgns"}), 0);
    const block_t back = cgns_blocks::read(path("k.cgns"), 1);
    EXPECT_EQ(back.ni, b.ni);
    EXPECT_EQ(back.nj, b.nj);
    EXPECT_EQ(back.nk, b.nk);
    // The 1e-12 matters to the formatted cases alone; binary ones must match exactly after
    // rounding to their precision.
    expect_points(back.points, b.points, c.precision, 1e-12);
  }
}

// ---- cgns_to_plot3d writes, Kavex detects and reads ----------------------------------------------

struct from_tool_case_t {
  const char* what;
  std::vector<std::string> flags;
  bool two_zones;  // else one zone (single-block and planar files)
  // Looked at only when two_zones is false.
  bool one_plane;
  // Its format, mode, widths, multi and iblank are compared. The dimension and block count that
  // layout_of() fills in are not; the test checks those against 3 and the number of blocks
  // written.
  p3d_layout_t expected;
  precision_e precision;
};

TEST_F(Plot3d, FilesTheToolWritesAreDetectedAndReadEqual)
{
  // The zones differ in ni, giving 24 and 30 points, so reading the wrong block shows in the sizes
  // as well as in the coordinates.
  const std::vector<block_t> two = {cgns_blocks::make_block(4, 3, 2, 0.0), cgns_blocks::make_block(5, 3, 2, 0.5)};
  const std::vector<block_t> one = {cgns_blocks::make_block(3, 4, 3, 0.125)};
  const std::vector<block_t> plane = {cgns_blocks::make_block(5, 4, 1, 0.75)};
  // The last argument is true just for the two-zone file, the one whose iblank values are later
  // expected to mark an interface.
  cgns_blocks::write(path("two.cgns"), two, true);
  cgns_blocks::write(path("one.cgns"), one, false);
  cgns_blocks::write(path("plane.cgns"), plane, false);
  // Two-zone files are expected to carry iblank unless "-n" is given; the single-block and planar
  // ones are expected without it though they do not pass "-n".
  const std::vector<from_tool_case_t> cases = {
      {"unformatted, two zones with iblank", {"-u"}, true, false,
       layout_of(P3D_MODE_NATIVE, 4, 4, 4, 1, 1), precision_e::single},
      {"unformatted double", {"-u", "-d"}, true, false, layout_of(P3D_MODE_NATIVE, 4, 8, 4, 1, 1), precision_e::exact},
      {"plain binary", {}, true, false, layout_of(P3D_MODE_NATIVE, 4, 4, 0, 1, 1), precision_e::single},
      {"formatted", {"-f"}, true, false, layout_of(P3D_MODE_TEXT, 0, 0, 0, 1, 1), precision_e::text},
      {"without iblank", {"-u", "-n", "-d"}, true, false, layout_of(P3D_MODE_NATIVE, 4, 8, 4, 1, 0),
       precision_e::exact},
      {"single block", {"-s", "-u", "-d"}, false, false, layout_of(P3D_MODE_NATIVE, 4, 8, 4, 0, 0),
       precision_e::exact},
      {"formatted single block", {"-s", "-f"}, false, false, layout_of(P3D_MODE_TEXT, 0, 0, 0, 0, 0),
       precision_e::text},
      {"planar, one plane", {"-p", "-u", "-d"}, false, true, layout_of(P3D_MODE_NATIVE, 4, 8, 4, 1, 0),
       precision_e::exact},
  };
  for (const from_tool_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<block_t>& blocks = c.two_zones ? two : c.one_plane ? plane : one;
    const std::string cgns = c.two_zones ? "two.cgns" : c.one_plane ? "plane.cgns" : "one.cgns";
    // A file left by the previous case must not stand in for output the tool failed to write.
    fs::remove(path("t.xyz"));
    ASSERT_EQ(tool("cgns_to_plot3d", c.flags, {cgns, "t.xyz"}), 0);
    p3d_layout_t l;
    ASSERT_EQ(p3d_detect_layout(path("t.xyz").c_str(), &l), 1);
    EXPECT_EQ(l.format, c.expected.format);
    EXPECT_EQ(l.mode, c.expected.mode);
    EXPECT_EQ(l.int_width, c.expected.int_width);
    EXPECT_EQ(l.real_width, c.expected.real_width);
    EXPECT_EQ(l.marker_width, c.expected.marker_width);
    EXPECT_EQ(l.multi, c.expected.multi);
    EXPECT_EQ(l.iblank, c.expected.iblank);
    EXPECT_EQ(l.dimension, 3);
    // ASSERT, because the loop below asks the reader for as many blocks as the test wrote.
    ASSERT_EQ(l.nblocks, static_cast<int>(blocks.size()));
    // The one detected layout serves every block: each read replaces dimensions, points and iblank
    // values, while the widths and flags come from detection. Block numbers count from 0.
    for (std::size_t z = 0; z < blocks.size(); ++z) {
      SCOPED_TRACE("block " + std::to_string(z));
      testing::internal::CaptureStdout();
      ASSERT_EQ(p3d_read_grid(path("t.xyz").c_str(), &l, static_cast<long>(z)), 1);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_NE(out.find("p3d_read_grid() points: " + std::to_string(blocks[z].points.size()) + "\n"),
                std::string::npos);
      EXPECT_EQ(l.ni, blocks[z].ni);
      EXPECT_EQ(l.nj, blocks[z].nj);
      EXPECT_EQ(l.nk, blocks[z].nk);
      // The tool's formatted reals keep six significant digits.
      expect_points(l.points, blocks[z].points, c.precision, 5e-6);
      if (!l.iblank) continue;
      // The tool marks the points of a one-to-one interface with minus the
      // neighbouring zone's number, every other point with 1.
      ASSERT_EQ(l.iblank_values.size(), blocks[z].points.size());
      for (int k = 0; k < l.nk; ++k)
        for (int j = 0; j < l.nj; ++j)
          for (int i = 0; i < l.ni; ++i) {
            // The zones meet at the last i plane of block 0 and the first i plane of block 1.
            const bool interface = z == 0 ? i == l.ni - 1 : i == 0;
            // i runs fastest, then j, then k: in block 0 (4 x 3 x 2) point (3, 1, 1) is at 3 + 4 *
            // (1 + 3 * 1) = 19. The neighbour's number counts from 1, so 2 - z gives -2 in block 0
            // and -1 in block 1.
            EXPECT_EQ(l.iblank_values[static_cast<std::size_t>(i + l.ni * (j + l.nj * k))],
                      interface ? -static_cast<int>(2 - z) : 1);
          }
    }
  }
}

// ---- layouts the tools lack -----------------------------------------------------------------------

TEST_F(Plot3d, LayoutsTheToolsLackRoundTripBitForBit)
{
  const block_t b = cgns_blocks::make_block(3, 5, 2, -7.0);
  struct case_t {
    int mode, iw, rw, mw, multi, iblank;
  };
  // Marker width varies independently of integer width, including two-byte integers inside
  // eight-byte markers. The block is small enough for two-byte markers: 30 points of three
  // eight-byte reals make 720 bytes.
  const case_t cases[] = {
      {P3D_MODE_NATIVE, 4, 8, 8, 1, 0},  {P3D_MODE_SWAPPED, 4, 8, 8, 1, 1}, {P3D_MODE_NATIVE, 2, 8, 2, 1, 0},
      {P3D_MODE_SWAPPED, 2, 4, 2, 0, 1}, {P3D_MODE_NATIVE, 2, 4, 8, 1, 1},  {P3D_MODE_SWAPPED, 2, 8, 4, 0, 0},
      {P3D_MODE_NATIVE, 2, 8, 0, 1, 1},  {P3D_MODE_SWAPPED, 4, 4, 0, 0, 0}, {P3D_MODE_NATIVE, 2, 4, 4, 1, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " int " + std::to_string(c.iw) + " real " +
                 std::to_string(c.rw) + " marker " + std::to_string(c.mw) + " multi " + std::to_string(c.multi) +
                 " iblank " + std::to_string(c.iblank));
    p3d_layout_t written = layout_of(c.mode, c.iw, c.rw, c.mw, c.multi, c.iblank);
    hold_block(&written, b);
    testing::internal::CaptureStdout();
    ASSERT_EQ(p3d_write_grid(path("a.xyz").c_str(), &written), 1);
    // Starts as a fresh layout, so whatever the second write puts out was found by detection and
    // reading, not carried over from the layout first written.
    p3d_layout_t read;
    ASSERT_EQ(p3d_detect_layout(path("a.xyz").c_str(), &read), 1);
    ASSERT_EQ(p3d_read_grid(path("a.xyz").c_str(), &read, 0), 1);
    ASSERT_EQ(p3d_write_grid(path("b.xyz").c_str(), &read), 1);
    testing::internal::GetCapturedStdout();
    // Equal bytes alone would not show that the layout was recognised as intended, so each
    // detected field is also held against the case.
    EXPECT_EQ(read.mode, c.mode);
    EXPECT_EQ(read.int_width, c.iw);
    EXPECT_EQ(read.real_width, c.rw);
    EXPECT_EQ(read.marker_width, c.mw);
    EXPECT_EQ(read.multi, c.multi);
    EXPECT_EQ(read.iblank, c.iblank);
    // No case here is text, so the tolerance of 0.0 is never used.
    expect_points(read.points, b.points, c.rw == 4 ? precision_e::single : precision_e::exact, 0.0);
    // Without iblank the written list is empty, and the one read must be empty too.
    EXPECT_EQ(read.iblank_values, written.iblank_values);
    EXPECT_EQ(bytes_of(path("a.xyz")), bytes_of(path("b.xyz")));
  }
}

// A marker holds the record's length in the marker's own width: eight-byte
// markers around four-byte integers, read as such.
TEST_F(Plot3d, MarkersAreWrittenInTheMarkerWidth)
{
  // Two points of three eight-byte reals make a data record of 48 bytes.
  const block_t b = cgns_blocks::make_block(2, 1, 1, 0.0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(write_grid(path("m.xyz").c_str(), P3D_MODE_NATIVE, 4, 8, 8, 0, 2, 1, 1, b.points.data(), nullptr), 1);
  testing::internal::GetCapturedStdout();
  const std::vector<unsigned char> bytes = bytes_of(path("m.xyz"));
  // count record 8 + 4 + 8, dimension record 8 + 12 + 8, data 8 + 48 + 8.
  ASSERT_EQ(bytes.size(), 20u + 28u + 64u);
  std::int64_t marker;
  // Copied with memcpy because the markers need not lie on an eight-byte boundary; the second one
  // starts at offset 20.
  std::memcpy(&marker, bytes.data(), 8);
  EXPECT_EQ(marker, 4);
  // Offset 20 is where the dimension record starts, after the 20 bytes of the count record. Its
  // length is three four-byte integers, 12.
  std::memcpy(&marker, bytes.data() + 20, 8);
  EXPECT_EQ(marker, 12);
  // The data record starts at 20 + 28 = 48, which happens to equal its own length in bytes.
  std::memcpy(&marker, bytes.data() + 48, 8);
  EXPECT_EQ(marker, 48);
  // The closing marker repeats the length: it follows the opening marker and the 48 data bytes, at
  // offset 104 of 112.
  std::memcpy(&marker, bytes.data() + 48 + 8 + 48, 8);
  EXPECT_EQ(marker, 48);
}

// ---- 2-D files and detection order --------------------------------------------------------------------

TEST_F(Plot3d, TwoDimensionalFilesReadWithZeroZAndAnEmptyKRangeOfCells)
{
  // A 2-D single-block file, 8-byte reals, no markers: 3 x 2 nodes.
  {
    file_t* f = file_open_write(path("flat.xyz").c_str(), FILE_BINARY, 4, 8, 0);
    // Two dimensions and no block count: this is what makes the file 2-D and single-block. With
    // two arrays of six reals it is 8 + 48 + 48 = 104 bytes long.
    const std::int32_t dims[2] = {3, 2};
    const double x[6] = {0, 1, 2, 0, 1, 2}, y[6] = {0, 0, 0, 1, 1, 1};
    ASSERT_EQ(file_write_int(f, 2, dims), 1);
    ASSERT_EQ(file_write_real(f, 6, x), 1);
    ASSERT_EQ(file_write_real(f, 6, y), 1);
    // The close is checked as well, so that an incomplete file is not blamed on detection.
    ASSERT_EQ(file_close_checked(f), 1);
  }
  p3d_layout_t l;
  ASSERT_EQ(p3d_detect_layout(path("flat.xyz").c_str(), &l), 1);
  EXPECT_EQ(l.dimension, 2);
  EXPECT_EQ(l.multi, 0);
  EXPECT_EQ(l.marker_width, 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(p3d_read_grid(path("flat.xyz").c_str(), &l, 0), 1);
  EXPECT_EQ(l.nk, 1);
  ASSERT_EQ(l.points.size(), 6u);
  for (const p3d_point_t& p : l.points) EXPECT_EQ(p.z, 0.0);
  // Index 4 is node (1, 1), as 1 + 3 * 1 = 4. Its x and y are both 1, which would not hold if the
  // arrays were read in the wrong order of i and j.
  EXPECT_EQ(l.points[4].x, 1.0);
  EXPECT_EQ(l.points[4].y, 1.0);
  // Written back, it is a 3-D file with nk = 1 and a z array.
  ASSERT_EQ(p3d_write_grid(path("flat3.xyz").c_str(), &l), 1);
  p3d_layout_t again;
  ASSERT_EQ(p3d_detect_layout(path("flat3.xyz").c_str(), &again), 1);
  EXPECT_EQ(again.dimension, 3);
  EXPECT_EQ(again.nk, 1);
  str_grid_t g;
  str_grid_init(&g);
  // The same file through the grid storage: 3 * 2 * 1 = 6 nodes, but with one node in k there is
  // no cell layer, so the cell count is 0 and the k range is empty.
  ASSERT_EQ(str_grid_read_plot3d(nullptr, path("flat.xyz").c_str(), &g), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(g.nodes.count, 6u);
  EXPECT_EQ(g.cells.count, 0u);
  EXPECT_EQ(g.k_begin, g.k_end);
  str_grid_free(&g);
}

TEST_F(Plot3d, DetectionTakesTheFirstCandidateThatFits)
{
  // Seven ones: a multi-block 3-D file of one 1x1x1 block without iblank,
  // and equally a single-block 3-D file with iblank. Candidates without
  // iblank and of the multi-block form come first.
  put_text(path("ones.xyz"), "1 1 1 1 1 1 1\n");
  p3d_layout_t l;
  // Both readings use up all seven numbers: 1 count + 3 dimensions + 3 coordinates, or 3
  // dimensions + 3 coordinates + 1 iblank value.
  ASSERT_EQ(p3d_detect_layout(path("ones.xyz").c_str(), &l), 1);
  EXPECT_EQ(l.format, 0);
  EXPECT_EQ(l.iblank, 0);
  EXPECT_EQ(l.multi, 1);
  EXPECT_EQ(l.dimension, 3);
  // Tests the rejected reading by itself. That it fits too shows the result above comes from the
  // order of the candidates and not from the file ruling it out.
  p3d_layout_t single = l;
  single.iblank = 1;
  single.multi = 0;
  EXPECT_EQ(p3d_test_text_layout(path("ones.xyz").c_str(), &single), 1);
}

// ---- bad input ------------------------------------------------------------------------------------------

// A 2 x 2 x 2 block, native, 4-byte integers, 8-byte reals, 4-byte markers;
// the bytes of the file and the offsets of its data record's markers.
struct marked_file_t {
  std::vector<unsigned char> bytes;
  // Byte offsets from the start of the file; first_x is the first coordinate, right behind the
  // opening marker.
  std::size_t data_open, data_close, first_x;
};

// Writes the undamaged file at p and returns its bytes, so a test can alter them and write them
// back with put_bytes().
marked_file_t marked_file(const std::string& p)
{
  const block_t b = cgns_blocks::make_block(2, 2, 2, 1.0);
  testing::internal::CaptureStdout();
  write_grid(p.c_str(), P3D_MODE_NATIVE, 4, 8, 4, 0, 2, 2, 2, b.points.data(), nullptr);
  testing::internal::GetCapturedStdout();
  // The count record takes 4 + 4 + 4 = 12 bytes and the dimension record 4 + 12 + 4 = 20, so the
  // data record opens at 32. Eight points of 24 bytes make 192, which puts the closing marker at
  // 228 and the end of the file at 232.
  marked_file_t m{bytes_of(p), 12 + 20, 12 + 20 + 4 + 192, 12 + 20 + 4};
  return m;
}

struct bad_case_t {
  const char* what;
  std::string name_suffix;  // appended to the file name given to the reader
  // A plain function pointer: the lambdas in the table convert to it only as long as they capture
  // nothing.
  void (*damage)(marked_file_t*);
  const char* message;  // text of the expected message, "%f" standing for the file name
};

// Replaces the first "%f" only; a message without one, such as "wrong index:1", comes back
// unchanged.
std::string with_file(std::string text, const std::string& file)
{
  const std::size_t at = text.find("%f");
  if (at != std::string::npos) text.replace(at, 2, file);
  return text;
}

TEST_F(Plot3d, BadFilesGiveTheirMessageAndLeaveTheStorageUntouched)
{
  // Offset 4 holds the block count and 12 + 4 the first dimension, each just behind its record's
  // opening marker. Flipping bit 8 of the closing marker turns 192 into 200. A count of 40000
  // cannot fit a file of 232 bytes. The cases with a bad name or block number leave the file
  // intact, so their message comes from the suffix alone.
  const std::vector<bad_case_t> cases = {
      {"truncated", "", [](marked_file_t* m) { m->bytes.resize(m->bytes.size() - 5); }, "err 0003: error in input: '%f'"},
      {"trailing bytes", "", [](marked_file_t* m) { m->bytes.push_back(0); }, "err 0003: error in input: '%f'"},
      {"bad closing marker", "", [](marked_file_t* m) { m->bytes[m->data_close] ^= 8; },
       "err 0003: error in input: '%f'"},
      {"dimension 0", "", [](marked_file_t* m) { std::memset(&m->bytes[12 + 4], 0, 4); },
       "err 0003: error in input: '%f'"},
      {"block count 0", "", [](marked_file_t* m) { std::memset(&m->bytes[4], 0, 4); }, "err 0003: error in input: '%f'"},
      {"block count 40000", "",
       [](marked_file_t* m) {
         const std::int32_t n = 40000;
         std::memcpy(&m->bytes[4], &n, 4);
       },
       "err 0003: error in input: '%f'"},
      {"a NaN coordinate", "",
       [](marked_file_t* m) {
         const double nan = std::nan("");
         std::memcpy(&m->bytes[m->first_x + 8], &nan, 8);
       },
       "err 0018: bad file format: '%f':0"},
      {"an infinite coordinate in block 0", ":0",
       [](marked_file_t* m) {
         const double inf = HUGE_VAL;
         std::memcpy(&m->bytes[m->first_x], &inf, 8);
       },
       "err 0018: bad file format: '%f':0"},
      {"a letter after the colon", ":x", [](marked_file_t*) {}, "err 0030: wrong felename: %f:x"},
      {"two colons", ":1:2", [](marked_file_t*) {}, "err 0030: wrong felename: %f:1:2"},
      {"nothing after the colon", ":", [](marked_file_t*) {}, "err 0030: wrong felename: %f:"},
      {"block -1", ":-1", [](marked_file_t*) {}, "err 0029: wrong index:-1"},
      {"block 1 of one", ":1", [](marked_file_t*) {}, "err 0029: wrong index:1"},
  };
  for (const bad_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path("bad.xyz");
    // Written afresh for each case, so damage does not add up from one case to the next.
    marked_file_t m = marked_file(file);
    c.damage(&m);
    put_bytes(file, m.bytes);
    str_grid_t g;
    str_grid_init(&g);
    // Earlier contents that differ from the file in size, 27 nodes against 8, and are 0.5
    // throughout, so a partly completed read can be noticed.
    const std::vector<p3d_point_t> before(27, p3d_point_t{0.5, 0.5, 0.5});
    ASSERT_EQ(str_grid_set_block(&g, 3, 3, 3, before.data()), 1);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(str_grid_read_plot3d(nullptr, (file + c.name_suffix).c_str(), &g), 0);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(with_file(c.message, file)), std::string::npos) << err;
    EXPECT_EQ(g.nodes.count, 27u);
    // Node 13 is the middle of the 27: (1, 1, 1) is at 1 + 3 * (1 + 3 * 1).
    EXPECT_EQ(g.nodes[13].x, 0.5);
    str_grid_free(&g);
  }
}

TEST_F(Plot3d, TheReaderChecksItsLayoutAgainstTheFile)
{
  const std::string file = path("r.xyz");
  marked_file_t m = marked_file(file);
  p3d_layout_t l;
  // Detected while the file is still good. The damage comes afterwards, so what is tested is
  // p3d_read_grid()'s own checking and not detection's.
  ASSERT_EQ(p3d_detect_layout(file.c_str(), &l), 1);
  struct case_t {
    const char* what;
    void (*damage)(marked_file_t*);
    long block;
    // A string, unlike the message in bad_case_t, because it is put together here from the file
    // name and marker offsets.
    std::string message;
  };
  // For a wrong marker the number after the file name is the byte offset of that marker: 228 for
  // the closing one, 32 for the opening one.
  const case_t cases[] = {
      {"a closing marker off by 8", [](marked_file_t* m) { m->bytes[m->data_close] ^= 8; }, 0,
       "err 0018: bad file format: '" + file + "':" + std::to_string(m.data_close)},
      {"an opening marker off by 1", [](marked_file_t* m) { m->bytes[m->data_open] ^= 1; }, 0,
       "err 0018: bad file format: '" + file + "':" + std::to_string(m.data_open)},
      {"truncated", [](marked_file_t* m) { m->bytes.resize(m->bytes.size() - 1); }, 0,
       "err 0003: error in input: '" + file + "'"},
      {"block 1 of one", [](marked_file_t*) {}, 1, "err 0029: wrong index:1"},
      {"block -3", [](marked_file_t*) {}, -3, "err 0029: wrong index:-3"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    // Damages a copy, so m keeps the good bytes for the following cases.
    marked_file_t damaged = m;
    c.damage(&damaged);
    put_bytes(file, damaged.bytes);
    // Leftover points that a failed read has to clear; without them the check for an empty list
    // would prove nothing.
    l.points.assign(3, p3d_point_t{1, 2, 3});
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(p3d_read_grid(file.c_str(), &l, c.block), 0);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_TRUE(l.points.empty());
  }
}

TEST_F(Plot3d, MissingFilesAndFailedWritesAreReported)
{
  const std::string missing = path("missing.xyz");
  p3d_layout_t l;
  testing::internal::CaptureStderr();
  EXPECT_EQ(p3d_detect_layout(missing.c_str(), &l), 0);
  EXPECT_EQ(p3d_read_grid(missing.c_str(), &l, 0), 0);
  EXPECT_EQ(p3d_test_binary_layout(missing.c_str(), &l), 0);
  std::string err = testing::internal::GetCapturedStderr();
  // One message from each of the three calls, none silent and none reporting twice.
  EXPECT_EQ(kavex_test::count_occurrences(err, "err 0014: unable to open file:'" + missing + "'"), 3) << err;

  // A block too large for 2-byte integers is not written, and the file
  // written before stays as it was.
  const block_t small = cgns_blocks::make_block(2, 2, 2, 0.0);
  const std::string out = path("keep.xyz");
  testing::internal::CaptureStdout();
  ASSERT_EQ(write_grid(out.c_str(), P3D_MODE_NATIVE, 2, 8, 4, 0, 2, 2, 2, small.points.data(), nullptr), 1);
  const std::vector<unsigned char> before = bytes_of(out);
  // Long enough for both refused writes below, which use 40000 and 2000 of its points.
  const std::vector<p3d_point_t> wide(40000, p3d_point_t{0, 0, 0});
  testing::internal::CaptureStderr();
  // 40000 is above 32767, the largest signed two-byte integer.
  EXPECT_EQ(write_grid(out.c_str(), P3D_MODE_NATIVE, 2, 8, 4, 0, 40000, 1, 1, wide.data(), nullptr), 0);
  // A record longer than a two-byte marker can hold.
  EXPECT_EQ(write_grid(out.c_str(), P3D_MODE_NATIVE, 4, 8, 2, 0, 2000, 1, 1, wide.data(), nullptr), 0);
  EXPECT_EQ(write_grid(path("no/such/folder/x.xyz").c_str(), P3D_MODE_NATIVE, 4, 8, 4, 0, 2, 2, 2,
                       small.points.data(), nullptr),
            0);
  err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  // The two refused writes to this path. The third call fails on opening instead and has its own
  // message and path.
  EXPECT_EQ(kavex_test::count_occurrences(err, "err 0017: unable to write file:'" + out + "'"), 2) << err;
  EXPECT_NE(err.find("err 0014: unable to open file:'" + path("no/such/folder/x.xyz") + "'"), std::string::npos);
  EXPECT_EQ(bytes_of(out), before);
  // Failed writes must clear away their temporary file too, not just successful ones.
  EXPECT_FALSE(fs::exists(out + ".tmp"));
}

}  // namespace
