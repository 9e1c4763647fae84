#!/usr/bin/env bash
# Runs a node test script of this folder; exits 77 (skipped) when node is
# not installed. The script itself skips when chromium or its npm packages
# are missing.
set -euo pipefail
if ! command -v node >/dev/null; then
  echo "node is not installed; skipping" >&2
  exit 77
fi
exec node "$@"
