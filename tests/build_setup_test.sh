#!/usr/bin/env bash
# The README's make commands and their dependency step, run on copies in a temporary folder:
# the real Makefile, tools/deps with its package lists replaced, dpkg-query, CMake and Ninja.
# apt-get and id are stand-ins on PATH, so that nothing is installed and the root and the user
# paths both run whoever runs the test.
#   build_setup_test.sh CASE
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qvlox-build-setup-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Stand-ins: `id -u` answers $FAKE_UID; apt-get writes its arguments to apt.log, and its install
# exits with $FAKE_APT_STATUS; dpkg-query counts its calls in dpkg.log and runs the real one.
mkdir -p "$work/bin"
real_dpkg_query=$(command -v dpkg-query) || fail "dpkg-query is not installed"
cat >"$work/bin/id" <<'EOF'
#!/bin/sh
echo "$FAKE_UID"
EOF
cat >"$work/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$work/apt.log"
[ "\$1" = install ] && exit \${FAKE_APT_STATUS:-0}
exit 0
EOF
cat >"$work/bin/dpkg-query" <<EOF
#!/bin/sh
echo call >>"$work/dpkg.log"
exec "$real_dpkg_query" "\$@"
EOF
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH"
export FAKE_UID=1000
# The make of a `make test` that runs this must not reach the make runs below.
unset MAKEFLAGS MFLAGS MAKELEVEL BUILD CMAKE_FLAGS

# A checkout in $1: the real Makefile, tools/deps with its tier lists replaced, and a CMake
# project whose one target prints where its sources are and the options it was given. $2 is the
# run tier's list, $3 the test tier's; the other tiers are empty. With $2 "real", tools/deps is
# the real one, lists and all.
make_checkout() {
  mkdir -p "$1/tools"
  cp "$source_dir/Makefile" "$1/"
  if [ "$2" = real ]; then
    cp "$source_dir/tools/deps" "$1/tools/deps"
  else
    awk -v run="$2" -v test="${3:-}" '
      /^[a-z]+_packages=\($/ {
        tier = substr($0, 1, index($0, "_") - 1)
        print tier "_packages=(" (tier == "run" ? run : tier == "test" ? test : "") ")"
        skipping = 1
        next
      }
      skipping && /^\)$/ { skipping = 0; next }
      !skipping { print }' "$source_dir/tools/deps" >"$1/tools/deps"
    grep -q "^run_packages=($2)$" "$1/tools/deps" || fail "tools/deps has no list run_packages=("
    grep -q "^test_packages=(${3:-})$" "$1/tools/deps" || fail "tools/deps has no test_packages=("
  fi
  chmod +x "$1/tools/deps"
  cat >"$1/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(stub NONE)
add_custom_target(show ALL COMMAND ${CMAKE_COMMAND} -E echo
                  "built ${CMAKE_SOURCE_DIR} value=${STUB_VALUE} werror=${QVLOX_WERROR} testing=${BUILD_TESTING} type=${CMAKE_BUILD_TYPE}" VERBATIM)
add_custom_target(benchmarks)
add_custom_target(fuzz_program)
EOF
}

# Runs a command: its status in $status, its output (both streams) in $output.
capture() {
  set +e
  output=$("$@" 2>&1)
  status=$?
  set -e
}

# Essential packages, installed on every Debian or Ubuntu system, and names no archive has.
present="bash coreutils dpkg"
absent="qvlox-test-absent-one qvlox-test-absent-two"

case "${1:-}" in
  deps_silent_when_nothing_is_missing)
    make_checkout "$work/a" "$present"
    for uid in 0 1000; do
      rm -f "$work/dpkg.log"
      FAKE_UID=$uid capture "$work/a/tools/deps"
      [ "$status" = 0 ] || fail "uid $uid: status $status: $output"
      [ -z "$output" ] || fail "uid $uid: printed: $output"
      [ ! -e "$work/apt.log" ] || fail "uid $uid: ran apt-get $(cat "$work/apt.log")"
      [ "$(wc -l <"$work/dpkg.log")" = 1 ] || fail "uid $uid: dpkg-query ran more than once"
    done
    ;;

  deps_names_the_install_command_to_a_user)
    make_checkout "$work/a" "bash qvlox-test-absent-one coreutils qvlox-test-absent-two"
    capture "$work/a/tools/deps"
    [ "$status" != 0 ] || fail "a user with missing packages got status 0"
    grep -qxF "  sudo apt-get install $absent" <<<"$output" ||
      fail "no install line for exactly the missing packages: $output"
    [ ! -e "$work/apt.log" ] || fail "ran apt-get as a user: $(cat "$work/apt.log")"
    ;;

  deps_installs_the_missing_packages_as_root)
    make_checkout "$work/a" "bash qvlox-test-absent-one coreutils qvlox-test-absent-two"
    FAKE_UID=0 capture "$work/a/tools/deps"
    [ "$status" = 0 ] || fail "status $status: $output"
    expected="update
