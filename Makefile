# The two commands of the README. Both install what they need first.
.PHONY: deps test run build test-dev test-asan test-mingw clean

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

run: build
	build/dev/runtime/veltrim

clean:
	rm -rf build
