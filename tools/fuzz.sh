#!/usr/bin/env bash
# Builds the fuzz programs (preset "fuzz": clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every target for a time each, from a seed corpus taken from
# content/ and with its dictionary (fuzz/dicts/). Fails on any crash, leak, timeout or running out
# of memory; the input that did it is written to the crash folder (keep it as a regression case in
# tests/fuzz-regressions/<target>/ once the fault is fixed).
#
#   tools/fuzz.sh [--seconds N] [--crashes DIR] [--jobs N] [TARGET...]
#
# --seconds: per target, default 10 (tools/fuzz.sh --seconds 3600 runs long). --crashes: default
# build/fuzz/crashes. --jobs: targets run side by side, default 1. TARGETs: default every target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=10
crashes=build/fuzz/crashes
jobs=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --crashes) crashes="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

bash tools/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
build=build/fuzz
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz/fuzz_*; do targets+=("${program##*/fuzz_}"); done
fi

mkdir -p "$crashes"
crashes="$(cd "$crashes" && pwd)"
python3 fuzz/corpus.py seeds "$build/seeds"
logs="$build/logs"
mkdir -p "$logs"

# One target: the seeds stay as they are; what libFuzzer finds goes to a corpus of its own, kept
# between runs so a long run goes on from where the last one stopped.
run_one() {
  local target="$1" corpus="$build/corpus/$1" status=0 runs
  mkdir -p "$corpus" "$crashes/$target"
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="fuzz/dicts/$target.dict" -artifact_prefix="$crashes/$target/" \
    "$corpus" "$build/seeds/$target" >"$logs/$target.log" 2>&1 || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$target.log" | grep -o '[0-9]*$' || echo "?")
  if [ $status -eq 0 ]; then
    echo "fuzz: $target: $runs executions in ${seconds} s, no crash"
  else
    echo "fuzz: $target: FAILED after $runs executions (status $status); inputs in $crashes/$target/, log $logs/$target.log"
    grep -m1 -E '^==[0-9]+==ERROR|runtime error|ERROR: libFuzzer' "$logs/$target.log" | sed 's/^/    /' || true
  fi
  return $status
}

failed=0
pids=()
names=()
for target in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$target" ]; then echo "fuzz.sh: no target named $target" >&2; exit 2; fi
  run_one "$target" &
  pids+=($!)
  names+=("$target")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
if [ $failed -ne 0 ]; then echo "fuzz: a target failed; see above" >&2; exit 1; fi
echo "fuzz: every target ran clean"
