#!/usr/bin/env bash
# Installs every Debian package that building, running and testing QV Player needs.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools libqt6printsupport6 libqt6opengl6-dev
  qt6-tools-dev-tools qt6-translations-l10n
  libqt6webengine6-data
  libmpv-dev libfreeimage-dev libtag1-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth libgl1-mesa-dri imagemagick fonts-liberation fonts-dejavu-core
  python3 python3-dbfread libdbd-xbase-perl
  sox libsox-fmt-mp3 lame ffmpeg id3v2 python3-mutagen eyed3
  clang clang-format libclang-rt-14-dev util-linux
  zlib1g-dev
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
