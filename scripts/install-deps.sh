#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (as root); skips the work when all is there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build lld pkg-config git
  libwxgtk3.2-dev libtinyxml2-dev libhidapi-dev libudev-dev libv4l-dev libxtst-dev libxi-dev libx11-dev libxrandr-dev
  libevdev-dev
  libgtest-dev libgmock-dev libbenchmark-dev gettext
  xvfb xauth xdotool xinput x11-utils x11-apps x11-xserver-utils fonts-wqy-microhei
  weston
  dpkg-dev file desktop-file-utils lintian iproute2
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
