#!/bin/sh
# Checks that a program holds its own routine and nothing of the other
# program's: check-symbols.sh BINARY WANTED UNWANTED... ($NM is the nm to
# use, for a program of another system.)
set -eu
binary=$1
wanted=$2
shift 2
symbols=$("${NM:-nm}" -C "$binary")
if ! printf '%s\n' "$symbols" | grep -qF "$wanted"; then
  echo "$binary lacks $wanted"
  exit 1
fi
for unwanted in "$@"; do
  if printf '%s\n' "$symbols" | grep -F "$unwanted"; then
    echo "$binary holds $unwanted"
    exit 1
  fi
done
echo "$binary holds $wanted and none of: $*"
