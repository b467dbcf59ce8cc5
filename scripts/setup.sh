#!/usr/bin/env bash
# Installs every Debian package Tavlo needs to build, run and test.
# Safe to run again: apt-get only installs what is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake pkg-config git ninja-build clang-format
  # libraries
  juce-modules-source
  libcurl4-openssl-dev libssl-dev libboost-regex-dev libboost-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxrender-dev
  libgtest-dev
  # the command line's argument parsing (header only)
  libcli11-dev
  # the PQ sheet is drawn as PDF and as page images by cairo
  libcairo2-dev
  # test tools and fixtures
  xvfb xauth x11-utils xdotool imagemagick fonts-liberation
  sox flac xorriso genisoimage libburn-dev cdrskin unzip
  # independent readers of the disc images the test-CD recorder writes; strace watches which files
  # the reading of a hostile disc image opens
  cdrdao libcdio-utils strace
  # PQ sheet PDFs are read back with pdftotext (CUE sheets are checked with cdrdao, above)
  poppler-utils
  python3
  # FTP and FTPS server for the upload tests (run with /usr/bin/python3); curl for the upload benchmark
  python3-pyftpdlib python3-openssl curl
  # ProFTPD, a second FTP server for the upload tests and benchmark, with hash commands (mod_digest),
  # quotas (mod_quotatab) and TLS (mod_tls); the tests run their own on a free high port, and the
  # system's service is switched off below. (Debian's FTP servers exclude one another:
  # proftpd-basic cannot share a machine with vsftpd or pure-ftpd.)
  proftpd-basic
  # reading audio CDs from real drives and disc images
  libcdio-dev libcdio-paranoia-dev
  # loudness and true peak of the master; ffmpeg measures the same audio independently in the tests
  libebur128-dev ffmpeg
  # the approval page is opened, played and decoded in a headless browser by the tests
  chromium chromium-driver python3-selenium
)

want=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || want+=("$p")
done

if [ ${#want[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends "${want[@]}"
  if [[ " ${want[*]} " == *" proftpd-basic "* ]] && command -v systemctl > /dev/null; then
    $sudo_cmd systemctl disable --now proftpd > /dev/null 2>&1 || true
  fi
fi
