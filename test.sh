#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a plain build and one
# under AddressSanitizer and UndefinedBehaviorSanitizer; then the unit tests of the code that
# runs on several threads (the evaluator's worker pool, the autoscaler's scan of a long
# curve, the loading of gd, the error diffusion of a density map, the preparation of
# scattered points for contouring and their contour follower) under ThreadSanitizer.
# Builds and tests run ORVANDA_JOBS jobs side by side (default: every core).
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
orvanda_install_packages "${ORVANDA_RUN_PACKAGES[@]}" "${ORVANDA_TEST_PACKAGES[@]}"
jobs=$(orvanda_jobs)
# The test scripts run on the system's python3 (installed above): a version manager's shim ahead
# of it on PATH costs most of a second at every start, and a few hundred tests start one.
if [ -x /usr/bin/python3 ]; then
  mkdir -p build/test-bin
  ln -sfn /usr/bin/python3 build/test-bin/python3
  export PATH="$PWD/build/test-bin:$PATH"
fi
# The test builds keep line tables only: sanitizer reports and backtraces still name the file
# and line, and each build takes about a third less time than with full debugging information.
lines_only=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
status=0
failed_variants=()
for variant in plain asan; do
  dir=build/test-$variant
  opts=("${lines_only[@]}")
  [ "$variant" = asan ] && opts+=(-DORVANDA_SANITIZE=ON)
  echo "=== $variant build"
  orvanda_configure "$dir" "${opts[@]}"
  orvanda_build "$dir"
  echo "=== $variant tests"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 300 || { status=1; failed_variants+=("$variant"); }
done
echo "=== thread build"
dir=build/test-thread
orvanda_configure "$dir" "${lines_only[@]}" -DORVANDA_SANITIZE_THREAD=ON
orvanda_build "$dir" unit_tests
echo "=== thread tests"
(cd "$dir" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ./unit_tests \
  --gtest_filter='EvalParallel.*:WorkerPool.*:EvalEngine.*:ArraysEngine.*:PngPageLoading.*:Scalers.LongCurve*:BinBlocks.*:DensityDiffusionAhead.*:LineStretchesTest.*:ContourPreparation.*:ContourFollowerThreads.*') || status=1
# The failures again, where the end of a long log shows them
for variant in "${failed_variants[@]}"; do
  echo "=== $variant tests that failed"
  cat "build/test-$variant/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true
done
exit $status
