#!/bin/bash
# The headless runner from a game folder: a key script starts a stage, frames and the final
# state are written, mode changes are printed, and bad scripts are refused.
set -u
game_dir=$1
runner=$game_dir/mofu-headless
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for file in mofu3.pt stage1.mmp temp.wav temp2.wav temp3.wav temp4.wav temp5.wav thunder.wav; do
  ln -s "$game_dir/$file" "$work/$file"
done
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The PNG's width and height, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'; }
# The first value of a key: the game's own keys come before the high-score rows.
json_value() { grep -o "\"$2\": -\{0,1\}[0-9]*" "$1" | head -1 | sed 's/.*: //'; }

cat > keys.txt <<'KEYS'
# start the stage
5 Z down
6 z up   # names are not case-sensitive
KEYS
"$runner" --ticks 200 --keys keys.txt --seed 7 --png 200:frame.png --png 3:title.png --state state.json > modes.txt
rc=$?
[ "$rc" = 0 ] || fail "runner exited $rc"
[ "$(json_value state.json mode)" = 1 ] || fail "final mode $(json_value state.json mode), expected 1"
[ "$(json_value state.json stage)" = 1 ] || fail "stage $(json_value state.json stage), expected 1"
[ "$(json_value state.json ticksRun)" = 200 ] || fail "ticks run $(json_value state.json ticksRun), expected 200"
for key in tick scroll score hits shipX shipY exploding rapidFire fireMeter fineClock enemies bullets effects shots; do
  [ -n "$(json_value state.json $key)" ] || fail "state has no $key"
done
[ "$(png_size frame.png)" = "256 362" ] || fail "frame.png is $(png_size frame.png)"
[ "$(png_size title.png)" = "256 362" ] || fail "title.png is $(png_size title.png)"
expected_modes=$'5 0 5\n105 5 1'
[ "$(cat modes.txt)" = "$expected_modes" ] || fail "mode lines: $(cat modes.txt)"
[ -f mofu.ini ] || fail "no settings file written"

# The same seed and keys give the same run.
"$runner" --ticks 200 --keys keys.txt --seed 7 --state again.json > /dev/null
cmp -s state.json again.json || fail "two runs with one seed differ"

# No tick at all: start-up, then the exit command.
"$runner" --ticks 0 --state none.json > /dev/null || fail "--ticks 0 failed"
[ "$(json_value none.json ticksRun)" = 0 ] || fail "--ticks 0 ran $(json_value none.json ticksRun) ticks"

# Held at launch (tick 0) is no press: the title stays.
printf '0 Z down\n' > held.txt
"$runner" --ticks 50 --keys held.txt --state held.json > held_modes.txt
[ "$(json_value held.json mode)" = 0 ] || fail "a key held at launch started the stage"
[ -s held_modes.txt ] && fail "mode lines for a key held at launch: $(cat held_modes.txt)"

# Bad scripts and options are refused with exit code 2 and a line on standard error.
for bad in '5 Z sideways' 'five Z down' '5 NOSUCHKEY down' '5 Z' '5 300 down' '5 Z down extra'; do
  printf '%s\n' "$bad" > bad.txt
  "$runner" --ticks 5 --keys bad.txt > /dev/null 2> bad_err.txt
  rc=$?
  [ "$rc" = 2 ] || fail "script '$bad' exited $rc"
  grep -q 'bad.txt line 1' bad_err.txt || fail "script '$bad' error: $(cat bad_err.txt)"
done
for bad in '--ticks' '--ticks -1' '--png 0:x.png' '--png 5' '--seed x' '--frobnicate'; do
  # shellcheck disable=SC2086
  "$runner" $bad > /dev/null 2>&1
  rc=$?
  [ "$rc" = 2 ] || fail "options '$bad' exited $rc"
done
"$runner" --ticks 5 --keys no-such-file.txt > /dev/null 2>&1
[ "$?" = 2 ] || fail "a missing key script was not refused"

# Without the trajectory file start-up fails, says so, and the exit code is not 0.
mkdir empty && cd empty || exit 1
"$runner" --ticks 5 > /dev/null 2> error.txt
rc=$?
[ "$rc" != 0 ] || fail "start-up without mofu3.pt exited 0"
grep -q 'mofu3.pt' error.txt || fail "start-up error does not name mofu3.pt: $(cat error.txt)"
[ "$(wc -l < error.txt)" = 1 ] || fail "start-up error is not one line: $(cat error.txt)"
cd .. || exit 1

# A game lost on purpose: no input after the stage starts. The ship is destroyed, the score of 0
# takes no place, and the roll stands at its end waiting for a key.
"$runner" --ticks 3000 --keys keys.txt --seed 7 --state lost.json > lost_modes.txt
grep -q '^[0-9]* 1 3$' lost_modes.txt || fail "no name entry after a lost game: $(cat lost_modes.txt)"
[ "$(json_value lost.json mode)" = 4 ] || fail "a lost game with no score ends in mode $(json_value lost.json mode)"

