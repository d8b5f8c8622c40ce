// Cell-numbering files and the converter: checked readers, the composition
// of two numberings, the converter's bytes, and its refusals that leave no
// half-written output.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "system/sys_uns_cnv.h"

namespace {

using perm_t = std::vector<std::uint32_t>;

// A ".cnv" whose column 1 is pos (column 2 its inverse).
void write_cnv(const std::string& path, const perm_t& pos)
{
  // The positions must be a permutation of 0 to size-1, since each one is used as an index into
  // the inverse. For {2, 0, 1} the loop sets inv[2] = 0, inv[0] = 1 and inv[1] = 2, so column 2
  // reads {1, 2, 0}.
  perm_t inv(pos.size());
  for (std::uint32_t k = 0; k < pos.size(); ++k) inv[pos[k]] = k;
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (std::uint32_t k = 0; k < pos.size(); ++k) std::fprintf(f, "%10u %10u %10u\n", k, pos[k], inv[k]);
  std::fclose(f);
}
void write_text(const std::string& path, const std::string& text)
{
  // The temporary stream closes at the end of this statement, so the text is in the file before a
  // reader opens it.
  std::ofstream(path) << text;
}
std::string read_bytes(const std::string& path)
{
  // A file that cannot be opened gives an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
bool exists(const std::string& path) { return std::ifstream(path).good(); }

// What the pair reader and the converter print once both numberings are read.
const std::string kRead = "# Progress: reading cnv files;  Done [2]\n";

// One record of a set. On disk it is 20 bytes, 4 for the cell and 16 for the reals; the struct may
// hold padding after the cell, so the helpers write and read its members one by one.
struct record_t {
  std::uint32_t cell;
  double value[2];
};

// A set of t = 2 reals per record in `parts` part files.
void write_set(const std::string& prefix, const std::vector<std::vector<record_t>>& parts, std::uint32_t mark = 32)
{
  // The header is three 32-bit numbers (format mark, reals per record, part count) followed by one
  // pair of numbers per part; the records themselves go into the part files.
  std::FILE* h = std::fopen(prefix.c_str(), "wb");
  const std::uint32_t head[3] = {mark, 2, static_cast<std::uint32_t>(parts.size())};
  std::fwrite(head, 4, 3, h);
  for (std::uint32_t p = 0; p < parts.size(); ++p) {
    // Both numbers stay zero whatever cells the part holds; the conversions below succeed with
    // such a header.
    const std::uint32_t pair[2] = {0, 0};
    std::fwrite(pair, 4, 2, h);
    // Part files count from 1, so parts[0] is written to "<prefix>@1".
    std::FILE* f = std::fopen((prefix + "@" + std::to_string(p + 1)).c_str(), "wb");
    for (const record_t& r : parts[p]) {
      std::fwrite(&r.cell, 4, 1, f);
      std::fwrite(r.value, 8, 2, f);
    }
    std::fclose(f);
  }
  std::fclose(h);
}
// A missing file gives an empty list and an incomplete last record is dropped without notice, so
// callers check the number of records too.
std::vector<record_t> read_part(const std::string& path)
{
  std::vector<record_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  record_t r;
  while (std::fread(&r.cell, 4, 1, f) == 1 && std::fread(r.value, 8, 2, f) == 2) out.push_back(r);
  std::fclose(f);
  return out;
}

class Cnv : public testing::Test {
 protected:
  // GoogleTest builds a new fixture object for every test, so each one asks for its own directory.
  std::string dir = kavex_test::make_temp_dir("cnv");
  std::string at(const std::string& name) { return dir + "/" + name; }

  // Runs the converter; its result, standard output and error.
  int run(const std::string& words, std::string* out, std::string* err)
  {
    const std::string line = "--cnv2cnv " + words;
    // GoogleTest allows one capture per stream at a time, so a caller must not hold a capture of
    // its own around this call.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int ok = cnv2cnv(line.c_str());
    *out = testing::internal::GetCapturedStdout();
    *err = testing::internal::GetCapturedStderr();
    return ok;
  }
};

TEST_F(Cnv, ReadersCheckCountRangeAndPermutation)
{
  write_cnv(at("good.cnv"), {2, 0, 1});
  std::uint32_t v[3];
  ASSERT_EQ(cnv_read(at("good.cnv").c_str(), 1, v, 3), 1);
  EXPECT_EQ((perm_t{v[0], v[1], v[2]}), (perm_t{2, 0, 1}));
  ASSERT_EQ(cnv_read(at("good.cnv").c_str(), 2, v, 3), 1);
  EXPECT_EQ((perm_t{v[0], v[1], v[2]}), (perm_t{1, 2, 0}));
  struct bad_case {
    const char* what;
    std::string text;
    std::uint32_t cells;
    const char* message;
  };
  // Rows that do not parse as three unsigned numbers are "unable to read file"; rows that parse
  // but contradict the cell count, the line index or each other are "bad file format". In "not
  // inverse", column 1 is {1, 0} and would need {1, 0} in column 2, which holds {0, 0}.
  const bad_case cases[] = {
      {"two numbers", "0 0 0\n1 1\n", 2, "unable to read file"},
      {"garbage", "0 0 0x\n", 1, "unable to read file"},
      {"another grid", "0 0 0\n1 1 1\n", 3, "bad file format"},
      {"value beyond the count", "0 0 0\n1 5 1\n", 2, "bad file format"},
      {"not inverse", "0 1 0\n1 0 0\n", 2, "bad file format"},
      {"line index", "0 0 0\n2 1 1\n", 2, "bad file format"},
      {"negative", "0 0 0\n1 -1 1\n", 2, "unable to read file"},
  };
  for (const bad_case& c : cases) {
    write_text(at("bad.cnv"), c.text);
    testing::internal::CaptureStderr();
    std::uint32_t values[3];
    // Only column 1 is asked for, yet the "not inverse" case has its error in column 2: the reader
    // has to check both columns whichever one it returns.
    EXPECT_EQ(cnv_read(at("bad.cnv").c_str(), 1, values, c.cells), 0) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(err.find("bad.cnv"), std::string::npos) << c.what;
  }
}

// Two numberings of one grid: a record saved under the first keeps its
// input number when it lands in the second.
TEST_F(Cnv, ComposedNumberingsKeepTheInputNumbers)
{
  const perm_t first = {3, 0, 4, 1, 2}, second = {1, 4, 0, 2, 3};
  write_cnv(at("a.cnv"), first);
  write_cnv(at("b.cnv"), second);
  std::uint32_t a[5], b[5];
  ASSERT_EQ(sys_uns_read_cnv(at("a.cnv").c_str(), at("b.cnv").c_str(), a, b, 5), 1);
  // Going through a and then b turns a number of the first file into that of the second. Input
  // cell 0 is saved as 3 and has to land on 1; input cell 2 goes from 4 to 0.
  for (std::uint32_t input = 0; input < 5; ++input) EXPECT_EQ(b[a[first[input]]], second[input]);
  // The pair reader reports both files read; a failed second file ends
  // the report without its last line.
  struct progress_case {
    const char* what;
    std::string second;
    int result;
    std::string printed;
  };
  // A valid numbering by itself, but with three cells where the pair reader is asked for five.
  write_cnv(at("short.cnv"), {0, 1, 2});
  const progress_case reports[] = {
      {"both read", at("b.cnv"), 1, kRead},
      {"second of another grid", at("short.cnv"), 0, ""},
      {"second missing", at("none.cnv"), 0, ""},
  };
  for (const progress_case& c : reports) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(sys_uns_read_cnv(at("a.cnv").c_str(), c.second.c_str(), a, b, 5), c.result) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.result == 0) {
      // The message has to name the second file, as the first one was read without error.
      EXPECT_NE(err.find(c.second), std::string::npos) << c.what << ": " << err;
    }
  }
  // The one-column reader prints nothing on success.
  testing::internal::CaptureStdout();
  EXPECT_EQ(cnv_read(at("a.cnv").c_str(), 1, a, 5), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The converter does the same to a set saved in two parts.
  std::vector<std::vector<record_t>> parts(2);
  // Even inputs go to part 1 and odd ones to part 2. The first real stores the input number, so a
  // converted record can be traced back whatever its place in the output.
  for (std::uint32_t input = 0; input < 5; ++input)
    parts[input % 2].push_back({first[input], {1.0 * input, -2.0 * input}});
  write_set(at("load-mf"), parts);
  std::string out, err;
  // The words are the two numberings, the input prefix, the output prefix and the system; prefix
  // and system join into the set's name, here "load-mf" and "save-mf".
  ASSERT_EQ(run(at("a.cnv") + " " + at("b.cnv") + " " + at("load-") + " " + at("save-") + " mf", &out, &err), 1) << err;
  EXPECT_EQ(out, kRead + "kavex file saved\ndone\n");
  const std::vector<record_t> got = read_part(at("save-mf@1"));
  ASSERT_EQ(got.size(), 5u);
  for (const record_t& r : got) {
    const auto input = static_cast<std::uint32_t>(r.value[0]);
    EXPECT_EQ(r.cell, second[input]);
    EXPECT_EQ(r.value[1], -2.0 * input);
  }
  const std::string header = read_bytes(at("save-mf"));
  // Two parts became one, so the header has a single pair after its three leading numbers: 20
  // bytes in all.
  const std::uint32_t want[5] = {32, 2, 1, 0, 4};
  EXPECT_EQ(header, std::string(reinterpret_cast<const char*>(want), sizeof(want)));
  EXPECT_FALSE(exists(cnv_temporary_name(at("save-mf"))));
}

TEST_F(Cnv, IdentityCopiesTheBytesIntoOnePart)
{
  write_cnv(at("id.cnv"), {0, 1, 2, 3});
  // The cells are out of order (2, 0, then 3, 1), so the byte comparison below also shows that
  // records keep their order and are not sorted by cell.
  write_set(at("in-x"), {{{2, {1.5, 2.5}}, {0, {3.5, 4.5}}}, {{3, {5.5, 6.5}}, {1, {7.5, 8.5}}}});
  std::string out, err;
  ASSERT_EQ(run(at("id.cnv") + " " + at("id.cnv") + " " + at("in-") + " " + at("out-") + " x", &out, &err), 1);
  EXPECT_EQ(read_bytes(at("out-x@1")), read_bytes(at("in-x@1")) + read_bytes(at("in-x@2")));
  // No system: only the two lines.
  ASSERT_EQ(run(at("id.cnv") + " " + at("id.cnv") + " " + at("in-") + " " + at("out-"), &out, &err), 1);
  EXPECT_EQ(out, kRead + "kavex file saved\ndone\n");
}

// Every refusal: a message, "done", no output, and an earlier output intact.
TEST_F(Cnv, BadSetsAreRefusedWithoutHalfWrittenOutput)
{
  write_cnv(at("four.cnv"), {0, 1, 2, 3});
  write_cnv(at("three.cnv"), {0, 1, 2});
  write_set(at("good-s"), {{{1, {1, 2}}}});
  write_set(at("mark-s"), {{{1, {1, 2}}}}, 31);
  write_set(at("cut-s"), {{{1, {1, 2}}, {2, {3, 4}}}});
  {
    // The part is read completely before the stream below truncates it. Two records make 40 bytes;
    // 37 remain, so the first is whole and the error only shows at the second.
    const std::string part = read_bytes(at("cut-s@1"));
    std::ofstream(at("cut-s@1"), std::ios::binary) << part.substr(0, part.size() - 3);
  }
  write_set(at("far-s"), {{{9, {1, 2}}}});
  // Stands for the header of an earlier output; it has no part file, so an "old-s@1" found later
  // could only come from a refused run.
  write_text(at("old-s"), "previous");
  struct refusal_case {
    const char* what;
    std::string words;
    const char* message;
    // Tells whether the run gets far enough to print the progress line before it is refused.
    bool numberings_read;
  };
  const std::string four = at("four.cnv") + " ";
  // In "output is a cnv" the prefix is the path of four.cnv without its last letter and the system
  // is "v", so the joined output name is the numbering file itself.
  const refusal_case cases[] = {
      {"counts differ", four + at("three.cnv") + " " + at("good-") + " " + at("old-") + " s", "unable to read file:'",
       false},
      {"format mark", four + four + at("mark-") + " " + at("old-") + " s", "bad file format: '", true},
      {"cut record", four + four + at("cut-") + " " + at("old-") + " s", "bad file format: '", true},
      {"cell beyond the grid", four + four + at("far-") + " " + at("old-") + " s", "bad file format: '", true},
      {"output is the input", four + four + at("good-") + " " + at("good-") + " s", "output names an input", true},
      {"output is a cnv", four + four + at("good-") + " " + at("four.cnv").substr(0, at("four.cnv").size() - 1) + " v",
       "output names an input", true},
      {"missing words", four + four, "missing parameters", false},
  };
  for (const refusal_case& c : cases) {
    std::string out, err;
    EXPECT_EQ(run(c.words, &out, &err), 0) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    // kRead is a std::string, so both branches become one and the plus joins strings.
    EXPECT_EQ(out, (c.numberings_read ? kRead : "") + "done\n") << c.what;
    EXPECT_EQ(read_bytes(at("old-s")), "previous") << c.what;
    EXPECT_FALSE(exists(at("old-s@1"))) << c.what;
    EXPECT_FALSE(exists(cnv_temporary_name(at("old-s@1")))) << c.what;
  }
  // This set was also named as an output above; its one record must still be there.
  EXPECT_EQ(read_part(at("good-s@1")).size(), 1u);
}

}  // namespace
