#!/usr/bin/env bash
# Builds and runs the approval page benchmark: the page of a generated 80-minute disc of 20 WAV tracks (finished
# as a DDP image first) exported through ApprovalPageExport, against `flac -5` encoding the same audio image.
# Prints the median and best times, the export's ratio to flac (target: at most 1.2) and the peak memory (target:
# under 100 MB), and checks that the page's FLAC file decodes to the audio image.
#   scripts/benchmark-approval.sh [folder [rounds]]
#     folder: where the generated data (about 2.5 GB at most) goes, removed afterwards; default: the temporary folder
#     rounds: how often flac and the export run, in alternating order (default 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build-benchmark.sh" tavlo_approval_benchmark
exec "$root/build/src/tavlo_approval_benchmark" "$@"
