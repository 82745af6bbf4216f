# The README's commands. Each one first makes sure the Debian packages of its tier are there
# (tools/deps), then has CMake configure (CMake itself decides what changed) and build.
#
# build/ is the working build: RelWithDebInfo with warnings as errors. make run and make report
# build the programs alone there (BUILD_TESTING off), make test, make lint, make bench and
# make fuzz the tests, benchmarks and fuzz program beside them. build-release/ is the build of
# make install and make deb: Release, no test, stripped when installed.
BUILD ?= build
CMAKE_FLAGS ?=
RELEASE_BUILD ?= build-release
RELEASE_FLAGS ?=
# make install PREFIX=DIR DESTDIR=DIR; make uninstall takes the same DESTDIR.
PREFIX ?= /usr/local
DESTDIR ?=
# make deb DEB_DIR=DIR: where the package is written.
DEB_DIR ?= $(RELEASE_BUILD)
# make fuzz FUZZ_SECONDS=N
FUZZ_SECONDS ?= 300

WORK_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVLOX_WERROR=ON

.PHONY: all build-tests release run report test bench bench-table lint check-format fuzz install \
	uninstall deb clean

# The programs alone: build/log, build/reporter, build/qvlox-board, build/qvlox-prn2pdf.
all:
	@tools/deps run
	cmake -S . -B $(BUILD) $(WORK_FLAGS) -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)

# The programs with the tests, the benchmarks and, where clang's fuzzer runtime is installed,
# the fuzz program.
build-tests:
	@tools/deps $(or $(DEPS_TIER),test)
	cmake -S . -B $(BUILD) $(WORK_FLAGS) -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target all benchmarks fuzz_program

run: all
	./$(BUILD)/log

report: all
	./$(BUILD)/reporter

test: build-tests
	cd $(BUILD) && ctest --output-on-failure -j $$(nproc)

# Every benchmark, against its goals: exits 1 when one is missed. The figures are kept in
# $(BUILD)/bench-results.txt; make bench-table puts them in the table of docs/benchmarks.md.
bench: build-tests
	BUILD=$(BUILD) ./bench/run

bench-table:
	tools/bench-table $(BUILD)/bench-results.txt docs/benchmarks.md

# clang-tidy with the checks of .clang-tidy (tests/.clang-tidy for the tests) over the programs,
# their layers, the tests, the benchmarks and the fuzz target; any finding fails. The build's
# GCC-only flags (-Wno-restrict) mean nothing to clang-tidy's clang. clang-tidy 16 is the first
# of Debian's that parses the std::source_location of libstdc++ 12, which the test kits use.
# The folders are those of the layers (tools/check-layers), as .clang-tidy's header filter names.
CLANG_TIDY ?= run-clang-tidy-16
lint_folders = $(shell tools/check-layers --folders | paste -sd '|')
lint: DEPS_TIER = lint
lint: build-tests
	$(CLANG_TIDY) -p $(BUILD) -quiet -extra-arg=-Wno-unknown-warning-option \
	  '^$(CURDIR)/($(lint_folders))/.*\.cpp$$'

# Every C++ file formatted as .clang-format says; prints what would change.
check-format:
	@tools/deps lint
	git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run -Werror

fuzz: DEPS_TIER = fuzz
fuzz: build-tests
	./fuzz/run $(BUILD)/clang-fuzz/qvlox_fuzz $(FUZZ_SECONDS) $(BUILD)/fuzz-work

release:
	@tools/deps $(or $(DEPS_TIER),run)
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  $(RELEASE_FLAGS)
	cmake --build $(RELEASE_BUILD)

install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --strip --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(RELEASE_BUILD)/install_manifest.txt \
	  -P cmake/uninstall.cmake

# $(DEB_DIR)/qvlox_VERSION_ARCH.deb
deb: DEPS_TIER = deb
deb: release
	cd $(RELEASE_BUILD) && cpack -G DEB -B "$(abspath $(DEB_DIR))"
	rm -rf "$(abspath $(DEB_DIR))/_CPack_Packages"

clean:
	rm -rf $(BUILD) $(RELEASE_BUILD)
