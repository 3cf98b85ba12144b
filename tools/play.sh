#!/usr/bin/env bash
# Builds Keyway and starts the game. Extra arguments go to the keyway command.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target keyway
exec ./build/default/keyway "$@"
