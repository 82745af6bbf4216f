#!/usr/bin/env bash
# tools/check-layers on a small tree made in a temporary folder: includes down the layers and
# within a folder pass, a new file git does not track yet is read, the builds git ignores are
# not; an include up, one sideways to a peer, one that names no folder of the layers and a C++
# file in a folder no layer names each fail, named with its line. .clang-tidy's header filter
# takes the headers of every folder of the layers. Then this checkout passes.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
check="$source_dir/tools/check-layers"
work=$(mktemp -d "${TMPDIR:-/tmp}/qvlox-check-layers-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export HOME="$work" GIT_CONFIG_NOSYSTEM=1
unset GIT_DIR GIT_WORK_TREE

# Runs the check on $tree: its status in $status, its output (both streams) in $output.
run_check() {
  set +e
  output=$("$check" "$tree" 2>&1)
  status=$?
  set -e
}

expect() {
  local want_status=$1 want_text=$2 what=$3
  [ "$status" -eq "$want_status" ] || fail "$what: status $status, not $want_status: $output"
  [[ "$output" == *"$want_text"* ]] || fail "$what: no \"$want_text\" in: $output"
}

# put FILE LINE...: writes the lines to FILE in the tree.
put() {
  local file=$tree/$1
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}

tree="$work/tree"
git init -q "$tree"
put shared/console.hpp '#pragma once' '#include <string>'
put shared/console.cpp '#include "shared/console.hpp"'
put platform/drives.cpp '#include "platform/drives.hpp"' '  #  include "shared/console.hpp"'
put board/board.cpp '#include "club/club_log.hpp"' '#include "platform/drives.hpp"'
put tests/board_test.cpp '#include "board/board.hpp"' '#include "log/entry_loop.hpp"'
put .gitignore '/build/'
put build/generated.cpp '#include "tests/board_test.hpp"'
(cd "$tree" && git add shared platform .gitignore)

run_check
expect 0 "every include points to its own folder or one below it" "includes down the layers"
expect 0 "platform: 1 files, 2 includes: platform 1, shared 1" "an indented include"
expect 0 "board: 1 files, 2 includes: club 1, platform 1" "a file git does not track yet"
expect 0 "tests: 1 files, 2 includes: board 1, log 1" "the top layer"
[[ "$output" != *generated* && "$output" != *"bench: 1"* ]] || fail "read an ignored build: $output"

put shared/score.cpp '#include "shared/console.hpp"' '#include "platform/drives.hpp"'
put log/entry_loop.cpp '#include "shared/console.hpp"' '' '#include "reporter/report.hpp"'
put pdf/printout.cpp '#include "cairo_glue.hpp"' '#include "vendor/thing.h"'
put extra/helper.cpp '#include "shared/console.hpp"'
run_check
expect 1 'shared/score.cpp:2: #include "platform/drives.hpp" points up: platform is not below shared' \
  "an include up"
expect 1 'log/entry_loop.cpp:3: #include "reporter/report.hpp" points up: reporter is not below log' \
  "an include of a peer"
expect 1 'pdf/printout.cpp:1: #include "cairo_glue.hpp" names no folder of the layers' \
  "an include of no folder"
expect 1 'pdf/printout.cpp:2: #include "vendor/thing.h" names no folder of the layers' \
  "an include of an unknown folder"
expect 1 "extra/helper.cpp: in a folder that no layer names" "a folder of no layer"
expect 1 "check-layers: 5 includes or files break the layers" "the count"

tree=$work/nothing
mkdir "$tree"
run_check
expect 2 "is not a git checkout" "a folder that is no checkout"

# .clang-tidy's header filter takes the headers of every folder of the layers, in any checkout,
# and no header of another folder whose name ends as a layer's does, none below a layer's folder,
# and no source file.
filter=$(sed -nE "s/^HeaderFilterRegex: '(.*)'$/\1/p" "$source_dir/.clang-tidy")
[ -n "$filter" ] || fail "no HeaderFilterRegex in .clang-tidy"
for folder in $("$check" --folders); do
  for path in "/home/op/qvlox/$folder/kit.hpp" "/srv/build area/wt-1/$folder/a_b.hpp"; do
    grep -qE "$filter" <<<"$path" || fail "the header filter leaves out $path"
  done
done
for path in /usr/include/catalog/x.hpp /home/op/qvlox/tests/npm/node_modules/x.hpp \
  /home/op/qvlox/shared/console.cpp /home/op/qvlox/shared/console.hpp.orig \
  /usr/include/nlohmann/json.hpp; do
  ! grep -qE "$filter" <<<"$path" || fail "the header filter takes $path"
done

# This checkout, when it is one (a source tarball is not).
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  tree=$source_dir
  run_check
  expect 0 "every include points to its own folder or one below it" "this checkout"
fi
echo "ok"
