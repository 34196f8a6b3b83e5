# The release archive of the Windows build, ruvelt-convert-VERSION-win64.zip
# in the build tree: the .exe (stripped of its debugging information; it
# needs no DLL beside it), README.txt and LICENSE.txt, named so that a double
# click opens them on Windows. Made with every build. README.txt is the
# one written for Windows users, with Windows line ends.
find_program(RUVELT_MINGW_STRIP NAMES ${CMAKE_STRIP} ${RUVELT_MINGW_TRIPLET}-strip REQUIRED)
set(RUVELT_WINDOWS_README ${PROJECT_BINARY_DIR}/generated/windows/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
  ${PROJECT_BINARY_DIR}/generated/windows/README-lf.txt @ONLY)
add_custom_command(OUTPUT ${RUVELT_WINDOWS_README}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_BINARY_DIR}/generated/windows/README-lf.txt
    -DTARGET=${RUVELT_WINDOWS_README} -P ${PROJECT_SOURCE_DIR}/cmake/CrlfText.cmake
  DEPENDS ${PROJECT_BINARY_DIR}/generated/windows/README-lf.txt ${PROJECT_SOURCE_DIR}/cmake/CrlfText.cmake
  VERBATIM)

set(RUVELT_WINDOWS_ARCHIVE ${PROJECT_BINARY_DIR}/ruvelt-convert-${PROJECT_VERSION}-win64.zip)
set(stage ${PROJECT_BINARY_DIR}/archive/ruvelt-convert-${PROJECT_VERSION}-win64)
add_custom_command(OUTPUT ${RUVELT_WINDOWS_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  COMMAND ${RUVELT_MINGW_STRIP} -o ${stage}/ruvelt-convert.exe $<TARGET_FILE:ruvelt-convert>
  COMMAND ${CMAKE_COMMAND} -E copy ${RUVELT_WINDOWS_README} ${stage}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${RUVELT_WINDOWS_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${RUVELT_WINDOWS_ARCHIVE} --format=zip
    ruvelt-convert.exe README.txt LICENSE.txt
  DEPENDS ruvelt-convert ${RUVELT_WINDOWS_README} ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Packing ${RUVELT_WINDOWS_ARCHIVE}"
  VERBATIM)
add_custom_target(ruvelt_windows_archive ALL DEPENDS ${RUVELT_WINDOWS_ARCHIVE})
