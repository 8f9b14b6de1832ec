#!/usr/bin/env bash
# Frame costs in one run, for one build or several side by side (e.g. before and after a
# change): instructions per frame under callgrind and wall time per frame natively, for
# the title screen against the bare engine, a game left to itself, the heavy scene, and
# splats against raw 512x512 render-target copies. Needs a display (run it under xvfb-run).
#
#   xvfb-run -a -s "-screen 0 1024x768x24" bench/frame-costs.sh build [other-build ...]
#
# FRAME_COSTS_SCENES="heavy bare" measures only the scenes named, in that order;
# FRAME_COSTS_WALL=0 leaves out the native wall times (on a busy machine they say little).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 build-dir [build-dir ...]" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# name  program  scene  counted frames under callgrind  warm-up  frames timed natively
runs=(
  "title     FrameBench    title      20 10  200"
  "bare      BareRoomBench title      20 10  200"
  "play      FrameBench    play       10 60  200"
  "heavy     FrameBench    heavy       3 300 200"
  "splats0   FrameBench    splats:0   10 5   200"
  "splats20  FrameBench    splats:20  10 5   200"
  "copies20  FrameBench    copies:20  10 5   200"
)

# Instructions per counted frame. llvmpipe rasterises on the calling thread here, so the
# count is the same from run to run.
instructions() {
  local program=$1 scene=$2 frames=$3 warmup=$4 out="$scratch/cg.$RANDOM"
  LP_NUM_THREADS=0 valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
    "$program" "$scene" "$frames" "$warmup" >/dev/null 2>"$out.log"
  awk -v n="$frames" '/^totals:/ { printf "%.1f", $2 / n / 1e6 }' "$out"
}

# Median wall milliseconds per frame over the timed frames, llvmpipe on its usual threads.
wall() {
  local program=$1 scene=$2 frames=$3 warmup=$4
  "$program" "$scene" "$frames" "$warmup" | sed -n 's/.*wall p50 \([0-9.]*\) ms, p99 \([0-9.]*\) ms.*/\1 \2/p'
}

# The runs chosen, in the order given.
if [ -n "${FRAME_COSTS_SCENES:-}" ]; then
  chosen=()
  for want in $FRAME_COSTS_SCENES; do
    found=
    for entry in "${runs[@]}"; do
      read -r name _ <<<"$entry"
      [ "$name" = "$want" ] && { chosen+=("$entry"); found=1; }
    done
    [ -n "$found" ] || { echo "$0: no scene '$want'" >&2; exit 2; }
  done
  runs=("${chosen[@]}")
fi

declare -A ir p50 p99
for entry in "${runs[@]}"; do
  read -r name program scene counted warmup timed <<<"$entry"
  for build in "$@"; do
    exe="$build/bench/$program"
    ir[$build,$name]=$(instructions "$exe" "$scene" "$counted" "$warmup")
    p50[$build,$name]=-
    p99[$build,$name]=-
    if [ "${FRAME_COSTS_WALL:-1}" != 0 ]; then
      read -r p50[$build,$name] p99[$build,$name] < <(wall "$exe" "$scene" "$timed" "$warmup")
    fi
    echo "measured $name in $build: ${ir[$build,$name]} M instructions/frame, p50 ${p50[$build,$name]} ms" >&2
  done
done

measured() { [ -n "${ir[$1,$2]:-}" ]; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 == a && b > 0) printf "%.3f", a / b; else printf "-" }'; }
diff_per() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.2f", (a - b) / n }'; }

for build in "$@"; do
  echo "== $build"
  printf "%-10s %14s %10s %10s\n" scene "M instr/frame" "p50 ms" "p99 ms"
  for entry in "${runs[@]}"; do
    read -r name _ <<<"$entry"
    printf "%-10s %14s %10s %10s\n" "$name" "${ir[$build,$name]}" "${p50[$build,$name]}" "${p99[$build,$name]}"
  done
  for scene in title heavy; do
    if measured "$build" "$scene" && measured "$build" bare; then
      echo "$scene / bare engine: instructions $(ratio "${ir[$build,$scene]}" "${ir[$build,bare]}"), wall $(ratio "${p50[$build,$scene]}" "${p50[$build,bare]}")"
    fi
  done
  if measured "$build" splats20 && measured "$build" splats0 && measured "$build" copies20; then
    splat=$(diff_per "${ir[$build,splats20]}" "${ir[$build,splats0]}" 20)
    copy=$(diff_per "${ir[$build,copies20]}" "${ir[$build,splats0]}" 20)
    echo "per splat ${splat} M instructions, per raw 512x512 copy ${copy} M: ratio $(ratio "$splat" "$copy")"
  fi
done
if [ $# -ge 2 ]; then
  echo "== $2 against $1"
  for entry in "${runs[@]}"; do
    read -r name _ <<<"$entry"
    echo "$name: instructions $(ratio "${ir[$2,$name]}" "${ir[$1,$name]}"), p50 $(ratio "${p50[$2,$name]}" "${p50[$1,$name]}")"
  done
fi
