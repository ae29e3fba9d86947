#!/usr/bin/env bash
# Installs, with apt-get, whatever of the build and test dependencies this Debian 12 machine lacks.
# Safe to run again: it installs nothing when everything is present.
set -euo pipefail

packages=(
    cmake ninja-build pkg-config g++
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n qt6-l10n-tools
    zlib1g-dev libjpeg-dev
    libsmbclient-dev samba smbclient
    libgtest-dev libbenchmark-dev
    fonts-dejavu-core fonts-freefont-ttf
    unrtf strace
    libqt6sql6-sqlite
    clang libclang-rt-14-dev
    xvfb
    weston qt6-wayland python3-pil
    python3
    iproute2 vde-switch vde-wirefilter xdotool python3-xlib
    qt6-charts-dev libqt6opengl6-dev libxlsxwriter-dev poppler-utils qt6-l10n-tools qt6-tools-dev
    xdg-utils shared-mime-info libglib2.0-bin
    libqt6svg6
    dpkg-dev fakeroot file lintian
    debootstrap systemd systemd-container
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
