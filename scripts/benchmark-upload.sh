#!/usr/bin/env bash
# Builds and runs the upload benchmark: a generated 80-minute DDP set sent through the program's FTP delivery to
# two loopback FTP servers (the tests' pyftpdlib server and ProFTPD), against the same plain files sent by the curl
# command-line tool. Prints, per server, the median and best times, the ratio to curl of the delivery's sending
# (target: at most 1.2) and of the whole delivery, what checking the files on the server cost, and the peak memory
# (target: under 100 MB).
#   scripts/benchmark-upload.sh [folder [rounds]]
#     folder: where the generated data (about 2.6 GB) goes, removed afterwards; default: the temporary folder
#     rounds: how often curl and the delivery run, in alternating order (default 3)
# The servers run at normal priority; the benchmark lowers its own (and curl's) once they are up.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build-benchmark.sh" tavlo_upload_benchmark
exec "$root/build/src/tavlo_upload_benchmark" "$@"
