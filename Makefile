# Two commands set up everything on a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
# Seconds of fuzzing per libFuzzer target in `make test`; `make fuzz` runs longer.
FUZZ_SECONDS ?= 30

.PHONY: all deps run test lint test-release test-asan test-fuzz package bench fuzz \
	fuzz-configure fuzz-build screenshot clean

all: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

deps:
	./scripts/install-deps

run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target isoberg
	./build/release/app/isoberg/isoberg

# Lint first: it needs only configured build trees, and fails in seconds where a build takes
# minutes. Then the suite twice: with GCC in the release build, which the package is then made
# from, and with clang under the sanitizers, which is also the clang warnings check. Then the
# fuzzers, and the Debian package with its checks.
test: deps
	$(MAKE) lint
	$(MAKE) test-release
	$(MAKE) test-web
	$(MAKE) test-asan
	$(MAKE) test-fuzz
	$(MAKE) package

# clang-format and clang-tidy over every C++ file, with the compile commands of the clang
# (sanitizer) build, the fuzz build and the WebAssembly build (configured, not built).
lint: deps fuzz-configure
	cmake --preset asan
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B build/emscripten -DCMAKE_BUILD_TYPE=MinSizeRel \
		-DISOBERG_WERROR=ON -DISOBERG_BUILD_TESTS=OFF -DISOBERG_BUILD_BENCHMARKS=OFF \
		-DISOBERG_BUILD_GUI=OFF -DCMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES=OFF > /dev/null
	$(EMSCRIPTEN_ENV) JOBS=$(JOBS) ./scripts/lint build/asan build/fuzz build/emscripten

test-release:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

test-asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Every libFuzzer target of the fuzz build, FUZZ_SECONDS each, from its seeds in
# fuzz/seeds/<name> (the target <name>_fuzz); what it finds new goes to build/fuzz/corpus.
fuzz-configure:
	cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
		-DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

fuzz-build: fuzz-configure
	cmake --build build/fuzz -j $(JOBS)

test-fuzz: fuzz-build
	./scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS)

# About a minute of libFuzzer per target, with clang and the sanitizers.
fuzz: deps
	$(MAKE) test-fuzz FUZZ_SECONDS=60

