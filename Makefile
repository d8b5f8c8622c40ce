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

# Sod's shock tube on 4 ranks: the grid from kavex_gridgen, converted and
# partitioned for 4 ranks, then the case (cases/sod/sod.inp).
example: build
	mkdir -p $(BUILD_DIR)/example && cd $(BUILD_DIR)/example && \
	  $(abspath $(BUILD_DIR))/kavex_gridgen tube 400 2 2 1 0.005 0.005 sod && \
	  mpiexec --oversubscribe -n 4 $(abspath $(BUILD_DIR))/kavex --star2metis sod 4 sod && \
	  mkdir -p sod-out && \
	  mpiexec --oversubscribe -n 4 $(abspath $(BUILD_DIR))/kavex --def grid sod --f $(CURDIR)/cases/sod/sod.inp

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
