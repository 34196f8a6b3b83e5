# The Debian package, made by `cpack -G DEB` in the build tree from the
# install rules of cmake/Install.cmake.

set(CPACK_PACKAGE_NAME ruvelt)
set(CPACK_PACKAGE_VENDOR "${RUVELT_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${RUVELT_COMPANY_NAME} <ruvelt@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${RUVELT_FILE_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
"Ruvelt turns Windows bitmap (BMP) files into progressive JPEG files.
The window program ruvelt loads a bitmap, shows it as a small preview
and converts it at a quality from 1 to 100 under a file name of your
choice. The command-line converter ruvelt-convert does the same
conversion, byte for byte, for scripts and for many files at once.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME ruvelt)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from the binaries; the fonts the window program draws
# with are the ones scripts/packages.txt installs for building and running.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/packages.txt font_lines
  REGEX "^fonts-[^ ]+[ ]+build")
list(TRANSFORM font_lines REPLACE "[ ].*" "")
if(NOT font_lines)
  set(font_lines fonts-dejavu-core)
endif()
list(JOIN font_lines ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

# Debian wants its own changelog and the copyright file in the package's
# doc folder, and compressed man pages; the staging step adds those.
set(RUVELT_DEBIAN_VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
function(ruvelt_rfc2822_date iso out)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${iso}")
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "${CMAKE_MATCH_2}")
  math(EXPR d "${CMAKE_MATCH_3}")
  set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR i "${m} - 1")
  list(GET month_offsets ${i} offset)
  set(yy ${y})
  if(m LESS 3)
    math(EXPR yy "${y} - 1")
  endif()
  math(EXPR weekday "(${yy} + ${yy} / 4 - ${yy} / 100 + ${yy} / 400 + ${offset} + ${d}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} day_name)
  list(GET months ${i} month_name)
  set(${out} "${day_name}, ${d} ${month_name} ${y} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
ruvelt_rfc2822_date(${RUVELT_RELEASE_DATE} RUVELT_RELEASE_DATE_RFC2822)
configure_file(packaging/changelog.Debian.in
  ${PROJECT_BINARY_DIR}/packaging/changelog.Debian @ONLY)
find_program(RUVELT_GZIP gzip)
set(CPACK_RUVELT_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
set(CPACK_RUVELT_COPYRIGHT ${PROJECT_SOURCE_DIR}/packaging/copyright)
set(CPACK_RUVELT_GZIP ${RUVELT_GZIP})
set(CPACK_RUVELT_DOCDIR ${RUVELT_DOCDIR})
set(CPACK_RUVELT_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/DebianStaging.cmake)

include(CPack)
