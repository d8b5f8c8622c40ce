#!/bin/bash
# Kavex's explicit Runge-Kutta stage beside the peer's flux evaluation
# (rhoCentralFoam) on Sod's box, in one run of the machine. For every rank
# count, ROUNDS rounds each run Kavex's bench_solver_sod and then the peer's
# script, bound alike (to cores on several ranks, not at all on one).
# Printed are every run with the load average before it, then per rank
# count the best and median microseconds per cell and stage (Kavex) or step
# (peer), times the ranks, and their ratios: once by Kavex's wall time, once
# by its rank 0's processor time, which is what the peer's figure counts of
# its master ("ExecutionTime"; the two differ on a loaded machine).
#
#   PEER_DIR=/path/to/of-sod bash bench/side_by_side_sod.sh [ranks ...]   # default ranks: 1 8 32
#
# Settings by environment: NX NY NZ (400 40 40), ROUNDS (3), STEPS (Kavex's
# physical steps of three stages, 10), PEER_STEPS (20; the peer leaves out
# its first five), PEER_DT (1e-7), BUILD (the build folder, build), WORK
# (scratch folder; by default a new one under /tmp, removed at the end). The
# peer is only run, never built against: see its README.
set -u
HERE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$HERE/build}
PEER_DIR=${PEER_DIR:-$HERE/../shared/peers/of-sod}
NX=${NX:-400} NY=${NY:-40} NZ=${NZ:-40}
ROUNDS=${ROUNDS:-3} STEPS=${STEPS:-10} PEER_STEPS=${PEER_STEPS:-20} PEER_DT=${PEER_DT:-1e-7}
RANKS=("$@")
[ ${#RANKS[@]} -eq 0 ] && RANKS=(1 8 32)
BENCH=$BUILD/bench/bench_solver_sod
if [ ! -x "$BENCH" ]; then echo "side_by_side_sod: no $BENCH (a Release build first)" >&2; exit 1; fi
if [ ! -f "$PEER_DIR/run.sh" ]; then echo "side_by_side_sod: no peer script at $PEER_DIR/run.sh (set PEER_DIR)" >&2; exit 1; fi
# The grids of a 640k box take a few hundred MB per rank count: a scratch
# folder of our own making goes when the script ends, however it ends.
if [ -z "${WORK:-}" ]; then
  WORK=$(mktemp -d -t kavex-side-XXXXXX) || { echo "side_by_side_sod: no scratch folder" >&2; exit 1; }
  trap 'rm -rf "$WORK"' EXIT
fi
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
RESULTS=$WORK/results.txt
if ! mkdir -p "$WORK" || ! : > "$RESULTS"; then echo "side_by_side_sod: cannot write $RESULTS" >&2; exit 1; fi
load() { cut -d' ' -f1 /proc/loadavg; }

for np in "${RANKS[@]}"; do
  for round in $(seq 1 "$ROUNDS"); do
    l=$(load)
    # Bound as the peer's script binds its ranks: to cores on several ranks, not at all on one.
    bind=core
    [ "$np" = 1 ] && bind=none
    out=$(mpiexec -n "$np" --oversubscribe --bind-to $bind "$BENCH" "$WORK/kavex-$np" "$NX" "$NY" "$NZ" "$STEPS" 2>&1)
    us=$(echo "$out" | sed -n 's/.*time per cell-stage x ranks *\([0-9.]*\) us.*/\1/p')
    cpu=$(echo "$out" | sed -n "s/.*the same by rank 0's CPU time *\([0-9.]*\) us.*/\1/p")
    mem=$(echo "$out" | sed -n "s/.*solver's peak memory per cell *\([0-9.]*\) bytes.*/\1/p")
    echo "kavex np=$np round=$round load=$l us=${us:-failed} cpu_us=${cpu:-?} solver_peak_B_per_cell=${mem:-?}" | tee -a "$RESULTS"
    l=$(load)
    # The peer's script makes its case folder with mktemp and leaves it: under
    # our scratch folder, so that it goes with it.
    mkdir -p "$WORK/peer"
    out=$(TMPDIR=$WORK/peer bash "$PEER_DIR/run.sh" "$NX" "$NY" "$NZ" "$np" "$PEER_STEPS" "$PEER_DT" 2>&1)
    rm -rf "$WORK/peer"
    us=$(echo "$out" | sed -n 's/.*us\/cell-step\/core=\([0-9.eE+-]*\).*/\1/p')
    rss=$(echo "$out" | sed -n 's/.*maxRSS_kB=\([0-9]*\).*/\1/p')
    echo "peer  np=$np round=$round load=$l us=${us:-failed} maxRSS_kB=${rss:-?}" | tee -a "$RESULTS"
  done
done

python3 - "$RESULTS" "$NX" "$NY" "$NZ" <<'PY'
import re, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    m = re.match(r'(\w+)\s+np=(\d+) round=\d+ load=\S+ us=([0-9.eE+-]+)', line)
    if m:
        runs.setdefault((int(m.group(2)), m.group(1)), []).append(float(m.group(3)))
    m = re.match(r'kavex\s+np=(\d+) .* cpu_us=([0-9.eE+-]+)', line)
    if m:
        runs.setdefault((int(m.group(1)), 'kavex_cpu'), []).append(float(m.group(2)))
cells = int(sys.argv[2]) * int(sys.argv[3]) * int(sys.argv[4])
print(f"\n{cells} cells; us per cell-stage (Kavex) and per cell-step (peer), times the ranks")
print(f"{'ranks':>5} {'Kavex best':>10} {'median':>8} {'peer best':>10} {'median':>8} {'ratio best':>10} {'median':>8} {'Kavex M cell-stages/s best':>27}")
for np in sorted({k[0] for k in runs}):
    k, p = runs.get((np, 'kavex'), []), runs.get((np, 'peer'), [])
    if not k or not p:
        continue
    kb, km, pb, pm = min(k), statistics.median(k), min(p), statistics.median(p)
    print(f"{np:>5} {kb:>10.3f} {km:>8.3f} {pb:>10.3f} {pm:>8.3f} {kb / pb:>10.2f} {km / pm:>8.2f} {np / kb:>27.1f}")
# The peer's figure is its master's processor time ("ExecutionTime"), which a
# loaded machine leaves lower than the wall time: Kavex's rank 0 counted alike.
print("\nthe same with Kavex's rank 0 processor time, as the peer counts its master's")
for np in sorted({k[0] for k in runs}):
    k, p = runs.get((np, 'kavex_cpu'), []), runs.get((np, 'peer'), [])
    if not k or not p:
        continue
    kb, km, pb, pm = min(k), statistics.median(k), min(p), statistics.median(p)
    print(f"{np:>5} {kb:>10.3f} {km:>8.3f} {pb:>10.3f} {pm:>8.3f} {kb / pb:>10.2f} {km / pm:>8.2f}")
PY
