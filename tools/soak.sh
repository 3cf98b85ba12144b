#!/usr/bin/env bash
# A seeded monkey soak of the sanitizer build: random fingers, drags, keys and menu presses over the
# boot scene, the menus and every level, for a given game time and seed (tools/soak.py says what it
# checks). Builds the sanitizer preset's keyway first.
#   tools/soak.sh --seconds 3600 --seed 7
# A failure's timeline, settings file, log, report and a script that runs it again are kept in
# build/soak/seed-N-failure/ (and its recording, when keyway takes --record).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset sanitize -DKEYWAY_WERROR="${KEYWAY_WERROR:-OFF}" >/dev/null
cmake --build --preset sanitize --target keyway >/dev/null
exec python3 tools/soak.py --keyway build/sanitize/keyway "$@"
