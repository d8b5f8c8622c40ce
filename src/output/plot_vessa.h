#pragma once
// The own plot format ("VESSA-G"): sequential records, each framed by its
// 4-byte length before and after; native byte order, 32-bit integers,
// 64-bit reals.
//
// Both files:  [10] "VESSA-G   " | [12] 50462976 4 8 (byte-order mark,
//              widths) | [8] 1 0 (version)
// Grid file:   [20] B N T F C | [80 B] boundary names, 80 bytes each |
//              [24 N] x y z per node | F records [28]: nodes 0..3 (a
//              triangle repeats its third), boundary index or 4294967295,
//              first cell, second cell | T records [24]: the cell's faces,
//              the last repeated once, the rest 4294967295.
// Solution:    [8] V N | [80 V] item texts | [8 N V] values node by node,
//              within a node item by item.
// T counts every cell of the zone (ghosts included), C the selected ones
// (own, or own and halo). Indices are 0-based zone indices.
#include <string>

struct zone_t;
struct zone_worker_t;
struct plot_t;
struct output_staged_t;

// 1 when written and renamed into place (with a staged list: left staged
// in it, output/output_file.h); 0 after message 14 or 17.
int uns_vessa_grid_write(const std::string& path, const zone_t* zone, int include_neig,
                         output_staged_t* staged = nullptr);
int uns_vessa_solution_write(const zone_worker_t* worker, const plot_t* plot, const std::string& path,
                             output_staged_t* staged = nullptr);
