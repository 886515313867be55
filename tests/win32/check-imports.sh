#!/bin/sh
# Checks that each program imports only DLLs that every Windows has, and
# that a program named contourflip imports nothing of the window system:
# check-imports.sh OBJDUMP PROGRAM...
set -eu
objdump=$1
shift
status=0
for program in "$@"; do
  imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  for dll in $imports; do
    allowed="kernel32.dll msvcrt.dll"
    case $(basename "$program") in
      contourflip*) ;;
      *) allowed="$allowed user32.dll gdi32.dll comctl32.dll comdlg32.dll" ;;
    esac
    case " $allowed " in
      *" $(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]') "*) ;;
      *) echo "$program imports $dll"; status=1 ;;
    esac
  done
  echo "$program imports:" $imports
done
exit $status
