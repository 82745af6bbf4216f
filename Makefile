# The README's commands. Everything is configured and built on demand.
BUILD ?= build
CMAKE_FLAGS ?=
# make install PREFIX=DIR DESTDIR=DIR; make uninstall takes the same DESTDIR.
PREFIX ?= /usr/local
DESTDIR ?=
# make fuzz FUZZ_SECONDS=N
FUZZ_SECONDS ?= 300

.PHONY: all run report test bench fuzz install uninstall clean configure

all: configure
	cmake --build $(BUILD)

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

run: all
	./$(BUILD)/log

report: all
	./$(BUILD)/reporter

test: all
	cd $(BUILD) && ctest --output-on-failure -j $$(nproc)

bench: all
	./bench/run

fuzz: all
	./fuzz/run $(BUILD)/clang-fuzz/qvlox_fuzz $(FUZZ_SECONDS) $(BUILD)/fuzz-work

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall: configure
	DESTDIR="$(DESTDIR)" cmake --build $(BUILD) --target uninstall

clean:
	rm -rf $(BUILD)
