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

mkdir -p "$scratch/run"
chmod 700 "$scratch/run"

# Renders every screen over a fixture of <kind> into <dir>.
shoot() {
  local kind="$1" dir="$2"
  # The fixture prints the environment it needs, one NAME=value a line.
  local environment=()
  while IFS= read -r line; do
    environment+=("$line")
  done < <(build/release/Nemora/nemora-fixture "$kind" "$scratch/$kind")
  [ ${#environment[@]} -gt 0 ] || { echo "the $kind fixture repository could not be made" >&2; exit 1; }
  mkdir -p "$dir"
  env "${environment[@]}" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/run" \
    build/release/Nemora/nemora --open "$scratch/$kind/repo" --screenshots "$dir"
}

shoot standard "$out"
# The same screens over names, messages and authors made to deceive.
shoot hostile "$out/hostile"
echo "Screenshots in $out:"
ls "$out" "$out/hostile"
