#!/usr/bin/env bash
# Builds the release flavour, makes the fixture repository and writes a PNG of
# every screen of the application to DIR (default build/screenshots). Fails
# when a screen does not render.
#   scripts/screenshots.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

out="$(realpath -m "${1:-build/screenshots}")"

bash scripts/install-deps.sh
bash scripts/build.sh release

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The fixture prints the environment it needs, one NAME=value a line.
environment=()
while IFS= read -r line; do
  environment+=("$line")
done < <(build/release/Nemora/nemora-fixture standard "$scratch/fixture")
[ ${#environment[@]} -gt 0 ] || { echo "the fixture repository could not be made" >&2; exit 1; }

mkdir -p "$out" "$scratch/run"
chmod 700 "$scratch/run"
env "${environment[@]}" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/run" \
  build/release/Nemora/nemora --open "$scratch/fixture/repo" --screenshots "$out"
echo "Screenshots in $out:"
ls "$out"
