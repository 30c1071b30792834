# Where `cmake --install` puts the programs and their desktop files, and the
# Debian package CPack makes of them (`cmake --build --preset release --target
# package`).
include(GNUInstallDirs)

set(TILLORA_DIST "${PROJECT_SOURCE_DIR}/dist")

install(TARGETS tillora tillora-cli kassgate ecrsim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${TILLORA_DIST}/tillora.desktop" "${TILLORA_DIST}/kassgate.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${TILLORA_DIST}/icons/tillora.svg" "${TILLORA_DIST}/icons/kassgate.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

# Man pages, compressed as Debian keeps them (-n: the same bytes at every build).
set(TILLORA_MAN_PAGES tillora tillora-cli kassgate ecrsim)
set(man_outputs)
foreach(page IN LISTS TILLORA_MAN_PAGES)
  set(source "${TILLORA_DIST}/man/${page}.1")
  set(output "${PROJECT_BINARY_DIR}/dist/man/${page}.1.gz")
  if(page STREQUAL "tillora-cli")
    # Its commands come from the program's own table, as its --help does.
    set(made "${PROJECT_BINARY_DIR}/dist/man/${page}.1")
    add_custom_command(OUTPUT "${made}"
      COMMAND "${CMAKE_COMMAND}" -DPROGRAM=$<TARGET_FILE:tillora-cli> -DTEMPLATE=${source}
              -DOUTPUT=${made} -P "${PROJECT_SOURCE_DIR}/cmake/ManPageCommands.cmake"
      DEPENDS "${source}" tillora-cli "${PROJECT_SOURCE_DIR}/cmake/ManPageCommands.cmake"
      VERBATIM)
    set(source "${made}")
  endif()
  add_custom_command(OUTPUT "${output}"
    COMMAND gzip -9n -c "${source}" > "${output}"
    DEPENDS "${source}" VERBATIM)
  list(APPEND man_outputs "${output}")
endforeach()
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/dist/man")
add_custom_target(tillora_man_pages ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The service names the installed program and its options file, so it is
# written when the install prefix is known (`--install --prefix` and CPack
# choose it after configuring).
install(CODE "
  set(TILLORA_DIST \"${TILLORA_DIST}\")
  set(TILLORA_STAGE \"${PROJECT_BINARY_DIR}/dist\")
  set(TILLORA_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallService.cmake\")
")

# ---- the Debian package ----
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tillora")
set(CPACK_PACKAGE_VENDOR "Tillora")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "program electronic cash registers (ECRs) and read their reports")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tillora programs an electronic cash register from a PC: one editable page\n\
per ECR table (items, departments, operators, payments, receipt header and\n\
footer, configuration, logo, ...) and report pages. Kassgate, the ECR server,\n\
relays Tillora's commands to the register on a serial port, from its dialog\n\
or as a systemd service. tillora-cli gives the same pages to scripts, and\n\
ecrsim simulates a register on a pseudo-terminal.")
set(TILLORA_PACKAGE_MAINTAINER "Tillora developers <tillora@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${TILLORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # tillora_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The libraries the programs link come from dpkg-shlibdeps; Qt's SVG icon
# engine, a plugin, draws the built-in icons and is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "desktop-file-utils")
# Qt's own texts (standard buttons, context menus) in the programs' languages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
# Installed as into the system: /usr, with the options file in /etc.
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${TILLORA_DIST}/debian/conffiles" "${TILLORA_DIST}/debian/postinst"
    "${TILLORA_DIST}/debian/prerm" "${TILLORA_DIST}/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
