#!/usr/bin/env bash
# Builds benchmark targets into build/ at the lowest priority, before any timing starts, so that the build neither
# slows down what runs beside it nor lands in a benchmark's figures.
#   scripts/build-benchmark.sh TARGET...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

nice -n 19 cmake -S "$root" -B "$root/build" -G Ninja > /dev/null
nice -n 19 cmake --build "$root/build" --target "$@"
