#!/bin/sh
# Checks what Explorer and the system read from the programs' resources:
# the version of each and its short description (shown as its name),
# contourflip's manifest, and the sizes of the programs' icons. With wrestool and icotool (icoutils):
# check-resources.sh VERSION CONTOURFLIP PROGRAM...
set -eu
version=$1
tool=$2
shift 2
status=0
fail() { echo "$*"; status=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in "$tool" "$@"; do
  name=$(basename "$program" .exe)
  # The version block's texts are UTF-16: each key, then its value.
  strings=$(wrestool -x --raw --type=16 "$program" | strings -el)
  for key in FileVersion ProductVersion; do
    value=$(printf '%s\n' "$strings" | sed -n "/^$key\$/{n;p;}")
    [ "$value" = "$version" ] || fail "$name: $key is '$value', not $version"
  done
  printf '%s\n' "$strings" | grep -qx "$name.exe" || fail "$name: no OriginalFilename $name.exe"
  description=$(printf '%s\n' "$strings" | sed -n '/^FileDescription$/{n;p;}')
  [ "$description" = "$name" ] || fail "$name: FileDescription is '$description', not $name"
done

manifest=$(wrestool -x --raw --type=24 "$tool")
for setting in '<longPathAware[^>]*>true</longPathAware>' '<activeCodePage[^>]*>UTF-8</activeCodePage>' \
               '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'; do
  printf '%s\n' "$manifest" | grep -q "$setting" || fail "$(basename "$tool"): no $setting in the manifest"
done

for program in "$tool" "$@"; do
  name=$(basename "$program" .exe)
  wrestool -x --type=14 -o "$work/$name.ico" "$program"
  sizes=$(icotool -l "$work/$name.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
  # 20 and 40: the small icon at 125 % and 250 %.
  for size in 16 20 24 32 40 48 256; do
    case " $sizes" in
      *" $size "*) ;;
      *) fail "$name: no ${size}x$size image in its icon (has: $sizes)" ;;
    esac
  done
  echo "$name: version $version, icon sizes $sizes"
done
exit $status
