#!/usr/bin/env bash
# Builds Keyway and runs every test. "tools/test.sh sanitize" runs the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer. KEYWAY_WERROR=ON (set by .ci/run) makes every
# compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
bash tools/setup.sh
cmake --preset "$preset" -DKEYWAY_WERROR="${KEYWAY_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
