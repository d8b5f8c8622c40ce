#pragma once
// Plot3D grid files: one or several structured blocks of node coordinates,
// with optional iblank values, as text or binary, with or without record
// markers, in 2-D or 3-D, with 2- or 4-byte integers and 4- or 8-byte reals,
// in native or swapped byte order.
//
// A file is this sequence of records (each framed by two markers holding the
// record's length in bytes when the marker width is not 0; text files hold
// the same values as whitespace-separated numbers without markers):
//
//   block count   multi-block form only: nblocks, 1 to 32767
//   dimensions    ni, nj and, in 3-D, nk of every block in turn (each >= 1)
//   block data    per block: all x, all y, (3-D) all z, then N iblank
//                 integers when the file carries them (N = ni nj nk, or ni nj
//                 in 2-D); i runs fastest, then j, then k
//
// A layout is accepted for a file only when the whole file is exactly these
// records, the markers' values included; the detection tries 256 binary and
// 8 text candidates in a fixed order and takes the first that fits.
//
// Failures are reported where they happen: message 14 (a file that cannot be
// opened), 3 (a file that is not the records of its layout: truncated,
// trailing bytes, a block count outside 1..32767, a dimension below 1), 18
// (a marker that disagrees with its record, with the marker's byte offset;
// a non-finite coordinate, with the block number), 29 (a block index outside
// the file), 30 (a malformed ":N" suffix), 17 (a write that failed). A
// failed read leaves no points behind; a failed write leaves the previous
// file in place.
#include <cstdint>
#include <vector>

struct str_grid_t;

// One point of a block.
struct p3d_point_t {
  double x, y, z;
};

// Stream modes of a layout.
enum : int {
  P3D_MODE_NATIVE = 1,
  P3D_MODE_SWAPPED = 2,
  P3D_MODE_TEXT = 3,
};

// A file layout together with one block read from the file.
struct p3d_layout_t {
  int format = 0;  // 1 binary, 0 text
  int ni = 0, nj = 0, nk = 0;
  int nblocks = 0;
  int iblank = 0;     // every block carries iblank values after its coordinates
  int multi = 0;      // the file starts with a block-count record
  int dimension = 3;  // 3 or 2
  int mode = P3D_MODE_NATIVE;
  int int_width = 4;     // 4 or 2 (0 in text)
  int real_width = 8;    // 8 or 4 (0 in text)
  int marker_width = 4;  // 4, 0, 8 or 2 (0 in text)
  std::vector<p3d_point_t> points;           // the block read, i fastest
  std::vector<std::int32_t> iblank_values;   // its iblank values, when the file has them
};

// Finds the layout of the file (the name ends at its first colon): sets
// format, nblocks, iblank, multi, dimension, mode and the widths, and leaves
// the dimensions of the last block. 1 when a candidate fits; 0 after message
// 14 when the file cannot be opened, else 0 without a message.
int p3d_detect_layout(const char* path, p3d_layout_t* layout);

// Tests one candidate (the layout's flags, mode and widths): 1 when the whole
// file is the records of that layout. Sets nblocks and the dimensions of the
// last block on the way. A file that cannot be opened is message 14 and 0.
int p3d_test_binary_layout(const char* path, p3d_layout_t* layout);
int p3d_test_text_layout(const char* path, p3d_layout_t* layout);

// Reads block `block` (from 0) of a file whose layout is set: its
// dimensions, points (z = 0 in 2-D, nk = 1) and iblank values. Prints
// "p3d_read_grid() points: N" on standard output. 1, or 0 after a message
// with the block left empty.
int p3d_read_grid(const char* path, p3d_layout_t* layout, long block);

// Reads block N of the file named by `name` ("file" or "file:N", N = 0 when
// absent) into the structured storage, the layout detected on the way. 1, or
// 0 after a message with the storage untouched. The first argument is not
// read.
int str_grid_read_plot3d(const void* ignored, const char* name, str_grid_t* grid);

// Writes the block held in the layout: one block in 3-D (nk and z always),
// in the multi-block form when the layout says so, else the single-block
// form; iblank values when the layout carries them. The file is written
// under "<path>.tmp" and renamed when complete. Prints "write_grid() N" on
// standard output. 1, or 0 after a message.
int p3d_write_grid(const char* path, const p3d_layout_t* layout);

// The same in the multi-block form with every value given (iblank values
// read only when `iblank` is set).
int write_grid(const char* path, int mode, int int_width, int real_width, int marker_width, int iblank, int ni,
               int nj, int nk, const p3d_point_t* points, const std::int32_t* iblank_values);
