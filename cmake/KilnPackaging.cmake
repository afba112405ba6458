# CPack: `cpack -G DEB` in a build folder makes the Debian package
# (scripts/package.sh does it from a fresh Release build).
set(KILN_PACKAGE_NAME kilnviewer)
set(KILN_DEB_RELEASE 1)

set(CPACK_PACKAGE_NAME ${KILN_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR Veskworks)
set(CPACK_PACKAGE_CONTACT "Veskworks <packages@kilnviewer.example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for drive reports: marks, comments and export")
set(CPACK_PACKAGE_DESCRIPTION
  "Kiln Viewer opens the report of a drive scan (*.veskrep) and shows the\n"
  "folders and files it found. Tick what matters, write comments, search by\n"
  "name, date or size, save the marks into the report and export them for\n"
  "the program that made the scan. The window speaks Russian.\n"
  "\n"
  "The package also holds kiln-make-report, which writes generated reports\n"
  "for trying the viewer.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL https://kilnviewer.example.org)
set(CPACK_STRIP_FILES ON)
# Directories 0755 whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${KILN_DEB_RELEASE})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries come from dpkg-shlibdeps; Qt's platform plugins and
  # translations are loaded at run time, which it cannot see.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
