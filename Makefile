# The everyday commands. CMake does the work; each kind of build has a folder under build/.

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 10
SOURCES = $(shell find include src plugins tools tests $(wildcard bench) -name '*.h' -o -name '*.c' -o -name '*.cpp')

configure = cmake -S . -B $(1) -G Ninja --log-level=WARNING $(2)
compile = cmake --build $(1) -j $(JOBS)
run-tests = ctest --test-dir $(1) -j $(JOBS) --output-on-failure --no-tests=error

.PHONY: all test sanitize fuzz bench benchmarks lint format demo clean

all:
	@scripts/install-packages build
	$(call configure,build)
	$(call compile,build)

test:
	@scripts/install-packages build test
	$(call configure,build,-DQUILSET_TESTS=ON)
	$(call compile,build)
	$(call run-tests,build)

sanitize:
	@scripts/install-packages build test
	$(call configure,build/sanitize,-DQUILSET_TESTS=ON -DQUILSET_SANITIZE=ON)
	$(call compile,build/sanitize)
	$(call run-tests,build/sanitize)

fuzz:
	@scripts/install-packages build test fuzz
	CC=clang CXX=clang++ $(call configure,build/fuzz,-DQUILSET_TESTS=ON -DQUILSET_SANITIZE=ON) \
	    -DQUILSET_FUZZ_SECONDS=$(FUZZ_SECONDS)
	$(call compile,build/fuzz) --target fuzzers
	$(call run-tests,build/fuzz)

bench: benchmarks
	@for program in build/bin/*_bench; do $$program; done

# Builds the benchmarks without running them, as CI does.
benchmarks:
	@scripts/install-packages build bench
	$(call configure,build,-DQUILSET_BENCH=ON)
	$(call compile,build)

# clang-tidy reads the compile commands of a build with the tests and benchmarks in it; the
# build needs only to be configured, not made.
lint:
	@scripts/install-packages build test bench lint
	$(call configure,build/lint,-DQUILSET_TESTS=ON -DQUILSET_BENCH=ON)
	@clang-format --dry-run --Werror $(SOURCES)
	@scripts/check-layers
	find src plugins tools tests $(wildcard bench) -name '*.cpp' | \
	    xargs -P $(JOBS) -n 1 clang-tidy -p build/lint --quiet

format:
	@scripts/install-packages lint
	@clang-format -i $(SOURCES)

# Prints the test page, or IMAGE, on the sample printer and draws what it printed.
DEMO = build/demo
demo: all
	@mkdir -p $(DEMO)
	cd $(DEMO) && QUILSET_REGISTRY=$(CURDIR)/$(DEMO)/registry.ini \
	    ../bin/quilset-host print $(if $(IMAGE),"$(abspath $(IMAGE))") --media 8 --output page.prn
	build/bin/quilset-preview $(DEMO)/page.prn $(DEMO)/page.png
	@echo "The picture of the page is $(DEMO)/page.png"

clean:
	rm -rf build
