# The two commands of the README. Both install what they need first.
.PHONY: deps test run build package-windows clean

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

run: build
	build/dev/runtime/veltrim

clean:
	rm -rf build
