#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on the database folder given
# as the first argument (default: ~/DEzozore, made ready on first start).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target dezozore
db="${1:-$HOME/DEzozore}"
mkdir -p "$db"
exec "$top/build/app/dezozore" "/DB:$db"
