#pragma once
// Cell-numbering conversion files (".cnv") and the key-file sets that store
// per-cell records under the input numbering of a grid.
//
// A ".cnv" file has one line per cell of the converted grid, "k pos input":
// k the line index, pos the position in the converted numbering of the cell
// whose input number is k, input the input number of the cell at position
// k. Columns 1 and 2 are inverse permutations. Every reader checks that,
// with the line count against the cell count the caller expects, so that a
// ".cnv" of another grid can never index past an array.
//
// A key-file set: a header prefix + name (uint32 32, t reals per record, P
// parts, P pairs of uint32) and part files prefix + name + "@" k, k = 1..P,
// of records (uint32 cell number, t doubles), native binary.
//
// Failures: 14 a file cannot be opened, 16 a line or header cannot be read,
// 17 a write fails, 18 (path, line or record number) a count, range or
// permutation check fails or a record is cut short.
//
// The readers report progress under "reading cnv files": the one-column
// reader only starts the report; the pair reader and the converter report
// their first file at most once a minute and print "Progress: reading cnv
// files;  Done [2]" once both files are read.
#include <cstdint>
#include <string>
#include <vector>

// Reads both numbering columns of path; `cells` is the cell count the file
// must describe (0: any count, taken from the file). 1 or 0 after a message.
int cnv_read_columns(const char* path, std::uint32_t cells, std::vector<std::uint32_t>* position,
                     std::vector<std::uint32_t>* input);

// One column (0, 1 or 2) of a file describing `count` cells into values.
int cnv_read(const char* path, int column, std::uint32_t* values, std::uint32_t count);

// Column 2 of path_a and column 1 of path_b, two numberings of one grid of
// `count` cells: a cell saved as m under path_a is values_b[values_a[m]].
int sys_uns_read_cnv(const char* path_a, const char* path_b, std::uint32_t* values_a, std::uint32_t* values_b,
                     std::uint32_t count);

// The "--cnv2cnv $cnv1 $cnv2 $load-prefix $save-prefix {$system}..." converter
// (the whole option line): rewrites each system's key-file set from the
// numbering of cnv1 into that of cnv2 as one part. The outputs are written
// under temporary names and renamed when complete; an output that names an
// input is refused (message 4). Prints "kavex file saved\n" after the last
// system and "done\n" on every path; 1 on success, 0 after a message.
int cnv2cnv(const char* line);

// The name of a file written in place of `path` until it is complete.
std::string cnv_temporary_name(const std::string& path);
