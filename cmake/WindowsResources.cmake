# The Windows resources of both programs, compiled by windres: the window
# program's icon group "MAINICON", a version record for each program (the
# values of resources/VersionInfo.cmake; the converter's names its own file)
# and the manifest they share.
enable_language(RC)
set(resources ${PROJECT_SOURCE_DIR}/resources)
set(generated ${PROJECT_BINARY_DIR}/generated/windows)
string(REPLACE "." "," RUVELT_RC_FILE_VERSION "${RUVELT_FILE_VERSION}")
string(REPLACE "." "," RUVELT_RC_PRODUCT_VERSION "${RUVELT_PRODUCT_VERSION_FIXED}")
set(RUVELT_MANIFEST_FILE ${generated}/ruvelt.manifest)
set(RUVELT_ICON_FILE ${resources}/ruvelt.ico)
configure_file(${resources}/windows/ruvelt.manifest.in ${RUVELT_MANIFEST_FILE} @ONLY)

# ruvelt_windows_resources(TARGET RC_TEMPLATE DESCRIPTION INTERNAL_NAME ORIGINAL_FILENAME)
function(ruvelt_windows_resources target template description internal original)
  set(RC_FILE_DESCRIPTION "${description}")
  set(RC_INTERNAL_NAME "${internal}")
  set(RC_ORIGINAL_FILENAME "${original}")
  set(RUVELT_VERSION_RECORD ${generated}/${target}-version.rc)
  configure_file(${resources}/windows/VersionRecord.rc.in ${RUVELT_VERSION_RECORD} @ONLY)
  configure_file(${resources}/windows/${template} ${generated}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${generated}/${target}.rc)
  set_property(SOURCE ${generated}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
    ${RUVELT_MANIFEST_FILE} ${RUVELT_ICON_FILE} ${RUVELT_VERSION_RECORD})
endfunction()

ruvelt_windows_resources(ruvelt-convert ruvelt-convert.rc.in
  "Converts Bitmaps to Jpegs from the command line" "ruvelt-convert" "ruvelt-convert.exe")
if(TARGET ruvelt)
  ruvelt_windows_resources(ruvelt ruvelt.rc.in
    "${RUVELT_FILE_DESCRIPTION}" "${RUVELT_INTERNAL_NAME}" "${RUVELT_ORIGINAL_FILENAME}")
  # A window program: no console of its own.
  set_target_properties(ruvelt PROPERTIES WIN32_EXECUTABLE ON)
endif()
