#!/usr/bin/env bash
# Starts the program named first. A database folder given after it is fixed for the run ("/DB:").
# Without one the program opens the folder it remembers in its own settings; a user who has none
# gets ~/DEzozore there, so that a start that makes no database still leaves "Zmiana bazy danych"
# at hand. Whether a folder can hold a database is the program's own check.
set -euo pipefail
program="$1"
shift
if [ $# -gt 0 ]; then
  exec "$program" "/DB:$1"
fi
config="${XDG_CONFIG_HOME:-}"
case "$config" in
  /*) ;;
  *) config="$HOME/.config" ;;
esac
own="$config/DEzozore"
ini="$own/DEzozore.ini"
if ! { [ -f "$ini" ] && LC_ALL=C grep -qi '^Katalog=' "$ini"; }; then
  if [ ! -d "$own" ]; then
    mkdir -p "$own"
    chmod 700 "$own"
  fi
  # The program's own settings are in code page 1250 with CR LF ("ł" is \xb3, "ó" is \xf3).
  folder="$(printf '%s' "$HOME/DEzozore" | iconv -f UTF-8 -t CP1250 2>/dev/null || printf '%s' "$HOME/DEzozore")"
  [ -s "$ini" ] && printf '\r\n' >>"$ini"
  printf '[Katalog g\xb3\xf3wny]\r\nKatalog=%s\r\n' "$folder" >>"$ini"
fi
exec "$program"
