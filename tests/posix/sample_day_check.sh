#!/usr/bin/env bash
# Runs the program on the sample day, stamped as scripts/sample-day stamps it, and compares
# its screen with the example screen in the README, so the README cannot drift from the
# program. Only the time of day is masked; the date must be today's.
# Arguments: the program, the source folder, and where the program is built for another
# processor the emulator that runs it, with its arguments.
set -euo pipefail
program=$(realpath "$1")
sources=$2
emulator=("${@:3}")

fail() {
    echo "sample day check: $*" >&2
    exit 1
}

# A line of another day with a fixed date would count on the day the calendar reaches it.
if dated=$(grep -nE '^.{2}[0-9]{2} [A-Z][a-z]{2} ' "$sources"/samples/*.LOG); then
    fail "sample lines with a fixed date instead of a placeholder:"$'\n'"$dated"
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# Stamps the logs and runs the program once; a run that straddles midnight is tried again.
for attempt in 1 2; do
    today=$("$sources/scripts/stamp-sample-day" "$folder")
    status=0
    # No keyboard: the program reads the end of /dev/null as its key and ends at once.
    (cd "$folder" && "${emulator[@]}" "$program" </dev/null >"$folder/output") || status=$?
    [[ $(LC_ALL=C date '+%d %b') == "$today" ]] && break
    [[ $attempt -eq 1 ]] || fail "the date changed during both runs"
done
[[ $status -eq 0 ]] || fail "the program ended with $status on the sample day, not 0"

# What a UTF-8 terminal shows from the clear-screen sequence on: the code page 437 text in
# UTF-8, tabs at every eighth column. Trailing blanks cannot be seen, in the README either.
clear=$'\033[2J'
iconv -f CP437 -t UTF-8 "$folder/output" >"$folder/utf8" || fail "the output is no code page 437 text"
output=$(<"$folder/utf8")
[[ $output == *"$clear"* ]] || fail "the output has no clear-screen sequence"
mask_time() { sed -E 's/(actual time )[0-9]{2}:[0-9]{2}:[0-9]{2}/\1HH:MM:SS/; s/[[:blank:]]+$//'; }
printf '%s\n' "${output#*"$clear"}" | expand | mask_time >"$folder/shown"

# The README's block after "## The screen", from its opening fence to the closing one, with
# the date as the program must show it today. The screen begins with one empty line.
{
    echo
    awk '/^## The screen/ { section = 1; next }
         section && /^```/ { if (inside) exit; inside = 1; next }
         inside' "$sources/README.md"
} | sed -E "s/(actual date: )[0-9]{2} [A-Z][a-z]{2}/\\1$today/" | mask_time >"$folder/expected"
[[ $(wc -l <"$folder/expected") -gt 10 ]] || fail "no example screen found in the README"

diff -u --label README.md "$folder/expected" --label program "$folder/shown" >&2 ||
    fail "the program's screen on the sample day differs from the README's example (above)"
