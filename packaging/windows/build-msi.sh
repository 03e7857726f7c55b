#!/usr/bin/env bash
# Builds the Windows installer from print-bridge.wxs with wixl (msitools):
#   build-msi.sh VERSION path/to/print-bridge.exe path/to/output.msi
# wixl runs no validation and goes on after many mistakes, printing a warning or a GLib
# "CRITICAL" and leaving the element out of the package: any word on its standard error fails
# the build.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 VERSION EXE OUTPUT.msi" >&2
  exit 2
fi
version=$1
exe=$(realpath "$2")
output=$(realpath -m "$3")
wxs=$(realpath "$(dirname "$0")/print-bridge.wxs")
icon=$(realpath "$(dirname "$0")/../../print-bridge/windows/print-bridge.ico")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "build-msi.sh: $*" >&2
  rm -f "$output"
  exit 1
}

# wixl takes a File's (and an Icon's) source relative to the current folder only.
cp "$exe" "$work/print-bridge.exe"
cp "$icon" "$work/print-bridge.ico"
(cd "$work" && wixl -a x64 -D Version="$version" -D BridgeExe=print-bridge.exe -D BridgeIcon=print-bridge.ico -o package.msi "$wxs") \
  2>"$work/wixl.log" || { cat "$work/wixl.log" >&2; fail "wixl failed"; }
if [ -s "$work/wixl.log" ]; then
  cat "$work/wixl.log" >&2
  fail "wixl warned (above); a warning can mean something was left out of the package"
fi

# wixl has no Property/@Secure; LAUNCHAPP=0 from the command line reaches the install's
# server side only as a secure property.
secure=$(msiinfo export "$work/package.msi" Property | tr -d '\r' |
  awk -F'\t' '$1 == "SecureCustomProperties" { print $2 }')
msibuild "$work/package.msi" -q \
  "UPDATE \`Property\` SET \`Value\` = '${secure:+$secure;}LAUNCHAPP' WHERE \`Property\` = 'SecureCustomProperties'"
msiinfo export "$work/package.msi" Property | tr -d '\r' | grep -qx $'SecureCustomProperties\t.*;LAUNCHAPP' ||
  fail "LAUNCHAPP is not a secure property"

# wixl has no Shortcut/@Show: the Start menu entry starts cmd minimised (SW_SHOWMINNOACTIVE), so
# that its console does not flash up before `start /min` opens the bridge's, minimised too.
msibuild "$work/package.msi" -q "UPDATE \`Shortcut\` SET \`ShowCmd\` = 7 WHERE \`Shortcut\` = 'StartMenuEntry'"
msiinfo export "$work/package.msi" Shortcut | tr -d '\r' | awk -F'\t' '$1 == "StartMenuEntry" && $11 == 7 { found = 1 } END { exit !found }' ||
  fail "the Start menu entry does not start minimised"

mv "$work/package.msi" "$output"
