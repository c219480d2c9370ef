# The README's commands: `make play` builds and opens the game, `make test` builds and passes the tests.
JOBS ?= $(shell nproc)
RELEASE := build/release
TEST := build/test
BENCH := build/bench
WEB := build/web
FUZZ := build/fuzz
# Seconds each fuzz target runs in `make test`.
FUZZ_SECONDS ?= 30

.PHONY: play serve test bench deps web-deps build install package web web-serve web-test format format-check scenarios clean fuzz
PREFIX ?= /usr/local

deps:
	@scripts/deps.sh

build: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DTORVANE_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS) --target torvane

# Installs the program, its desktop entries, icons, metainfo and man page under PREFIX (default /usr/local);
# DESTDIR=... stages them elsewhere.
install: build
	cmake --build $(RELEASE) -j $(JOBS)
	cmake --install $(RELEASE) --prefix $(PREFIX)

# build/release/torvane_VERSION_ARCH.deb
package: build
	cmake --build $(RELEASE) -j $(JOBS)
	cd $(RELEASE) && cpack -G DEB

play: build
	$(RELEASE)/torvane $(ARGS)

# A leaderboard server on 127.0.0.1:8080 with an SQLite file; `make play ARGS="--server http://127.0.0.1:8080"`.
serve: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DTORVANE_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS) --target torvane-server
	$(RELEASE)/torvane-server --db $(RELEASE)/leaderboard-server.db --listen 127.0.0.1:8080 $(ARGS)

test: deps format-check
	cmake -S . -B $(TEST) -DCMAKE_BUILD_TYPE=Debug -DTORVANE_SANITIZE=ON
	cmake --build $(TEST) -j $(JOBS)
	cd $(TEST) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)
	tests/scenarios/run.sh $(TEST)/torvane
	$(MAKE) --no-print-directory fuzz
	$(MAKE) web-test NATIVE=$(TEST)/torvane

# The browser edition: both editions' pages in build/web/web (torvane-pro.html, torvane-designer.html).
web-deps:
	@scripts/deps.sh --web
	scripts/web-deps.sh

web: web-deps
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB) -j $(JOBS)
	@scripts/web-size.sh $(WEB)/web

web-serve: web
	@echo "serving the pages on http://127.0.0.1:8080/torvane-pro.html and /torvane-designer.html"
	python3 -m http.server 8080 --bind 127.0.0.1 --directory $(WEB)/web

# Plays both editions in headless Chromium through the page's real touch path (tests/web/run.sh); with
# NATIVE=path/to/torvane, also checks that a page's round gives the desktop build's reports.
web-test: web
	NATIVE=$(NATIVE) tests/web/run.sh $(WEB)/web

bench: deps
	cmake -S . -B $(BENCH) -DCMAKE_BUILD_TYPE=Release -DTORVANE_TESTS=OFF -DTORVANE_BENCH=ON
	cmake --build $(BENCH) -j $(JOBS)
	for b in $(BENCH)/bench/bench_*; do $$b; done

# Formats every C++ source of the tree as .clang-format says; `make test` fails on a file that deviates.
format: deps
	scripts/sources.sh | xargs -0 clang-format -i

format-check: deps
	@scripts/check-format.sh

# The fuzz targets (clang), each for FUZZ_SECONDS; alone and longer: make fuzz FUZZ_SECONDS=600
fuzz: deps
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DTORVANE_TESTS=OFF -DTORVANE_FUZZ=ON
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) tests/fuzz/run.sh $(FUZZ)

clean:
	rm -rf build
