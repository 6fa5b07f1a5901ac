#!/usr/bin/env bash
# Runs the README's line for reading the report in a pager, exactly as written there but with
# `cat` for `less` (nobody is there to page), on the sample day and in a folder without logs,
# and checks that it gives the program's text in UTF-8 with no escape sequence left. The
# manual page must give the same line.
# Arguments: the program, the source folder, and where the program is built for another
# processor the emulator that runs it, with its arguments.
set -euo pipefail
program=$(realpath "$1")
sources=$2
emulator=("${@:3}")

fail() {
    echo "pager line check: $*" >&2
    exit 1
}

# The line in the README, and the same line in the manual page once its roff escapes are read.
line=$(grep -E '^kestrow </dev/null \| iconv .*\| less$' "$sources/README.md") ||
    fail "no line 'kestrow </dev/null | iconv ... | less' in the README"
[[ $(wc -l <<<"$line") -eq 1 ]] || fail "more than one pager line in the README:"$'\n'"$line"
manual=$(sed -e 's/\\-/-/g' -e 's/\\e/\\/g' "$sources/man/kestrow.1")
grep -qxF "$line" <<<"$manual" ||
    fail "the manual page does not give the README's pager line: $line"
without_pager="${line% | less} | cat"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/logs" "$folder/bin"
if ((${#emulator[@]})); then
    printf '#!/bin/sh\nexec %s "$@"\n' "$(printf '%q ' "${emulator[@]}" "$program")" >"$folder/bin/kestrow"
    chmod +x "$folder/bin/kestrow"
else
    ln -s "$program" "$folder/bin/kestrow"
fi

# Runs the line in the logs folder with this build's program as `kestrow`, standard input
# closed to a terminal as well, since the line itself gives the program /dev/null.
run_line() {
    (cd "$folder/logs" && PATH="$folder/bin:$PATH" bash -c "$without_pager" </dev/null >"$folder/shown") ||
        fail "the pager line failed: $without_pager"
    iconv -f UTF-8 -t UTF-8 "$folder/shown" >/dev/null || fail "the pager line's output is no UTF-8 text"
    if grep -q $'\033' "$folder/shown"; then
        fail "the pager line's output still holds an escape sequence:"$'\n'"$(cat -A "$folder/shown")"
    fi
}

banner=$'Kestrow 0.60\xc3\x9f\nScanne und verarbeite LOGS '

# A day without logs: everything the program writes stays, with nothing cleared.
run_line
expected="$banner"$'\nKonnte Squish.LOG nicht finden :-( \nKonnte kein XENIA1.LOG fuer mich finden !'
expected+=$'\nKonnte kein XENIA2.LOG fuer mich finden !\nEntweder war heute nix los , oder es sind keine LOGS da!'
[[ $(<"$folder/shown") == "$expected" ]] ||
    fail "without logs the pager line shows"$'\n'"$(cat -A "$folder/shown")"$'\n'"instead of"$'\n'"$expected"

# The sample day: the banner lines, the line of dots emptied with the clear-screen sequence,
# then the report as the README shows it (tabs expanded, the time masked). A run that
# straddles midnight is tried again.
for attempt in 1 2; do
    today=$("$sources/scripts/stamp-sample-day" "$folder/logs")
    run_line
    [[ $(LC_ALL=C date '+%d %b') == "$today" ]] && break
    [[ $attempt -eq 1 ]] || fail "the date changed during both runs"
done
mask_time() { sed -E 's/(actual time )[0-9]{2}:[0-9]{2}:[0-9]{2}/\1HH:MM:SS/; s/[[:blank:]]+$//'; }
expand "$folder/shown" | mask_time >"$folder/shown-masked"
{
    printf '%s\n' "$banner"
    echo
    awk '/^## The screen/ { section = 1; next }
         section && /^```/ { if (inside) exit; inside = 1; next }
         inside' "$sources/README.md"
} | sed -E "s/(actual date: )[0-9]{2} [A-Z][a-z]{2}/\\1$today/" | mask_time >"$folder/expected"
[[ $(wc -l <"$folder/expected") -gt 12 ]] || fail "no example screen found in the README"
diff -u --label expected "$folder/expected" --label 'pager line' "$folder/shown-masked" >&2 ||
    fail "the pager line does not show the sample day's report in UTF-8 (above)"
