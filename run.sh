#!/usr/bin/env bash
# Installs what is missing, builds orvanda and starts it.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
orvanda_install_packages
orvanda_build build/release -DCMAKE_BUILD_TYPE=Release >&2
exec build/release/orvanda
