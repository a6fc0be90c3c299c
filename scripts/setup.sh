#!/usr/bin/env bash
# Installs the Debian packages the suite builds and tests with (Debian 12).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libusb-1.0-0-dev libonig-dev
  umockdev libumockdev-dev
  binutils cpp gcc-multilib
  libwxgtk3.2-dev libgtk-3-dev libudev-dev
  xvfb xauth xdotool fonts-liberation fonts-dejavu-core fonts-ipafont-gothic imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The character-ROM editor's GUI tests read the clipboard with xclip.
if ! dpkg-query -W -f='${Status}' xclip 2>/dev/null | grep -q 'install ok installed'; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends xclip
fi

# Window icons are read with xprop (x11-utils); printed pages with pdftotext
# (poppler-utils). The programs' Help opens the HTML manuals with xdg-open
# (xdg-utils); the first-hour session runs under a window manager (openbox).
# The IDE's sessions find the labels of its dialogs on the screen by the
# same texts drawn apart with pango-view (pango1.0-tools).
for p in x11-utils poppler-utils xdg-utils openbox pango1.0-tools; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$p"
  fi
done
