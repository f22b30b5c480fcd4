#!/usr/bin/env bash
# Installs what is missing, builds orvanda and starts it.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
orvanda_install_packages
orvanda_build build/release -DCMAKE_BUILD_TYPE=Release >&2
# HELP, KEYWORD and the banner's news date read their files from ORVANDA_DIR.
export ORVANDA_DIR=${ORVANDA_DIR:-$PWD/build/release}
exec build/release/orvanda
