#!/usr/bin/env bash
# Installs what building and playing need, builds the game and its media (no tests), and
# starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh play
# A new build folder leaves the tests out; ./test.sh adds them to it later and reuses the rest.
tests=()
[ -f build/CMakeCache.txt ] || tests=(-DGORVANE_TESTS=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${tests[@]}" >/dev/null
cmake --build build -j"$(nproc)" --target gorvane media
cd media
exec ../build/gorvane
