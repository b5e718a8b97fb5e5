# Convenience wrapper around CMake and CTest.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
CTEST_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: deps configure build test clean bench demo format check-format fuzz tsan

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# Benchmarks: a Release build of their own (never part of `make test`); prints the
# table and writes bench/results.md.
BENCH_BUILD ?= build-bench
BENCH_FLAGS ?=
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_BENCH=ON -DKX_BUILD_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target kx_bench
	$(BENCH_BUILD)/bench/kx_bench --out bench/results.md $(BENCH_FLAGS)

# Builds only what the demo needs, then runs it against the simulated camera.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target kxsim lpr_demo
	@scripts/run-demo $(BUILD)

# libFuzzer targets (clang) in build-fuzz, FUZZ_SECONDS each; ThreadSanitizer run in build-tsan.
fuzz:
	JOBS=$(JOBS) scripts/run-fuzz

tsan:
	JOBS=$(JOBS) scripts/run-tsan

clean:
	rm -rf build build-*

format:
	git ls-files '*.h' '*.cpp' '*.c' '*.cc' | xargs clang-format -i

# Fails on any tracked source that .clang-format would change (CI runs it).
check-format:
	git ls-files -z '*.h' '*.cpp' '*.c' '*.cc' | xargs -0 clang-format --dry-run --Werror
