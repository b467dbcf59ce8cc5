#!/usr/bin/env bash
# Builds and runs the test CD benchmark: a generated disc of about 80 minutes burnt onto the disc-image recorder at
# full speed through the burn job the "Burn CD" window runs, against the baseline of `cp` of its source files and of
# the recorded BIN. Prints the median and best times, their ratio (target: rendering + recording at most 1.3 x
# baseline) and the peak memory (target: under 100 MB). Needs no display.
#   scripts/benchmark-burn.sh [folder [rounds]]
#     folder: where the generated data (about 3.4 GB at most) goes, removed afterwards; default: the temporary folder
#     rounds: how often burn and baseline run, in alternating order (default 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build-benchmark.sh" tavlo_burn_benchmark
exec "$root/build/src/tavlo_burn_benchmark" "$@"
