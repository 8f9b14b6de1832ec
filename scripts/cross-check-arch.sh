#!/usr/bin/env bash
# Cross-builds mediagen and the unit tests for another Debian architecture and runs them under
# qemu-user: big-endian s390x (the default) or 32-bit i386. Slow, so not part of ./test.sh.
#
#   scripts/cross-check-arch.sh [s390x|i386] [extra ctest arguments, e.g. -R MediaImages]
#   GORVANE_CROSS_TESTS=ArchiveTailTest scripts/cross-check-arch.sh i386 -R LargeArchive
#
# Installs Debian's cross compiler and qemu-user on this machine when missing (root or sudo).
# The target's libraries are Debian's own packages for that architecture, fetched through a
# private apt configuration and unpacked with dpkg-deb into a sysroot under build-cross-<arch>/:
# the host's package database is never touched (no dpkg --add-architecture, no binfmt; multiarch
# co-installation would clash with the host's versions anyway). Rerunning reuses the downloads
# and the build. At the end the cross-built media.zip is compared, member by member, with the
# host build's media/media.zip when there is one.
set -euo pipefail

arch=${1:-s390x}
[ $# -gt 0 ] && shift
case "$arch" in
  s390x) compiler=s390x-linux-gnu; multiarch=s390x-linux-gnu; qemu=qemu-s390x ;;
  i386) compiler=i686-linux-gnu; multiarch=i386-linux-gnu; qemu=qemu-i386 ;;
  *) echo "cross-check: unknown architecture $arch (s390x or i386)" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
work=${GORVANE_CROSS_DIR:-$root/build-cross-$arch}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
jobs=${JOBS:-2}
sysroot=$work/sysroot
build=$work/build
mkdir -p "$work"

# --- tools on the host --------------------------------------------------------
tools=("g++-$compiler" qemu-user cmake pkg-config dpkg-dev python3)
missing=()
for p in "${tools[@]}"; do
  dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "cross-check: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- the target's packages, in a private apt root -------------------------------
# What the game, mediagen and the unit tests compile and link against.
packages=(
  libc6-dev libstdc++-12-dev
  libirrlicht-dev libsdl2-dev libsdl2-mixer-dev libvorbis-dev libogg-dev
  libfreetype-dev libzip-dev zlib1g-dev libebur128-dev libgtest-dev
  libx11-dev libxext-dev libxfixes-dev libxrandr-dev libxrender-dev
  libgl-dev libglx-dev libopengl-dev libpixman-1-dev
)
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/cache" "$apt_dir/parts"
touch "$apt_dir/status"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat > "$apt_dir/sources.list" <<EOF
deb [arch=$arch signed-by=$keyring] $mirror bookworm main
deb [arch=$arch signed-by=$keyring] $mirror bookworm-updates main
deb [arch=$arch signed-by=$keyring] $security bookworm-security main
EOF
# An empty status file: apt resolves the whole closure down to libc6, for $arch alone.
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::State::status=$apt_dir/status" -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::Cache::archives=$apt_dir/archives"
  -o "APT::Architecture=$arch" -o "APT::Architectures=$arch"
  -o APT::Install-Recommends=false -o APT::Sandbox::User=root
)
echo "cross-check: fetching Debian's $arch packages into $apt_dir"
apt-get -q "${apt_opts[@]}" update
apt-get -q -y "${apt_opts[@]}" install --download-only "${packages[@]}"

# --- the sysroot ----------------------------------------------------------------
# Unpacked again only when the set of packages changed.
ls "$apt_dir/archives"/*.deb > "$work/debs.new"
if ! cmp -s "$work/debs.new" "$sysroot/.debs" 2>/dev/null; then
  echo "cross-check: unpacking $(wc -l < "$work/debs.new") packages into $sysroot"
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  while read -r deb; do dpkg-deb -x "$deb" "$sysroot"; done < "$work/debs.new"
  # Links to absolute paths would point into the host: make them relative inside the sysroot.
  find "$sysroot" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -ms --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
  done
  cp "$work/debs.new" "$sysroot/.debs"
fi

# --- cross build ------------------------------------------------------------------
cat > "$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER $compiler-gcc)
set(CMAKE_CXX_COMPILER $compiler-g++)
set(CMAKE_SYSROOT "$sysroot")
set(CMAKE_LIBRARY_ARCHITECTURE $multiarch)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR $qemu -L "$sysroot")
EOF
export PKG_CONFIG_SYSROOT_DIR=$sysroot
export PKG_CONFIG_LIBDIR=$sysroot/usr/lib/$multiarch/pkgconfig:$sysroot/usr/share/pkgconfig
# dpkg-buildflags gives the target's hardening flags, as Debian builds for it.
export DEB_HOST_ARCH=$arch CC=$compiler-gcc
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
  -DGORVANE_MEDIA_DIR="$work/media" "${launcher[@]}"
# GORVANE_CROSS_TESTS narrows the test programs built, e.g. "ArchiveTailTest MediaCheckTest".
unit_tests=()
for f in "$root"/tests/unit/*Test.cpp; do unit_tests+=("$(basename "$f" .cpp)"); done
[ -n "${GORVANE_CROSS_TESTS:-}" ] && read -r -a unit_tests <<< "$GORVANE_CROSS_TESTS"
cmake --build "$build" -j"$jobs" --target mediagen media "${unit_tests[@]}"

# --- the media, against the host's --------------------------------------------------
reference=$root/media/media.zip
if [ -f "$reference" ]; then
  python3 - "$reference" "$work/media/media.zip" "$arch" <<'EOF'
import sys, zipfile
ref, got, arch = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2]), sys.argv[3]
names = sorted(set(ref.namelist()) | set(got.namelist()))
differ = [n for n in names if n not in ref.namelist() or n not in got.namelist() or ref.read(n) != got.read(n)]
print(f"cross-check: media.zip members identical to the host's: {len(names) - len(differ)} of {len(names)}")
for n in differ:
    print(f"  differs on {arch}: {n}")
EOF
else
  echo "cross-check: no host media/media.zip to compare with (build the host tree first)"
fi

# --- the unit tests under qemu ------------------------------------------------------
# Skipped: the packaging and install tests drive the host's cpack, dpkg-deb and lintian on
# the target's binaries, and MediagenTest starts the cross-built mediagen through a shell,
# which needs binfmt (the media themselves are compared above).
skip='^(Package|Install|Mediagen)Test\.'
echo "cross-check: unit tests under $qemu (skipping $skip)"
ctest --test-dir "$build" -L unit -E "$skip" --output-on-failure -j1 --timeout 900 "$@"
