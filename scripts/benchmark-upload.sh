#!/usr/bin/env bash
# Builds and runs the upload benchmark: a generated 80-minute DDP set sent to the tests' loopback FTP server
# through the program's FTP delivery, against the same plain files sent by the curl command-line tool.
# Prints both times, their ratio (target: delivery at most 1.2 x curl) and the peak memory (target: under 100 MB).
#   scripts/benchmark-upload.sh [folder [rounds]]
#     folder: where the generated data (about 2.6 GB) goes, removed afterwards; default: the temporary folder
#     rounds: how often curl and the delivery run in turn (default 3); the best time of each counts
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja
cmake --build build --target tavlo_upload_benchmark
exec nice -n 10 ./build/src/tavlo_upload_benchmark "$@"
