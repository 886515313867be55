#!/bin/sh
# Checks that each program imports only DLLs that every Windows has:
# check-imports.sh OBJDUMP PROGRAM...
set -eu
objdump=$1
shift
status=0
for program in "$@"; do
  imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  for dll in $imports; do
    case $(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]') in
      kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | comdlg32.dll | msvcrt.dll) ;;
      *) echo "$program imports $dll"; status=1 ;;
    esac
  done
  echo "$program imports:" $imports
done
exit $status
