# The two commands a station or a developer needs: `make run` and `make test`.
# Both install missing system packages first, then configure (CMake + Ninja)
# and build incrementally in build/.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: run test bench build deps configure clean format format-check package

deps:
	@bash scripts/setup-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/bin/tarvola

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The Debian package tarvola_<version>_amd64.deb, written into $(BUILD_DIR).
package: build
	cd $(BUILD_DIR) && cpack -G DEB

bench: build
	@bash scripts/run-benchmarks.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# Formatting: `make format` rewrites, `make format-check` only checks (CI).
format: deps
	@bash scripts/check-format.sh --fix

format-check: deps
	@bash scripts/check-format.sh
