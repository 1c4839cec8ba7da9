#!/usr/bin/env bash
# Installs the Debian packages that building and testing SAPIENTRON needs,
# when they are missing.  As root it installs them with apt-get; otherwise
# it names the missing ones (install them with sudo) and fails.  Then the
# npm packages of the web front end (its terminal widget and the browser
# tests' driver) go into web/node_modules, from web/package-lock.json, and
# the exchange tests' independent GIFT reader into
# tests/exchange/readers/node_modules.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libpng-dev tmux imagemagick netpbm libxml2-utils
          python3 locales xterm xvfb cups-daemon cups-client cups-filters poppler-utils util-linux xfonts-base xdotool
          libsixel-bin strace dpkg-dev file lintian)
# The web front end: Boost.Beast for its server and OpenSSL for its TLS,
# chromium and firefox-esr for its browser tests, nginx for the test behind
# a reverse proxy, openssl for the tests' certificates and systemd's
# systemd-analyze for the check of its service unit.
packages+=(libboost-dev libssl-dev chromium firefox-esr nginx openssl systemd)
# The exam paper as PDF: cairo and pango to typeset it, the DejaVu fonts it
# is set in (read back in its tests with poppler-utils).
packages+=(libcairo2-dev libpango1.0-dev fonts-dejavu-core)
# The exchange: libxml2 reads Moodle XML.
packages+=(libxml2-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from elsewhere than Debian's packages: the commands count.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "missing packages: ${missing[*]} (run: sudo bash scripts/deps.sh)" >&2
    exit 1
  fi
fi
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
readers=tests/exchange/readers
if [ ! -f $readers/node_modules/.package-lock.json ] || [ $readers/package-lock.json -nt $readers/node_modules/.package-lock.json ]; then
  (cd $readers && npm ci --no-audit --no-fund --loglevel=error)
fi
