#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; silent when all are there.
set -euo pipefail
packages=(cmake g++ make qt6-base-dev libgl-dev libgtest-dev zlib1g-dev libfontconfig-dev xvfb xdotool x11-utils x11-apps xfonts-terminus fonts-dejavu-core desktop-file-utils dpkg-dev libxcb1-dev)
# Regular expressions in Find.
packages+=(libpcre2-dev pkg-config)
# The search benchmarks compare with ripgrep in the same run.
packages+=(ripgrep)
# The UTF-8 display draws what the view font lacks from the desktop's fallback
# fonts; the tests draw Chinese characters from this one.
packages+=(fonts-droid-fallback)
# Compressed files are read through the formats' own libraries; the compressed-file
# session and the read benchmark's floor use the zstd tool (gzip is always there).
packages+=(liblzma-dev libzstd-dev libbz2-dev zstd)
# The fuzz targets are built with clang and its libFuzzer.
packages+=(clang libclang-rt-14-dev)
# The selection session reads the clipboard as another program does.
packages+=(xclip)
# The follow and compressed-file sessions take the window's pictures with
# ImageMagick's import and compare them.
packages+=(imagemagick)
# The message-box session runs once under a window manager too.
packages+=(openbox)
# The printing end-to-end test runs a private CUPS daemon with a raw queue; the
# daemon's recommended extras (browsing, colour management) are not needed.
lean=(cups-daemon cups-client)
# The install test checks the package and its desktop metadata as a distribution would.
packages+=(lintian appstream)
# The program as a Wayland client (the Qt plugin), tried under a headless compositor;
# the start-up benchmark and the sessions also run under a window manager.
packages+=(qt6-wayland weston openbox)
# The Wayland session measures the compositor's screenshots with netpbm's tools.
packages+=(netpbm)
# The search benchmark compares with ripgrep in the same run.
packages+=(ripgrep)
# scripts/make_pictures.sh makes the pictures from their vector source.
packages+=(librsvg2-bin)
missing=()
for p in "${packages[@]}" "${lean[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
full=() bare=()
for p in "${missing[@]}"; do
  if [[ " ${lean[*]} " == *" $p "* ]]; then bare+=("$p"); else full+=("$p"); fi
done
[ ${#full[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${full[@]}" >/dev/null
[ ${#bare[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${bare[@]}" >/dev/null
