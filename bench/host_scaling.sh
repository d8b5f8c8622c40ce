#!/bin/bash
# The parallel efficiency from FEW to MANY ranks (bound to cores) that the
# machine itself leaves a code whose work is floating-point arithmetic, a
# dependent chain, or memory streams (bench_host_throughput), with no
# communication at all: a ceiling for the solver's own efficiency on the
# same ranks. Each kind runs whole, and cut into PIECES pieces with a
# barrier after each, as a run's stages are (30 pieces of about 70 ms, as
# the stages of Sod's 5.1M-cell box on 32 ranks). ROUNDS runs of each;
# printed per kind, the median over the runs of few/many: whole, for the
# median rank and for the slowest; in pieces.
#
#   BUILD=build bash bench/host_scaling.sh [few many]   # default: 8 32
set -u
HERE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$HERE/build}
FEW=${1:-8} MANY=${2:-32} ROUNDS=${ROUNDS:-3} PIECES=${PIECES:-30}
BENCH=$BUILD/bench/bench_host_throughput
if [ ! -x "$BENCH" ]; then echo "host_scaling: no $BENCH (a Release build first)" >&2; exit 1; fi
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# About two seconds a run on one core of this machine.
declare -A WORK=([arithmetic]=4000000000 [chain]=400000000 [triad]=500)
for kind in arithmetic chain triad; do
  lines=""
  for round in $(seq 1 "$ROUNDS"); do
    for pieces in 1 "$PIECES"; do
      for np in "$FEW" "$MANY"; do
        out=$(mpiexec -n "$np" --bind-to core "$BENCH" "$kind" "${WORK[$kind]}" "$pieces" 2>&1) || { echo "$out" >&2; exit 1; }
        echo "$out"
        lines+="$out"$'\n'
      done
    done
  done
  echo "$lines" | python3 -c '
import re, statistics, sys
few, many, kind, pieces = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
runs = {}
for m in re.finditer(r"on (\d+) ranks in (\d+) pieces: .*median ([0-9.]+) slowest ([0-9.]+)", sys.stdin.read()):
    runs.setdefault((int(m.group(1)), int(m.group(2))), []).append((float(m.group(3)), float(m.group(4))))
def eff(p, k):
    return 100 * statistics.median(a[k] / b[k] for a, b in zip(runs[(few, p)], runs[(many, p)]))
print(f"{kind}: efficiency from {few} to {many} ranks {eff(1, 0):.0f} % (median rank), {eff(1, 1):.0f} % (slowest rank), "
      f"{eff(pieces, 1):.0f} % in {pieces} pieces")
' "$FEW" "$MANY" "$kind" "$PIECES"
done
