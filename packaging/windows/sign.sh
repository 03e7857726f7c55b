#!/usr/bin/env bash
# Signs Windows files in place with an Authenticode signature (osslsigncode), for `make windows
# SIGN_PFX=...`: the program before it is packaged, then the MSI.
#   SIGN_PFX=cert.pfx SIGN_PASSWORD=... [SIGN_TIMESTAMP_URL=http://...] sign.sh FILE...
# The password travels in the environment and reaches osslsigncode in a file that only its owner
# can read, never on a command line, which every user of the machine can see.
set -euo pipefail
if [ $# -eq 0 ] || [ -z "${SIGN_PFX:-}" ]; then
  echo "usage: SIGN_PFX=cert.pfx SIGN_PASSWORD=... [SIGN_TIMESTAMP_URL=...] $0 FILE..." >&2
  exit 2
fi
[ -r "$SIGN_PFX" ] || { echo "sign.sh: cannot read the certificate $SIGN_PFX" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(umask 077 && printf '%s' "${SIGN_PASSWORD:-}" >"$work/password")
timestamp=()
[ -z "${SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$SIGN_TIMESTAMP_URL")

for file in "$@"; do
  if ! osslsigncode sign -pkcs12 "$SIGN_PFX" -readpass "$work/password" -h sha256 -n "Tellumo Print Bridge" \
    "${timestamp[@]}" -in "$file" -out "$work/signed" >"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "sign.sh: could not sign $file" >&2
    exit 1
  fi
  # Written over the file, not moved: the file keeps its permissions.
  cat "$work/signed" >"$file"
  rm "$work/signed"
  echo "Signed $file"
done
