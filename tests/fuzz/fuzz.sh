#!/usr/bin/env bash
# Runs one fuzz target: first every input of its seed corpus (and the extra files given, such
# as the generated media.zip), then new inputs for the given seconds. What it finds goes into
# <target>-corpus/ beside the target, a crash, leak, hang or oversized allocation into
# <target>-crash-*. Exits non-zero when it found any.
#   fuzz.sh <target> <seconds> <seed folder> [extra seed files...]
set -euo pipefail
target=$1 seconds=$2 seeds=$3
shift 3
corpus="$target-corpus"
mkdir -p "$corpus"
for extra in "$@"; do
  if [ -f "$extra" ]; then cp "$extra" "$corpus/"; else echo "fuzz.sh: no $extra, fuzzing without it" >&2; fi
done
# Every seed of the archive targets is read whole, however large (media.zip is most of 1 MB).
# The limits are the check's own bounds: any input judged within 1 s (2 s here, as the
# sanitizers slow the check about twofold) and no allocation of 100 MB; the process's limit is
# that 100 MB on top of what the target holds before its first input (55-70 MB: the
# sanitizers, the engine, the corpus), with the sanitizer's quarantine of freed memory kept
# small so that it does not count as the check's.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"
exec "$target" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=200 -malloc_limit_mb=100 \
  -max_len=1048576 -artifact_prefix="$target-" -print_final_stats=1 "$corpus" "$seeds"
