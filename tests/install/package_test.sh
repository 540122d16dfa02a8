#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks it:
#   package_test.sh BUILD_DIR VERSION
# its name, its contents, Depends worked out from the libraries the program links, and lintian
# (errors fail; warnings are shown).
set -euo pipefail
build=$1
version=$2

tmp=$(mktemp -d /tmp/vantel-package-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1) || {
  cat "$tmp/cpack.log" >&2
  fail "cpack"
}
arch=$(dpkg --print-architecture)
deb=$tmp/vantel_${version}_${arch}.deb
[[ -f $deb ]] || fail "no $(basename "$deb"): $(ls "$tmp")"

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for f in ./usr/bin/vantel ./usr/share/applications/org.vantel.Vantel.desktop \
  ./usr/share/metainfo/org.vantel.Vantel.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.vantel.Vantel.svg \
  ./usr/share/icons/hicolor/48x48/apps/org.vantel.Vantel.png \
  ./usr/share/man/man1/vantel.1.gz ./usr/share/doc/vantel/copyright \
  ./usr/share/doc/vantel/changelog.gz; do
  grep -qx -- "$f" <<<"$contents" || fail "not in the package: $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libqt6widgets6* && $depends == *libc6* ]] || fail "Depends: $depends"

maintainer=$(dpkg-deb -f "$deb" Maintainer)
if [[ $maintainer != *@* ]]; then
  echo "No maintainer address known (set DEBFULLNAME and DEBEMAIL, or a git identity):" \
    "lintian not run" >&2
  exit 77
fi
lintian --no-cfg "$deb" >"$tmp/lintian.log" 2>/dev/null || true
cat "$tmp/lintian.log"
if grep -q '^E:' "$tmp/lintian.log"; then
  fail "lintian reports errors"
fi
echo "package: $(basename "$deb") checked"
