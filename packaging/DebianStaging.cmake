# Run by CPack on the staged install tree, before it is packed: what Debian
# asks of a package beyond the plain install, the work that dh_installdocs,
# dh_installchangelogs and dh_compress do for a package built the Debian way.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${root}/${CPACK_RUVELT_DOCDIR}")

function(gzip_in_place file)
  # -n: no name or time stamp in the header, so that the same input always
  # gives the same package.
  execute_process(COMMAND "${CPACK_RUVELT_GZIP}" -9nf "${file}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endfunction()

file(MAKE_DIRECTORY "${docdir}")
file(COPY_FILE "${CPACK_RUVELT_COPYRIGHT}" "${docdir}/copyright")
file(COPY_FILE "${CPACK_RUVELT_CHANGELOG}" "${docdir}/changelog.Debian")
gzip_in_place("${docdir}/changelog.Debian")

file(GLOB_RECURSE man_pages "${root}/${CPACK_RUVELT_MANDIR}/*.[1-9]")
foreach(page IN LISTS man_pages)
  gzip_in_place("${page}")
endforeach()
