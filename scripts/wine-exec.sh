#!/bin/sh
# Runs a Windows program under Wine for CTest: quietly, and in the prefix the
# caller chose (scripts/test-windows.sh makes a throwaway one).
export WINEDEBUG="${WINEDEBUG:--all}"
if [ -x /usr/lib/wine/wine64 ]; then exec /usr/lib/wine/wine64 "$@"; fi
exec wine "$@"
