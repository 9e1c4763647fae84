#!/usr/bin/env bash
# `make run`'s build step, with a `cmake` that stands in for the real one:
# an up-to-date build prints nothing on the terminal (its lines are in the
# log), and a failed one prints where the log is and how it ends, and fails.
set -euo pipefail
project="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
echo "[0/2] Re-checking globbed directories..."
if [ -n "${FAIL_BUILD:-}" ]; then
  echo "FAILED: src/broken.cpp.o"
  echo "src/broken.cpp:3:1: error: expected ';'"
  exit 1
fi
echo "ninja: no work to do."
FAKE
chmod +x "$work/bin/cmake"
failed=0
fail() { echo "FAIL $1"; shift; printf '%s\n' "$@"; failed=1; }

# The run target builds through the quiet step.
recipe="$(make -n -C "$project" run BUILD_DIR="$work/build" JOBS=2 SETUP_FLAGS=)"
grep -q "scripts/build-quietly $work/build 2" <<<"$recipe" || fail "make run builds quietly; its recipe:" "$recipe"

out="$(PATH="$work/bin:$PATH" "$project/scripts/build-quietly" "$work/build" 2 2>&1)" || fail "an up-to-date build succeeds" "$out"
[ -z "$out" ] || fail "an up-to-date build prints nothing; it printed:" "$out"
grep -q "ninja: no work to do." "$work/build/logs/build.log" || fail "the build's lines are in the log"

status=0
out="$(FAIL_BUILD=1 PATH="$work/bin:$PATH" "$project/scripts/build-quietly" "$work/build" 2 2>&1)" || status=$?
[ "$status" -ne 0 ] || fail "a failed build fails"
grep -q "build-quietly: the build failed; its log ($work/build/logs/build.log) ends with:" <<<"$out" || fail "a failed build names its log:" "$out"
grep -q "src/broken.cpp:3:1: error: expected ';'" <<<"$out" || fail "a failed build shows the log's end:" "$out"

[ "$failed" -eq 0 ] && echo "ok   the build's lines go to the log; a failure shows where and how it ended"
exit "$failed"
