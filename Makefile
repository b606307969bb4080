# The set-up commands of the README. Each builds what it needs first.
.PHONY: all build demo test test-sanitize test-clang bench fuzz package screenshot deps clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

# Installs only what the build needs, builds the two programs alone (build-demo), then
# starts the program in a scratch folder with a sample configuration.
demo:
	scripts/install-deps.sh build
	cmake --preset demo
	cmake --build --preset demo
	rm -rf build-demo/shop && mkdir -p build-demo/shop
	cp sample/DORNAKE.CFG sample/DORNAKE2.DOC build-demo/shop/
	cd build-demo/shop && ../dornake-setup

# Installs whatever is missing, builds with warnings as errors, runs every test.
test: deps
	cmake --preset ci
	cmake --build --preset ci
	ctest --preset ci

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# The same build and tests with clang, warnings as errors (build-clang).
test-clang: deps
	scripts/install-deps.sh clang
	cmake --preset clang
	cmake --build --preset clang
	ctest --preset clang

# Benchmarks of the real program (not part of test): prints a table, writes build/bench.json.
bench: deps
	scripts/bench.sh

# Each fuzz target for FUZZ_SECONDS (20 by default); scripts/fuzz.sh runs one for longer.
fuzz:
	scripts/fuzz-ci.sh

# The Debian package: build/dornake-setup_<version>_<arch>.deb
package: build
	cd build && cpack -G DEB

# doc/form.png: the form in an 80x25 xterm under Xvfb (installs what it needs).
screenshot: build
	scripts/screenshot.sh

clean:
	rm -rf build build-demo build-sanitize build-clang build-fuzz
