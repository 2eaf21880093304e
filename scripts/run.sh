#!/usr/bin/env bash
# Installs what is missing, builds the system and runs its main program:
# the Parvolo window when a display is there, otherwise the end-to-end
# demo in the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

dir=${KEL_BUILD_ROOT:-build}/release
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_BUILD_TESTS=OFF \
  -DKEL_BUILD_BENCHMARKS=OFF -DKEL_WEBCAM_DIR="$PWD/$dir/standins/" >/dev/null
cmake --build "$dir" -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] && [ -x "$dir/Mac/App/Parvolo" ]; then
  exec "$dir/Mac/App/Parvolo" "$@"
fi
for demo in "$dir/demo/kel-video-demo" "$dir/demo/kel-link-demo"; do
  if [ -x "$demo" ]; then
    [ -x "$dir/Mac/App/Parvolo" ] && echo "No display: running the terminal demo. Run this script from a desktop session to open the Parvolo window."
    exec "$demo" "$@"
  fi
done
echo "nothing to run yet" >&2
exit 1
