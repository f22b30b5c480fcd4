#!/bin/bash
# Set-up of the graph benchmark only (not of the tests): the peer program it is compared
# with. Installs gnuplot-nox when it is missing and the machine allows it.
set -u
if ! command -v gnuplot >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y gnuplot-nox >/dev/null || echo "gnuplot-nox could not be installed"
    else
        echo "gnuplot is not installed (run this script as root to install gnuplot-nox)"
    fi
fi
