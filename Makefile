# The two commands of the README. Both install what they need first.
.PHONY: deps test run build package-windows clean fuzz soak bench

deps:
	@scripts/install-deps

build: deps
	cmake --preset dev
	cmake --build --preset dev

test: deps
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz
	cmake --preset mingw
	cmake --build --preset mingw
	ctest --preset mingw

# The Windows packages, a ZIP and an installer (Veltrim-<version>-win64-setup.exe): veltrim.exe with
# Qt, the MinGW runtime, the module, the assets and corvane.dll.
package-windows: deps
	cmake --preset mingw
	cmake --build --preset mingw --target veltrim_windows_runtime
	cpack --config build/mingw/CPackConfig.cmake
	@ls -l build/mingw/package/*.zip build/mingw/package/*-setup.exe

# Each fuzz target (fuzz/) for FUZZ_SECONDS over its corpus; make test runs them for 5 seconds.
FUZZ_SECONDS ?= 300
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --preset fuzz --timeout $$(( $(FUZZ_SECONDS) + 300 ))

# Crash safety at scale: the store's SIGKILL tests with 1,000 kills (make test runs 120).
SOAK_KILLS ?= 1000
soak: deps
	cmake --preset dev
	cmake --build --preset dev --target corvane_tests
	CORVANE_CRASH_KILLS=$(SOAK_KILLS) build/dev/corvane/tests/corvane_tests --gtest_filter='CrashTest.*'

# The benchmarks, in a Release build: one table of figures beside their budgets, written to
# bench/RESULTS.md. Reports; never fails on the figures.
bench: deps
	cmake --preset release
	cmake --build --preset release --target veltrim app bare_window main_screen_rebuild profiles_road change_requests
	bench/run.sh build/release

run: build
	build/dev/runtime/veltrim

clean:
	rm -rf build
