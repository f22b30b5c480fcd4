#!/usr/bin/env bash
# Installs what is missing, builds orvanda beside this script and starts it in the folder
# run.sh was started from, so that the user's data files are read from there and the
# journal is written there. Only the program and the files it reads are built (the font
# file, the help library and the keyword file; the news file comes with the configuration),
# with ORVANDA_JOBS parallel jobs (default: every core); the tests and their packages are
# test.sh's. With ORVANDA_BUILD_DIR set (tests, CI), the orvanda already built in that folder
# is started instead: nothing is installed or built.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd -P)
# The first build of what run.sh builds: its steps, and the minutes of one core they take
# (a fresh clone built with 2 jobs took 10 minutes on an 8-core machine).
first_build_steps=326
first_build_core_minutes=20

if [ -n "${ORVANDA_BUILD_DIR:-}" ]; then
  build=$(cd "$ORVANDA_BUILD_DIR" && pwd -P)
else
  build=$here/build/release
  (
    cd "$here"
    . tools/setup.sh
    jobs=$(orvanda_jobs)
    targets=(orvanda help_library)
    # Said first, so that a long build is not taken for a hang: the steps to do and the
    # time they usually take, scaled from the first build's.
    steps=$first_build_steps
    if [ -f build/release/build.ninja ]; then
      steps=$(cmake --build build/release --target "${targets[@]}" -- -n 2>/dev/null | grep -c '^\[' || true)
    fi
    if [ "$steps" -gt 0 ]; then
      tenths=$(( steps * first_build_core_minutes * 10 / (first_build_steps * jobs) ))
      when="about $(( (tenths + 5) / 10 )) minutes"
      [ "$tenths" -lt 10 ] && when="under a minute"
      echo "run.sh: building orvanda before it starts: $steps steps, usually $when with $jobs parallel" \
        "jobs (ORVANDA_JOBS sets them)" >&2
    fi
    orvanda_install_packages "${ORVANDA_RUN_PACKAGES[@]}" >&2
    orvanda_configure build/release -DCMAKE_BUILD_TYPE=Release >&2
    orvanda_build build/release "${targets[@]}" >&2
  )
fi
# HELP, KEYWORD and the banner's news date read their files from ORVANDA_DIR.
export ORVANDA_DIR=${ORVANDA_DIR:-$build}
exec "$build/orvanda"
