# The Windows runtime layout and its packages: a ZIP and an installer.
#
# The build puts beside veltrim.exe everything it needs on a machine that has nothing installed:
# Qt's DLLs, the platform and style plug-ins and the MinGW runtime DLLs. <build>/runtime is then
# exactly what the ZIP and the installer hold (one set of install rules serves both), so the smoke
# runs under wine start the same files a user unpacks or installs.
#
#   cmake --build <build> --target veltrim_windows_runtime   the layout in <build>/runtime
#   cpack --config <build>/CPackConfig.cmake                  both packages in <build>/package:
#     Veltrim-<version>-win64.zip        unpack anywhere and start veltrim.exe
#     Veltrim-<version>-win64-setup.exe  64-bit NSIS installer (cmake/NSIS.template.in), makensis
#   cpack --config <build>/CPackConfig.cmake -G ZIP           one of them (-G NSIS: the installer)
#
# Included from the top-level CMakeLists.txt after the targets exist; does nothing elsewhere.
if(NOT (WIN32 AND VELTRIM_BUILD_QT AND TARGET veltrim))
  return()
endif()

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)

# ---- what goes beside the executable ----
set(_veltrim_qt_dlls
  "$<TARGET_FILE:Qt6::Core>"
  "$<TARGET_FILE:Qt6::Gui>"
  "$<TARGET_FILE:Qt6::Widgets>")
# platforms/qwindows is required (no window without it); qoffscreen (116 KB) lets the program run
# without a display, as the end-to-end tests and screenshot scripts start it. The style gives Qt's
# own widgets (menus, message boxes) the native look. Images are PNG, which QtGui reads without a
# plug-in.
set(_veltrim_qt_platform_plugins "$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>")
if(TARGET Qt6::QOffscreenIntegrationPlugin)
  list(APPEND _veltrim_qt_platform_plugins "$<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>")
endif()
set(_veltrim_qt_style_plugins "")
if(TARGET Qt6::QWindowsVistaStylePlugin)
  set(_veltrim_qt_style_plugins "$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>")
endif()

# The compiler's runtime: Qt and the module link libstdc++, libgcc and winpthread dynamically.
set(_veltrim_mingw_dlls "")
foreach(_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
                  OUTPUT_VARIABLE _dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(_dll_path "${_dll_path}" ABSOLUTE)
  if(NOT EXISTS "${_dll_path}")
    message(FATAL_ERROR "The MinGW runtime DLL ${_dll} was not found (${CMAKE_CXX_COMPILER})")
  endif()
  list(APPEND _veltrim_mingw_dlls "${_dll_path}")
endforeach()

# Qt's licence texts travel with its DLLs (LGPL-3.0, which builds on GPL-3.0).
get_target_property(_qt_core_location Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT _qt_core_location)
  get_target_property(_qt_core_location Qt6::Core LOCATION)
endif()
get_filename_component(_qt_prefix "${_qt_core_location}" DIRECTORY)
get_filename_component(_qt_prefix "${_qt_prefix}" DIRECTORY)
set(_veltrim_qt_licences "")
foreach(_licence LGPL-3.0-only.txt GPL-3.0-only.txt)
  if(EXISTS "${_qt_prefix}/LICENSES/${_licence}")
    list(APPEND _veltrim_qt_licences "${_qt_prefix}/LICENSES/${_licence}")
  endif()
endforeach()

# ---- the layout in the build tree ----
set(_runtime_commands
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_veltrim_qt_dlls} ${_veltrim_mingw_dlls}
          "${VELTRIM_RUNTIME_DIR}/"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${VELTRIM_RUNTIME_DIR}/platforms"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_veltrim_qt_platform_plugins}
          "${VELTRIM_RUNTIME_DIR}/platforms/")
if(_veltrim_qt_style_plugins)
  list(APPEND _runtime_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VELTRIM_RUNTIME_DIR}/styles"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_veltrim_qt_style_plugins}
            "${VELTRIM_RUNTIME_DIR}/styles/")
endif()
add_custom_target(veltrim_windows_runtime ALL ${_runtime_commands}
  COMMENT "Windows runtime layout in ${VELTRIM_RUNTIME_DIR}"
  VERBATIM)
# Building the layout builds what it holds.
foreach(_target veltrim app corvane veltrim_fonts)
  if(TARGET ${_target})
    add_dependencies(veltrim_windows_runtime ${_target})
  endif()
endforeach()

# ---- install rules: the same files, for the package ----
set(_component Runtime)
install(PROGRAMS "$<TARGET_FILE:veltrim>" DESTINATION . COMPONENT ${_component})
install(FILES ${_veltrim_qt_dlls} ${_veltrim_mingw_dlls} DESTINATION . COMPONENT ${_component})
install(FILES ${_veltrim_qt_platform_plugins} DESTINATION platforms COMPONENT ${_component})
if(_veltrim_qt_style_plugins)
  install(FILES ${_veltrim_qt_style_plugins} DESTINATION styles COMPONENT ${_component})
