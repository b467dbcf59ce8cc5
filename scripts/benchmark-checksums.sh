#!/usr/bin/env bash
# Builds and runs the checksum verification benchmark: a generated 80-minute plain DDP set verified against its
# md5sum checksum file, against md5sum -c on the same files in the same run (target: at most 1.1 x md5sum -c).
#   scripts/benchmark-checksums.sh [folder [rounds]]
#     folder: where the generated set (about 850 MB) goes, removed afterwards; default: the temporary folder
#     rounds: how often md5sum -c and the verification run, in alternating order (default 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build-benchmark.sh" tavlo_checksum_benchmark
exec "$root/build/src/tavlo_checksum_benchmark" "$@"
