#!/usr/bin/env bash
# A club's log through Syncthing on loopback: three stations with a Syncthing each, the real log
# of station 1 storing K1AB and the real log of station 2 calling it WORKED BEFORE. The figures
# are those the test PeerSyncthing.* prints: the time from the contact's record on station 1's
# drive to "WORKED BEFORE" on station 2's screen, to its being found at stations 2 and 3, and
# the catching up of a station whose Syncthing was stopped while both sides logged.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}

if ! command -v syncthing >/dev/null 2>&1 || ! command -v tmux >/dev/null 2>&1; then
  echo "syncthing: skipped (syncthing or tmux is not installed)"
  exit 0
fi
"$BUILD/tests/qvlox_tests" --gtest_filter='PeerSyncthing.*' | grep '^\[ syncthing \]'
