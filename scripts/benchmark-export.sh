#!/usr/bin/env bash
# Builds and runs the DDP export benchmark: a generated 80-minute disc of 20 WAV tracks exported through
# CDItem::exportDDP, against the baselines of copying the same source bytes into one file and of md5sum on that file.
# Prints the median and best times, the export's ratio to the slower baseline (target: at most 1.05) and the peak
# memory (target: under 100 MB).
#   scripts/benchmark-export.sh [folder [rounds]]
#     folder: where the generated data (about 2.5 GB) goes, removed afterwards; default: the temporary folder
#     rounds: how often baseline and export run, in alternating order (default 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build-benchmark.sh" tavlo_export_benchmark
exec "$root/build/src/tavlo_export_benchmark" "$@"
