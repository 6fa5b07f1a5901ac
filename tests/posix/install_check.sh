#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a sysop gets: the program, which
# runs from any folder, and its manual page, which must render without a single warning.
# Arguments: the cmake program, the build folder, the project version.
set -euo pipefail
cmake_command=$1
build=$2
version=$3

fail() {
    echo "install check: $*" >&2
    exit 1
}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake_command" --install "$build" --prefix "$prefix" >/dev/null

program=$prefix/bin/kestrow
page=$prefix/share/man/man1/kestrow.1
[[ -f $program && -x $program ]] || fail "no executable bin/kestrow in the installed tree"
[[ -f $page ]] || fail "no share/man/man1/kestrow.1 in the installed tree"

command -v groff >/dev/null || fail "groff is needed to check the manual page (Debian package groff-base)"
warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on the manual page: $warnings"
[[ -z $warnings ]] || fail "the manual page renders with warnings:"$'\n'"$warnings"
grep -q "^\.TH KESTROW 1 .* \"Kestrow $version\" " "$page" || fail "the manual page's title line does not name Kestrow $version"

# In a folder without logs the installed program names the three missing logs and ends with 1.
folder=$prefix/empty
mkdir "$folder"
status=0
(cd "$folder" && "$program" </dev/null >"$prefix/output") || status=$?
[[ $status -eq 1 ]] || fail "the installed program ended with $status in a folder without logs, not 1"
grep -q "^Konnte kein XENIA2.LOG fuer mich finden !$" "$prefix/output" ||
    fail "the installed program did not report the missing logs"
