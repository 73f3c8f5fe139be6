# Thin driver over CMake. `make demo` and `make test` work on a fresh
# Debian 12 machine: both install what is missing first (`make deps`).
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all deps build test demo bench fuzz sanitize format-check clean package install windows test-windows

all: build

deps:
	@bash scripts/deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The Linux tests, the format check, then the Windows build and its tests
# under wine64 (test-windows); the comparisons with the Windows modules run
# there, once build-win64/ is current.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -E '^windows\.'
	@$(MAKE) --no-print-directory format-check
	@$(MAKE) --no-print-directory test-windows

# The Octave package $(BUILD)/limnotrace-<version>.tar.gz, for
# `pkg install` on a machine with the build dependencies.
package: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target octave_package

# Modules, agents, libtrk64.so, help texts, functions and samples into
# $(PREFIX)/lib/limnotrace, for addpath. DESTDIR is honoured too. Only what
# is installed is built (no tests, no benchmarks).
install: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target limn_deliverables
	cmake --install $(BUILD) --prefix $(PREFIX)

demo: deps
	@CMAKE_FLAGS='$(CMAKE_FLAGS)' bash scripts/demo.sh $(BUILD) $(JOBS)

bench: build
	bash scripts/bench.sh $(BUILD)

fuzz: deps
	JOBS=$(JOBS) bash scripts/fuzz.sh

# The transfer agent and its tests under ThreadSanitizer (build-tsan/), then
# AddressSanitizer with UndefinedBehaviorSanitizer (build-asan/). Not part
# of `make test`.
sanitize: deps
	JOBS=$(JOBS) bash scripts/sanitize.sh thread
	JOBS=$(JOBS) bash scripts/sanitize.sh address

# Every tracked C and C++ source against .clang-format (seed corpora aside);
# lists the files that differ and fails, changes nothing.
format-check:
	@git ls-files -z '*.c' '*.cpp' '*.h' ':!:**/corpus*/**' | xargs -0 -r clang-format --dry-run --Werror

# The Windows deliverables that build so far, cross-built with mingw-w64 into
# build-win64/ (64-bit, run under wine64 by test-windows) and build-win32/
# (32-bit, built only: these machines cannot run it).
WIN64 ?= build-win64
WIN32 ?= build-win32
$(WIN64)/CMakeCache.txt:
	cmake -S . -B $(WIN64) --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake $(CMAKE_FLAGS)

$(WIN32)/CMakeCache.txt:
	cmake -S . -B $(WIN32) --toolchain cmake/toolchains/i686-w64-mingw32.cmake $(CMAKE_FLAGS)

windows: deps $(WIN64)/CMakeCache.txt $(WIN32)/CMakeCache.txt
	cmake --build $(WIN64) -j $(JOBS)
	cmake --build $(WIN32) -j $(JOBS)

# Under wine64: the Win32 platform layer's, the library's and the IDC
# decoder's tests and libtrk64.dll's (ctest in build-win64/), then the
# Windows modules through mexhost.exe compared with the Linux modules
# (ctest -R windows in build/). Part of `make test`.
test-windows: windows build
	cd $(WIN64) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -R '^windows\.'

clean:
	rm -rf $(BUILD) build-fuzz build-tsan build-asan $(WIN64) $(WIN32)
