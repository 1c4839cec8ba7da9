#!/bin/sh
# Runs one browser test file with node's test runner in one browser:
#   run.sh NAME.test.mjs [chromium|firefox]
# Without node or that browser there is nothing to drive: the test is
# skipped (status 77) and says why.  The packages come from scripts/deps.sh.
set -eu
here=$(dirname "$0")
browser=${2:-chromium}
case $browser in
  chromium) commands=chromium ;;
  firefox) commands="firefox-esr Xvfb" ;;  # firefox on a private X display
  *) echo "unknown browser: $browser" >&2; exit 2 ;;
esac
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: node is not installed (scripts/deps.sh installs it)"
  exit 77
fi
for command in $commands; do
  if ! command -v $command >/dev/null 2>&1; then
    echo "skipped: $command is not installed (scripts/deps.sh installs it)"
    exit 77
  fi
done
if [ ! -d "$here/../../node_modules/puppeteer-core" ]; then
  echo "web/node_modules is missing: run scripts/deps.sh" >&2
  exit 1
fi
SAPIENTRON_BROWSER=$browser exec node --test "$here/$1"
