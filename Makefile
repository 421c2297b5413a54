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
	$(MAKE) test-asan
	$(MAKE) test-fuzz
	$(MAKE) package

# clang-format and clang-tidy over every C++ file, with the compile commands of the clang
# (sanitizer) build and of the fuzz build (configured, not built).
lint: deps fuzz-configure
	cmake --preset asan
	JOBS=$(JOBS) ./scripts/lint build/asan build/fuzz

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
	cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++-14 \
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

# The README's picture of the window, rendered on Qt's offscreen platform.
screenshot: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS) --target isoberg-screenshot
	QT_QPA_PLATFORM=offscreen ./build/dev/tests/gui/isoberg-screenshot docs/isoberg.png
	cmake --build --preset dev -j $(JOBS) --target isoberg-fit
	./build/dev/app/isoberg-fit/isoberg-fit tests/fit/data/MgO_Dewaele2000.csv --plot docs/isoberg-fit-mgo.png > /dev/null
	cmake --build --preset dev -j $(JOBS) --target isoberg-fit-gui-screenshot
	QT_QPA_PLATFORM=offscreen ./build/dev/tests/fitgui/isoberg-fit-gui-screenshot \
		tests/fit/data/MgO_Dewaele2000.csv docs/isoberg-fit-gui.png

clean:
	rm -rf build