# A game that earns a place: tapping fire and sweeping the field until the ship is lost, then
# a name of two glyphs spelled on the wheel, the roll, and a key back to the title.
play_keys() {  # the inputs of the game itself, up to tick $1
  printf '5 Z down\n6 Z up\n'
  for t in $(seq 110 2 "$1"); do printf '%d Z down\n%d Z up\n' "$t" $((t + 1)); done
  for t in $(seq 110 120 "$1"); do
    printf '%d LEFT down\n%d LEFT up\n%d RIGHT down\n%d RIGHT up\n' "$t" $((t + 60)) $((t + 60)) $((t + 120))
  done
}
play_keys 6000 > sweep.txt
"$runner" --ticks 6000 --keys sweep.txt --seed 7 > sweep_modes.txt
entry=$(sed -n 's/^\([0-9]*\) 1 3$/\1/p' sweep_modes.txt | head -1)
if [ -z "$entry" ] || grep -q "^$entry 3 4$" sweep_modes.txt; then
  fail "the sweeping game earned no place: $(head -4 sweep_modes.txt | tr '\n' ' ')"
else
  {
    play_keys $((entry - 2)) | awk -v last=$((entry - 1)) '$1 <= last'
    printf '%d LEFT up\n%d RIGHT up\n%d Z up\n' $((entry - 1)) $((entry - 1)) $((entry - 1))
    t=$((entry + 10))
    printf '%d Z down\n%d Z up\n' $t $((t + 1))                    # glyph 0
    printf '%d RIGHT down\n%d RIGHT up\n' $((t + 5)) $((t + 9))    # four steps: glyph 1
    printf '%d Z down\n%d Z up\n' $((t + 12)) $((t + 13))
    printf '%d LEFT down\n%d LEFT up\n' $((t + 16)) $((t + 24))    # eight back: 196, done
    printf '%d Z down\n%d Z up\n' $((t + 27)) $((t + 28))
    printf '%d RETURN down\n%d RETURN up\n' $((t + 700)) $((t + 701))  # the roll has ended
  } > name.txt
  "$runner" --ticks $((entry + 800)) --keys name.txt --seed 7 --state name.json > name_modes.txt
  grep -q "^$entry 1 3$" name_modes.txt || fail "the replayed game did not reach name entry at $entry"
  grep -q '^[0-9]* 3 4$' name_modes.txt || fail "the name entry did not lead to the roll: $(cat name_modes.txt)"
  grep -q "^$((entry + 710)) 4 0$" name_modes.txt || fail "the key at the roll's end did not return to the title"
  [ "$(json_value name.json mode)" = 0 ] || fail "the named game ends in mode $(json_value name.json mode)"
  grep -q '"name": \[0, 1\]}' name.json || fail "the name 0, 1 is not in the table: $(cat name.json)"
fi

# A won game: invincible, tapping fire until the final boss falls; the ending plays and the
# score goes on to name entry.
mkdir won && cd won || exit 1
for file in mofu3.pt stage1.mmp temp.wav temp2.wav temp3.wav temp4.wav temp5.wav thunder.wav; do
  ln -s "$game_dir/$file" "$file"
done
printf '[\x82\xe0\x82\xd3\x90\xdd\x92\xe8]\r\n\x96\xb3\x93\x47\x83\x82\x81\x5b\x83\x68=1\r\n' > mofu.ini
{
  printf '5 Z down\n6 Z up\n'
  for t in $(seq 110 3 20000); do printf '%d Z down\n%d Z up\n' "$t" $((t + 1)); done
} > won.txt
"$runner" --ticks 20000 --keys won.txt --seed 7 --state won.json > won_modes.txt
grep -q '^[0-9]* 1 7$' won_modes.txt || fail "no ending after an invincible game: $(cat won_modes.txt)"
grep -q '^[0-9]* 7 3$' won_modes.txt || fail "the ending did not lead to name entry: $(cat won_modes.txt)"
[ "$(json_value won.json mode)" = 3 ] || fail "the won game ends in mode $(json_value won.json mode), expected 3"
[ "$(json_value won.json exploding)" = 0 ] || fail "the invincible ship exploded"
cd .. || exit 1

# No stage map: the fire press that starts the stage ends the game with exit code 1 and one line
# naming the file, after its teardown (the state file is written at the very end, and a recording
# is put in place).
mkdir nostage && cd nostage || exit 1
for file in mofu3.pt temp.wav temp2.wav temp3.wav temp4.wav temp5.wav thunder.wav; do
  ln -s "$game_dir/$file" "$file"
done
printf '5 Z down\n6 Z up\n' > start.txt
"$runner" --ticks 50 --keys start.txt --seed 7 --record nostage.mfr --state nostage.json > nostage_modes.txt 2> nostage_err.txt
rc=$?
[ "$rc" = 1 ] || fail "no stage map: exit code $rc, expected 1"
[ "$(wc -l < nostage_err.txt)" = 1 ] && grep -q 'stage1.mmp' nostage_err.txt || fail "no stage map: $(cat nostage_err.txt)"
[ "$(json_value nostage.json ticksRun)" = 5 ] || fail "no stage map: the game went on past tick 5: $(cat nostage.json)"
[ -f nostage.mfr ] || fail "no stage map: the recording was not finished"
cd .. || exit 1

[ "$failures" = 0 ] && echo "headless runner: all checks passed"
exit "$failures"
