# A thin front for CMake. Every command does its own set-up first.
#
#   make run      boot the demonstration kernel in QEMU
#   make test     build and run every test
#   make image KERNEL=file OUT=file [EXTRA_MEMORY=bytes]
#                 pack your own kernel
#   make bench    measure the unpacking speed and the image's size
#   make lint     check the formatting and run clang-tidy
#   make clean    remove all that was built or fetched

SHELL := bash
.SHELLFLAGS := -o pipefail -c

BUILD := build
QUIETLY := scripts/quietly.sh

# $(call build_tree,FOLDER,OPTIONS): configures a CMake tree once, and brings it up to date.
define build_tree
test -e $(BUILD)/$1/build.ninja || \
	{ echo "Building $(BUILD)/$1" && $(QUIETLY) cmake -G Ninja -S . -B $(BUILD)/$1 $2; }
$(QUIETLY) cmake --build $(BUILD)/$1
endef

export KERNEL OUT EXTRA_MEMORY MIRROR

.SILENT:
.PHONY: arm host setup run test image bench lint clean

arm: setup
	$(call build_tree,arm,--toolchain cmake/arm_toolchain.cmake)

host: arm
	$(call build_tree,host)

setup:
	scripts/setup.sh $(BUILD)/libraries

run: arm
	scripts/run_demo.sh $(BUILD)/arm

test: host
	ctest --test-dir $(BUILD)/host --parallel $$(nproc) --output-on-failure --no-tests=error | \
		sed -E '/^(Internal ctest|Test project| +Start +[0-9]+:)|\.\.\. +Passed /d'

image: arm
	image/pack.sh $(BUILD)/arm "$$KERNEL" "$$OUT" "$$EXTRA_MEMORY"

bench: arm
	scripts/bench.sh $(BUILD)/arm

lint: host
	scripts/lint.sh $(BUILD)/host

clean:
	rm -rf $(BUILD)
