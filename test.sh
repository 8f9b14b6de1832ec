#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Tests that need a
# display run under their own Xvfb. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh all
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGORVANE_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
# Unit tests need no display and run in parallel; render and end-to-end tests share one
# screen, focus and pointer, so they run one at a time.
ctest -L unit --output-on-failure -j"$(nproc)"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" \
  ctest -L 'render|e2e' --output-on-failure -j1
# Contact sheets of the media for people to look at, written into build/tests.
(cd tests && xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" ./ContactSheets --gtest_brief=1)
cd ..
# The fuzz targets (clang, AddressSanitizer and UBSan, their own build folder): each replays
# its seeds and the media.zip just generated, then fuzzes for 30 s.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DGORVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
(cd build-fuzz && ctest -L fuzz --output-on-failure -j"$(nproc)")
