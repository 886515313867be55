# Sourced by the scripts that run Windows programs under Wine, with DISPLAY
# set to the display they will use (if any): a throwaway
# prefix, removed on exit, with one Wine server kept running for all the
# programs, and Wine's own Tahoma from Debian's fonts-wine, which Debian's
# Wine does not find by itself.
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to fetch them.
export WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# One server for every program: a cold start takes seconds, and a server
# that goes away between two programs fails the next one's start. Sourced on
# the display the programs will use, since booting starts the desktop's own
# process there and later windows are made through it.
wineserver -p
wineboot -i >/dev/null 2>&1
for font in tahoma.ttf tahomabd.ttf; do
  ln -sf "/usr/share/wine/fonts/$font" "$WINEPREFIX/drive_c/windows/Fonts/$font"
done
