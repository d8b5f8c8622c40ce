#pragma once
// The implicit operator of one system in one zone: what a stage's first
// sweep assembles and the later sweeps, the linear residual and the PETSc
// fill of the stage read. It belongs to the zone's kernel-array set of the
// system (`kernel_array_set_t::implicit`), is made at the first assembly
// and released with the zone; the system layer (system/sys_uns_implicit.h)
// fills and reads it.
//
// Blocks are row-major n x n (n the system's equations). The assembly's
// scratch holds the outputs of one kernel call, at most `chunk` cells or
// faces of a batch; it is sized when the record is made.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/kernel_forms.h"

struct kernel_array_set_t;

struct zone_implicit_t {
  std::uint32_t n = 0;         // equations per cell
  std::uint32_t chunk = 0;     // cells or faces per kernel call of the assembly
  std::uint32_t nown = 0;      // rows: the own cells when last assembled
  std::int32_t dropped = -1;   // the equation left out of the solve, or -1
  bool factored = false;       // the diagonal factors belong to the blocks
  std::vector<double> diag;    // n x n per own cell
  std::vector<double> factor;  // per own cell, LU factor of the kept rows and columns of its diagonal block
  std::vector<int> pivot;      // n per own cell
  std::vector<double> off;     // 2 n x n per face: the block in the row of its first cell, then of its second
  // For a system that corrects the totals of its increments (the totals of
  // a stage's increments, system/sys_uns_implicit.h): per own and halo cell
  // the sum of the neighbour blocks of the own rows in its column, n x n
  // each; else empty.
  std::vector<double> column;
  // The matrix-free sweep: its diagonal (n per own cell) and the face
  // kernel of each side (2 per face: of the first cell, of the second).
  std::vector<double> diag_vector;
  std::vector<zone_kernel_f> sides;
  std::vector<double> scratch_0, scratch_1;  // chunk x n x n each
};

// The record of a zone's system (made, with its scratch, for n equations when
// it has none or one of another n); null after message 6 when memory runs out.
zone_implicit_t* zone_implicit_of(kernel_array_set_t* set, std::uint32_t n);
// Releases the record; the set then has none.
void zone_implicit_release(kernel_array_set_t* set);
// Bytes the record keeps, scratch included.
std::size_t zone_implicit_bytes(const zone_implicit_t* record);
