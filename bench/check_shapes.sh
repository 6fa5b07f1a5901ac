#!/usr/bin/env bash
# Runs the program on about 2 MB of logs of every shape the benchmark's generator writes and
# compares its whole output with the one the generator expects, so that every way through
# the reading is taken on every shape, not only in the benchmark.
#
#   check_shapes.sh [--crlf] GENERATOR PROGRAM [EMULATOR...]
#
# The emulator, with its arguments, runs both programs where they are built for another
# processor. --crlf is for a Windows program, which ends each line with CR LF where the
# generator expects a line feed alone, as every other program writes.
set -euo pipefail
line_end=lf
if [[ ${1-} == --crlf ]]; then
    line_end=crlf
    shift
fi
generator=$(realpath "$1")
program=$(realpath "$2")
emulator=("${@:3}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A Windows generator ends its lines with CR LF.
shapes=$("${emulator[@]}" "$generator" 2>&1 | sed -n 's/\r$//; s/^shapes: //p' || true)
[[ -n $shapes ]] || { echo "the generator names no shapes" >&2; exit 1; }

failed=0
for shape in $shapes; do
    folder=$scratch/$shape
    # A run across midnight is repeated with the new day.
    for attempt in 1 2; do
        today=$(LC_ALL=C date '+%d %b')
        rm -rf "$folder"
        mkdir -p "$folder"
        "${emulator[@]}" "$generator" "$folder" 2000000 "$today" "$shape"
        status=0
        (cd "$folder" && "${emulator[@]}" "$program" </dev/null >shown) || status=$?
        [[ $(LC_ALL=C date '+%d %b') == "$today" ]] && break
    done
    sed 's/actual time [0-9][0-9]:[0-9][0-9]:[0-9][0-9]/actual time HH:MM:SS/' "$folder/shown" >"$folder/shown-without-time"
    expected=$folder/expected-output
    if [[ $line_end == crlf ]]; then
        # The whole file as one record, so that a last line without a line end gets no CR.
        sed -z 's/\n/\r\n/g' "$folder/expected-output" >"$folder/expected-output-crlf"
        expected=$folder/expected-output-crlf
    fi
    if ! cmp -s "$folder/shown-without-time" "$expected"; then
        echo "$shape: the output differs from the generator's" >&2
        cmp "$expected" "$folder/shown-without-time" >&2 || true
        failed=1
        continue
    fi
    # The report ends with the code of the key read, 0 at the end of standard input; the
    # nothing-happened stop with 1.
    expected_status=0
    grep -q 'nix los' "$expected" && expected_status=1
    if ((status != expected_status)); then
        echo "$shape: exit status $status, expected $expected_status" >&2
        failed=1
        continue
    fi
    echo "$shape: $(wc -c <"$expected") bytes of output as expected, status $status"
done
exit "$failed"
