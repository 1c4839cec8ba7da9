#!/bin/sh
# Runs one browser test file with node's test runner.  Without node or
# chromium there is no browser to drive: the test is skipped (status 77)
# and says why.  The npm packages come from scripts/deps.sh.
set -eu
here=$(dirname "$0")
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: node is not installed (scripts/deps.sh installs it)"
  exit 77
fi
if ! command -v chromium >/dev/null 2>&1; then
  echo "skipped: chromium is not installed (scripts/deps.sh installs it)"
  exit 77
fi
if [ ! -d "$here/../../node_modules/puppeteer-core" ]; then
  echo "web/node_modules is missing: run scripts/deps.sh" >&2
  exit 1
fi
exec node --test "$here/$1"
