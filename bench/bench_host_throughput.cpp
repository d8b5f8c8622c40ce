// What the machine gives every rank when all ranks compute at once: each
// rank runs the same fixed work, starting together, and rank 0
// prints the fastest, median and slowest rank's seconds.
//
//   arithmetic  independent multiply-add chains on doubles (ten of four-wide
//               fused multiply-adds where the processor has them, as the
//               solver's kernels use; sixteen scalar ones elsewhere), bound by
//               the core's floating-point throughput (no memory traffic);
//   chain       one dependent multiply-add chain, bound by latency alone;
//   triad       a[i] = b[i] + s c[i] over 3 x 16 MiB per rank, bound by
//               memory bandwidth.
//
// The work of a step of the flow solver is bound by throughput, so the
// slowest rank's time on 8 ranks over that on 32 (bound to cores both) is
// the best parallel efficiency from 8 to 32 ranks such work can reach on
// this machine, communication left out. With pieces > 1 the work is cut
// into that many equal pieces with a barrier after each, as a run's stages
// are: a rank slowed for a moment then holds up all the others.
//
//   mpiexec -n 8 --bind-to core ./build/bench/bench_host_throughput [arithmetic|chain|triad] [rounds] [pieces]
#include <mpi.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KAVEX_BENCH_FUSED 1
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/parallel_wait.h"
#include "bench_clock.h"

namespace {

using bench::now;

// Keeps the compiler from folding the work away.
volatile double g_sink = 0.0;
volatile double g_scale = 0.9999999;
volatile double g_shift = 1e-7;

constexpr int kChains = 16;

void arithmetic(long rounds)
{
  const double m = g_scale, c = g_shift;
  double a[kChains];
  for (int i = 0; i < kChains; ++i) a[i] = 1.0 + i * 1e-9;
  for (long k = 0; k < rounds; ++k)
    for (double& x : a) x = x * m + c;
  double s = 0.0;
  for (double x : a) s += x;
  g_sink = s;
}

#ifdef KAVEX_BENCH_FUSED
__attribute__((target("avx2,fma"))) void arithmetic_fused(long rounds)
{
  const __m256d m = _mm256_set1_pd(g_scale), c = _mm256_set1_pd(g_shift);
  constexpr int vectors = 10;
  __m256d a[vectors];
  for (int i = 0; i < vectors; ++i) a[i] = _mm256_set1_pd(1.0 + i * 1e-9);
  // Four doubles a vector and two flops a fused step: as many flops a round as
  // the scalar form's sixteen chains take in two rounds and a half.
  for (long k = 0; k < rounds * 2 / 5; ++k)
    for (__m256d& x : a) x = _mm256_fmadd_pd(x, m, c);
  double s = 0.0;
  for (const __m256d& x : a) {
    alignas(32) double v[4];
    _mm256_store_pd(v, x);
    s += v[0] + v[1] + v[2] + v[3];
  }
  g_sink = s;
}
#endif

// Four dependent steps a round of the others' sixteen chains.
void chain(long rounds)
{
  const double m = g_scale, c = g_shift;
  double x = 1.0;
  for (long k = 0; k < rounds * kChains / 4; ++k) x = x * m + c;
  g_sink = x;
}

// The triad's arrays, made before the timing starts.
struct triad_arrays_t {
  std::vector<double> a, b, c;
};
triad_arrays_t g_triad;

void triad_arrays()
{
  constexpr std::size_t n = std::size_t{16} << 17;  // 16 MiB of doubles per array
  g_triad = {std::vector<double>(n, 0.0), std::vector<double>(n, 1.0), std::vector<double>(n, 2.0)};
}

void triad(long rounds)
{
  std::vector<double>&a = g_triad.a, &b = g_triad.b;
  const std::vector<double>& c = g_triad.c;
  const std::size_t n = a.size();
  const double s = g_scale;
  // Each round reads what the last one wrote, so no round can be left out.
  for (long k = 0; k < rounds; ++k) {
    for (std::size_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
    a.swap(b);
  }
  g_sink = b[n / 2];
}

}  // namespace

int main(int argc, char** argv)
{
  if (MPI_Init(&argc, &argv) != MPI_SUCCESS) return 1;
  int rank = 0, ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  const std::string kind = argc > 1 ? argv[1] : "arithmetic";
  void (*arithmetic_here)(long) = arithmetic;
#ifdef KAVEX_BENCH_FUSED
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) arithmetic_here = arithmetic_fused;
#endif
  void (*work)(long) = kind == "arithmetic" ? arithmetic_here
                       : kind == "chain"    ? chain
                       : kind == "triad"    ? triad
                                            : nullptr;
  char* end = nullptr;
  const long rounds = argc > 2 ? std::strtol(argv[2], &end, 10) : (kind == "triad" ? 100 : 400000000L);
  const bool rounds_read = argc <= 2 || *end == '\0';
  const long pieces = argc > 3 ? std::strtol(argv[3], &end, 10) : 1;
  const bool pieces_read = argc <= 3 || *end == '\0';
  if (!work || !rounds_read || !pieces_read || rounds <= 0 || pieces <= 0 || pieces > rounds) {
    if (rank == 0)
      std::fprintf(stderr, "usage: bench_host_throughput [arithmetic|chain|triad] [rounds > 0] [pieces, 1 to rounds]\n");
    MPI_Finalize();
    return 1;
  }

  if (work == triad) triad_arrays();
  MPI_Barrier(MPI_COMM_WORLD);
  const double t0 = now();
  // In pieces, every rank waits for the slowest after each, as the ranks of
  // a run do after every stage, and in the same way: a rank that waits
  // yields its core, then sleeps (mpi_wait_request).
  for (long p = 0; p < pieces; ++p) {
    work(rounds / pieces + (p < rounds % pieces ? 1 : 0));
    if (pieces == 1) continue;
    MPI_Request barrier = MPI_REQUEST_NULL;
    if (MPI_Ibarrier(MPI_COMM_WORLD, &barrier) != MPI_SUCCESS || mpi_wait_request(&barrier) != MPI_SUCCESS) {
      std::fprintf(stderr, "bench_host_throughput: the barrier after piece %ld failed\n", p);
      MPI_Abort(MPI_COMM_WORLD, 1);
    }
  }
  const double mine = now() - t0;
  std::vector<double> all(static_cast<std::size_t>(ranks));
  if (MPI_Gather(&mine, 1, MPI_DOUBLE, all.data(), 1, MPI_DOUBLE, 0, MPI_COMM_WORLD) != MPI_SUCCESS) {
    std::fprintf(stderr, "bench_host_throughput: gathering the times failed\n");
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  if (rank == 0) {
    std::sort(all.begin(), all.end());
    std::printf("%s on %d ranks in %ld pieces: seconds per rank fastest %.3f median %.3f slowest %.3f\n", kind.c_str(),
                ranks, pieces, all.front(), all[all.size() / 2], all.back());
  }
  MPI_Finalize();
  return 0;
}
