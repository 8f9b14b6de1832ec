#!/usr/bin/env bash
# What showing the 1024x768 picture in a bigger window costs, in one run, side by side: the
# title and the heavy scene drawn straight into a 1024x768 window, and scaled into 1920x1080
# and 3840x2160 ones each way (the shared-memory presenter, the game's way on llvmpipe, and
# the renderer's own bilinear textured quad, the way on a GPU). For each: the game's
# instructions per frame under callgrind, and natively the CPU time per frame of the game
# (all its threads) and of the X server, whose share of putting pictures on the screen is
# real work. It starts an Xvfb of its own, 3840x2160, so that the server's time is ours:
#
#   bench/scaling-costs.sh build
#
# SCALING_SCENES="title" measures only the scenes named; SCALING_WINDOWS and SCALING_WAYS
# likewise ("1920x1080", "shared bilinear nearest"). SCALING_CALLGRIND=0 leaves out the
# instruction counts (the heavy scene's warm-up under valgrind takes minutes).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 build-dir" >&2; exit 2; }
exe="$(cd "$1" && pwd)/bench/FrameBench"
scratch=$(mktemp -d)

# scene  counted frames under callgrind  natively  warm-up
scenes=("title 4 100 5" "heavy 2 40 300")
if [ -n "${SCALING_SCENES:-}" ]; then
  chosen=()
  for entry in "${scenes[@]}"; do
    for want in $SCALING_SCENES; do [ "${entry%% *}" = "$want" ] && chosen+=("$entry"); done
  done
  scenes=("${chosen[@]}")
fi
windows=(${SCALING_WINDOWS:-1920x1080 3840x2160})
ways=(${SCALING_WAYS:-shared shared-game bilinear})

# The X server of our own: its CPU time is read from /proc while the frames run.
exec 3<> "$scratch/displayfd"
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 50); do
  display=$(head -n1 "$scratch/displayfd" 2>/dev/null || true)
  [ -n "$display" ] && break
  sleep 0.1
done
[ -n "${display:-}" ] || { echo "$0: Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

instructions() {
  local window=$1 way=$2 scene=$3 frames=$4 warmup=$5 out="$scratch/cg.$RANDOM"
  [ "${SCALING_CALLGRIND:-1}" = 0 ] && { printf -- "-"; return; }
  FRAMEBENCH_WINDOW=$window FRAMEBENCH_SCALING=$way LP_NUM_THREADS=0 \
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
    "$exe" "$scene" "$frames" "$warmup" >/dev/null 2>"$out.log"
  awk -v n="$frames" '/^totals:/ { printf "%.1f", $2 / n / 1e6 }' "$out"
}

# "game-ms server-ms" per frame, llvmpipe on its usual threads.
cpu() {
  local window=$1 way=$2 scene=$3 frames=$4 warmup=$5
  FRAMEBENCH_WINDOW=$window FRAMEBENCH_SCALING=$way BENCH_XSERVER_PID=$xvfb \
    "$exe" "$scene" "$frames" "$warmup" |
    sed -n 's/.* cpu \([0-9.]*\) ms, X server cpu \([0-9.]*\) ms.*/\1 \2/p'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 == a && b > 0) printf "%.2fx", a / b; else printf "-" }'; }

printf "%-6s %-10s %-11s %9s %7s %9s %9s %9s %7s\n" scene window way "M instr" ratio "game ms" "X ms" "sum ms" ratio
for entry in "${scenes[@]}"; do
  read -r scene cgFrames frames warmup <<<"$entry"
  ir0=$(instructions 1024x768 shared "$scene" "$cgFrames" "$warmup")
  read -r game0 server0 < <(cpu 1024x768 shared "$scene" "$frames" "$warmup")
  sum0=$(awk -v a="$game0" -v b="$server0" 'BEGIN { printf "%.2f", a + b }')
  printf "%-6s %-10s %-11s %9s %7s %9s %9s %9s %7s\n" "$scene" 1024x768 direct "$ir0" - "$game0" "$server0" "$sum0" -
  for window in "${windows[@]}"; do
    for way in "${ways[@]}"; do
      ir=$(instructions "$window" "$way" "$scene" "$cgFrames" "$warmup")
      read -r game server < <(cpu "$window" "$way" "$scene" "$frames" "$warmup")
      sum=$(awk -v a="$game" -v b="$server" 'BEGIN { printf "%.2f", a + b }')
      printf "%-6s %-10s %-11s %9s %7s %9s %9s %9s %7s\n" "$scene" "$window" "$way" "$ir" "$(ratio "$ir" "$ir0")" \
        "$game" "$server" "$sum" "$(ratio "$sum" "$sum0")"
    done
  done
done
