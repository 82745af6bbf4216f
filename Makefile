# The README's commands. Everything is configured and built on demand.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all run report test bench lint clean configure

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

# clang-tidy with the checks of .clang-tidy over the programs, the platform layer and the
# benchmarks; any finding fails.
lint: all
	run-clang-tidy -p $(BUILD) -quiet '^$(CURDIR)/(log|shared|platform|reporter|bench)/.*\.cpp$$'

clean:
	rm -rf $(BUILD)
