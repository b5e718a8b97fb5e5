# Convenience wrapper around CMake and CTest.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
CTEST_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: deps configure build test clean bench demo format fuzz tsan

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# libFuzzer targets (clang) in build-fuzz, FUZZ_SECONDS each; ThreadSanitizer run in build-tsan.
fuzz:
	JOBS=$(JOBS) scripts/run-fuzz

tsan:
	JOBS=$(JOBS) scripts/run-tsan

clean:
	rm -rf build build-*

format:
	git ls-files '*.h' '*.cpp' '*.c' '*.cc' | xargs clang-format -i
