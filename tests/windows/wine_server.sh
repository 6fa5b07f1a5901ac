#!/bin/sh
# wine_server.sh start|stop, with WINEPREFIX, KESTROW_WINE and KESTROW_WINESERVER set.
# start: a Wine server that stays while the tests run (and a minute after the last program
# ends, should stop never come), and the prefix made or brought up to date.
set -eu
case $1 in
start)
    mkdir -p "$WINEPREFIX"
    # Its output goes elsewhere: a server holding the test's pipes would keep the test open.
    "$KESTROW_WINESERVER" -p60 </dev/null >/dev/null 2>&1
    if ! "$KESTROW_WINE" wineboot -i </dev/null >"$WINEPREFIX/wineboot.log" 2>&1; then
        cat "$WINEPREFIX/wineboot.log" >&2
        exit 1
    fi
    ;;
stop)
    "$KESTROW_WINESERVER" -k || true
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
