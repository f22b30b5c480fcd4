#!/usr/bin/env bash
# Installs the peers the whole-process benchmarks compare orvanda with: python3 with numpy,
# scipy (the GRID benchmark and the fit) and matplotlib, libgd (the PNG floor), and gnuplot (the build of gnuplot without X).
# Kept apart from tools/setup.sh: the tests need none of them.
set -euo pipefail
packages=(python3 python3-numpy python3-scipy python3-matplotlib gnuplot-nox g++ time libgd-dev)
missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
