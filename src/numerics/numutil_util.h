#pragma once
// Two-dimensional reductions of the mean-flow blocks, byte-count texts and
// the toolkit's hooks. The zeroing kernels of absent fluxes and sources, which
// take the zone task context, are in system/numutil_kernels.h.
#include <cstdint>

// In two dimensions the momentum component of the missing axis (position 1,
// 2 or 3 of the five-component state, for grids flat in x, y or z) is left
// out of the vectors and blocks handed to PETSc; the others keep their order.
void numutil_vec5_drop_1(double* out, const double* in);
void numutil_vec5_drop_2(double* out, const double* in);
void numutil_vec5_drop_3(double* out, const double* in);
void numutil_mat5_drop_1(double* out, const double* in);
void numutil_mat5_drop_2(double* out, const double* in);
void numutil_mat5_drop_3(double* out, const double* in);

// n as "%.3e [Bytes]", "%.3e[KB]", "%.3e[MB]" or "%.3e[GB]", in a static
// buffer that the next call overwrites; the _alt twin has its own buffer, so
// that two sizes can appear in one message.
const char* numutil_bytes_text(std::uint64_t n);
const char* numutil_bytes_text_alt(std::uint64_t n);

// Start-up step of the toolkit (it has nothing to prepare) and its release.
int numutil_return_true();
void numutil_release();

// Label of a traced section of the solver; no tracer is attached.
void numutil_trace_label(const char* label);

// A one-byte flag the solver clears when its loop ends.
extern std::int8_t g_numutil_flag;
void numutil_flag_set();
void numutil_flag_clear();
