#!/usr/bin/env bash
# Installs what is missing, builds the application and launches it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh release

app="build/release/Nemora/Nemora"
if [ ! -x "$app" ]; then
  echo "The Nemora application is not built yet: only the engine libraries exist so far." >&2
  exit 1
fi
exec "$app" "$@"
