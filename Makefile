# The README's commands: `make play` builds and opens the game, `make test` builds and passes the tests.
JOBS ?= $(shell nproc)
RELEASE := build/release
TEST := build/test
BENCH := build/bench

.PHONY: play test bench deps build format format-check scenarios clean

deps:
	@scripts/deps.sh

build: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DTORVANE_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS) --target torvane

play: build
	$(RELEASE)/torvane $(ARGS)

test: deps format-check
	cmake -S . -B $(TEST) -DCMAKE_BUILD_TYPE=Debug -DTORVANE_SANITIZE=ON
	cmake --build $(TEST) -j $(JOBS)
	cd $(TEST) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)
	tests/scenarios/run.sh $(TEST)/torvane

bench: deps
	cmake -S . -B $(BENCH) -DCMAKE_BUILD_TYPE=Release -DTORVANE_TESTS=OFF -DTORVANE_BENCH=ON
	cmake --build $(BENCH) -j $(JOBS)
	for b in $(BENCH)/bench/bench_*; do $$b; done

# Formats every C++ source of the tree as .clang-format says; `make test` fails on a file that deviates.
format: deps
	scripts/sources.sh | xargs -0 clang-format -i

format-check: deps
	@scripts/check-format.sh

clean:
	rm -rf build
