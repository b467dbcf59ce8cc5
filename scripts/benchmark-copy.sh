#!/usr/bin/env bash
# Builds and runs the CD copy benchmark: a generated 80-minute disc image copied into a project through the
# copy job the "Copy CD" dialog runs, headless, against the baseline of `cp` of its BIN. Prints the median and best
# times, their ratio (target: copy at most 1.3 x baseline) and the peak memory (target: under 100 MB).
#   scripts/benchmark-copy.sh [folder [rounds]]
#     folder: where the generated data (about 2.6 GB) goes, removed afterwards; default: the temporary folder
#     rounds: how often baseline and copy run, in alternating order (default 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build-benchmark.sh" tavlo_copy_benchmark
exec "$root/build/src/tavlo_copy_benchmark" "$@"
