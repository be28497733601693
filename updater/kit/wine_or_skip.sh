#!/bin/sh
# Runs a command under wine, or reports it skipped (exit 77) when the kernel cannot start the
# loader's programs at all: 32-bit programs on a kernel built or booted without 32-bit support.
# Any other failure is the command's own.
#
#   wine_or_skip.sh LOADER COMMAND...
loader=$1
shift
status=0
"$loader" --version >/dev/null 2>&1 || status=$?
if [ "$status" = 126 ]; then
  echo "skipped: kernel $(uname -r) cannot start $loader (no support for 32-bit programs)" >&2
  exit 77
fi
exec "$@"
