#pragma once
// Property-table files: the own binary file of one table, which a creation
// run writes and later runs read back, and the table file of another engine.
//
// Own file "%s/hype_tbl_bin_%s" (folder, table name); native byte order, no
// padding, int32 and IEEE doubles, texts in 256-byte fields (at most 255
// characters, NUL-terminated, zero-filled):
//
//   offset  size  content
//      0      4   format marker, 1
//      4      8   offset of the value block, 1536 (int64)
//     12    256   distribution: "linear", "tanh" or "log"
//    268    256   composition the table was made for
//    524      4   number of axes, 2
//    528    316   axis 0 \  name (256), n, nmin (int32), min, max (double),
//    844    316   axis 1  > nmax (int32), reserved double, 2 int32, 2 doubles;
//   1160    316   axis 2 /  a slot beyond the axes is "no_param" and zeros
//   1476     60   reserved, zeros
//   1536      4   count of values (int32)
//   1540  8 count values, axis 0 fastest
//
// The nodes are not stored: a reader rebuilds them from n, nmin, min, max,
// nmax and the distribution, so the round trip gives the same nodes and the
// same values bit for bit. A reader accepts exactly this layout: every count
// and text is checked against the table's axes (message 18 with the path and
// the offset of the first bad field), and a table that fails to load leaves
// nothing behind in the registry.
//
// Other engine's file (native byte order, lengths uint32): name length
// (below 1700) and name, one of the twelve table names; per axis its name
// length and name ("p", "T", "r", "epsilon" or the full axis name), n, min,
// max (doubles) and n uniformly spaced nodes; the count (the product of the
// two n) and the values, axis 0 fastest. Such a table gets ten extra nodes on
// each side of both axes, whose values repeat the nearest stored value.
#include <cstdint>
#include <string>
#include <vector>

#include "gas/hype_table.h"

inline constexpr std::int64_t HYPE_BIN_VALUE_OFFSET = 1536;
inline constexpr std::size_t HYPE_BIN_TEXT = 256;
inline constexpr std::size_t HYPE_BIN_AXIS = 316;

char* hype_table_bin_path(const char* folder, const char* name);
void hype_table_bin_path_free(char* path);

// The bytes of a table's own file; empty after a message when a text does
// not fit its field.
std::vector<unsigned char> hype_table_bin_image(const hype_table_t* table);
// Writes the own file under a temporary name and renames it when complete.
int hype_table_export_bin(const hype_table_t* table);

// Creates table `name` from its own file in folder `key`: 1 when read.
int hype_table_read_bin(const char* name, const char* key, const char* type);
// The same for a species table: 1 when read or when the folder holds no file
// of it (species tables are optional), 0 when a file is there but broken.
int hype_table_read_bin_optional(const char* name, const char* key, const char* type);

hype_table_t* read_outer_table_bin(const char* path, const char* key, const char* type);

// The reuse check of a table about to be computed: 1 when its stored file
// holds a table of the same distribution, composition and axes.
int hype_table_bin_matches(const hype_table_t* table);
int hype_table_load_values(hype_table_t* table);

// Reports a file cut short (at_end) or a failed read.
void hype_read_failed(int at_end);
