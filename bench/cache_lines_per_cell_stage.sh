#!/bin/bash
# The memory traffic of the explicit stage, counted by a cache model rather
# than timed: the whole finite-volume loop of bench_solver_sod on a 20 000-cell
# part (the part of one rank of the 640k box on 32 ranks) runs on one rank
# under callgrind with a 2 MiB last-level cache (a core's share of this
# host's), collecting inside the loop only. Printed are the last-level misses
# (instruction and data, read and write) and their number per cell-stage: the
# 64-byte lines one stage of one cell brings from memory. The count is
# deterministic: the same build gives the same figure on a loaded machine.
# With PER_KERNEL=1 the misses of the heaviest functions follow, per
# cell-stage.
#
#   bash bench/cache_lines_per_cell_stage.sh            # 50 x 20 x 20 hexahedra, 4 steps of 3 stages
#
# Settings by environment: NX NY NZ (50 20 20), STEPS (4: the figure depends
# a little on the steps, since the first iteration's set-up work is in the
# loop; keep 4 for comparisons), BUILD (the build folder, build; a Release
# build), WORK (scratch folder; by default a new one under /tmp, removed at
# the end), EXTRA (more words for bench_solver_sod, e.g. "ausm" or "eqb").
set -u
HERE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$HERE/build}
NX=${NX:-50} NY=${NY:-20} NZ=${NZ:-20} STEPS=${STEPS:-4}
BENCH=$BUILD/bench/bench_solver_sod
if [ ! -x "$BENCH" ]; then echo "cache_lines_per_cell_stage: no $BENCH (a Release build first)" >&2; exit 1; fi
if ! command -v valgrind > /dev/null; then echo "cache_lines_per_cell_stage: no valgrind" >&2; exit 1; fi
if [ -z "${WORK:-}" ]; then
  WORK=$(mktemp -d -t kavex-lines-XXXXXX) || { echo "cache_lines_per_cell_stage: no scratch folder" >&2; exit 1; }
  trap 'rm -rf "$WORK"' EXIT
fi
mkdir -p "$WORK" || exit 1
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
OUT=$WORK/callgrind.out LOG=$WORK/callgrind.log
# shellcheck disable=SC2086
if ! valgrind --tool=callgrind --cache-sim=yes --LL=2097152,16,64 --D1=32768,8,64 --I1=32768,8,64 \
    --toggle-collect='solver_finite_volume_loop*' --callgrind-out-file="$OUT" \
    "$BENCH" "$WORK/grid" "$NX" "$NY" "$NZ" "$STEPS" ${EXTRA:-} > "$LOG" 2>&1; then
  echo "cache_lines_per_cell_stage: the bench failed; its output:" >&2
  tail -20 "$LOG" >&2
  exit 1
fi
misses=$(sed -n 's/.*LL misses: *\([0-9,]*\).*/\1/p' "$LOG" | tr -d ,)
if [ -z "$misses" ]; then echo "cache_lines_per_cell_stage: no LL misses in $LOG" >&2; exit 1; fi
cell_stages=$((NX * NY * NZ * STEPS * 3))
echo "LL misses $misses over $cell_stages cell-stages ($NX x $NY x $NZ, $STEPS steps${EXTRA:+, $EXTRA})"
awk -v m="$misses" -v n="$cell_stages" 'BEGIN { printf "lines per cell-stage %.2f\n", m / n }'
if [ "${PER_KERNEL:-0}" = 1 ]; then
  callgrind_annotate --show=DLmr,DLmw,ILmr --sort=DLmr "$OUT" 2> /dev/null |
    awk -v n="$cell_stages" '/^ *[0-9,.]+ / && /\?\?\?:/ {
      line = $0; gsub(/\([ 0-9.%]*\)/, "", line); split(line, v, " ")
      r = v[1]; gsub(",", "", r); w = v[2]; gsub(",", "", w); if (w == ".") w = 0; if (r == ".") r = 0
      name = line; sub(/.*\?\?\?:/, "", name); sub(/ \[.*/, "", name)
      if (r + w > 0.005 * n) printf "  %6.2f read %5.2f write  %s\n", r / n, w / n, substr(name, 1, 110)
    }'
fi
