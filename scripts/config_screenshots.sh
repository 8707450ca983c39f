#!/usr/bin/env bash
# Pictures of the configuration dialog's eight pages into docs/screenshots/, drawn on the
# offscreen platform. Usage: scripts/config_screenshots.sh [build folder, default build-test]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-test}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
cmake --build "$build" --target windows_tests
mkdir -p "$root/docs/screenshots"
ORVIX_SCREENSHOT_DIR="$root/docs/screenshots" QT_QPA_PLATFORM=offscreen \
  "$build/app/windows/windows_tests" --gtest_filter='ConfigDialogTest.ScreenshotOfEveryPage'
