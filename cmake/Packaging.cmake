# The Debian package: `cpack --preset release` (scripts/package.sh makes it
# and checks it with lintian). It holds what `cmake --install` puts under
# /usr: both programs, their manual pages, the desktop entry, the icons and
# the copyright and changelog files (docs/). The libraries it needs are
# computed from the binaries by dpkg-shlibdeps (dpkg-dev).
if(NOT QUILLON_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "QUILLON_MAINTAINER must read 'Name <address>', got '${QUILLON_MAINTAINER}'")
endif()
if(QUILLON_MAINTAINER MATCHES "@(localhost|localhost\\.localdomain|127\\.0\\.0\\.1)>$")
  message(FATAL_ERROR "QUILLON_MAINTAINER must name an address that mail can reach, got '${QUILLON_MAINTAINER}'")
endif()

set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR Quillon)
set(CPACK_PACKAGE_CONTACT "${QUILLON_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tidies plain-text lists of e-mail addresses")
# One line of the control file each; Debian wants them below 80 characters.
set(CPACK_PACKAGE_DESCRIPTION [[
Quillon merges, sorts, groups by domain, splits and filters lists of
e-mail addresses kept in plain text files, one address a line, and removes
duplicates, the addresses of an exclusion list or those that contain a
keyword.

It comes as a window in Simplified Chinese (quillon), whose texts a
language file can replace, and as a command line (quillon-cli) that gives
the same bytes. Lists longer than memory are sorted in temporary files; an
output file is replaced only once it has been written whole.]])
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
  # the window needs the X11 one (qt6-qpa-plugins) and, on a Wayland
  # desktop, qt6-wayland. The window's texts are Chinese, so a font with
  # Chinese characters is needed; Qt's own Chinese texts are wanted.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk | fonts-wqy-microhei | fonts-arphic-ukai")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
endif()
string(REGEX REPLACE "/+$" "" CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUILLON_SITE_URL}")
include(CPack)
