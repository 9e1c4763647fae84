#!/usr/bin/env bash
# scripts/setup-deps on a copy of the project with tiny package lists: what
# `make run` and `make test` each ask for, and the command it prints for a
# user who can neither install nor use sudo. Exits 77 (skipped) when that
# user cannot be had here (sudo installed, or root without setpriv).
set -euo pipefail
project="$1"
if command -v sudo >/dev/null; then echo "sudo is installed; skipping"; exit 77; fi
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv is not installed; skipping"; exit 77; }
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

copy="$(mktemp -d)"
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/scripts/deps"
cp "$project/scripts/setup-deps" "$copy/scripts/"
printf '# installed everywhere\nbash\n' >"$copy/scripts/deps/apt-packages.txt"
printf 'sorvane-no-such-package  # a comment\n\nbash\n' >"$copy/scripts/deps/apt-test-packages.txt"
chmod -R a+rX "$copy"

failed=0
check() {  # what, expected status, expected text in the output, arguments...
  local what=$1 want_status=$2 want_text=$3
  shift 3
  local out status=0
  out="$(cd / && "${as_user[@]}" bash "$copy/scripts/setup-deps" "$@" 2>&1)" || status=$?
  if [ "$status" -ne "$want_status" ] || [[ "$out" != *"$want_text"* ]]; then
    echo "FAIL $what: status $status (want $want_status), output:"
    echo "$out"
    failed=1
  else
    echo "ok   $what"
  fi
}

check "building and running need nothing missing" 0 "" 
check "the tests' packages are missing: the line to run as root" 1 \
  "as root, run:
  apt-get update && apt-get install -y sorvane-no-such-package" --with-tests
check "an unknown flag" 2 "usage: scripts/setup-deps [--with-tests]" --everything
exit "$failed"
