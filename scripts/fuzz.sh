#!/usr/bin/env bash
# Builds the libFuzzer targets of the reply parsers and the worksheet reader
# with the address and undefined-behaviour sanitizers (build-fuzz), seeds each
# with the stand-in's sample replies and the hand-written seeds under
# fuzz/seeds, runs each for SECONDS_PER_TARGET seconds, then runs the core,
# crypto and api tests, the stand-in models' extremes and the hostile sheets
# under the same sanitizers. Fails on any crash, sanitizer report, hang or
# failed test.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]      (default 60)
#
# Crash inputs land in build-fuzz/artifacts/<target>/; replay one with
#   build-fuzz/fuzz/<target> FILE
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-fuzz"
fuzzers=(fuzz_single_forecast fuzz_efficacy fuzz_demography fuzz_suscons fuzz_susconsparams fuzz_reply_lines fuzz_json
         fuzz_sheet)
tests=()
for layer in core crypto api; do
    for f in "$root"/tests/$layer/test_*.cpp; do
        [ -e "$f" ] && tests+=("${layer}_$(basename "$f" .cpp)")
    done
done
tests+=(server_test_models workbook_test_workbookinput)

step() { printf '== %s\n' "$*"; }

step "configure and build $out"
mkdir -p "$out"
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DTALLYRA_FUZZ=ON -DTALLYRA_GUI=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYRA_WERROR="${TALLYRA_WERROR:-OFF}" >"$out/configure.log" 2>&1 || { cat "$out/configure.log"; exit 1; }
cmake --build "$out" -j"${TALLYRA_JOBS:-$(nproc)}" --target "${fuzzers[@]}" "${tests[@]}"

step "seed corpus"
samples="$out/samples"
rm -rf "$samples"
# The normal build's stand-in when there is one (no sanitizers, and usually
# built already), else this build's.
dirs=("$out")
[ -f "$root/build/CMakeCache.txt" ] && dirs=("$root/build" "$out")
for dir in "${dirs[@]}"; do
    if cmake --build "$dir" --target tallyra-standin >"$out/standin-build.log" 2>&1 \
        && ASAN_OPTIONS=detect_leaks=0 "$dir/server/tallyra-standin" --dump-samples "$samples"; then
        echo "sample replies from $dir/server/tallyra-standin"
        break
    fi
    echo "warning: no sample replies from $dir (see $out/standin-build.log)" >&2
    rm -rf "$samples"
done
for t in "${fuzzers[@]}"; do
    mkdir -p "$out/corpus/$t"
    cp "$root/fuzz/seeds/$t"/* "$out/corpus/$t/"
done
seed() { # FILE TARGET [KIND-PREFIX]
    [ -f "$samples/$1" ] || return 0
    { printf '%s' "${3:-}"; cat "$samples/$1"; } >"$out/corpus/$2/sample-$1"
}
seed singleforecast.json fuzz_single_forecast
seed efficacy.json fuzz_efficacy
seed suscon.json fuzz_suscons
seed singleforecast.json fuzz_json
seed efficacy.json fuzz_json
seed susconsparams.json fuzz_susconsparams
seed lifeexpectancy.txt fuzz_reply_lines
seed lifeexpectancy.txt fuzz_demography 0
seed demographicsims_percentiles.txt fuzz_demography 1
seed demographicsims_histogram.txt fuzz_demography 2
seed demographicsims_simulations.txt fuzz_demography 3

step "fuzz ${seconds}s per target"
logs="$out/fuzz-logs"
rm -rf "$logs"
mkdir -p "$logs"
run() {
    mkdir -p "$out/artifacts/$1"
    local rc=0
    "$out/fuzz/$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$1/" "$out/corpus/$1" >"$logs/$1.log" 2>&1 || rc=$?
    echo "$rc" >"$logs/$1.rc"
}
parallel=$(nproc)
for t in "${fuzzers[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    run "$t" &
done
wait
failed=0
for t in "${fuzzers[@]}"; do
    rc=$(cat "$logs/$t.rc")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log" | tail -1)
    if [ "$rc" = 0 ]; then
        printf '%-22s ok (%s runs)\n' "$t" "${runs:-?}"
    else
        printf '%-22s FAILED (exit %s), log %s\n' "$t" "$rc" "$logs/$t.log"
        grep -m1 -A30 -E 'ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error|SUMMARY' "$logs/$t.log" || tail -30 "$logs/$t.log"
        failed=1
    fi
done

step "core, crypto and api tests under the sanitizers"
ctest --test-dir "$out" -L '^(core|crypto|api)$' --output-on-failure || failed=1

step "the stand-in's models over extreme inputs under the sanitizers"
"$out/tests/server_test_models" extremes refusedInput >"$logs/model_extremes.log" 2>&1 \
    || { grep -m1 -A30 -E 'runtime error|ERROR: AddressSanitizer|FAIL' "$logs/model_extremes.log" || tail -30 "$logs/model_extremes.log"; failed=1; }

step "hostile row and column numbers under the sanitizers"
"$out/tests/workbook_test_workbookinput" hostileRowAndColumnNumbers >"$logs/hostile_sheets.log" 2>&1 \
    || { grep -m1 -A30 -E 'runtime error|ERROR: AddressSanitizer|FAIL' "$logs/hostile_sheets.log" || tail -30 "$logs/hostile_sheets.log"; failed=1; }

exit "$failed"
