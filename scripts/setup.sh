#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Orvix needs.
# Safe to run again: apt-get only installs what is missing.
set -euo pipefail

build_pkgs=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
  zlib1g-dev libsqlite3-dev libmspack-dev libgcab-dev libarchive-dev
  libcli11-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  libssl-dev libbz2-dev liblzma-dev libzstd-dev
)
# Real tools that make and check archives in the interoperability tests.
peer_pkgs=(
  zip unzip 7zip p7zip-full lhasa jlha-utils arj arc nomarch unar cabextract gcab
  libarchive-tools sharutils uudeview ncompress gzip pigz tar xxd fastjar python3
  libdeflate-tools
)
# Window tests and screenshots.
gui_pkgs=(xvfb xauth xdotool imagemagick fonts-dejavu-core)
# Benchmark-only: orvix-bench's second inflate and CRC-32 peer (the bench builds without it).
bench_pkgs=(libdeflate-dev)
# Desktop integration: file associations (xdg-mime, the MIME database) and the desktop folder.
desktop_pkgs=(xdg-utils shared-mime-info xdg-user-dirs)

wanted=("${build_pkgs[@]}" "${peer_pkgs[@]}" "${gui_pkgs[@]}" "${bench_pkgs[@]}" "${desktop_pkgs[@]}")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
