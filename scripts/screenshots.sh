#!/usr/bin/env bash
# Builds the release flavour and writes a PNG of every screen of the
# application, over a fixture repository, to DIR (default build/screenshots).
# Fails when a screen does not render.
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

# Renders every screen over a fixture repository of <kind> into <dir>.
shoot() {
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/run" \
    build/release/Nemora/nemora-screenshots "$1" "$2"
}

shoot standard "$out"
# The same screens over names, messages and authors made to deceive.
shoot hostile "$out/hostile"
echo "Screenshots in $out:"
ls "$out" "$out/hostile"
