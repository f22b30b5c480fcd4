#!/usr/bin/env bash
# Installs what is missing, builds orvanda beside this script and starts it in the folder
# run.sh was started from, so that the user's data files are read from there and the
# journal is written there. With ORVANDA_BUILD_DIR set (tests, CI), the orvanda already
# built in that folder is started instead: nothing is installed or built.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd -P)
if [ -n "${ORVANDA_BUILD_DIR:-}" ]; then
  build=$(cd "$ORVANDA_BUILD_DIR" && pwd -P)
else
  build=$here/build/release
  (
    cd "$here"
    . tools/setup.sh
    orvanda_install_packages
    orvanda_build build/release -DCMAKE_BUILD_TYPE=Release >&2
  )
fi
# HELP, KEYWORD and the banner's news date read their files from ORVANDA_DIR.
export ORVANDA_DIR=${ORVANDA_DIR:-$build}
exec "$build/orvanda"
