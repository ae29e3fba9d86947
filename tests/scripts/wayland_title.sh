#!/usr/bin/env bash
# The program on a real Wayland compositor (weston, headless, drawing in memory): the demo exam's title page
# reaches the screen, and the compositor's own screenshot holds its texts as kavro-editor draws them with no
# display at all.
#   wayland_title.sh RUN_DIR WORK_DIR
set -euo pipefail
runDir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/program"
for needed in weston weston-screenshooter; do
    command -v "$needed" >/dev/null || { echo "$needed is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
[ -n "$(find /usr/lib -path '*qt6/plugins/platforms/libqwayland-generic.so' -print -quit)" ] ||
    { echo "Qt's Wayland platform is missing (qt6-wayland): run scripts/install-deps.sh" >&2; exit 1; }

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=kavro-test
unset DISPLAY
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# --debug lets weston-screenshooter read the output.
weston --backend=headless-backend.so --use-pixman --width=1280 --height=800 --no-config --debug \
    --socket="$WAYLAND_DISPLAY" --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { cat "$work/weston.log" >&2; exit 1; }

QT_QPA_PLATFORM=wayland KAVRO_PROGRAM_DIR=$work/program XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
    "$runDir/kavro" "$runDir/examples/demo.ukv" >"$work/kavro.log" 2>&1 &
kavro=$!
pids+=($kavro)

# The texts' colours of the demo's title page: the subject's dark red and the top line's navy.
count_texts() {
    /usr/bin/python3 - "$1" <<'EOF'
import sys
from PIL import Image
colours = Image.open(sys.argv[1]).convert("RGB").getcolors(1 << 24)
red = sum(n for n, (r, g, b) in colours if r > 100 and g < 30 and b < 30)
navy = sum(n for n, (r, g, b) in colours if r < 30 and g < 30 and b > 100)
print(red, navy)
EOF
}

QT_QPA_PLATFORM=offscreen "$runDir/kavro-editor" --render "$runDir/examples/demo.ukv" --page title \
    --screen 1024x768 --out "$work/expected.png" >/dev/null 2>&1
expected=$(count_texts "$work/expected.png")
[ "$expected" != "0 0" ] || { echo "the offscreen title page has none of its texts" >&2; exit 1; }

grabbed=""
for _ in $(seq 60); do
    sleep 0.5
    kill -0 "$kavro" 2>/dev/null || break
    rm -f "$work"/wayland-screenshot-*.png
    (cd "$work" && weston-screenshooter >/dev/null 2>&1) || continue
    grabbed=$(count_texts "$(ls "$work"/wayland-screenshot-*.png)")
    [ "$grabbed" = "$expected" ] && break
done
if ! kill -0 "$kavro" 2>/dev/null; then
    wait "$kavro" && status=0 || status=$?
    echo "kavro ended with status $status before its title page was seen:" >&2
    cat "$work/kavro.log" >&2
    exit 1
fi
if [ "$grabbed" != "$expected" ]; then
    echo "the screen holds \"$grabbed\" pixels of the title's texts, not \"$expected\" (red, navy)" >&2
    cat "$work/kavro.log" >&2
    exit 1
fi
echo "title page on the Wayland screen: $grabbed pixels of its texts, as drawn offscreen"
