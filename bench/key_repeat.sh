#!/usr/bin/env bash
# Does the window keep up with a key repeat while the text is split into two panes and the
# other pane stands far away?
#
#   bench/key_repeat.sh BIN_DIR FILE [KEYS] [RATE]
#
# Runs BIN_DIR/vantel on FILE under Xvfb (with openbox), word wrap on at column 80 (a settings
# file of its own), splits the window, sends the lower pane to the end of the text (Ctrl+End),
# puts the caret at the top of the upper pane and types KEYS characters (default 60) at RATE a
# second (default 30) with xdotool. Every paint of a pane is logged through VANTEL_PAINT_LOG
# (time, focus, text length). From the log: for each key, the time from its sending to the first
# paint of the typing pane that shows it; the median and the largest of those lags, and the lag
# of the last key, and how often the other pane painted meanwhile (each key's sending time is taken as evenly spread over the time xdotool took,
# so a lag is good to a few milliseconds). A window that keeps up shows lags that do not grow.
# SHOT=FILE.png keeps a screenshot taken 2 s after the last key.
set -euo pipefail

bin=${1:?BIN_DIR}
file=${2:?FILE}
keys=${3:-60}
rate=${4:-30}
work=$(mktemp -d /tmp/key_repeat.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/xdg/vantel"

# The 60-byte settings record: word wrap on at column 80, a window of 1560 x 940 at (10, 10).
python3 - "$work/xdg/vantel/vantel.cfg" <<'EOF'
import struct, sys
b = bytearray(60)
b[2] = b[3] = 1                       # hints, tabs as spaces
struct.pack_into('<h', b, 6, 8)       # tab size
b[8] = b[9] = 1                       # word wrap, to a column
struct.pack_into('<h', b, 11, 80)     # wrap column
name = b'DejaVu Sans Mono'
b[17] = len(name)
b[18:18 + len(name)] = name
struct.pack_into('<h', b, 49, 10)     # font size
struct.pack_into('<hhhh', b, 52, 10, 10, 940, 1560)
open(sys.argv[1], 'wb').write(b)
EOF

log="$work/paint.log"
sent="$work/sent"
export XDG_CONFIG_HOME="$work/xdg" VANTEL_PAINT_LOG="$log" KEYS="$keys" RATE="$rate"
export BIN="$bin" FILE_TO_OPEN="$file" SENT="$sent" SHOT="${SHOT:-}"
xvfb-run -a -s '-screen 0 1600x1000x24' bash -c '
    openbox >/dev/null 2>&1 &
    sleep 1
    "$BIN/vantel" "$FILE_TO_OPEN" 2>/dev/null &
    app=$!
    # The text is in (a large one loads in the background) when a pane painted a length above
    # 0 and a paint asked for 1.5 s later shows the same length.
    last_length() { tail -n 1 "$VANTEL_PAINT_LOG" 2>/dev/null | awk "{ print \$3 }"; }
    for _ in $(seq 600); do
        [ "$(last_length)" ] && [ "$(last_length)" -gt 0 ] && break
        sleep 0.1
    done
    for _ in $(seq 120); do
        xdotool key ctrl+Home; sleep 0.2; before=$(last_length)
        sleep 1.5
        xdotool key ctrl+End; sleep 0.2; after=$(last_length)
        [ "$before" = "$after" ] && break
    done
    xdotool key alt+w; sleep 0.3; xdotool key s; sleep 1
    # Lower pane to the end of the text, then the caret to the top of the upper pane.
    xdotool mousemove 700 750 click 1; sleep 0.3; xdotool key ctrl+End; sleep 1.5
    xdotool mousemove 300 90 click 1; sleep 0.3; xdotool key ctrl+Home; sleep 1
    # xdotool waits half its delay after a key press and half after the release.
    delay=$((2000 / RATE))
    date +%s.%N > "$SENT"
    xdotool type --delay "$delay" "$(head -c "$KEYS" /dev/zero | tr "\0" x)"
    date +%s.%N >> "$SENT"
    sleep 2
    if [ -n "${SHOT:-}" ]; then import -window root "$SHOT"; fi
    kill $app 2>/dev/null || true
' >/dev/null 2>&1 || true

python3 - "$log" "$sent" "$keys" "$rate" <<'EOF'
import statistics, sys
log, sent, keys, rate = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
start, end = (float(x) for x in open(sent).read().split())
paints = [(float(t), int(f), int(n)) for t, f, n in (l.split() for l in open(log))]
before = [n for t, f, n in paints if t < start]
if not before:
    sys.exit('no paint before the first key: the window never showed the text')
base = before[-1]
typing = [(t, n) for t, f, n in paints if f == 1 and t >= start]
others = sum(1 for t, f, n in paints if f == 0 and start <= t <= end + 1)
step = (end - start) / max(1, keys)  # the time xdotool took per key
lags = []
for k in range(1, keys + 1):
    shown = next((t for t, n in typing if n >= base + k), None)
    if shown is None:
        sys.exit(f'key {k} of {keys} never painted')
    lags.append((shown - (start + (k - 1) * step)) * 1000)
print(f'keys={keys} asked={rate}/s sent={keys / (end - start):.1f}/s '
      f'paints={len(typing)} other_pane_paints={others} lag_ms median={statistics.median(lags):.1f} '
      f'max={max(lags):.1f} last={lags[-1]:.1f}')
EOF
