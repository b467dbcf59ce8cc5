#!/usr/bin/env bash
# Builds and runs the preflight benchmark: a generated 80-minute disc of 20 WAV tracks measured by the master analysis
# (loudness, true peak, clipping, DC offset, silence), against ffmpeg -af ebur128=peak=true -f null - on the same files
# in the same run (target: at most 1.2 x ffmpeg; peak memory under 100 MB).
#   scripts/benchmark-preflight.sh [folder [rounds]]
#     folder: where the generated data (about 850 MB) goes, removed afterwards; default: the temporary folder
#     rounds: how often ffmpeg and the analysis run in turn (default 3); the best time of each counts
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build-benchmark.sh" tavlo_preflight_benchmark
exec "$root/build/src/tavlo_preflight_benchmark" "$@"