install -y --no-install-recommends $absent"
    [ "$(cat "$work/apt.log")" = "$expected" ] || fail "apt-get ran as: $(cat "$work/apt.log")"
    # An install that fails stops the step.
    rm "$work/apt.log"
    FAKE_UID=0 FAKE_APT_STATUS=100 capture "$work/a/tools/deps"
    [ "$status" != 0 ] || fail "a failed install gave status 0: $output"
    ;;

  deps_checks_the_lists_of_its_tier)
    make_checkout "$work/a" "bash" "qvlox-test-absent-one"
    for tier in "" run fuzz; do
      capture "$work/a/tools/deps" $tier
      [ "$status" = 0 ] && [ -z "$output" ] || fail "tier '$tier': status $status: $output"
    done
    for tier in test lint all; do
      capture "$work/a/tools/deps" $tier
      [ "$status" != 0 ] || fail "tier $tier: status 0"
      grep -qxF "  sudo apt-get install qvlox-test-absent-one" <<<"$output" || fail "$tier: $output"
    done
    capture "$work/a/tools/deps" everything
    [ "$status" = 2 ] || fail "an unknown tier: status $status: $output"
    ;;

  make_run_installs_only_the_run_tier)
    # A fresh machine: dpkg knows of no package, so every one of the tier is installed.
    make_checkout "$work/a" real
    cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
exit 1
EOF
    for target in all install; do
      rm -f "$work/apt.log"
      FAKE_UID=0 capture make -C "$work/a" "$target" DESTDIR="$work/stage"
      [ "$status" = 0 ] || fail "make $target: $output"
      installed=$(sed -n 's/^install -y --no-install-recommends //p' "$work/apt.log")
      echo "make $target installs: $installed"
      for package in cmake ninja-build g++ pkg-config libncurses-dev libcairo2-dev \
        fonts-dejavu-core libhamlib-dev; do
        grep -qw -- "$package" <<<"$installed" || fail "make $target leaves out $package"
      done
      for package in googletest libgtest-dev tmux syncthing nodejs npm clang clang-tidy lintian; do
        if grep -qw -- "$package" <<<"$installed"; then fail "make $target installs $package"; fi
      done
      grep -qF "testing=OFF" <<<"$output" || fail "make $target built the tests: $output"
    done
    grep -qF "type=Release" <<<"$output" || fail "make install built no Release: $output"
    ;;

  make_stops_at_missing_packages_before_cmake)
    make_checkout "$work/a" "bash $absent"
    for target in run test all install; do
      capture make -C "$work/a" "$target"
      [ "$status" != 0 ] || fail "make $target went on: $output"
      grep -qF "sudo apt-get install $absent" <<<"$output" || fail "make $target: $output"
      [ ! -e "$work/a/build" ] && [ ! -e "$work/a/build-release" ] ||
        fail "make $target configured with packages missing"
    done
    ;;

  make_configures_every_time)
    make_checkout "$work/a" "$present"
    capture make -C "$work/a" all
    [ "$status" = 0 ] || fail "first build: $output"
    grep -qF "built $work/a value= werror=ON testing=OFF" <<<"$output" || fail "first: $output"
    # New options reach an existing build folder, and make test turns the tests on there.
    capture make -C "$work/a" all CMAKE_FLAGS=-DSTUB_VALUE=2
    grep -qF "built $work/a value=2 werror=ON" <<<"$output" || fail "options not applied: $output"
    capture make -C "$work/a" test
    grep -qF "built $work/a value=2 werror=ON testing=ON" <<<"$output" || fail "make test: $output"
    # A copied checkout never builds the sources its copied build folder came from: CMake
    # either configures it for the copy or refuses.
    cp -a "$work/a" "$work/b"
    capture make -C "$work/b" all
    if grep -qF "built $work/a " <<<"$output"; then fail "the copy built the original: $output"; fi
    [ "$status" != 0 ] || grep -qF "built $work/b " <<<"$output" || fail "the copy: $output"
    ;;

  *)
    fail "unknown case '${1:-}'"
    ;;
esac
echo "PASS: $1"
