# The release: HashDrop.exe and hashfile.exe with the read-me, BUILDINFO and their SHA-256 sums
# in HashDrop-<version>-win64.zip, made by the `release` target of a Release tree (the
# windows-release preset; release/release.sh). The same source gives the same archive, byte for
# byte, whichever folder it is built in and whenever.
if(WIN32 AND CMAKE_BUILD_TYPE STREQUAL "Release")
  # No source folder in the code (file names in messages become relative) and no symbols.
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>")
  add_link_options(-s)

  # The linker stamps the PE header with SOURCE_DATE_EPOCH when set, else with the time of the
  # link: every link, and the packer, run with the commit's time. A new commit relinks the
  # programs even when no source changed, so that their stamps follow it.
  set(at_commit_time ${CMAKE_CURRENT_LIST_DIR}/at_commit_time.sh)
  set(CMAKE_C_LINKER_LAUNCHER ${at_commit_time})
  set(CMAKE_CXX_LINKER_LAUNCHER ${at_commit_time})
  set(commit_time ${CMAKE_BINARY_DIR}/commit_time)
  # The path goes to the shell as an argument, never inside its text, where a space or a `*` in
  # the build's folder would split or expand it.
  add_custom_target(commit_time
    COMMAND ${at_commit_time} sh -c "echo \"$SOURCE_DATE_EPOCH\" >\"$1\"" sh ${commit_time}.new
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${commit_time}.new ${commit_time}
    BYPRODUCTS ${commit_time}
    VERBATIM)
  # The programs are defined later, in their folders.
  cmake_language(DEFER CALL set_property TARGET HashDrop hashfile APPEND PROPERTY
                 LINK_DEPENDS ${commit_time})
  cmake_language(DEFER CALL add_dependencies HashDrop commit_time)
  cmake_language(DEFER CALL add_dependencies hashfile commit_time)

  # What built the release: the commit (marked when the tree differs from it), its date, and the
  # Debian packages of every tool that the build runs. Written on every build, since neither a
  # change of the tree nor of a package touches a file that the build knows.
  set(buildinfo ${CMAKE_BINARY_DIR}/BUILDINFO)
  add_custom_target(buildinfo
    COMMAND ${at_commit_time} ${CMAKE_CURRENT_LIST_DIR}/buildinfo.sh write ${buildinfo}.new
            ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER}
            ${CMAKE_RC_COMPILER} ${CMAKE_COMMAND} ${CMAKE_ROOT}/Modules/CMakeRCInformation.cmake
            ${CMAKE_MAKE_PROGRAM} /usr/bin/python3
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${buildinfo}.new ${buildinfo}
    BYPRODUCTS ${buildinfo}
    VERBATIM)

  set(HASHDROP_RELEASE_ARCHIVE ${CMAKE_BINARY_DIR}/HashDrop-${PROJECT_VERSION}-win64.zip)
  add_custom_command(OUTPUT ${HASHDROP_RELEASE_ARCHIVE}
    COMMAND ${at_commit_time} /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pack.py
            ${HASHDROP_RELEASE_ARCHIVE}
            $<TARGET_FILE:HashDrop> $<TARGET_FILE:hashfile> ${CMAKE_BINARY_DIR}/res/readme.txt
            ${buildinfo}
    DEPENDS HashDrop hashfile ${CMAKE_BINARY_DIR}/res/readme.txt ${commit_time} ${buildinfo}
            ${CMAKE_CURRENT_LIST_DIR}/pack.py
    COMMENT "Packing ${HASHDROP_RELEASE_ARCHIVE}"
    VERBATIM)
  add_custom_target(release DEPENDS ${HASHDROP_RELEASE_ARCHIVE})
  add_dependencies(release commit_time buildinfo)
endif()
