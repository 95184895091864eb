# nlohmann/json (header only). Natively through its CMake package; when cross-compiling the
# host's headers are exposed through a directory of their own, so no other host header leaks in.
if(TARGET veltrim_json)
  return()
endif()
add_library(veltrim_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(_json_dir "${CMAKE_BINARY_DIR}/_json_include")
  file(MAKE_DIRECTORY "${_json_dir}")
  file(CREATE_LINK /usr/include/nlohmann "${_json_dir}/nlohmann" SYMBOLIC)
  target_include_directories(veltrim_json SYSTEM INTERFACE "${_json_dir}")
else()
  find_package(nlohmann_json 3.11 REQUIRED)
  target_link_libraries(veltrim_json INTERFACE nlohmann_json::nlohmann_json)
endif()

# The JSON library and the standard headers that most of a source's compile goes to, parsed once
# for `target` (with TESTS, GoogleTest's too). A source compiles as before without them: each
# includes what it uses.
function(veltrim_precompile_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 _pch "TESTS" "" "")
  set(_headers <nlohmann/json.hpp> <algorithm> <functional> <map> <memory> <optional> <string>
               <string_view> <vector>)
  if(_pch_TESTS)
    list(APPEND _headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()
