# The two commands of a fresh machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ARGS ?=

.PHONY: all deps run test bench fuzz format clean

all: test

deps:
	@scripts/install-deps.sh

build/run/build.ninja: | deps
	cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORNIVO_TESTS=OFF $(CMAKE_FLAGS)

run: deps build/run/build.ninja
	cmake --build build/run -j $(JOBS) --target tornivo tornivo-devserver
	@scripts/run.sh build/run $(ARGS)

build/test/build.ninja: | deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORNIVO_SANITIZE=ON -DTORNIVO_WERROR=ON $(CMAKE_FLAGS)

test: deps build/test/build.ninja
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

build/bench/build.ninja: | deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORNIVO_TESTS=OFF -DTORNIVO_BENCH=ON $(CMAKE_FLAGS)

bench: deps build/bench/build.ninja
	cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# The picture decoder under libFuzzer for FUZZ_SECONDS (a clang build of its own, build/fuzz).
FUZZ_SECONDS ?= 60
fuzz: deps
	@JOBS=$(JOBS) fuzz/run.sh $(FUZZ_SECONDS)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
