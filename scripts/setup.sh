#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures the tree in build/ and
# builds the targets given (run.sh: what the program needs), or every target.
#   scripts/setup.sh [TARGET...]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

read -r -a wanted <<<"$(grep -v '^#' "$top/scripts/debian-packages.txt" | tr -s ' \n' ' ')"
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# TALLYRA_WERROR=ON (test.sh) makes a compiler warning fail the build; unset, the build keeps its setting.
werror=()
[ -n "${TALLYRA_WERROR:-}" ] && werror=(-DTALLYRA_WERROR="$TALLYRA_WERROR")
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$top/build" -j"${TALLYRA_JOBS:-$(nproc)}" "${targets[@]}"
