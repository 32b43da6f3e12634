#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Zentapad
# needs, and only when something is missing. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-qpa-plugins
    qt6-translations-l10n
    libgl-dev libx11-dev libxinerama-dev
    # the simulator's mouse forwarding reads XInput 2's raw button events
    libxi-dev
    libgtest-dev
    xvfb xauth x11-utils xdotool imagemagick xfonts-base
    # the toolkit's font: the end-to-end tests click where it puts the widgets
    fonts-dejavu-core
    # glyphs for the Simplified and Traditional Chinese catalogues
    fonts-wqy-microhei
    # the end-to-end tests read the texts of message boxes over AT-SPI
    dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    clang-format util-linux python3 procps
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" != 0 ]; then
    sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
