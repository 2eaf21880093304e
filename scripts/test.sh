#!/usr/bin/env bash
# Installs what is missing, builds every test and runs the whole suite:
# once built with AddressSanitizer + UndefinedBehaviorSanitizer, and the
# concurrent parts (tests labelled "tsan") once more with ThreadSanitizer.
# Every run happens in a private network namespace (see sandbox.sh). Last,
# the whole tree is built once more with Clang, so that it keeps building
# with both compilers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
build_root=${KEL_BUILD_ROOT:-build}

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEL_TEST_BUILD=ON \
    -DKEL_BUILD_BENCHMARKS=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

configure_and_build "$build_root/asan" -DKEL_SANITIZE=address,undefined
configure_and_build "$build_root/tsan" -DKEL_SANITIZE=thread -DKEL_BUILD_APP=OFF

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}

status=0
echo "== Suite (AddressSanitizer + UndefinedBehaviorSanitizer)"
scripts/sandbox.sh ctest --test-dir "$build_root/asan" --output-on-failure -j "$jobs" || status=1
echo "== Concurrent parts (ThreadSanitizer)"
scripts/sandbox.sh ctest --test-dir "$build_root/tsan" -L tsan --output-on-failure -j "$jobs" || status=1
echo "== Build with Clang"
CC=clang CXX=clang++ configure_and_build "$build_root/clang" -DKEL_BUILD_BENCHMARKS=ON || status=1
exit $status
