#!/usr/bin/env bash
# Builds the release flavour and writes a PNG of every screen of the
# application, over a fixture repository of every kind, to DIR (default
# build/screenshots): the standard repository in DIR, the others in
# DIR/<kind>, and the same again with Dark chosen in DIR/dark. Fails when a
# screen does not render.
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

# Renders every screen over a fixture repository: [--dark] <kind> <dir>.
shoot() {
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/run" \
    build/release/Nemora/nemora-screenshots "$@"
}

# hostile: names, messages and authors made to deceive.
for appearance in light dark; do
  base="$out"
  flag=()
  if [ "$appearance" = dark ]; then base="$out/dark"; flag=(--dark); fi
  shoot "${flag[@]}" standard "$base"
  for kind in merge-conflict large-history hostile; do
    shoot "${flag[@]}" "$kind" "$base/$kind"
  done
done
echo "Screenshots in $out:"
ls -R "$out"
