# The two commands of a fresh machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ARGS ?=

.PHONY: all deps run test tsan bench fuzz format format-check clean

all: test

deps:
	@scripts/install-deps.sh

build/run/build.ninja: | deps
	cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORNIVO_TESTS=OFF $(CMAKE_FLAGS)

run: deps build/run/build.ninja
	cmake --build build/run -j $(JOBS) --target tornivo tornivo-devserver
	@scripts/run.sh build/run $(ARGS)

# The sanitized builds keep line tables only (-g1): what a sanitizer's report and a backtrace need.
# Full debug information made the test tree 11 GB, more than a CI machine had free; for a debugger,
# CMAKE_FLAGS=-DCMAKE_CXX_FLAGS_DEBUG=-g. They are built with -Og, the optimizations that keep code
# debuggable: the suite takes 9% less time than unoptimized (the sum of its tests' times 811 ->
# 741 s at ctest -j8) and compiles no slower.
DEBUG_FLAGS = -DCMAKE_C_FLAGS_DEBUG="-g1 -Og" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -Og"

build/test/build.ninja: | deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORNIVO_SANITIZE=ON -DTORNIVO_WERROR=ON $(DEBUG_FLAGS) $(CMAKE_FLAGS)

test: deps build/test/build.ninja
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

# The threading set (the platform's tests, the database's, the download engine's) under
# ThreadSanitizer, built alone.
build/tsan/build.ninja: | deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORNIVO_TSAN=ON -DTORNIVO_WERROR=ON $(DEBUG_FLAGS) $(CMAKE_FLAGS)

tsan: deps build/tsan/build.ninja
	cmake --build build/tsan -j $(JOBS) --target threading_tests
	cd build/tsan && TSAN_OPTIONS=second_deadlock_stack=1 \
		ctest --output-on-failure -j $(JOBS) -L threading

build/bench/build.ninja: | deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORNIVO_TESTS=OFF -DTORNIVO_BENCH=ON $(CMAKE_FLAGS)

# LOAD=N runs every benchmark while N busy threads compete for the processor (LOAD=cores: one per
# core), the same loaded experiment on any machine. Every benchmark runs; a benchmark exits
# non-zero when a run broke or a figure missed its target, and those are named at the end.
LOAD ?=
BENCH_LOAD = $(if $(LOAD),$(if $(filter cores,$(LOAD)),--load,--load=$(LOAD)))

bench: deps build/bench/build.ninja
	cmake --build build/bench -j $(JOBS)
	@failed=""; for b in build/bench/bench/bench_*; do echo "== $$b"; \
		$$b $(BENCH_LOAD) || failed="$$failed $${b##*/}"; done; \
		if [ -n "$$failed" ]; then echo "missed a target or failed:$$failed"; exit 1; fi

# The picture decoder under libFuzzer for FUZZ_SECONDS (a clang build of its own, build/fuzz).
FUZZ_SECONDS ?= 60
fuzz: deps
	@JOBS=$(JOBS) fuzz/run.sh $(FUZZ_SECONDS)

format:
	@git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format -i

format-check:
	@git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror

clean:
	rm -rf build
