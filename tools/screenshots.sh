#!/usr/bin/env bash
# Takes the README's pictures of the game in a 1280x720 window on a virtual X display (Xvfb,
# software GL):
#   docs/screenshots/menu.png   the main menu, 4.5 s after start, once the start loading screen has lifted
#   docs/screenshots/level.png  the first level at 6 s, a finger on the joystick walking the
#                               character up the course (docs/screenshots/level.timeline.json)
#   docs/screenshots/lever.png  the lever bridge (level 3) at 9.4 s: the lever thrown, its bridge
#                               sliding in over the pit
#   docs/screenshots/crane.png  the crane crossing (level 5) at 10.6 s: the character riding the
#                               crane's container over the gap
#   docs/screenshots/blocks.png the numbered blocks (level 7) at 15.3 s: the character carrying
#                               block 2 to its slot, block 1 set in its own
#   docs/screenshots/capstan.png the capstan gate (level 8) at 9.3 s: the character pushing the
#                               capstan round, its door sliding aside
#   docs/screenshots/poles.png  the pole corridor (level 9) at 12.55 s: the character waiting
#                               between two slots while the beds of spikes shoot up around it
#   docs/screenshots/sweeper.png the sweeper hall (level 21, the second set's scene) at 12.65 s: the
#                               character at the top of its jump over the sweeper's turning bar
#   docs/screenshots/ragdoll.png the active ragdoll's playground (keyway --build ragdoll) at 2 s: the
#                               mouse swings the view toward the steps, W walks the body round after
#                               it, the right mouse button reaches with the right hand
#                               (docs/screenshots/ragdoll.timeline.json)
# All are plain play: the level picture is what a player who walks from 4.2 s sees; the lever,
# crane, blocks, capstan, poles and sweeper pictures play the fingers of those levels' solutions
# (content/inputs/solutions/), moved from the 1920x1080 headless screen to the window's pixels (the
# controls scale with it). Each run has a fresh settings file of its own and steps a fixed 1/60 s
# per frame (--dt), so a picture shows the same moment however busy the machine is. Builds the game
# first, unless KEYWAY names a keyway program to use instead. Names given as arguments
# (tools/screenshots.sh ragdoll level) take only those pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${KEYWAY:-}" ]; then
  bash tools/setup.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target keyway
  KEYWAY=./build/default/keyway
fi

wanted=("$@")
names=(menu level lever crane blocks capstan poles sweeper ragdoll)
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT

# shot NAME SETTINGS AT UNTIL [OPTIONS...]: docs/screenshots/NAME.png at AT seconds, the frame AT / dt in.
shot() {
  local name=$1 store=$2 at=$3 until=$4
  shift 4
  if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " =~ " $name " ]]; then return; fi
  printf '%s\n' "$store" >"$settings/$name.json"
  ALSOFT_DRIVERS=null SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1280x720x24" \
    "$KEYWAY" --settings "$settings/$name.json" --dt 0.0166667 --screenshot "docs/screenshots/$name.png" \
    --at "$at" --seconds "$until" "$@" >"$settings/$name.trace"
}

# window_timeline SOLUTION: the solution's events up to the shot, its fingers in window pixels.
window_timeline() {
  python3 - "$1" "$settings/$(basename "$1")" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
for e in doc["events"]:
    if "pos" in e:
        e["pos"] = [round(c * 1280 / 1920, 2) for c in e["pos"]]
json.dump(doc, open(sys.argv[2], "w"))
PY
  echo "$settings/$(basename "$1")"
}

shot menu '{}' 4.5 4.7
shot level '{"SelectedLevel": 0}' 6 6.2 --scene-index 2 --input docs/screenshots/level.timeline.json
shot lever '{"SelectedLevel": 3, "OpenedLevel": 3}' 9.4 9.6 --scene-index 2 \
  --input "$(window_timeline content/inputs/solutions/level-03.json)"
shot crane '{"SelectedLevel": 5, "OpenedLevel": 5}' 10.6 10.8 --scene-index 2 \
  --input "$(window_timeline content/inputs/solutions/level-05.json)"
shot blocks '{"SelectedLevel": 7, "OpenedLevel": 7}' 15.3 15.5 --scene-index 2 \
  --input "$(window_timeline content/inputs/solutions/level-07.json)"
shot capstan '{"SelectedLevel": 8, "OpenedLevel": 8}' 9.3 9.5 --scene-index 2 \
  --input "$(window_timeline content/inputs/solutions/level-08.json)"
shot poles '{"SelectedLevel": 9, "OpenedLevel": 9}' 12.55 12.75 --scene-index 2 \
  --input "$(window_timeline content/inputs/solutions/level-09.json)"
shot sweeper '{"SelectedLevel": 20, "OpenedLevel": 20}' 12.65 12.85 --scene-index 3 \
  --input "$(window_timeline content/inputs/solutions/level-20.json)"
shot ragdoll '{}' 2 2.2 --build ragdoll --input docs/screenshots/ragdoll.timeline.json
for name in "${wanted[@]:-${names[@]}}"; do ls -l "docs/screenshots/$name.png"; done