endif()
if(TARGET app)
  install(FILES "$<TARGET_FILE:app>" DESTINATION data COMPONENT ${_component})
endif()
install(FILES "$<TARGET_FILE:corvane>" DESTINATION data/resources/corvane_lib
        COMPONENT ${_component})
# Fonts and images, as the build copied them into the asset directory.
install(DIRECTORY "${VELTRIM_ASSETS_DIR}/assets" DESTINATION data/resources
        COMPONENT ${_component})
if(_veltrim_qt_licences)
  install(FILES ${_veltrim_qt_licences} DESTINATION licenses/Qt COMPONENT ${_component})
endif()
# The package carries no debug information: MinGW's libstdc++ alone shrinks from 24 MB to 2 MB.
# Stack traces are module-relative offsets and the exports stay, so nothing needs the symbols.
if(CMAKE_STRIP)
  install(CODE "set(_veltrim_strip \"${CMAKE_STRIP}\")" COMPONENT ${_component})
  install(CODE [[
    file(GLOB_RECURSE _binaries "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*.dll"
                                "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*.exe")
    foreach(_binary IN LISTS _binaries)
      execute_process(COMMAND "${_veltrim_strip}" --strip-unneeded "${_binary}"
                      RESULT_VARIABLE _result)
      if(NOT _result EQUAL 0)
        message(FATAL_ERROR "Could not strip ${_binary}")
      endif()
    endforeach()
  ]] COMPONENT ${_component})
endif()

# ---- CPack: a ZIP whose top folder a user unpacks and starts veltrim.exe in, and an installer ----
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME "Veltrim")
set(CPACK_PACKAGE_VENDOR "Orrisk")
set(CPACK_PACKAGE_VERSION "${VELTRIM_VERSION_TEXT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Veltrim: settings and profiles for Orrisk peripherals")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME "Veltrim-${VELTRIM_VERSION_TEXT}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
# Only the runtime component: rules that other folders (or GoogleTest) add stay out of the ZIP.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${_component};/")

# The installer: CPack fills this folder's NSIS.template.in (per-user or all-users install, Start-menu
# shortcut, registered uninstaller, upgrade through the earlier copy's uninstaller) with the file
# lists of the same install rules. Its version information is the executable's: the numeric
# version, the version text and the legal notice of host/resources/veltrim.rc.in.
set(CPACK_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_VELTRIM_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(CPACK_PACKAGE_VERSION_MAJOR "${PROJECT_VERSION_MAJOR}")
set(CPACK_PACKAGE_VERSION_MINOR "${PROJECT_VERSION_MINOR}")
set(CPACK_PACKAGE_VERSION_PATCH "${PROJECT_VERSION_PATCH}")
set(CPACK_VELTRIM_ICON "${CMAKE_SOURCE_DIR}/host/resources/veltrim.ico")
file(STRINGS "${CMAKE_SOURCE_DIR}/host/resources/veltrim.rc.in" _legal REGEX "\"LegalCopyright\"")
if(NOT _legal MATCHES "\"LegalCopyright\", \"([^\"]+)\"")
  message(FATAL_ERROR "No LegalCopyright in host/resources/veltrim.rc.in")
endif()
set(CPACK_VELTRIM_LEGAL_COPYRIGHT "${CMAKE_MATCH_1}")
# The side picture of the welcome and finish pages: the program's icon on the screens' background
# colour, drawn from the icon's source (NSIS's own picture when the tools are missing).
find_program(VELTRIM_RSVG_CONVERT rsvg-convert)
find_program(VELTRIM_IMAGEMAGICK_CONVERT convert)
set(_icon_svg "${CMAKE_SOURCE_DIR}/host/resources/veltrim_icon.svg")
set(_side_bitmap "${CMAKE_BINARY_DIR}/installer/side.bmp")
set(CPACK_VELTRIM_SIDE_BITMAP "")
if(VELTRIM_RSVG_CONVERT AND VELTRIM_IMAGEMAGICK_CONVERT)
  if(NOT EXISTS "${_side_bitmap}" OR "${_icon_svg}" IS_NEWER_THAN "${_side_bitmap}")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/installer")
    # 164 x 314 is the page's picture area at 96 DPI.
    execute_process(
      COMMAND "${VELTRIM_RSVG_CONVERT}" -w 112 -h 112 "${_icon_svg}" -o "${CMAKE_BINARY_DIR}/installer/icon.png"
      COMMAND_ERROR_IS_FATAL ANY)
    execute_process(
      COMMAND "${VELTRIM_IMAGEMAGICK_CONVERT}" -size 164x314 "xc:#212427"
              "${CMAKE_BINARY_DIR}/installer/icon.png" -geometry +26+48 -composite
              -type truecolor "BMP3:${_side_bitmap}"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(CPACK_VELTRIM_SIDE_BITMAP "${_side_bitmap}")
else()
  message(STATUS "rsvg-convert or convert missing: the installer shows NSIS's own side picture")
endif()
# Settings per package (the installer's file name), read by cpack for each generator.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/VeltrimCPackOptions.cmake")
include(CPack)
