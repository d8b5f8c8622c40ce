#pragma once
// Debugging dumps of the whole cell storage of every zone.
//
// Run-time dumps, switched on by environment variables whose value is the
// file prefix, on the finite-volume ranks only:
//   KAVEX_DUMP_LOAD  read once at set-up (own cells of every present slot)
//   KAVEX_DUMP_TEST  compared once, in the first stage of the run
//   KAVEX_DUMP_SAVE  written once at the end of a successful run
// One file per rank, zone and present slot, "<prefix>-rank-R-zone-Z-p-S.bin":
// the slot's values as native doubles, no header; a saved file holds every
// cell of the zone (own, halo, ghost), loading and testing use the own cells.
//
// Every operation is collective over the rank's designation and returns the
// agreed flag: a file that cannot be opened (message 14), is short (16) or
// cannot be written (17), and a test that finds a difference, stop every
// rank cleanly instead of ending one of them. A saved file appears complete
// or not at all.
//
// Tagged dumps are for developers to call while debugging (nothing in the
// program calls them): "cellpack_dump_<tag>_<a%06u>_<b>_<c>_<slot>.dat" with
// the tag extended by "-rank-R-zone-Z", so that zones and ranks never share a
// file; every cell of the zone.
#include <cstdint>

#include "core/status.h"

success_t solver_dump_cell_pack_load();
success_t solver_dump_cell_pack_save();
// Prints "comparing to dump: <file> equal" (or "NOT equal") per file.
success_t solver_dump_cell_pack_test();

// The loop runs the test once: a pending flag, set at start, cleared when
// the first stage starts (whether the variable is set or not).
int solver_dump_test_pending();
void solver_dump_test_done();

int dump_cell_pack_save(const char* tag, std::uint32_t a, std::uint32_t b, std::uint32_t c);
// Prints "CELLPACK DUMP <file> IS OK", or for the first differing cell k
// "CELLPACK DUMP <file> IS ==NOT== OK : k impl <current> buffer <stored> % <relative %>";
// slots whose bytes differ only in the sign of a zero print neither. 0 when
// a file is missing, short or different (on every rank).
int dump_cell_pack_test(const char* tag, std::uint32_t a, std::uint32_t b, std::uint32_t c);
