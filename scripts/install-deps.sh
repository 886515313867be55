#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# With the argument "clang" also clang and its runtimes (libFuzzer, the
# sanitizers), for scripts/fuzz.sh and scripts/sanitizers.sh; with "desktop"
# a light window manager and the tools that drive windows under Xvfb, for
# scripts/focus-check.sh and scripts/screenshots.sh; with "pictures" the
# tools that take and crop screenshots, and qt6ct to raise the desktop's
# font for one of them; with "drawing" headless Chromium and rsvg-convert,
# for scripts/draw-examples.sh and bench/draw.sh; with "windows" the
# mingw-w64 cross compilers, Wine and icoutils, for scripts/build-windows.sh
# and scripts/test-windows.sh.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev googletest libbenchmark-dev
  qt6-base-dev libgl-dev
  xvfb xauth fonts-dejavu-core shared-mime-info dpkg-dev
  locales libxml2-utils
  xfsprogs e2fsprogs fuse3 python3-fusepy acl attr
)
for extra in "$@"; do
  case "$extra" in
    clang) packages+=(clang-14 libclang-rt-14-dev) ;;
    desktop) packages+=(openbox xdotool x11-utils at-spi2-core python3-pyatspi dbus-x11) ;;
    pictures) packages+=(imagemagick qt6ct) ;;
    drawing) packages+=(chromium librsvg2-bin) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 fonts-wine openbox icoutils) ;;
    *) echo "install-deps.sh: unknown package group '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

# The process that holds one of apt's locks, if any: on a fresh machine
# unattended upgrades often do for minutes. /proc/locks names each lock by
# its file's inode, and needs no tool that may not be installed yet.
lock_holder() {
  local file inode holder
  for file in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock; do
    [ -e "$file" ] || continue
    inode=$(stat -c %i "$file")
    holder=$(awk -v inode="$inode" '{ for (i = 2; i < NF; ++i) if ($i ~ "^[0-9a-f]+:[0-9a-f]+:" inode "$") { print $(i - 1); exit } }' /proc/locks)
    if [ -n "$holder" ]; then
      echo "$holder"
      return
    fi
  done
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # apt-get waits for a lock that another apt holds instead of failing.
  wait_lock=(-o DPkg::Lock::Timeout="${APT_LOCK_TIMEOUT:-900}")
  if holder=$(lock_holder) && [ -n "$holder" ]; then
    holding=$(tr '\0' ' ' < "/proc/$holder/cmdline" 2>/dev/null) || holding="process $holder"
    echo "Waiting for another apt to finish (${holding% }; up to ${APT_LOCK_TIMEOUT:-900} s)..."
  fi
  $sudo apt-get "${wait_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale, so that the tests can show that numbers are read
# with a point whatever the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $sudo locale-gen >/dev/null
fi
