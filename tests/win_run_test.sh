#!/usr/bin/env bash
# A whole game played headless on the shipped stage: with the ship made invincible and the fire
# key tapped every other tick from the start, the stage boss and the final boss fall and the
# game reaches the ending (mode 7) within 60,000 ticks.
# Arguments: the game folder, the build folder.
set -euo pipefail

game_dir=${1:?game folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$game_dir"/. "$work"/
cd "$work"

# The settings file: section and key are Shift-JIS bytes (もふ設定, 無敵モード); sound and music off.
printf '[\x82\xe0\x82\xd3\x90\xdd\x92\xe8]\r\n\x96\xb3\x93\x47\x83\x82\x81\x5b\x83\x68=1\r\n' > mofu.ini

# Fire pressed on every odd tick and released on every even one: the title starts the game,
# then the taps keep the meter up and the shots large.
awk 'BEGIN { for (t = 1; t <= 60000; t++) print t, "Z", (t % 2 ? "down" : "up") }' > keys.txt

./mofu-headless --ticks 60000 --keys keys.txt --seed 1 --state state.json > modes.txt

# Mode changes are printed as "TICK BEFORE AFTER".
if ! awk '$2 == 1 && $3 == 7 { found = 1 } END { exit found ? 0 : 1 }' modes.txt; then
    echo "the ending was not reached within 60000 ticks; mode changes:" >&2
    cat modes.txt >&2
    cat state.json >&2
    exit 1
fi
# Only the final boss's death leads from play to the ending.
awk '$3 == 7 { print "ending reached at tick " $1 }' modes.txt
