# The two commands of the README. Both install what they need first.
.PHONY: deps test run build package-windows clean bench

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
