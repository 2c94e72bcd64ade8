#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it (tools/start.sh): on the database
# folder given as the first argument, or else on the folder it remembers (~/DEzozore at first).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target dezozore
exec "$top/tools/start.sh" "$top/build/app/dezozore" "$@"
