#include "numerics/numutil_util.h"

#include <cstdio>

std::int8_t g_numutil_flag = 0;

namespace {

template <int Drop>
inline void vec5_drop(double* out, const double* in)
{
  int o = 0;
  for (int i = 0; i < 5; ++i)
    if (i != Drop) out[o++] = in[i];
}

template <int Drop>
inline void mat5_drop(double* out, const double* in)
{
  int o = 0;
  for (int i = 0; i < 5; ++i) {
    if (i == Drop) continue;
    for (int j = 0; j < 5; ++j)
      if (j != Drop) out[o++] = in[5 * i + j];
  }
}

const char* bytes_text(char* buffer, std::size_t size, std::uint64_t n)
{
  constexpr std::uint64_t kKB = 1024, kMB = kKB * kKB, kGB = kMB * kKB;
  const double v = static_cast<double>(n);
  if (n < kKB)
    std::snprintf(buffer, size, "%.3e [Bytes]", v);
  else if (n < kMB)
    std::snprintf(buffer, size, "%.3e[KB]", v / static_cast<double>(kKB));
  else if (n >= kGB)
    std::snprintf(buffer, size, "%.3e[GB]", v / static_cast<double>(kGB));
  else
    std::snprintf(buffer, size, "%.3e[MB]", v / static_cast<double>(kMB));
  return buffer;
}

char g_bytes_text[100];
char g_bytes_text_alt[100];

}  // namespace

void numutil_vec5_drop_1(double* out, const double* in) { vec5_drop<1>(out, in); }
void numutil_vec5_drop_2(double* out, const double* in) { vec5_drop<2>(out, in); }
void numutil_vec5_drop_3(double* out, const double* in) { vec5_drop<3>(out, in); }
void numutil_mat5_drop_1(double* out, const double* in) { mat5_drop<1>(out, in); }
void numutil_mat5_drop_2(double* out, const double* in) { mat5_drop<2>(out, in); }
void numutil_mat5_drop_3(double* out, const double* in) { mat5_drop<3>(out, in); }

const char* numutil_bytes_text(std::uint64_t n) { return bytes_text(g_bytes_text, sizeof g_bytes_text, n); }

const char* numutil_bytes_text_alt(std::uint64_t n)
{
  return bytes_text(g_bytes_text_alt, sizeof g_bytes_text_alt, n);
}

int numutil_return_true() { return 1; }

void numutil_release() {}

void numutil_trace_label(const char*) {}

void numutil_flag_set() { g_numutil_flag = 1; }

void numutil_flag_clear() { g_numutil_flag = 0; }
