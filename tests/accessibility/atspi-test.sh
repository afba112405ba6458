#!/usr/bin/env bash
# The viewer's trees read over the accessibility bus, as Orca reads them:
# a private X server, a private D-Bus session with the AT-SPI bus in it, and
# atspi_check.py driving the viewer on a small report. Exits 77 (skipped)
# with the reason when this machine cannot start that bus.
set -uo pipefail
build=${1:?usage: atspi-test.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
python=/usr/bin/python3 # the system's, which has the AT-SPI bindings
[ -x "$python" ] && "$python" -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed"
launcher=$(ls /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher 2>/dev/null | head -n1)
[ -n "$launcher" ] || skip "at-spi2-core is not installed"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The viewer keeps its settings and recovery files under these.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$build/tools/kiln-make-report" --rows 300 --seed 7 --out "$work/a11y.veskrep" >/dev/null ||
    { echo "FAIL: kiln-make-report"; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || skip "Xvfb did not start: $(tail -n1 "$work/xvfb.log")"
export DISPLAY=:$(head -n1 "$work/display")

# Is the AT-SPI bus reachable inside a session? Otherwise there is nothing to test.
dbus-run-session -- "$python" -c 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount' \
    >"$work/probe.log" 2>&1 || skip "the AT-SPI bus did not start: $(tail -n1 "$work/probe.log")"

dbus-run-session -- "$python" "$here/atspi_check.py" "$build/app/kilnviewer" "$work/a11y.veskrep"
