#!/usr/bin/env bash
# Installs what is needed, builds Orvix and starts the window (passing any arguments on).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Cached objects are shared between checkouts in other folders.
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target orvix orvix-cli
exec ./build/app/windows/orvix "$@"
