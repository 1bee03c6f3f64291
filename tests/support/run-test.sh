#!/bin/sh
# run-test.sh [-k] [-x FUNCTION]... EXE [ARGS...]
# Runs one test executable as a ctest entry.
#   -k  with a session bus and an unlocked keyring of its own, so that window
#       tests running side by side never meet each other's remembered log-ins;
#   -x  leaves that test function out (the entry that runs what the other
#       entries of a long executable do not).
keyring=
except=
while [ $# -gt 0 ]; do
  case "$1" in
    -k) keyring=1; shift ;;
    -x) except="$except -e $2"; shift 2 ;;
    *) break ;;
  esac
done
exe=$1
shift
if [ -n "$except" ]; then
  # shellcheck disable=SC2086
  set -- "$@" $("$exe" -functions | sed 's/()$//' | grep -vxF $except)
fi
[ -n "$keyring" ] || exec "$exe" "$@"

data=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-keyring.XXXXXX") || exit 1
XDG_DATA_HOME="$data" dbus-run-session -- sh -c '
  echo -n throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  exec "$@"' sh "$exe" "$@"
rc=$?
rm -rf "$data"
exit "$rc"
