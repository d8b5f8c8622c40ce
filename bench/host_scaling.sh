#!/bin/bash
# The parallel efficiency from FEW to MANY ranks (bound to cores) that the
# machine itself leaves a code whose work is floating-point arithmetic, a
# dependent chain, or memory streams (bench_host_throughput), with no
# communication at all: a ceiling for the solver's own efficiency on the
# same ranks. ROUNDS runs of each; printed per kind, the median over the
# runs of few/many for the median rank and for the slowest.
#
#   BUILD=build bash bench/host_scaling.sh [few many]   # default: 8 32
set -u
HERE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$HERE/build}
FEW=${1:-8} MANY=${2:-32} ROUNDS=${ROUNDS:-3}
BENCH=$BUILD/bench/bench_host_throughput
if [ ! -x "$BENCH" ]; then echo "host_scaling: no $BENCH (a Release build first)" >&2; exit 1; fi
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# About two seconds a run on one core of this machine.
declare -A WORK=([arithmetic]=4000000000 [chain]=400000000 [triad]=500)
for kind in arithmetic chain triad; do
  lines=""
  for round in $(seq 1 "$ROUNDS"); do
    for np in "$FEW" "$MANY"; do
      out=$(mpiexec -n "$np" --bind-to core "$BENCH" "$kind" "${WORK[$kind]}" 2>&1) || { echo "$out" >&2; exit 1; }
      echo "$out"
      lines+="$out"$'\n'
    done
  done
  python3 - "$FEW" "$MANY" "$kind" <<PY
import re, statistics, sys
few, many, kind = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
runs = {}
for m in re.finditer(r"on (\d+) ranks: .*median ([0-9.]+) slowest ([0-9.]+)", """$lines"""):
    runs.setdefault(int(m.group(1)), []).append((float(m.group(2)), float(m.group(3))))
med = statistics.median(a[0] / b[0] for a, b in zip(runs[few], runs[many]))
slow = statistics.median(a[1] / b[1] for a, b in zip(runs[few], runs[many]))
print(f"{kind}: efficiency from {few} to {many} ranks {100 * med:.0f} % (median rank), {100 * slow:.0f} % (slowest rank)")
PY
done
