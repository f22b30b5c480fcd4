# Sourced by run.sh and test.sh: installs the Debian packages orvanda needs to build,
# run and test, but only those that are missing, so a warm machine starts at once.
ORVANDA_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libx11-dev libgd-dev libpng-dev
  zlib1g-dev libreadline-dev libncurses-dev xvfb xdotool x11-apps x11-utils hershey-fonts-data tmux
  ghostscript python3)

orvanda_install_packages() {
  local missing=() pkg
  for pkg in "${ORVANDA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "missing packages and no sudo: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# orvanda_build DIR [cmake options...]: configure (once) and build into DIR.
orvanda_build() {
  local dir=$1; shift
  [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" --parallel "$(nproc)"
}
