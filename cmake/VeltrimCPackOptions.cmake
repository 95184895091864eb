# Read by cpack once per package type (CPACK_PROJECT_CONFIG_FILE of VeltrimWindowsPackage.cmake).
if(CPACK_GENERATOR STREQUAL "NSIS")
  # Veltrim-<version>-win64-setup.exe beside Veltrim-<version>-win64.zip.
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
  # The installer installs into the folder the user picks, not into a folder inside it.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
