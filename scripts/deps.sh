#!/usr/bin/env bash
# Installs the Debian packages that building and testing SAPIENTRON needs,
# when they are missing.  As root it installs them with apt-get; otherwise
# it names the missing ones (install them with sudo) and fails.
set -euo pipefail
packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libpng-dev tmux imagemagick netpbm libxml2-utils
          python3 locales xterm xvfb cups-daemon cups-client cups-filters poppler-utils util-linux xfonts-base xdotool
          libsixel-bin strace dpkg-dev file)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "missing packages: ${missing[*]} (run: sudo bash scripts/deps.sh)" >&2
  exit 1
fi
