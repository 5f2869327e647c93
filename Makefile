# The README's commands. Each installs what is missing, configures and builds first.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench

.PHONY: run test bench deps build-release build-test clean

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

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLENK_BUILD_TESTS=OFF -DPLENK_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@scripts/run-benchmarks $(BENCH_DIR)

clean:
	rm -rf build