# The Debian package from the release build (which `make test-release` has built and tested
# already), checked by lintian (errors and warnings fail), with the AppStream descriptions and
# menu entries validated.
package: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	rm -f build/release/isoberg_*.deb
	cd build/release && cpack
	lintian --fail-on error,warning --display-level ">=warning" build/release/isoberg_*.deb
	appstreamcli validate --no-net app/isoberg/*.metainfo.xml app/isoberg-fit-gui/*.metainfo.xml
	desktop-file-validate app/isoberg/isoberg.desktop app/isoberg-fit-gui/isoberg-fit-gui.desktop

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	./scripts/run-benchmarks build/release
	$(MAKE) bench-web

# The README's picture of the window, rendered on Qt's offscreen platform.
screenshot: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS) --target isoberg-screenshot
	QT_QPA_PLATFORM=offscreen ./build/dev/tests/gui/isoberg-screenshot docs/isoberg.png
	cmake --build --preset dev -j $(JOBS) --target isoberg-fit
	./build/dev/app/isoberg-fit/isoberg-fit tests/fit/data/MgO_Dewaele2000.csv --plot docs/isoberg-fit-mgo.png > /dev/null
	./build/dev/app/isoberg-fit/isoberg-fit --thermal mgd --natoms 2 --z 4 --volume-unit A3 \
		--fix theta0=773 tests/fit/data/MgO_Dewaele2000_PVT.csv --plot docs/isoberg-fit-mgo-pvt.png \
		--plot-size 200x125 --dpi 150 > /dev/null
	cmake --build --preset dev -j $(JOBS) --target isoberg-fit-gui-screenshot
	QT_QPA_PLATFORM=offscreen ./build/dev/tests/fitgui/isoberg-fit-gui-screenshot \
		tests/fit/data/MgO_Dewaele2000.csv docs/isoberg-fit-gui.png
	for screen in 1280x800 1366x768; do \
		QT_QPA_PLATFORM=offscreen:configfile=tests/fitgui/screens/$$screen.json \
			./build/dev/tests/fitgui/isoberg-fit-gui-screenshot \
			tests/fit/data/MgO_Dewaele2000_PVT.csv docs/isoberg-fit-gui-$$screen.png --pvt || exit 1; \
	done
	$(MAKE) screenshot-web

# The calculator as a web page: the same calculator, handlers and engine compiled to
# WebAssembly with Debian's emscripten (whose system libraries come prebuilt), installed into
# build/web/ as static files. Debian's emcc finds its JavaScript tools (acorn) in
# /usr/share/nodejs, which a Node.js from elsewhere does not search by itself.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
# The fit page's plotting library from the npm registry, exactly as package-lock.json pins it
# (npm ci), into build/npm; again only when the lock file changes.
WEB_PACKAGES = build/npm/node_modules/.package-lock.json
$(WEB_PACKAGES): app/isoberg-web/package.json app/isoberg-web/package-lock.json
	rm -rf build/npm
	mkdir -p build/npm
	cp app/isoberg-web/package.json app/isoberg-web/package-lock.json build/npm/
	cd build/npm && npm ci --no-audit --no-fund --ignore-scripts

.PHONY: web serve-web test-web screenshot-web bench-web
web: deps $(WEB_PACKAGES)
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B build/emscripten -DCMAKE_BUILD_TYPE=MinSizeRel \
		-DISOBERG_WERROR=ON -DISOBERG_BUILD_TESTS=OFF -DISOBERG_BUILD_BENCHMARKS=OFF \
		-DISOBERG_BUILD_GUI=OFF -DCMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES=OFF \
		-DISOBERG_WEB_NODE_MODULES=$(CURDIR)/build/npm/node_modules
	$(EMSCRIPTEN_ENV) cmake --build build/emscripten -j $(JOBS)
	rm -rf build/web
	cmake --install build/emscripten --prefix build/web > /dev/null

# The page on http://127.0.0.1:8000/ until Ctrl+C (WEB_PORT=... to change).
WEB_PORT ?= 8000
serve-web: web
	@echo "isoberg-web: http://127.0.0.1:$(WEB_PORT)/"
	/usr/bin/python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build/web

# The pages in headless Chromium: the calculator typed into key by key, against what it shows
# when run natively (the tested release build computes every case of tests/web/window_cases.json),
# and the fit page against the native isoberg-fit.
WEB_NATIVE ?= release
test-web: web
	cmake --preset $(WEB_NATIVE)
	cmake --build --preset $(WEB_NATIVE) -j $(JOBS) --target window_cases_expected isoberg-table \
		isoberg-fit
	./build/$(WEB_NATIVE)/tests/web/window_cases_expected tests/web/window_cases.json \
		build/$(WEB_NATIVE)/tests/web/window_cases_expected.json
	cd tests/web && \
		ISOBERG_EXPECTED=$(CURDIR)/build/$(WEB_NATIVE)/tests/web/window_cases_expected.json \
		ISOBERG_TABLE=$(CURDIR)/build/$(WEB_NATIVE)/app/isoberg-table/isoberg-table \
		ISOBERG_FIT=$(CURDIR)/build/$(WEB_NATIVE)/app/isoberg-fit/isoberg-fit \
		/usr/bin/python3 -m unittest test_page test_fit_page

# The README's pictures of the pages, from headless Chromium.
screenshot-web: web
	/usr/bin/python3 tests/web/screenshot.py docs/isoberg-web.png
	/usr/bin/python3 tests/web/screenshot_fit.py docs/isoberg-web-fit.png

# The pages' transfer sizes, and in headless Chromium the calculator's time to the first result
# and from a key to the boxes updated, and the fit page's from pasted data to the first drawn
# fit and from a changed choice to the redrawn fit.
bench-web: web
	/usr/bin/python3 bench/web/page_bench.py
	/usr/bin/python3 bench/web/fit_page_bench.py

clean:
	rm -rf build
