#!/usr/bin/env bash
# Runs the whole suite (./test.sh, as CI does) in clean clones of this
# checkout's HEAD while the machine is busy, to show that it passes on a
# loaded machine and on two cores.
#
#   scripts/stress-test.sh [MODE] [RUNS]
#     two-cores   one clone on cores 0 and 1 only, with CPU, memory, I/O and disk load on the same cores
#     loaded      one clone on every core (ctest -j$(nproc)), with that load on every core
#     two-clones  two clones at once, each on every core, with the load beside them
#     all         each of the above (the default)
#   RUNS: how many times each, one after the other in the same clean clones
#         (the first run builds them; default 1).
#   STRESS_CORES=2-7 keeps the loaded and two-clones modes (clones and load) on those cores,
#   so that two-cores can run beside them on 0 and 1.
#
# Prints one line per run with its wall time; logs stay in the folder it names.
# Exits non-zero when any run failed.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-all}
runs=${2:-1}
command -v stress-ng >/dev/null || { echo "stress-ng is missing: apt-get install stress-ng" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-stress.XXXXXX")
echo "clones and logs in $work"
all_cores=${STRESS_CORES:-0-$(($(nproc) - 1))}
cores=$(taskset -c "$all_cores" nproc)
failed=0
load_pid=

start_load() { # CPUS CORE-LIST
    local n=$1 list=$2
    taskset -c "$list" stress-ng --cpu "$n" --cpu-load 90 --vm 1 --vm-bytes 512M --io 1 --hdd 1 --hdd-bytes 256M \
        --temp-path "$work" --timeout 0 >"$work/stress-ng.log" 2>&1 &
    load_pid=$!
}
stop_load() {
    [ -n "$load_pid" ] && kill "$load_pid" 2>/dev/null && wait "$load_pid" 2>/dev/null
    load_pid=
}
trap 'stop_load' EXIT

# clone NAME: a fresh clone of HEAD, as CI takes it.
clone() {
    rm -rf "$work/$1"
    git clone --quiet "$top" "$work/$1"
}

# suite NAME RUN CORE-LIST: ./test.sh in clone NAME on those cores; prints the result line.
suite() {
    local name=$1 run=$2 list=$3 t0 t1 rc=0 log
    log="$work/$name-$run.log"
    t0=$(date +%s)
    (cd "$work/$name" && CI=true taskset -c "$list" bash .ci/run) >"$log" 2>&1 || rc=$?
    t1=$(date +%s)
    if [ "$rc" = 0 ]; then
        echo "$name run $run: passed in $((t1 - t0)) s"
    else
        echo "$name run $run: FAILED (exit $rc) after $((t1 - t0)) s, log $log"
        grep -E "\*\*\*Failed|\*\*\*Timeout|FAIL!|FAILED" "$log" | head -20
    fi
    return "$rc"
}

if [ "$mode" = all ] || [ "$mode" = two-cores ]; then
    clone two-cores
    start_load 2 0,1
    for ((i = 1; i <= runs; i++)); do
        suite two-cores "$i" 0,1 || failed=1
    done
    stop_load
fi
if [ "$mode" = all ] || [ "$mode" = loaded ]; then
    clone loaded
    start_load "$cores" "$all_cores"
    for ((i = 1; i <= runs; i++)); do
        suite loaded "$i" "$all_cores" || failed=1
    done
    stop_load
fi
if [ "$mode" = all ] || [ "$mode" = two-clones ]; then
    clone clone-a
    clone clone-b
    start_load "$cores" "$all_cores"
    for ((i = 1; i <= runs; i++)); do
        suite clone-a "$i" "$all_cores" >"$work/clone-a-$i.result" 2>&1 &
        a=$!
        suite clone-b "$i" "$all_cores" >"$work/clone-b-$i.result" 2>&1 &
        b=$!
        wait "$a" || failed=1
        wait "$b" || failed=1
        cat "$work/clone-a-$i.result" "$work/clone-b-$i.result"
    done
    stop_load
fi
exit "$failed"
