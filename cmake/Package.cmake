# `cpack -G DEB` in the build folder makes brivola_<version>_<arch>.deb for Debian 12. Its
# dependencies are worked out from the executable by dpkg-shlibdeps (the Qt 6 runtime
# libraries), never from the -dev packages the build needed.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "brivola")
set(CPACK_PACKAGE_VENDOR "Quarnet")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Postal codes tallied at the counter")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Brivola counts postal codes of Germany, Austria and Switzerland as an operator types them, "
    "shows each code's count, share and place, and puts the tally on a map.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${BRIVOLA_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quarnet <${BRIVOLA_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The journal's SQLite driver is a Qt plugin, loaded at run time: no library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# xdg-utils opens the map page in the browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
include(CPack)
