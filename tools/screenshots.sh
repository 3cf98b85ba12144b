#!/usr/bin/env bash
# Takes the README's pictures of the game in a 1280x720 window on a virtual X display (Xvfb,
# software GL):
#   docs/screenshots/menu.png   the main menu, 4.5 s after start, once the start loading screen has lifted
#   docs/screenshots/level.png  the first level at 6 s, the character walking up the course
#                               (the input timeline docs/screenshots/level.timeline.json)
# Each run has a fresh settings file of its own. Builds the game first, unless KEYWAY names a
# keyway program to use instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${KEYWAY:-}" ]; then
  bash tools/setup.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target keyway
  KEYWAY=./build/default/keyway
fi

settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT

# shot NAME SETTINGS AT UNTIL [OPTIONS...]: docs/screenshots/NAME.png at AT seconds of real time.
shot() {
  local name=$1 store=$2 at=$3 until=$4
  shift 4
  printf '%s\n' "$store" >"$settings/$name.json"
  ALSOFT_DRIVERS=null SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1280x720x24" \
    "$KEYWAY" --settings "$settings/$name.json" --screenshot "docs/screenshots/$name.png" \
    --at "$at" --seconds "$until" "$@" >"$settings/$name.trace"
}

shot menu '{}' 4.5 4.7
shot level '{"SelectedLevel": 0}' 6 6.2 --scene-index 2 --input docs/screenshots/level.timeline.json \
  --trace /HUD/Fader:Image.color
# The HUD's opening fade clears by a fraction per frame: a busy machine that drew few frames leaves
# the level picture dimmed.
fade=$(tail -n 1 "$settings/level.trace" | sed -n 's/.*"\/HUD\/Fader:Image.color": \[[^]]*, \([-0-9.e+]*\)\].*/\1/p')
if [ -z "$fade" ] || awk -v a="$fade" 'BEGIN { exit !(a > 0.05) }'; then
  echo "screenshots: the level picture is dimmed by the opening fade (alpha ${fade:-unknown}); run again on a quieter machine" >&2
  exit 1
fi
ls -l docs/screenshots/menu.png docs/screenshots/level.png
