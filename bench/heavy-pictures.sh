#!/usr/bin/env bash
# The heavy scene's (or busy play's) frames as the screen shows them, from one build or several, and how far
# each build's frames are from the first build's: the pixels with a channel moved by more
# than 2 levels. A change meant to keep the picture (a cheaper way to draw the same thing)
# should leave next to none. Needs Xvfb and ImageMagick's import; each frame gets its own
# screen of the game's size.
#
#   bench/heavy-pictures.sh out-dir build [other-build ...]
#
# HEAVY_PICTURE_FRAMES="150 300 450" picks the frames (frame N: after N frames drawn).
# PICTURES_SCENE=busy takes BusyPlayBench's seeded busy play instead (on its stepped clock;
# frames 300, 600 and 900 unless told).
# out-dir gets <build-number>-<frame>.png; the builds are numbered 0, 1, ... as given.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 out-dir build [other-build ...]" >&2; exit 2; }
out=$1
shift
mkdir -p "$out"
scene=${PICTURES_SCENE:-heavy}
case $scene in
  heavy) frames=${HEAVY_PICTURE_FRAMES:-150 300 450} ;;
  busy) frames=${HEAVY_PICTURE_FRAMES:-300 600 900} ;;
  *) echo "$0: no scene '$scene' (heavy or busy)" >&2; exit 2 ;;
esac

# The program and arguments that draw frame N and then hold it, and the line it prints then.
drawing() {
  local build=$1 frame=$2
  case $scene in
    heavy) echo "$build/bench/FrameBench heavy 1 $((frame - 1))" ;;
    busy) echo "$build/bench/BusyPlayBench count $frame 1" ;;
  esac
}
case $scene in
  heavy) drawn="^heavy:" ;;
  busy) drawn="^busy play counted:" ;;
esac

# Draws the frame, holds it on the screen and takes it from there (the engine's own
# screenshot reads a black front buffer under Xvfb).
capture() {
  local command=$1 png=$2
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    log=$(mktemp)
    BENCH_HOLD_SECONDS=5 stdbuf -oL $1 >"$log" &
    bench=$!
    until grep -q "$2" "$log"; do
      kill -0 $bench 2>/dev/null || { echo "$1: ended before the frame" >&2; exit 1; }
      sleep 0.2
    done
    import -window root "$3"
    wait $bench
    rm -f "$log"' _ "$command" "$drawn" "$png"
}

# Pixels of b with a channel more than 2 levels from a's, and the largest move.
differ() {
  python3 - "$1" "$2" <<'PY'
import subprocess, sys
def pixels(path):
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return data
a, b = pixels(sys.argv[1]), pixels(sys.argv[2])
if len(a) != len(b):
    sys.exit("the pictures differ in size")
over = most = 0
for i in range(0, len(a), 3):
    d = max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]))
    over += d > 2
    most = max(most, d)
print(f"{over} of {len(a) // 3} pixels ({100.0 * over / (len(a) // 3):.3f} %) differ by more than 2 levels; the largest move {most}")
PY
}

n=0
for build in "$@"; do
  for frame in $frames; do
    capture "$(drawing "$build" "$frame")" "$out/$n-$frame.png"
  done
  n=$((n + 1))
done

n=0
for build in "$@"; do
  if [ $n -gt 0 ]; then
    for frame in $frames; do
      echo "frame $frame, $build against $1: $(differ "$out/0-$frame.png" "$out/$n-$frame.png")"
    done
  fi
  n=$((n + 1))
done
