# Test helpers shared by every suite.
#
# veltrim_add_gtest(<target>): registers a GoogleTest executable with CTest. Natively each test
# case becomes its own CTest entry; when cross-compiling the executable runs as one entry through
# the emulator (wine), which keeps discovery out of the build.
include(GoogleTest)

if(CMAKE_CROSSCOMPILING AND WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VELTRIM_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT VELTRIM_WINE)
    find_program(VELTRIM_WINE NAMES wine64 wine)
  endif()
  if(VELTRIM_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${VELTRIM_WINE}")
  endif()
endif()

# The MinGW runtime DLLs (libstdc++, libgcc, winpthread) for executables that do not link them
# statically: wine finds them through WINEPATH.
if(CMAKE_CROSSCOMPILING AND MINGW)
  set(_veltrim_wine_path "")
  foreach(_dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
                    OUTPUT_VARIABLE _dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${_dll_path}")
      get_filename_component(_dll_dir "${_dll_path}" DIRECTORY)
      get_filename_component(_dll_dir "${_dll_dir}" ABSOLUTE)
      list(APPEND _veltrim_wine_path "Z:${_dll_dir}")
    endif()
  endforeach()
  list(JOIN _veltrim_wine_path "\\;" VELTRIM_WINE_PATH)
endif()

function(veltrim_add_gtest target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "WINEDEBUG=-all;WINEPATH=${VELTRIM_WINE_PATH}" TIMEOUT 600)
    if(TARGET Qt6::Core)
      # A Qt suite finds Qt's DLLs too, and runs offscreen.
      set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT
                   "WINEPATH=Z:$<TARGET_FILE_DIR:Qt6::Core>\\;${VELTRIM_WINE_PATH}"
                   "QT_QPA_PLATFORM=offscreen")
    endif()
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# GoogleTest: Debian's packaged libraries natively; for the Windows cross build, Debian's
# GoogleTest sources (package googletest) compiled with the cross compiler.
if(VELTRIM_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/_googletest" EXCLUDE_FROM_ALL SYSTEM)
    # GoogleTest's own CMake files already define the GTest:: aliases.
  else()
    find_package(GTest REQUIRED)
  endif()
endif()
