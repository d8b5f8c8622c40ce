// Malformed STAR-CD input: every case fails the conversion with a message
// naming the file, the field of the fixed-column layout that breaks it and
// the line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "grid/str2bin.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace {

using star_test::shape_e;

// The three files of a test grid held as text, so that a case can spoil one of them in memory. A
// text of exactly "<missing>" means that the file isn't written at all, while an empty text gives
// an empty file.
struct texts_t {
  std::string vrt, cel, bnd;
};

// Cuts at each newline and leaves the newline out. Characters after the last newline are dropped:
// "a\nb\n" and "a\nb\nc" both give {"a", "b"}, and an empty text gives no lines. Line n of a file
// is thus element n - 1.
std::vector<std::string> lines_of(const std::string& text)
{
  std::vector<std::string> out;
  for (std::size_t p = 0, q; (q = text.find('\n', p)) != std::string::npos; p = q + 1) out.push_back(text.substr(p, q - p));
  return out;
}

// The inverse of lines_of for lines without a newline in them: every line, the last one too, ends
// in one, so text may be appended to the result as a new line.
std::string join(const std::vector<std::string>& lines)
{
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Replaces line n (1-based) of a text.
std::string with_line(const std::string& text, std::size_t n, const std::string& line)
{
  auto l = lines_of(text);
  // at() throws when the text has no line n, so a case that names an absent line fails its test
  // instead of running on an unspoiled grid.
  l.at(n - 1) = line;
  return join(l);
}

// One way to spoil the base grid and the text expected for it. With file ".cel", message ":2" and
// field "F" the test looks for '<dir>/g.cel - F':2, the path and field inside the quotes and the
// line number after them. With no field the quotes hold the path alone.
struct error_case_t {
  const char* name;
  std::function<void(texts_t*)> change;
  const char* file;     // suffix of the file the message names ("" for none)
  const char* message;  // text that follows the path
  bool block = false;   // also the block converter
  const char* field = nullptr;  // what message 18 names beside the file
};

// Each case gets a directory of its own, removed afterwards, so files left by one conversion can't
// be found by the next.
class StarErrors : public testing::TestWithParam<error_case_t> {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("star-errors"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

texts_t base_texts(const std::string& dir)
{
  star_test::write(star_test::box(2, 2, 1, shape_e::hexa), dir + "/g");
  return {kavex_test::read_file(dir + "/g.vrt"), kavex_test::read_file(dir + "/g.cel"),
          kavex_test::read_file(dir + "/g.bnd")};
}

void put(const std::string& path, const std::string& text)
{
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

}  // namespace

// Spoils the base texts, writes them out and converts. The conversion must return 0 and its
// standard error must contain the expected text; anything else printed around that text is
// accepted.
TEST_P(StarErrors, ConversionFailsWithMessage)
{
  const error_case_t& c = GetParam();
  texts_t t = base_texts(dir_);
  c.change(&t);
  const std::string g = dir_ + "/g";
  for (const auto& [suffix, text] : {std::pair{".vrt", &t.vrt}, {".cel", &t.cel}, {".bnd", &t.bnd}}) {
    // base_texts left valid files under the same names, so the old file has to go first; otherwise
    // a "<missing>" case would convert the intact grid.
    std::filesystem::remove(g + suffix);
    if (*text != "<missing>") put(g + suffix, *text);
  }
  // Pass 0 converts the whole grid; pass 1, run for cases with block set, puts the same files
  // through the block converter with block "1" and expects the same message.
  for (int block = 0; block < (c.block ? 2 : 1); ++block) {
    testing::internal::CaptureStderr();
    const int ok = block ? str2bin_convert_block(g.c_str(), (dir_ + "/o").c_str(), "1", nullptr)
                         : str2bin_convert(g.c_str(), (dir_ + "/o").c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 0) << (block ? "block" : "whole");
    const std::string named = c.field ? std::string(" - ") + c.field : std::string();
    // A case with an empty file name expects its message alone, without a quoted path in front.
    const std::string expected = std::string(*c.file ? "'" + g + c.file + named + "'" : "") + c.message;
    EXPECT_NE(err.find(expected), std::string::npos) << "expected: " << expected << "\ngot: " << err;
  }
}

// Offsets in the edits count from 0, the columns in the messages from 1. In a vertex line the
// number fills offsets 0-14 and x, y and z take 16 characters each from 15. In a cell line the
// number fills offsets 0-8 and vertex k starts at 15 + 9 * (k - 1), so vertex 4 has offsets 42-50,
// columns 43-51. A vertex line cut to 40 characters has no z left, and a cell line cut to 50 lacks
// the last character of vertex 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, StarErrors,
    testing::Values(
        error_case_t{"missing_vrt", [](texts_t* t) { t->vrt = "<missing>"; }, ".vrt", "", true},
        error_case_t{"missing_cel", [](texts_t* t) { t->cel = "<missing>"; }, ".cel", "", true},
        error_case_t{"missing_bnd", [](texts_t* t) { t->bnd = "<missing>"; }, ".bnd", "", true},
        error_case_t{"short_vertex_line",
                     [](texts_t* t) { t->vrt = with_line(t->vrt, 3, lines_of(t->vrt)[2].substr(0, 40)); }, ".vrt",
                     ":3", false, "z (columns 48-63)"},
        error_case_t{"vertex_word_for_number",
                     [](texts_t* t) {
                       std::string l = lines_of(t->vrt)[3];
                       // Offsets 20-23 lie inside x, and four characters replace four, so y and z
                       // stay in their columns.
                       l.replace(20, 4, "abcd");
                       t->vrt = with_line(t->vrt, 4, l);
                     },
                     ".vrt", ":4", false, "x (columns 16-31)"},
        error_case_t{"cell_out_of_sequence",
                     [](texts_t* t) {
                       std::string l = lines_of(t->cel)[1];
                       // The new number is padded to the full nine characters; the vertices keep
                       // their columns and only the sequence rule is broken.
                       l.replace(0, 9, "        5");
                       t->cel = with_line(t->cel, 2, l);
                     },
                     ".cel", ":2", true, "cell number, which must be its line's number"},
        error_case_t{"cell_unknown_vertex",
                     [](texts_t* t) {
                       std::string l = lines_of(t->cel)[0];
                       // Offset 15 is the field of vertex 1. The number 999 reads well but lies
                       // beyond the 18 vertices of the grid.
                       l.replace(15, 9, "      999");
                       t->cel = with_line(t->cel, 1, l);
                     },
                     ".cel", ":1", true, "a vertex of the cell that is not in the vertex file"},
        error_case_t{"cell_missing_fields",
                     [](texts_t* t) { t->cel = with_line(t->cel, 3, lines_of(t->cel)[2].substr(0, 50)); }, ".cel",
                     ":3", true, "vertex 4 of the cell (columns 43-51)"},
        error_case_t{"cell_word_for_number",
                     [](texts_t* t) {
                       std::string l = lines_of(t->cel)[1];
                       // Offsets 30-32 are the last three characters of vertex 2, whose field is
                       // offsets 24-32.
                       l.replace(30, 3, "x1y");
                       t->cel = with_line(t->cel, 2, l);
                     },
                     ".cel", ":2", true, "vertex 2 of the cell (columns 25-33)"},
        error_case_t{"cell_unknown_shape",
                     [](texts_t* t) {
                       // 1 1 2 3 4 5 6 7: seven runs
                       std::string l = lines_of(t->cel)[0];
                       // Copies the field of vertex 1 over that of vertex 2, which leaves seven
                       // different vertices where the hexahedron had eight.
                       l.replace(24, 9, l.substr(15, 9));
                       t->cel = with_line(t->cel, 1, l);
                     },
                     ".cel", ":1", true, "the cell's vertices, which make no cell shape"},
        error_case_t{"cell_line_too_long",
                     [](texts_t* t) { t->cel = with_line(t->cel, 2, lines_of(t->cel)[1] + std::string(1100, ' ')); },
                     ".cel", ":2", true, "a line longer than 1022 characters"},
        error_case_t{"face_of_three_cells",
                     [](texts_t* t) {
                       // a fifth cell repeating the first
                       std::string l = lines_of(t->cel)[0];
                       // The number 5 fits the new line, so the sequence check passes. A face
                       // between cell 1 and a neighbour now belongs to three cells: 1, its
                       // neighbour and 5.
                       l.replace(0, 9, "        5");
                       t->cel += l + "\n";
                     },
                     ".cel", ":5", false, "a face of the cell that more than two cells share"},
        error_case_t{"boundary_word_for_number",
                     [](texts_t* t) { t->bnd = with_line(t->bnd, 4, "4 1 two 3 4 1 0 wall"); }, ".bnd", ":4", true,
                     "boundary record (number, four vertices, one or two integers and a patch name of at most 127 "
                     "characters)"},
        error_case_t{"boundary_out_of_sequence",
                     [](texts_t* t) {
                       auto l = lines_of(t->bnd);
                       std::swap(l[2], l[5]);
                       t->bnd = join(l);
                     },
                     ".bnd", ":3", true, "boundary number, which must be its record's position"},
        error_case_t{"boundary_vertex_zero",
                     [](texts_t* t) {
                       auto l = lines_of(t->bnd);
                       char b[200];
                       // The record keeps its right number, 2, and all its fields, so that the
                       // vertex 0 is its one error; vertex numbers of the base grid start at 1.
                       std::snprintf(b, sizeof b, "%9d %9d %9d %9d %9d %4d %4d %s", 2, 0, 2, 3, 4, 1, 0, "wall");
                       l[1] = b;
                       t->bnd = join(l);
                     },
                     ".bnd", ":2", false, "a vertex of the boundary face that is not in the vertex file"},
        error_case_t{"boundary_short_record",
                     [](texts_t* t) { t->bnd = with_line(t->bnd, 6, "6 1 2 3 4 1 wall"); }, ".bnd", ":6", true,
                     "boundary record (number, four vertices, one or two integers and a patch name of at most 127 "
                     "characters)"},
        error_case_t{"boundary_name_too_long",
                     [](texts_t* t) {
                       t->bnd = with_line(t->bnd, 2, lines_of(t->bnd)[1].substr(0, 60) + std::string(200, 'n'));
                     },
                     ".bnd", ":2", true,
                     "boundary record (number, four vertices, one or two integers and a patch name of at most 127 "
                     "characters)"},
        error_case_t{"boundary_missing", [](texts_t* t) {
                       auto l = lines_of(t->bnd);
                       // The 15 records left are still in sequence, so no single line is at fault;
                       // what fails is an outer face without a record, and the message is expected
                       // without a file name.
                       l.pop_back();
                       t->bnd = join(l);
                     },
                     "", "doesn't have a match", true},
        error_case_t{"boundary_on_interior_face",
                     [](texts_t* t) {
                       // the face x = 0.5 between cells 1 and 2: vertices 2 5 14 11
                       const auto n = lines_of(t->bnd).size() + 1;
                       // The record takes the next number, 17, so it passes the sequence check and
                       // fails on its face, which has a cell on either side.
                       t->bnd += std::to_string(n) + " 2 5 14 11 1 0 wall\n";
                     },
                     ".bnd", ":17", true, "a boundary face that is not the face of exactly one cell"},
        error_case_t{"boundary_listed_twice",
                     [](texts_t* t) {
                       const auto l = lines_of(t->bnd);
                       std::string copy = l[0];
                       // The number is right-aligned in nine characters, for 17 seven blanks and
                       // two digits. The sequence holds, and the face is an outer one, but record
                       // 1 has already named it.
                       copy.replace(0, 9, std::string(9 - std::to_string(l.size() + 1).size(), ' ') +
                                              std::to_string(l.size() + 1));
                       t->bnd += copy + "\n";
                     },
                     ".bnd", ":17", false, "a boundary face that is not the face of exactly one cell"},
        // A grid of nothing converted with success, and every later run
        // read it.
        error_case_t{"all_files_empty", [](texts_t* t) { t->vrt = t->cel = t->bnd = ""; }, ".vrt",
                     "; 'the grid has no vertices'", false},
        error_case_t{"no_cells", [](texts_t* t) { t->cel = ""; }, ".cel", "; 'the grid has no cells'", false},
        // Vertex numbers are honoured: one given twice is refused, and so
        // is a cell naming a number that no vertex line carries.
        error_case_t{"vertex_number_twice",
                     [](texts_t* t) {
                       std::string l = lines_of(t->vrt)[4];
                       l.replace(0, 15, "              2");
                       t->vrt = with_line(t->vrt, 5, l);
                     },
                     ".vrt", ":5", false, "vertex number given twice"},
        error_case_t{"cell_names_absent_vertex_number",
                     [](texts_t* t) {
                       // Every vertex number doubled: odd numbers name no vertex.
                       auto l = lines_of(t->vrt);
                       for (auto& line : l) {
                         const long n = std::stol(line.substr(0, 15));
                         char field[16];
                         // Numbers 1 to 18 become 2 to 36, each still 15 characters wide, so the
                         // vertex file itself stays valid. The buffer holds those 15 and the
                         // terminator. The cell file is unchanged, and its first line already
                         // names an odd number.
                         std::snprintf(field, sizeof field, "%15ld", 2 * n);
                         line.replace(0, 15, field);
                       }
                       t->vrt = join(l);
                     },
                     ".cel", ":1", false, "a vertex of the cell that is not in the vertex file"}),
    [](const testing::TestParamInfo<error_case_t>& info) { return std::string(info.param.name); });
