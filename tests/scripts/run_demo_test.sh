#!/usr/bin/env bash
# scripts/run-demo without a display, on a build folder whose `sorvane`
# stands in for the real one: the terminal shows one line per URL the server
# prints, and any other line on its standard output goes to the log.
set -euo pipefail
project="$1"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
mkdir -p "$build/bin"
cat >"$build/bin/sorvane" <<'FAKE'
#!/usr/bin/env bash
[ "$1" = serve ] || exit 2
echo "http://127.0.0.1:40001/?key=first"
echo "Song-switch fade-in skipped at 58.0s (collides with another bed ramp); hard start"
echo "http://127.0.0.1:40001/?key=after-restart"
FAKE
chmod +x "$build/bin/sorvane"

out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u SORVANE_API_URL bash "$project/scripts/run-demo" "$build" 2>&1)"
want="Sorvane: open http://127.0.0.1:40001/?key=first
Sorvane: open http://127.0.0.1:40001/?key=after-restart"
failed=0
if [ "$out" != "$want" ]; then
  echo "FAIL the terminal shows only the URL lines; it showed:"
  echo "$out"
  failed=1
fi
if ! grep -q "Song-switch fade-in skipped" "$build/logs/sorvane.log"; then
  echo "FAIL the other line went to the log"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "ok   only URL lines reach the terminal"
exit "$failed"
