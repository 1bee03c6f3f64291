#!/usr/bin/env bash
# Builds Tallyra and prints the benchmark figures, one line each:
#   NAME value unit (target OP value)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/scripts/setup.sh" >/dev/null
QT_QPA_PLATFORM=offscreen "$top/build/bench/tallyra-bench" "$@"
