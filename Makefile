# The project's commands. `make test` and `make run` set everything up first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: setup configure build test run bench clean

setup:
	@scripts/setup-deps

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure --timeout 600

run: build
	@scripts/run-demo $(BUILD_DIR)

bench: build
	@if [ -x bench/run ]; then bench/run $(BUILD_DIR); else echo "make bench: no benchmarks yet (bench/run)"; fi

clean:
	rm -rf $(BUILD_DIR)
