#!/bin/sh
# Renders the brand image from its vector source. The PNG is kept in the repository so the
# build never needs the renderer; run this after editing VellurantOfficial.svg.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -eu
cd "$(dirname "$0")"
rsvg-convert --width 1024 --height 294 --format png VellurantOfficial.svg --output VellurantOfficial.png
