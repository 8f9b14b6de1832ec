#!/usr/bin/env bash
# Installs the Debian packages Gorvane needs to build, generate its media, play and test.
# Only missing packages are installed; a second run only checks and takes about a second.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libirrlicht-dev
  libsdl2-dev libsdl2-mixer-dev
  libvorbis-dev libogg-dev
  libfreetype-dev fonts-dejavu-core
  libzip-dev zlib1g-dev
  libebur128-dev
  libgtest-dev
  libx11-dev libxext-dev libxfixes-dev libxrandr-dev libxrender-dev libgl-dev libgl1-mesa-dri libpixman-1-dev
  xvfb xdotool imagemagick x11-utils x11-xserver-utils openbox
  weston xwayland mutter dbus-daemon
  valgrind
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber
  clang libclang-rt-14-dev
  desktop-file-utils appstream man-db dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1 || ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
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

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "install-deps: done."
