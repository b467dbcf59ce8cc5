#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/, writes their seed corpora from real encoders and tools, and runs them.
#   scripts/fuzz.sh                    every target for 600 seconds, one after another
#   scripts/fuzz.sh TARGET [SECONDS]   one target: audio, cdtext, cue, ddp, iso, project or studio (default 600 seconds)
#   scripts/fuzz.sh --build            build and write the seeds only
# Runs are niced and single-process. New inputs gather in build-fuzz/corpus/TARGET, the log in
# build-fuzz/runs/TARGET/fuzz-0.log, and whatever breaks a rule in build-fuzz/findings/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(audio cdtext cue ddp iso project studio)
build_dir=build-fuzz

install_packages() {
  ./scripts/setup.sh
  # clang and its libFuzzer and sanitizer runtimes
  local want=()
  for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || want+=("$p")
  done
  if [ ${#want[@]} -gt 0 ]; then
    local sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${want[@]}"
  fi
}

build() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLO_FUZZ=ON -DTAVLO_BUILD_TESTS=OFF "${launcher[@]}"
  cmake --build "$build_dir" --parallel 2
}

# Seeds: small files from sox, flac, xorriso and genisoimage, and from the program's own writers;
# all of them again when a target has none yet.
write_seeds() {
  local seeds="$build_dir/seeds" work="$build_dir/seed-sources" t complete=1
  for t in "${targets[@]}"; do [ -d "$seeds/$t" ] || complete=0; done
  [ $complete -eq 1 ] && return 0
  rm -rf "$work" "$seeds" && mkdir -p "$work"
  for t in "${targets[@]}"; do mkdir -p "$seeds/$t"; done
  local tool="$build_dir/fuzz/tavlo_fuzz_seeds"
  export TMPDIR="$PWD/$work"

  local cd=(-r 44100 -c 2)
  sox "${cd[@]}" -n -b 16 "$seeds/audio/cd.wav" synth 0.005 sine 440
  sox "${cd[@]}" -n -b 16 "$seeds/audio/cd.aif" synth 0.005 sine 440
  sox "${cd[@]}" -n -b 16 "$seeds/audio/cd.aifc" synth 0.005 sine 440
  sox "${cd[@]}" -n -b 24 "$seeds/audio/deep.wav" synth 0.005 sine 440
  sox "${cd[@]}" -n -e floating-point -b 32 "$seeds/audio/float.wav" synth 0.005 sine 440
  sox -r 48000 -c 1 -n -b 16 "$seeds/audio/mono48k.aif" synth 0.005 sine 440
  flac -s -f --no-padding --no-seektable -o "$seeds/audio/cd.flac" "$seeds/audio/cd.wav"
  sox -r 44100 -c 1 -n -b 16 "$work/mono.wav" synth 0.005 sine 440
  flac -s -f --no-padding --no-seektable -o "$seeds/audio/mono.flac" "$work/mono.wav"
  "$tool" audio "$seeds/audio"

  "$tool" cdtext "$seeds/cdtext"

  "$tool" cue "$seeds/cue"

  sox "${cd[@]}" -n -b 16 "$work/one.wav" synth 0.5 sine 440
  sox "${cd[@]}" -n -b 16 "$work/two.wav" synth 0.7 sine 660
  "$tool" ddp "$seeds/ddp" "$work/one.wav" "$work/two.wav"
  "$tool" studio "$seeds/studio" "$work/one.wav" "$work/two.wav"

  mkdir -p "$work/tree/docs"
  echo "Bonus material" > "$work/tree/docs/readme.txt"
  head -c 3000 /dev/zero | tr '\0' 'x' > "$work/tree/clip.bin"
  genisoimage -quiet -o "$work/plain.iso" "$work/tree"
  genisoimage -quiet -R -J -o "$work/joliet.iso" "$work/tree"
  xorriso -as mkisofs -quiet -R -J -o "$work/xorriso.iso" "$work/tree" 2>/dev/null
  "$tool" iso "$seeds/iso" "$work/plain.iso" "$work/joliet.iso" "$work/xorriso.iso"

  "$tool" project "$seeds/project"
  rm -rf "$work"
}

declare -A max_len=([audio]=8192 [cdtext]=4096 [cue]=32768 [ddp]=8192 [iso]=65536 [project]=16384 [studio]=16384)

run() {
  local target=$1 seconds=$2
  local run_dir="$build_dir/runs/$target" corpus="$build_dir/corpus/$target" findings="$build_dir/findings/$target"
  mkdir -p "$run_dir/tmp" "$corpus" "$findings"
  local seeds corpus_abs findings_abs
  seeds="$(realpath "$build_dir/seeds/$target")"
  corpus_abs="$(realpath "$corpus")"
  findings_abs="$(realpath "$findings")"
  echo "fuzz_$target: $seconds s (log: $run_dir/fuzz-0.log)"
  (
    cd "$run_dir"
    TMPDIR="$PWD/tmp" nice -n 19 "../../fuzz/fuzz_$target" -jobs=1 -workers=1 \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len="${max_len[$target]}" \
      -artifact_prefix="$findings_abs/" "$corpus_abs" "$seeds"
  ) || true
  grep -E "^#[0-9]+.*DONE|ERROR|SUMMARY|Done [0-9]+ runs" "$run_dir/fuzz-0.log" | tail -3
  if [ -n "$(ls -A "$findings")" ]; then
    echo "FINDINGS in $findings:" && ls "$findings"
    return 1
  fi
}

install_packages
build
write_seeds

case "${1:-}" in
  --build) ;;
  "")
    status=0
    for t in "${targets[@]}"; do run "$t" 600 || status=1; done
    exit $status
    ;;
  *)
    [[ " ${targets[*]} " == *" $1 "* ]] || { echo "unknown target $1 (${targets[*]})" >&2; exit 2; }
    run "$1" "${2:-600}"
    ;;
esac
