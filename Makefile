# The README's commands. Each one first makes sure the build's Debian packages are there, then
# has CMake configure (CMake itself decides what changed) and build; warnings are errors here.
BUILD ?= build
CMAKE_FLAGS ?=
# make install PREFIX=DIR DESTDIR=DIR; make uninstall takes the same DESTDIR.
PREFIX ?= /usr/local
DESTDIR ?=
# make fuzz FUZZ_SECONDS=N
FUZZ_SECONDS ?= 300

.PHONY: all deps configure run report test bench lint fuzz install uninstall clean

all: configure
	cmake --build $(BUILD)

deps:
	@tools/deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DQVLOX_WERROR=ON $(CMAKE_FLAGS)

run: all
	./$(BUILD)/log

report: all
	./$(BUILD)/reporter

test: all
	cd $(BUILD) && ctest --output-on-failure -j $$(nproc)

bench: all
	./bench/run

# clang-tidy with the checks of .clang-tidy over the programs, the platform and PDF layers and
# the benchmarks; any finding fails.
# The build's GCC-only flags (-Wno-restrict) mean nothing to clang-tidy's clang.
lint: all
	run-clang-tidy -p $(BUILD) -quiet -extra-arg=-Wno-unknown-warning-option '^$(CURDIR)/(log|shared|platform|reporter|pdf|bench)/.*\.cpp$$'

fuzz: all
	./fuzz/run $(BUILD)/clang-fuzz/qvlox_fuzz $(FUZZ_SECONDS) $(BUILD)/fuzz-work

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P cmake/uninstall.cmake

clean:
	rm -rf $(BUILD)
