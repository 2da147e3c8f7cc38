# The Debian package: `cpack --preset release` (scripts/package.sh makes
# it). It holds what `cmake --install` puts under /usr: both programs, the
# desktop entry and the icons. The libraries it needs are computed from the
# binaries by dpkg-shlibdeps (dpkg-dev).
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR Quillon)
set(QUILLON_PACKAGE_MAINTAINER "Quillon developers <quillon@localhost>" CACHE STRING
    "Maintainer field of the Debian package: name <address>")
set(CPACK_PACKAGE_CONTACT "${QUILLON_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tidies plain-text lists of e-mail addresses")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillon merges, sorts, groups by domain, splits and filters lists of e-mail addresses kept in plain text files, one address a line, in a window (quillon) or on the command line (quillon-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
# The package goes into the build folder wherever cpack runs.
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quillon_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QUILLON_GUI)
  # Qt finds its platform plugins at run time, so no library names them:
  # the window needs the X11 and Wayland ones. Qt's own Chinese texts and
  # the CJK fonts the window is drawn with are wanted, not required.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
endif()
string(REGEX REPLACE "/+$" "" CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUILLON_SITE_URL}")
include(CPack)
