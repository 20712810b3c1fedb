#!/usr/bin/env bash
# Configures and builds one flavour of the project into build/<flavour>.
#   release  optimised application
#   test     sanitised (ASan + UBSan), warnings as errors, the tests; line
#            tables only (-g1): reports keep file and line, and full debug
#            information made compiling and linking a third slower. Sources
#            compile in unity batches of sixteen and at -Og: the sanitisers'
#            code generation dominates, and both cut it to a third of what
#            one source at a time at -O1 took. The benchmarks are measured
#            optimised only, so they are built by the bench flavour, not here.
#   bench    optimised, with the benchmark programs
set -euo pipefail
cd "$(dirname "$0")/.."

flavour="${1:-release}"
jobs="${JOBS:-$(nproc)}"
case "$flavour" in
  release) opts=(-DCMAKE_BUILD_TYPE=Release -DNEMORA_BUILD_TESTS=OFF) ;;
  test)    opts=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -Og" -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 -DNEMORA_SANITIZE=ON -DNEMORA_WERROR=ON -DNEMORA_BUILD_TESTS=ON -DNEMORA_BUILD_BENCH=OFF) ;;
  bench)   opts=(-DCMAKE_BUILD_TYPE=Release -DNEMORA_BUILD_TESTS=OFF -DNEMORA_BUILD_BENCH=ON) ;;
  *) echo "unknown build flavour: $flavour" >&2; exit 2 ;;
esac

cmake -S . -B "build/$flavour" -G Ninja "${opts[@]}" >/dev/null
cmake --build "build/$flavour" -j "$jobs"
