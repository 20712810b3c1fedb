#!/usr/bin/env bash
# Builds the optimised benchmarks and runs each of them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh bench
for b in build/bench/bench/*_bench; do
  [ -x "$b" ] && "$b" "$@"
done
