#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks and runs every one of them.
#
# The build is Release. Like scripts/run.sh it names the stand-in streaming
# program as the streaming program. It is a test build without tests, so each
# benchmark gets a home and a temporary folder of its own and never touches
# the account's camera file or the files of a running plug-in. The runs
# happen in the sandbox of the tests (scripts/sandbox.sh), which gives the
# window's start a display, the camera file a keyring and the plug-ins'
# ports a private network.
#
# Arguments go to every benchmark program, e.g. --benchmark_repetitions=5.
# KEL_JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

dir=${KEL_BUILD_ROOT:-build}/bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_TEST_BUILD=ON -DKEL_BUILD_TESTS=OFF \
  -DKEL_BUILD_BENCHMARKS=ON -DKEL_WEBCAM_DIR="$PWD/$dir/standins/" >/dev/null
cmake --build "$dir" -j "${KEL_JOBS:-$(nproc)}"

mapfile -t programs < <(find "$dir" -type f -name '*_benchmark' -perm -u+x | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "no benchmark was built: is Google Benchmark (libbenchmark-dev) installed?" >&2
  exit 1
fi

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
work=$(mktemp -d "${TMPDIR:-/tmp}/kel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
for program in "${programs[@]}"; do
  name=$(basename "$program")
  echo "== $name"
  mkdir -p "$work/$name/home" "$work/$name/tmp"
  if ! KEL_TEST_HOME="$work/$name/home" KEL_TEST_TMP_ROOT="$work/$name/tmp/" \
       scripts/sandbox.sh "$program" "$@" 2>&1 | tee "$work/$name.log"; then
    status=1
  fi
  # A benchmark that cannot run says why and the program goes on: count it.
  if grep -q 'ERROR OCCURRED' "$work/$name.log"; then
    status=1
  fi
done
exit $status
