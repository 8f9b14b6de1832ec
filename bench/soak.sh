#!/usr/bin/env bash
# Soak: plays the real game for N minutes with random clicks, Escape to the title screen
# and new games, and samples its resident memory (VmRSS) every 30 s. Ends it with Escape
# and prints its exit status; a sanitizer build then runs its leak check, set up as for
# the tests (sanitizer.env beside the game).
#
#   xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" bench/soak.sh [minutes] [game binary]
#
# Default: 10 minutes of build/gorvane. The run directory is a scratch copy of media/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-10}"
game="$(realpath "${2:-$here/build/gorvane}")"
[ -n "${DISPLAY:-}" ] || { echo "soak: needs a display (run it under xvfb-run)" >&2; exit 2; }

run="$(mktemp -d /tmp/gorvane-soak-XXXXXX)"
cp "$here/media/media.zip" "$run/"
cp -r "$here/media/sfx" "$run/"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# A sanitizer build's settings for its leak check at exit, written by cmake beside the game;
# for the game only, not for the tools this script runs.
settings="$(dirname "$game")/sanitizer.env"
(cd "$run" && set -a && { [ ! -f "$settings" ] || . "$settings"; } && set +a && exec "$game") &
pid=$!
cleanup() { kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT

window=""
for _ in $(seq 1 300); do
    window="$(xdotool search --onlyvisible --name '^Gorvane$' 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "soak: no game window" >&2; exit 1; }
xdotool windowfocus --sync "$window"

rss() { awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo "gone"; }
echo "seconds  VmRSS(kB)"
start=$SECONDS
end=$((start + minutes * 60))
next_sample=$start
next_escape=$((start + 45))
xdotool click 1 # from the title screen into a game
while [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null; do
    if [ $SECONDS -ge $next_sample ]; then
        printf "%7d  %s\n" $((SECONDS - start)) "$(rss)"
        next_sample=$((next_sample + 30))
    fi
    if [ $SECONDS -ge $next_escape ]; then
        xdotool key Escape # back to the title screen, then a new game
        sleep 0.5
        xdotool click 1
        next_escape=$((next_escape + 45))
    fi
    xdotool mousemove $((RANDOM % 1024)) $((RANDOM % 768)) click 1
    sleep 0.$((RANDOM % 4 + 1))
done
printf "%7d  %s\n" $((SECONDS - start)) "$(rss)"

kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; echo "soak: the game ended by itself" >&2; exit 1; }
xdotool key Escape # to the title screen
sleep 0.5
xdotool key Escape # and out
status=0
wait "$pid" || status=$?
trap - EXIT
echo "exit status $status"
[ "$status" -eq 0 ] && rm -rf "$run" || echo "run directory kept: $run"
exit "$status"
