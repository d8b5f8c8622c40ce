#pragma once
// FieldView unstructured grid and solution files, version 3.0: native byte
// order, 32-bit integers, 32-bit floats, no record markers.
//
// Grid file:  66051 | "FIELDVIEW" in 80 bytes | 3 0 1 0 | 1 (grids) | B |
//             B x (0, 1, name in 80 bytes) | 1001 N | x[N] y[N] z[N] |
//             per boundary condition b with faces: 1002 b+1 F, F x 4 node
//             numbers (a triangle ends in 0) |
//             1003 ntet nhex nprism npyr | elements: tetrahedra, pyramids,
//             prisms, hexahedra, each a header (kind << 18) and its node
//             numbers in FieldView's order.
// Solution:   66051 | "FIELDVIEW" | 3 0 2 0 | time 0, Mach, alpha, Re 0 as
//             floats | 1 | V | V names in 80 bytes | 0 | 1001 N | 1004 |
//             V x N floats, variable by variable | 1006.
// Node numbers are zone node indices plus 1.
#include <cstdint>
#include <string>

struct zone_t;
struct zone_worker_t;
struct plot_t;
struct output_staged_t;

// 1 when written and renamed into place (with a staged list: left staged
// in it, output/output_file.h); 0 after message 14, 17 or 32 (a cell of no
// FieldView kind), leaving no file under path.
int uns_fvuns_grid_write(const std::string& path, const zone_t* zone, int include_neig,
                         output_staged_t* staged = nullptr);
int uns_fvuns_solution_write(const zone_worker_t* worker, const plot_t* plot, const std::string& path, double mach,
                             double alpha, output_staged_t* staged = nullptr);

// The node positions FieldView's element of each kind lists, in the
// cell's own node order.
inline constexpr int kFvunsTetra[4] = {0, 1, 2, 3};
inline constexpr int kFvunsPyramid[5] = {0, 3, 2, 1, 4};
inline constexpr int kFvunsPrism[6] = {0, 3, 4, 1, 5, 2};
inline constexpr int kFvunsHexa[8] = {0, 1, 3, 2, 4, 5, 7, 6};
