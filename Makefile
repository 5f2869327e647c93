# The README's commands. Each installs what is missing, configures and builds first.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench
DEV_DIR := build/dev
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 600
T ?= .

.PHONY: run test bench dev check fuzz deps build-release build-test build-fuzz clean

deps:
	@scripts/install-deps

build-release: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLENK_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) --target plenk -j $(JOBS)

run: build-release
	$(RELEASE_DIR)/plenk

build-test: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLENK_SANITIZE=ON -DPLENK_WERROR=$(if $(CI),ON,OFF) >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	@scripts/run-tests $(TEST_DIR)

# The quick loop: a Debug build without sanitizers (warnings are errors with CI=1), and only the
# tests matching T, e.g. `make check T=focus`.
# An existing build/dev keeps its own options (changing them would rebuild everything).
dev: deps
	@if [ -n "$(CI)" ] || [ ! -f $(DEV_DIR)/CMakeCache.txt ]; then \
		cmake -S . -B $(DEV_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLENK_WERROR=$(if $(CI),ON,OFF) \
			$(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null; fi

check: dev
	@scripts/check $(DEV_DIR) '$(T)'

# libFuzzer targets in a separate clang build; each runs FUZZ_SECONDS (10 minutes by default).
build-fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-16 \
		-DPLENK_FUZZ=ON -DPLENK_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) --target plenk_fuzzers -j $(JOBS)

fuzz: build-fuzz
	@scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLENK_BUILD_TESTS=OFF -DPLENK_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@scripts/run-benchmarks $(BENCH_DIR)

clean:
	rm -rf build
