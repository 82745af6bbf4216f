#!/usr/bin/env bash
# Idle CPU of log: the program waits at its title screen in a detached 80 x 25 tmux pane
# while its CPU time (user + system, from /proc) is measured over 10 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
SECONDS_IDLE=${IDLE_SECONDS:-10}

if ! command -v tmux >/dev/null 2>&1; then
  echo "idle: skipped (tmux is not installed)"
  exit 0
fi

case "$BUILD" in
  /*) program="$BUILD/log" ;;
  *) program="$PWD/$BUILD/log" ;;
esac
if [ ! -x "$program" ]; then
  echo "idle: FAILED ($program is not built)"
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

# Wait (at most 20 s) until the title screen shows.
deadline=$((SECONDS + 20))
until tmux_ capture-pane -p -t idle 2>/dev/null | grep -q ZEPHYRQUILLBINDER; do
  if [ $SECONDS -ge $deadline ]; then
    echo "idle: FAILED (the title screen of log never showed)"
    exit 1
  fi
  sleep 0.05
done
pid=$(cat "$dir/pid")

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
ticks_per_second=$(getconf CLK_TCK)
start_ticks=$(cpu_ticks)
start_time=$(date +%s.%N)
sleep "$SECONDS_IDLE"
end_ticks=$(cpu_ticks)
end_time=$(date +%s.%N)

awk -v t0="$start_ticks" -v t1="$end_ticks" -v s0="$start_time" -v s1="$end_time" \
  -v hz="$ticks_per_second" 'BEGIN {
    percent = (t1 - t0) / hz / (s1 - s0) * 100
    printf "idle: log waiting at its title uses %.2f%% of one core over %.1f s (goal < 1%%): %s\n",
      percent, s1 - s0, percent < 1 ? "ok" : "OVER THE GOAL"
  }'
