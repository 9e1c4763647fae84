# The project's commands. `make test` and `make run` set everything up first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: setup configure build test run bench fuzz package clean

# `make build` and `make run` install what building and running need; the
# tests, benchmarks and fuzzers add their own tools.
SETUP_FLAGS ?=
test bench fuzz: SETUP_FLAGS = --with-tests

setup:
	@scripts/setup-deps $(SETUP_FLAGS)

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure --timeout 600

# The build's own lines go to $(BUILD_DIR)/logs/build.log; a failure shows its end.
run: configure
	@scripts/build-quietly $(BUILD_DIR) $(JOBS)
	@scripts/run-demo $(BUILD_DIR)

bench: build
	@if [ -x bench/run ]; then bench/run $(BUILD_DIR); else echo "make bench: no benchmarks yet (bench/run)"; fi

# Coverage-guided fuzzing of the readers of outside bytes (clang, libFuzzer,
# ASan, UBSan) in its own build folder; FUZZ_SECONDS per fuzzer. `make test`
# builds the same fuzzers and runs each a few seconds.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: setup
	@tests/fuzz/build-and-run . $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

# The relocatable application folder Sorvane.app and the archive the updater
# downloads, in $(BUILD_DIR)/package; PACKAGE_FLAGS passes --version,
# --update-endpoint, --update-key and --sign-key (see scripts/package).
PACKAGE_FLAGS ?=
package: build
	@scripts/package $(BUILD_DIR) $(PACKAGE_FLAGS)

clean:
	rm -rf $(BUILD_DIR)
