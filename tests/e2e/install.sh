#!/usr/bin/env bash
# What a user installs: `cmake --install` into a fresh prefix gives the program, a
# valid desktop entry, valid software-centre metadata, the icons and the manual
# page; `cpack -G DEB` gives a Debian package that lintian finds nothing wrong with,
# whose own program runs and whose control data lists what it depends on.
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "$*"; failed=1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install failed"
metainfo=share/metainfo/org.scanlet.Scanlet.metainfo.xml
for f in bin/scanlet share/applications/scanlet.desktop share/man/man1/scanlet.1.gz $metainfo; do
  [ -f "$work/prefix/$f" ] || fail "not installed: $f"
done
[ -x "$work/prefix/bin/scanlet" ] || fail "bin/scanlet is not executable"
for size in 16 22 24 32 48 64 128 256; do
  icon="$work/prefix/share/icons/hicolor/${size}x${size}/apps/scanlet.png"
  [ -f "$icon" ] || { fail "no ${size}px icon"; continue; }
  # A PNG's width and height stand at bytes 16-23 of its header.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ')
  [ "$dims" = " 0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ] ||
    fail "the ${size}px icon is not ${size}x${size}: $dims"
done
[ -f "$work/prefix/share/icons/hicolor/scalable/apps/scanlet.svg" ] || fail "no scalable icon"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing"
desktop-file-validate "$work/prefix/share/applications/scanlet.desktop" | grep -v ': hint: ' \
  && fail "the desktop entry does not validate"
grep -qx 'Exec=scanlet %f' "$work/prefix/share/applications/scanlet.desktop" || fail "no Exec line with %f"
# File managers offer "Open With" for these: any text, any file at all, logs.
mimetypes=$(sed -n 's/^MimeType=//p' "$work/prefix/share/applications/scanlet.desktop")
for type in text/plain application/octet-stream text/x-log; do
  case ";$mimetypes" in *";$type;"*) ;; *) fail "the desktop entry offers no $type: $mimetypes" ;; esac
done
command -v appstreamcli >/dev/null || fail "appstreamcli is missing"
out=$(appstreamcli validate --no-net "$work/prefix/$metainfo" 2>&1) || fail "the metainfo file does not validate: $out"
grep -q '<release version="'"$("$build/scanlet" --version | cut -d' ' -f2)"'"' "$work/prefix/$metainfo" \
  || fail "the metainfo file does not carry the program's release"
grep -q '<screenshot type="default">' "$work/prefix/$metainfo" || fail "the metainfo file shows no screenshot"
out=$("$work/prefix/bin/scanlet" --version 2>&1) || fail "installed scanlet --version failed: $out"
zgrep -q "Scanlet $("$build/scanlet" --version | cut -d' ' -f2)" "$work/prefix/share/man/man1/scanlet.1.gz" \
  || fail "the manual page does not carry the program's version"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/deb/*.deb 2>/dev/null | head -1)
if [ -n "$deb" ]; then
  dpkg-deb -x "$deb" "$work/unpacked" || fail "dpkg-deb -x failed"
  out=$("$work/unpacked/usr/bin/scanlet" --version 2>&1)
  printf '%s\n' "$out" | grep -qxE 'Scanlet [0-9.]+' || fail "the packaged scanlet --version printed: $out"
  depends=$(dpkg-deb --field "$deb" Depends)
  for p in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libc6; do
    case "$depends" in *"$p"*) ;; *) fail "the package does not depend on $p: $depends" ;; esac
  done
  [ -f "$work/unpacked/usr/share/applications/scanlet.desktop" ] || fail "the package has no desktop entry"
  command -v lintian >/dev/null || fail "lintian is missing"
  # Errors and warnings only; lintian's informational tags are advice.
  allowRoot=()
  [ "$(id -u)" -eq 0 ] && allowRoot=(--allow-root)
  out=$(lintian "${allowRoot[@]}" "$deb" 2>&1); code=$?
  tags=$(printf '%s\n' "$out" | grep -E '^[EW]: ')
  [ $code -eq 0 ] && [ -z "$tags" ] || fail "lintian (exit $code): $out"
else
  fail "cpack made no .deb"
fi

if [ $failed -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; exit 1; fi
