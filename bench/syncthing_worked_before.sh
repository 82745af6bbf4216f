#!/usr/bin/env bash
# A club's log through Syncthing on loopback: three stations with a Syncthing each, the real log
# of station 1 storing K1AB and the real log of station 2 calling it WORKED BEFORE. The figures
# are those the test PeerSyncthing.* prints: the time from the contact's record on station 1's
# drive to "WORKED BEFORE" on station 2's screen, to its being found at stations 2 and 3, and
# the catching up of a station whose Syncthing was stopped while both sides logged.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
source bench/figures.bash

if ! command -v syncthing >/dev/null 2>&1 || ! command -v tmux >/dev/null 2>&1; then
  report_skipped "syncthing: every figure" "syncthing or tmux is not installed"
  exit 0
fi
if ! output=$("$BUILD/tests/qvlox_tests" --gtest_filter='PeerSyncthing.*' 2>&1); then
  report_failed "syncthing" "the test PeerSyncthing.* failed"
fi
# Each line "[ syncthing ] TEXT ... N.NN s ..." is the figure N.NN s, named by TEXT without it.
number='([0-9]+\.[0-9]+) s'
while IFS= read -r line; do
  text=${line#"[ syncthing ] "}
  [[ "$text" =~ $number ]] || continue
  name=${text/"${BASH_REMATCH[0]}"/}
  name=${name//  / }
  name=${name% }
  name=${name% after}
  report_figure "syncthing: $name" "${BASH_REMATCH[1]}" s 2
done < <(grep '^\[ syncthing \]' <<<"$output" || true)
exit "$figures_missed"
