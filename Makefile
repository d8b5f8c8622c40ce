# The two set-up commands of Kavex. Both install what is missing, configure and build.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

export OMPI_ALLOW_RUN_AS_ROOT := 1
export OMPI_ALLOW_RUN_AS_ROOT_CONFIRM := 1

.PHONY: example test deps configure build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

example: build
	mkdir -p $(BUILD_DIR)/example && cd $(BUILD_DIR)/example && \
	  mpiexec --oversubscribe -n 4 $(abspath $(BUILD_DIR))/kavex --star2metis $(CURDIR)/cases/box/box 4 box

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
