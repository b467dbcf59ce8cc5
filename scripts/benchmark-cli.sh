#!/usr/bin/env bash
# Builds and runs the command line benchmark: a generated 80-minute disc exported as a plain DDP image, verified
# and burned as a test CD onto the disc-image recorder, in the process as the window runs the jobs and through
# tavlo export, tavlo verify and tavlo burn, in alternating order (target: the command line at most 1.05 x the job
# in the process).
#   scripts/benchmark-cli.sh [folder [rounds]]
#     folder: where the generated data (about 2.6 GB) goes, removed afterwards; default: the temporary folder
#     rounds: how often each side runs (default 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build-benchmark.sh" tavlo_cli_benchmark tavlo_cli
exec "$root/build/src/tavlo_cli_benchmark" "$@"
