#!/usr/bin/env bash
# bench/run over fake benchmarks in a scratch build folder: every one runs, whatever the others
# measured; a goal missed or a benchmark that failed makes the run exit 1 and is named at the
# end; a figure skipped is named but fails nothing. Then tools/bench-table on fixed results:
# the table it makes, put between the markers of a document whose prose stays as it was.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qvlox-bench-kit-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A fake benchmark program in $work/build: its lines, then its exit status.
fake() {
  local name=$1 status=$2
  shift 2
  {
    echo '#!/usr/bin/env bash'
    for line in "$@"; do printf 'echo %q\n' "$line"; done
    echo "exit $status"
  } >"$work/build/bench_$name"
  chmod +x "$work/build/bench_$name"
}

# bench/run with the fakes: its status in $status, its output in $output.
run_bench() {
  set +e
  output=$(BUILD="$work/build" BENCH_SCRIPTS="$work/scripts" "$source_dir/bench/run" 2>&1)
  status=$?
  set -e
}

expect() {
  local want_status=$1 what=$2
  shift 2
  [ "$status" -eq "$want_status" ] || fail "$what: status $status, not $want_status: $output"
  for text in "$@"; do
    [[ "$output" == *"$text"* ]] || fail "$what: no \"$text\" in: $output"
  done
}

mkdir -p "$work/build" "$work/scripts"
fake a_met 0 "figure: met: 1 ms (goal < 2 ms): OK"
fake b_over 1 "figure: near: 1.9 ms (goal < 2 ms): OK" "figure: too big: 9 KiB (goal <= 8 KiB): OVER"
fake c_crash 3 "plain line"
fake d_last 0 "figure: last: 5 B (goal <= 32 B): OK"
cat >"$work/scripts/skips.sh" <<'SCRIPT'
source bench/figures.bash
report_skipped "radio" "rigctld is not installed"
report_figure "wake-ups" 1.04 /s 1 "<=" 1
exit "$figures_missed"
SCRIPT
run_bench
expect 1 "a miss and a failure" \
  "figure: last: 5 B (goal <= 32 B): OK" \
  "figure: wake-ups: 1.0 /s (goal <= 1.0 /s): OK" \
  "bench: 4 goals met, 1 missed, 1 figures skipped, 1 benchmarks failed" \
  "bench: missed: too big: 9 KiB (goal <= 8 KiB): OVER" \
  "bench: not measured: radio: SKIPPED (rigctld is not installed)" \
  "bench: failed: bench_c_crash (exit 3)"
# The benchmark that missed its goal is not counted as failed too.
[[ "$output" != *"failed: bench_b_over"* ]] || fail "a miss counted as a failure: $output"
grep -q '^run: .* processors, load average ' "$work/build/bench-results.txt" ||
  fail "the results do not say where they ran"
[ "$(grep -c '^figure: ' "$work/build/bench-results.txt")" -eq 6 ] ||
  fail "the results do not hold every figure: $(cat "$work/build/bench-results.txt")"

rm "$work/build/bench_b_over" "$work/build/bench_c_crash"
run_bench
expect 0 "goals met, one skipped" "bench: 3 goals met, 0 missed, 1 figures skipped, 0 benchmarks failed"

# The table from fixed results, between the markers; the prose around them as it was.
table="$source_dir/tools/bench-table"
cat >"$work/results.txt" <<'RESULTS'
run: 2027-01-04 07:00 UTC on 4 processors, load average 0.10 at the start
figure: log: bytes for the first key of a call sign: 47 B (goal <= 48 B): OK
plain line of a benchmark
figure: board: streams that got the last board: 199 (goal >= 200): OVER
figure: peers: a miss: 0.199 us (goal < 50.000 us): OK
figure: peers: a peer of 2000, read whole: 326.6 us
figure: radio: SKIPPED (rigctld is not installed)
figure: idle: FAILED ("CALL SIGN:" never showed)
figure: a | in a name: 3
RESULTS
begin='<!-- bench-table: made by tools/bench-table from a run of make bench; not edited by hand -->'
end='<!-- end of bench-table -->'
printf '%s\n' "# Title" "" "Prose before." "$begin" "| an old table |" "$end" "Prose after." \
  >"$work/doc.md"
"$table" "$work/results.txt" "$work/doc.md" >/dev/null
expected="# Title

Prose before.
$begin

Measured 2027-01-04 07:00 UTC on 4 processors, load average 0.10 at the start.
Goals met: 2; missed: 2; not measured: 1.

| Figure | Goal | Measured | |
|---|---|---|---|
| log: bytes for the first key of a call sign | at most 48 B | 47 B | OK |
| board: streams that got the last board | at least 200 | 199 | OVER |
| peers: a miss | under 50.000 us | 0.199 us | OK |
| peers: a peer of 2000, read whole |  | 326.6 us |  |
| radio |  | not measured: rigctld is not installed | SKIPPED |
| idle |  | failed: \"CALL SIGN:\" never showed | FAILED |
| a \\| in a name |  | 3 |  |

$end
Prose after."
[ "$(cat "$work/doc.md")" = "$expected" ] || fail "the document made: $(cat "$work/doc.md")"
"$table" "$work/results.txt" "$work/doc.md" >/dev/null
[ "$(cat "$work/doc.md")" = "$expected" ] || fail "a second run changed the document"

printf '%s\n' "# No markers" >"$work/plain.md"
if "$table" "$work/results.txt" "$work/plain.md" 2>/dev/null; then
  fail "a document without markers was taken"
fi
[ "$(cat "$work/plain.md")" = "# No markers" ] || fail "a document without markers was changed"
echo "figure: broken line" >"$work/broken.txt"
if "$table" --print "$work/broken.txt" 2>/dev/null; then fail "a figure without a value was taken"; fi
echo "ok"
