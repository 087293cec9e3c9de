# The release archive: HashDrop.exe and its read-me in a ZIP file, made by the `package` target
# or by `cpack --config <build tree>/CPackConfig.cmake`.
if(WIN32)
  install(TARGETS HashDrop RUNTIME DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/res/readme.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME HashDrop)
  set(CPACK_PACKAGE_FILE_NAME HashDrop-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  include(CPack)
endif()
