# Two commands set up everything on a fresh Debian 12 machine: `make run` and `make test`.
BUILD     ?= build
SAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
JOBS      ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: run test bench build setup format clean

setup:
	@bash scripts/setup.sh

# The plain build compiles the benchmarks too, so that they cannot rot unseen; running them is
# `make bench`.
build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBRIVOLA_BENCH=ON $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display: to have a look without one, run: xvfb-run -a $(BUILD)/brivola"; \
	else \
		$(BUILD)/brivola; \
	fi

# The sanitizer build runs first; the plain build's ctest summary is the last line.
test: build
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBRIVOLA_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS) -E '^format$$'
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: setup
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBRIVOLA_BENCH=ON $(CMAKE_ARGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@bash scripts/run-benchmarks.sh $(BENCH_BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(BENCH_BUILD)
