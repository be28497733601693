#!/bin/sh
# Makes the wine prefix named by WINEPREFIX for the tests that run under wine.
#
#   wine_prefix.sh WINE WINESERVER
#
# Wine's first start in a new prefix fills it and then starts the program it was given; on a busy
# machine that start can fail ("ShellExecuteEx failed") and leave a half-filled prefix that later
# starts take as made. A failed attempt's prefix is removed and made again, three times at most.
wine=$1
server=$2
prefix=${WINEPREFIX:?WINEPREFIX names the prefix}
for attempt in 1 2 3; do
  if "$wine" wineboot --init && "$server" -w; then
    # The tests map their own COM ports; none of wine's defaults may answer for them.
    rm -f "$prefix"/dosdevices/com* "$prefix"/dosdevices/lpt*
    exit 0
  fi
  echo "wine_prefix.sh: attempt $attempt to make $prefix failed" >&2
  "$server" -k 2>/dev/null
  "$server" -w 2>/dev/null
  rm -rf "$prefix"
done
exit 1
