#!/usr/bin/env bash
# tools/check-commits on small repositories made in a temporary folder: a line of commits
# with short subjects passes, a long subject or a merge after the starting commit fails, one
# before it is left alone, and a starting commit that is missing or not below HEAD fails with
# its reason, in a shallow clone with how to fetch the rest.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
check="$source_dir/tools/check-commits"
work=$(mktemp -d "${TMPDIR:-/tmp}/qvlox-check-commits-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Git of this test only: no configuration of the machine or the user.
export HOME="$work" GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=Tester GIT_AUTHOR_EMAIL=tester@example.org
export GIT_COMMITTER_NAME=Tester GIT_COMMITTER_EMAIL=tester@example.org
unset GIT_DIR GIT_WORK_TREE

commit() {
  git commit -q --allow-empty -m "$1"
}

# Runs the check in $repo: its status in $status, its output (both streams) in $output.
run_check() {
  set +e
  output=$(cd "$repo" && "$check" "$@" 2>&1)
  status=$?
  set -e
}

expect() {
  local want_status=$1 want_text=$2 what=$3
  [ "$status" -eq "$want_status" ] || fail "$what: status $status, not $want_status: $output"
  [[ "$output" == *"$want_text"* ]] || fail "$what: no \"$want_text\" in: $output"
}

long="The subject of this commit goes on and on past the seventy-two characters"
# 72 characters, some of them two bytes long: counted as characters, not bytes.
wide="Größe, Länge und Höhe: die Zählung nimmt Zeichen, nicht Bytes, für Sätze"
[ "${#long}" -eq 73 ] || fail "the long subject has ${#long} characters"
[ "$(LC_ALL=C.UTF-8 bash -c 'echo ${#1}' _ "$wide")" -eq 72 ] || fail "the wide subject is not 72"

repo="$work/repo"
git init -q -b main "$repo"
cd "$repo"
commit "$long"
git checkout -q -b side
commit "Side work"
git checkout -q main
commit "Main work"
git merge -q --no-ff -m "Merge side" side
start=$(git rev-parse HEAD)
commit "Short subject"
commit "$wide"

run_check "$start"
expect 0 "2 commits after ${start:0:12}: every subject at most 72 characters, no merge" \
  "a line of short subjects after the start"

commit "$long"
run_check "$start"
expect 1 "subject of 73 characters (at most 72): $long" "a long subject"
expect 1 "1 of the 3 commits after ${start:0:12} break the commit rules" "a long subject"
git reset -q --hard HEAD~1

git checkout -q -b topic
commit "Topic work"
git checkout -q main
commit "More main work"
git merge -q --no-ff -m "Merge topic" topic
merge=$(git rev-parse HEAD)
run_check "$start"
expect 1 "${merge:0:12}: a merge commit; rebase the branch onto its base instead" "a merge"
git reset -q --hard HEAD~1

run_check 0123456789abcdef0123456789abcdef01234567
expect 1 "the starting commit 0123456789abcdef0123456789abcdef01234567 is not in the history" \
  "an unknown start"
git checkout -q topic
run_check "$(git rev-parse main)"
expect 1 "is not an ancestor of HEAD" "a start beside HEAD"
git checkout -q main

git clone -q --depth 1 "file://$repo" "$work/shallow"
repo="$work/shallow"
run_check "$start"
expect 1 "is not in this shallow clone; fetch the history (git fetch --unshallow)" \
  "a shallow clone"
(cd "$repo" && git fetch -q --unshallow)
run_check "$start"
expect 0 "3 commits after" "the clone made whole"

# The check's own starting commit, in this checkout when it is a whole clone.
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 &&
  [ "$(git -C "$source_dir" rev-parse --is-shallow-repository)" = false ]; then
  repo="$source_dir"
  run_check
  expect 0 "every subject at most 72 characters, no merge" "this checkout"
fi
echo "ok"
