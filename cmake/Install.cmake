# Install rules: the two programs, and what a Linux desktop looks for beside
# them: the menu entry, the icon in the hicolor theme, the AppStream record,
# the man pages and the documents.
include(GNUInstallDirs)

# The day of the release that resources/VersionInfo.cmake names; the man
# pages and the AppStream record carry it, as debian/changelog's first entry
# does.
set(RUVELT_RELEASE_DATE "2026-12-16")

# Installing takes what the build made and builds nothing itself: the
# install test installs while other tests run the programs it would relink.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

set(RUVELT_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/ruvelt)
set(RUVELT_ICON_SIZES 32 48 64 128 256)
set(RUVELT_APPSTREAM_ID org.example.Ruvelt)
set(generated ${PROJECT_BINARY_DIR}/packaging)

if(TARGET ruvelt-convert)
  install(TARGETS ruvelt-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  configure_file(packaging/ruvelt-convert.1.in ${generated}/ruvelt-convert.1 @ONLY)
  install(FILES ${generated}/ruvelt-convert.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Where bash-completion and zsh look for the completions of a command.
  install(FILES packaging/completion/ruvelt-convert.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME ruvelt-convert)
  install(FILES packaging/completion/_ruvelt-convert
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
endif()

if(TARGET ruvelt)
  install(TARGETS ruvelt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The window layouts and pictures that ruvelt reads at run time from
  # share/ruvelt beside its folder, as the build tree lays them out.
  install(DIRECTORY ${PROJECT_BINARY_DIR}/share/ruvelt/
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/ruvelt)
  configure_file(packaging/ruvelt.1.in ${generated}/ruvelt.1 @ONLY)
  install(FILES ${generated}/ruvelt.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  install(FILES packaging/ruvelt.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  configure_file(packaging/${RUVELT_APPSTREAM_ID}.metainfo.xml.in
    ${generated}/${RUVELT_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${generated}/${RUVELT_APPSTREAM_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

  foreach(size IN LISTS RUVELT_ICON_SIZES)
    install(FILES resources/icon/ruvelt-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
      RENAME ruvelt.png)
  endforeach()
  install(FILES resources/icon/ruvelt.svg
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
endif()

install(FILES README.md LICENSE DESTINATION ${RUVELT_DOCDIR})
