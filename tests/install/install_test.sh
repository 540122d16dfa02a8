#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks it as the desktop and a user meet it:
#   install_test.sh BUILD_DIR APP_ID
# the files in their places, validated by the desktop's own tools; the command line answering
# without a display; and the installed desktop entry starting the program, with the
# configuration going to $XDG_CONFIG_HOME/vantel/ and nothing written beside the executable.
set -euo pipefail
build=$1
id=$2

tmp=$(mktemp -d /tmp/vantel-install-XXXXXX)
pid=
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; fi
  chmod -R u+w "$tmp" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
man=$prefix/share/man/man1/vantel.1.gz
for f in "$prefix/bin/vantel" "$desktop" "$metainfo" "$man" \
  "$prefix/share/icons/hicolor/scalable/apps/$id.svg"; do
  [[ -f $f ]] || fail "not installed: ${f#"$prefix"/}"
done

# PNG icons of the size their folder names (width and height from the IHDR chunk).
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [[ -f $png ]] || fail "no ${size}x${size} icon"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [[ $w == "$size" && $h == "$size" ]] || fail "${size}x${size} icon is ${w}x${h}"
done

# The desktop's validators: any remark at all counts as a failure.
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $out"
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l --warnings "$man" 2>&1 >/dev/null) || fail "man: $out"
[[ -z $out ]] || fail "man page warnings: $out"
grep -qx 'Exec=vantel %F' "$desktop" || fail "Exec line"
grep -qx "Icon=$id" "$desktop" || fail "Icon line"

# The command line answers before any window-system connection is tried: no display here.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)
out=$("${nodisplay[@]}" "$prefix/bin/vantel" --help) || fail "--help exited with $?"
[[ $out == *"Usage: vantel"* ]] || fail "--help printed: $out"
set +e
"${nodisplay[@]}" "$prefix/bin/vantel" --no-such-option >"$tmp/out" 2>"$tmp/err"
rc=$?
set -e
[[ $rc == 2 ]] || fail "an unknown option exited with $rc, not 2"
[[ ! -s $tmp/out ]] || fail "an unknown option wrote on standard output"
grep -q "Usage: vantel" "$tmp/err" || fail "an unknown option printed no usage"

# Started from the installed desktop entry by whoever runs this test, root included, with bin/
# left writable (as in a ~/.local install, and as any bin/ is to root): the program still writes
# nothing there.
config=$tmp/config
home=$tmp/home
mkdir -p "$config" "$home"
printf 'one\ntwo\nthree\n' >"$tmp/doc.txt"
[[ -w $prefix/bin ]] || fail "the installed bin/ is not writable for this test"
env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" XDG_CONFIG_HOME="$config" \
  QT_QPA_PLATFORM=offscreen gio launch "$desktop" "$tmp/doc.txt" >/dev/null 2>&1 ||
  fail "gio launch of the installed desktop entry failed"

for _ in $(seq 100); do
  for p in /proc/[0-9]*; do
    if [[ $(readlink "$p/exe" 2>/dev/null) == "$prefix/bin/vantel" ]]; then
      pid=${p#/proc/}
    fi
  done
  [[ -n $pid && -f $config/vantel/vantel.cfg ]] && break
  sleep 0.1
done
[[ -n $pid ]] || fail "the desktop entry started no $prefix/bin/vantel"
tr '\0' '\n' <"/proc/$pid/cmdline" | grep -qx "$tmp/doc.txt" || fail "the file was not passed on"
[[ -f $config/vantel/vantel.cfg ]] || fail "no vantel.cfg in \$XDG_CONFIG_HOME/vantel"
kill "$pid"
pid=
left=$(ls -A "$prefix/bin")
[[ $left == vantel ]] || fail "written beside the executable: $left"
echo "install: all checks passed"
