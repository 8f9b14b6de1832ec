#!/usr/bin/env bash
# Takes docs/screenshot.png from the real game: starts the built game under its own Xvfb,
# starts a game, lets people, ducks and demons come, fires a few shots and grabs the screen.
# Needs a build (./play.sh or ./test.sh). Usage: scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshot.png}")

if [ "${GORVANE_SCREENSHOT_DISPLAY:-}" != yes ]; then
  if [ ! -x build/gorvane ] || [ ! -f media/media.zip ]; then
    echo "screenshot: no build/gorvane or media/media.zip; run ./play.sh or ./test.sh first" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$out")"
  GORVANE_SCREENSHOT_DISPLAY=yes exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0" "$out"
fi

# Under Xvfb from here on. The game runs in a scratch copy of the run directory, silently.
run=$(mktemp -d)
game=
cleanup() {
  if [ -n "$game" ] && kill -0 "$game" 2>/dev/null; then kill "$game"; wait "$game" || true; fi
  rm -rf "$run"
}
trap cleanup EXIT
cp media/media.zip "$run/"
cp -r media/sfx "$run/"
game_binary=$PWD/build/gorvane
(cd "$run" && SDL_AUDIODRIVER=dummy exec "$game_binary") &
game=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Gorvane$' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool mousemove 900 35 click 1  # start a game from the title screen
sleep 10                          # the first people, ducks and demons are on their way
# A few shots across the facade paint it; the last one leaves the crosshair mid-screen.
for spot in "300 300" "700 260" "520 420" "430 330"; do
  xdotool mousemove $spot click 1
  sleep 0.7
done
import -window root "PNG24:$out"
xdotool key Escape
sleep 1
xdotool key Escape
wait "$game" || true
game=
echo "screenshot: wrote $out"
