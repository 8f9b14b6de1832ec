#!/usr/bin/env bash
# What showing the 1024x768 picture in a bigger window costs, in one run: instructions per
# frame under callgrind for the title and the heavy scene drawn straight into a 1024x768
# window, and scaled into a 1920x1080 one by each way of scaling. The scaling step is the
# scaled frame less the direct one. Needs a 1920x1080 display:
#
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/scaling-costs.sh build
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 build-dir" >&2; exit 2; }
exe="$1/bench/FrameBench"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# scene  counted frames  warm-up
scenes=("title 4 5" "heavy 2 300")
ways=(bilinear nearest)

instructions() {
  local window=$1 way=$2 scene=$3 frames=$4 warmup=$5 out="$scratch/cg.$RANDOM"
  FRAMEBENCH_WINDOW=$window FRAMEBENCH_SCALING=$way LP_NUM_THREADS=0 \
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
    "$exe" "$scene" "$frames" "$warmup" >/dev/null 2>"$out.log"
  awk -v n="$frames" '/^totals:/ { printf "%.1f", $2 / n / 1e6 }' "$out"
}

printf "%-6s %-10s %-13s %14s %14s\n" scene window scaling "M instr/frame" "scaling step"
for entry in "${scenes[@]}"; do
  read -r scene frames warmup <<<"$entry"
  direct=$(instructions 1024x768 bilinear "$scene" "$frames" "$warmup")
  printf "%-6s %-10s %-13s %14s %14s\n" "$scene" 1024x768 "(none)" "$direct" -
  for way in "${ways[@]}"; do
    scaled=$(instructions 1920x1080 "$way" "$scene" "$frames" "$warmup")
    step=$(awk -v a="$scaled" -v b="$direct" 'BEGIN { printf "%.1f", a - b }')
    printf "%-6s %-10s %-13s %14s %14s\n" "$scene" 1920x1080 "$way" "$scaled" "$step"
  done
done
