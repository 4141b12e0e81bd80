#!/usr/bin/env bash
# Makes the program's pictures from their one vector source, resources/logo.svg:
# the logo bitmap of the About window (resources/logo.png) and the icon at the
# sizes desktops use (resources/icons/scanlet-SIZE.png, and scanlet.svg, the
# emblem alone). The results are checked in; run this after changing logo.svg.
# Needs rsvg-convert (Debian librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources"
rsvg-convert -o logo.png logo.svg
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -i emblem -w "$size" -h "$size" -o "icons/scanlet-$size.png" logo.svg
done
rsvg-convert -i emblem -f svg -o icons/scanlet.svg logo.svg
