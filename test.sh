#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice:
# a plain build and one under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
orvanda_install_packages
jobs=$(nproc)
status=0
for variant in plain asan; do
  dir=build/test-$variant
  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$variant" = asan ] && opts+=(-DORVANDA_SANITIZE=ON)
  echo "=== $variant build"
  orvanda_build "$dir" "${opts[@]}"
  echo "=== $variant tests"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 300 || status=1
done
exit $status
