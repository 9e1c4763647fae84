#!/usr/bin/env bash
# Runs a test program on a virtual display of its own (xvfb-run -a picks a
# free display number, so suites run side by side). Exits 77 (skipped) only
# when xvfb-run is not installed.
set -euo pipefail
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed; skipping" >&2
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
