#!/usr/bin/env bash
# Idle log, side by side: waiting at its title screen, then on the contest screen with the
# clock running. log runs in a detached 80 x 25 tmux pane with a temporary data home; over
# IDLE_SECONDS (10) at each screen the script counts the program's wake-ups (the times it went
# to sleep again, from the context switches in /proc) and its CPU time (from schedstat).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
SECONDS_IDLE=${IDLE_SECONDS:-10}
source bench/figures.bash

if ! command -v tmux >/dev/null 2>&1; then
  report_skipped "idle: every figure and goal" "tmux is not installed"
  exit 0
fi

case "$BUILD" in
  /*) program="$BUILD/log" ;;
  *) program="$PWD/$BUILD/log" ;;
esac
if [ ! -x "$program" ]; then
  report_failed "idle" "$program is not built"
  exit 1
fi

dir=$(mktemp -d)
socket="qvlox-idle-$$"
tmux_() { LC_ALL=C.UTF-8 tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tmux_ kill-server >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT

mkdir "$dir/home"
tmux_ new-session -d -x 80 -y 25 -s idle \
  "sh -c 'echo \$\$ > \"$dir/pid\"; exec \"$program\" --home \"$dir/home\"'"

# Polls the pane (at most 20 s) until it shows the text.
wait_for() {
  local deadline=$((SECONDS + 20))
  until tmux_ capture-pane -p -t idle 2>/dev/null | grep -q -- "$1"; do
    if [ $SECONDS -ge $deadline ]; then
      report_failed "idle" "\"$1\" never showed"
      exit 1
    fi
    sleep 0.05
  done
}

keys() { tmux_ send-keys -t idle "$@"; }

wait_for ZEPHYRQUILLBINDER
pid=$(cat "$dir/pid")

# The switches the process made while sleeping and its nanoseconds on a CPU, at this moment.
wake_ups() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
cpu_ns() { awk '{print $1}' "/proc/$pid/schedstat"; }

# Prints "<wake-ups a second> <percent of one core>" over SECONDS_IDLE. The clock display
# turns at each whole second, so the window starts half-way between two of them: it then
# holds exactly SECONDS_IDLE of those turns.
measure() {
  local w0 c0 t0 w1 c1 t1 ns
  ns=$((10#$(date +%N)))
  sleep "$(awk -v ns="$ns" 'BEGIN { printf "%.3f", ((1500000000 - ns) % 1000000000) / 1e9 }')"
  w0=$(wake_ups)
  c0=$(cpu_ns)
  t0=$(date +%s.%N)
  sleep "$SECONDS_IDLE"
  w1=$(wake_ups)
  c1=$(cpu_ns)
  t1=$(date +%s.%N)
  awk -v w0="$w0" -v w1="$w1" -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.1f %.3f\n", (w1 - w0) / (t1 - t0), (c1 - c0) / 1e9 / (t1 - t0) * 100 }'
}

read -r title_wakes title_cpu < <(measure)

# A new log on drive C, then the contest screen with its clock.
keys Space
wait_for "Are these correct"
keys y n c n
wait_for "Enter your call sign"
keys k1abc Enter
wait_for "Enter the name of the contest"
keys sprint Enter
wait_for "2nd piece"
keys rst Enter
wait_for "3rd piece"
keys Enter
wait_for "same station"
keys y j 2
wait_for "CALL SIGN:"

read -r contest_wakes contest_cpu < <(measure)

report_figure "idle: log at its title, wake-ups" "$title_wakes" /s 1 "<=" 0
report_figure "idle: log at its title, CPU of one core" "$title_cpu" % 3
report_figure "idle: log on the contest screen, clock running, wake-ups" "$contest_wakes" /s 1 "<=" 1
report_figure "idle: log on the contest screen, clock running, CPU of one core" "$contest_cpu" % 3 \
  "<" 0.05
exit "$figures_missed"
