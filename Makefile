# Two commands set up everything on a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: all deps run test test-dev test-asan bench fuzz screenshot clean

all: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

deps:
	./scripts/install-deps

run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target isoberg
	./build/release/app/isoberg/isoberg

test: deps test-dev test-asan

test-dev:
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

test-asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: deps
	cmake --preset release -DISOBERG_BUILD_BENCHMARKS=ON
	cmake --build --preset release -j $(JOBS)
	./scripts/run-benchmarks build/release

# About a minute of libFuzzer on the number text, with clang and the sanitizers.
fuzz: deps
	cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/fuzz -j $(JOBS)
	mkdir -p build/fuzz/corpus
	./build/fuzz/value_text_fuzz -max_total_time=60 -print_final_stats=1 build/fuzz/corpus fuzz/seeds
	mkdir -p build/fuzz/fit_reader_corpus
	./build/fuzz/fit_reader_fuzz -max_total_time=60 -print_final_stats=1 build/fuzz/fit_reader_corpus fuzz/seeds/fit_reader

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
