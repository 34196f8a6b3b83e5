# With the window program: the installer ruvelt-VERSION-win64.msi (wixl,
# from packaging/windows/ruvelt.wxs.in) and, for those who do not install,
# ruvelt-VERSION-win64.zip with the same folder: bin\ with both programs
# (stripped), share\ruvelt\ with the layouts the window program reads beside
# its folder, README.txt and LICENSE.txt. Made with every build; wixl takes
# the files by their names below the staged folder.
find_program(RUVELT_WIXL wixl REQUIRED)
set(name ruvelt-${PROJECT_VERSION}-win64)
set(STAGE ${PROJECT_BINARY_DIR}/package/${name})
set(RUVELT_WINDOWS_INSTALLER ${PROJECT_BINARY_DIR}/${name}.msi)
set(RUVELT_WINDOWS_PROGRAM_ARCHIVE ${PROJECT_BINARY_DIR}/${name}.zip)
set(wxs ${PROJECT_BINARY_DIR}/generated/windows/ruvelt.wxs)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/ruvelt.wxs.in ${wxs} @ONLY)
set(layouts Unit1.ui Unit2.ui About.bmp ruvelt.ico)
list(TRANSFORM layouts PREPEND ${PROJECT_SOURCE_DIR}/resources/ OUTPUT_VARIABLE layout_sources)

add_custom_command(OUTPUT ${RUVELT_WINDOWS_INSTALLER} ${RUVELT_WINDOWS_PROGRAM_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${STAGE}/bin ${STAGE}/share/ruvelt
  COMMAND ${RUVELT_MINGW_STRIP} -o ${STAGE}/bin/ruvelt.exe $<TARGET_FILE:ruvelt>
  COMMAND ${RUVELT_MINGW_STRIP} -o ${STAGE}/bin/ruvelt-convert.exe $<TARGET_FILE:ruvelt-convert>
  COMMAND ${CMAKE_COMMAND} -E copy ${layout_sources} ${STAGE}/share/ruvelt/
  COMMAND ${CMAKE_COMMAND} -E copy ${RUVELT_WINDOWS_README} ${STAGE}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${STAGE}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${STAGE} ${RUVELT_WIXL} --arch x64 -o ${RUVELT_WINDOWS_INSTALLER} ${wxs}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${RUVELT_WINDOWS_PROGRAM_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/package ${CMAKE_COMMAND} -E tar cf
    ${RUVELT_WINDOWS_PROGRAM_ARCHIVE} --format=zip ${name}
  DEPENDS ruvelt ruvelt-convert ${wxs} ${layout_sources} ${RUVELT_WINDOWS_README} ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Packing ${RUVELT_WINDOWS_INSTALLER} and ${RUVELT_WINDOWS_PROGRAM_ARCHIVE}"
  VERBATIM)
add_custom_target(ruvelt_windows_installer ALL DEPENDS ${RUVELT_WINDOWS_INSTALLER})
