#!/usr/bin/env bash
# Installs the Debian packages Gorvane needs, as root or through sudo. Only missing packages
# are installed; a run that finds them all only checks and takes about a second.
#   scripts/install-deps.sh play   what building the game and its media, and playing, need
#   scripts/install-deps.sh        that, and what the tests add (./test.sh)
# Another package manager at work is waited for, up to a few minutes.
set -euo pipefail

# One list, two groups: a package belongs to the first group that needs it.
play_packages=(
  build-essential cmake pkg-config
  dpkg-dev file
  libirrlicht-dev
  libsdl2-dev libsdl2-mixer-dev
  libvorbis-dev libogg-dev
  libfreetype-dev fonts-dejavu-core
  libzip-dev zlib1g-dev
  libebur128-dev
  libx11-dev libxext-dev libxfixes-dev libxrandr-dev libxrender-dev libpixman-1-dev
  libgl-dev libopengl-dev libgl1-mesa-dri
)
test_packages=(
  libgtest-dev libwayland-dev
  xvfb xdotool imagemagick x11-utils x11-xserver-utils
  openbox weston xwayland mutter sway dbus-daemon
  valgrind
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber
  clang libclang-rt-14-dev
  desktop-file-utils appstream man-db lintian
  locales tzdata
)
lock_wait_seconds=300

case "${1:-all}" in
  play) packages=("${play_packages[@]}") ;;
  all) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [play|all]" >&2; exit 2 ;;
esac

# A package is present in any installed state, triggers still to run included. An install that
# was cut short leaves it half-installed, unpacked or half-configured: that is named and the
# package installed again.
missing=()
declare -A state=()
while read -r name status; do
  state[$name]=$status
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
for p in "${packages[@]}"; do
  case "${state[$p]:-not-installed}" in
    installed | triggers-pending | triggers-awaited) ;;
    half-installed | unpacked | half-configured)
      echo "install-deps: $p is ${state[$p]}, left so by an interrupted install; installing it again."
      missing+=("$p") ;;
    *) missing+=("$p") ;;
  esac
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages are installed."
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo is available." >&2
  exit 1
fi

# What apt-get says about a lock another package manager holds: the first such line is said
# once, as ours; a lock still held when apt-get gives up makes the filter end with status 3.
lock_note=$(mktemp)
trap 'rm -f "$lock_note"' EXIT
lock_filter() {
  local line note held=0
  while IFS= read -r line; do
    case $line in
      "Waiting for cache lock: "* | "E: Could not get lock "*)
        note=${line#*: }
        note=${note%...}
        if [ ! -s "$lock_note" ]; then
          echo "install-deps: waiting up to $((lock_wait_seconds / 60)) minutes for another package manager ($note)"
        fi
        printf '%s\n' "$note" >"$lock_note"
        case $line in E:*) held=1 ;; esac ;;
      "E: Unable to lock "*) held=1 ;;
      *) printf '%s\n' "$line" ;;
    esac
  done
  [ "$held" -eq 0 ] || return 3
}

# apt-get, run again while another package manager holds a lock (apt-get update does not wait
# by itself), for up to lock_wait_seconds.
apt_get() {
  local status deadline=$((SECONDS + lock_wait_seconds))
  while :; do
    status=0
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 1)) "$@" 2>&1 |
      lock_filter || status=$?
    if [ "$status" -ne 3 ]; then
      return "$status"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "install-deps: gave up after $((lock_wait_seconds / 60)) minutes: $(cat "$lock_note")." >&2
      echo "install-deps: run this again when the other package manager has finished." >&2
      exit 1
    fi
    sleep 2
  done
}

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get update -q
apt_get install -y --no-install-recommends "${missing[@]}"
echo "install-deps: done."
