# Sourced by run.sh and test.sh: installs the Debian packages orvanda needs, only those that
# are missing, so a warm machine starts at once, and builds with as many parallel jobs as
# ORVANDA_JOBS says (default: every core).

# What building and running the program needs (run.sh and test.sh).
ORVANDA_RUN_PACKAGES=(g++ cmake ninja-build pkg-config libx11-dev libgd-dev libpng-dev zlib1g-dev
  libreadline-dev libncurses-dev hershey-fonts-data)
# What only the tests need (test.sh): unit tests, the X11 window on a virtual display, the
# terminal tests, pictures rendered back from EPS, the test scripts and the packed reference file.
ORVANDA_TEST_PACKAGES=(libgtest-dev xvfb xdotool x11-apps x11-utils tmux ghostscript python3 xz-utils)

# orvanda_missing_packages PACKAGE...: prints those not installed, one a line.
orvanda_missing_packages() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || echo "$pkg"
  done
}

# orvanda_install_packages PACKAGE...: installs those that are missing.
orvanda_install_packages() {
  local missing
  mapfile -t missing < <(orvanda_missing_packages "$@")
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

# The parallel jobs of a build (and of a test run): ORVANDA_JOBS, or every core.
orvanda_jobs() {
  local jobs=${ORVANDA_JOBS:-$(nproc)}
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "ORVANDA_JOBS must be a whole number of jobs above 0, not '$jobs'" >&2
    return 1
  fi
  echo "$jobs"
}

# orvanda_configure DIR [cmake options...]: configures DIR once.
orvanda_configure() {
  local dir=$1; shift
  [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja "$@"
}

# orvanda_build DIR [TARGET...]: builds the targets in DIR (all when none is named).
orvanda_build() {
  local dir=$1; shift
  local jobs targets=()
  jobs=$(orvanda_jobs) || return 1
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
}
