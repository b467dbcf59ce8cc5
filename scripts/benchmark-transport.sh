#!/usr/bin/env bash
# Builds and runs the preview transport benchmark: a generated 20-track disc played through the transport in
# 512-sample blocks while the read-ahead thread runs; prints each block's wall-clock and CPU time against real time
# (target: under 2 %) and every block that missed its samples or differs from the disc (target: none).
#   scripts/benchmark-transport.sh [speed] [--fifo] [--busy N] [--minutes M]
#     speed: times real time (default 1; 0 = as fast as possible); --fifo: the rendering thread at SCHED_FIFO (as
#     an audio device's is; needs the right to); --busy N: N CPU loops beside it; --minutes M: a disc of M minutes
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build-benchmark.sh" tavlo_transport_benchmark
exec "$root/build/src/tavlo_transport_benchmark" "$@"
