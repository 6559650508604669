# The Debian package that `cpack -G DEB` makes from the install rules (see scripts/package).
if(NOT LINUX)
  return()
endif()

# The architecture the programs are built for, which a cross build's is not the machine's.
execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -q DEB_HOST_ARCH
  OUTPUT_VARIABLE ORVENTO_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
  COMMAND_ERROR_IS_FATAL ANY)
# A package is built against one Debian release's libraries and for that release only: its
# version says which ("0.1+deb13"), so that packages for different releases cannot be taken
# for one another, and one for a later release counts as newer on a system that is upgraded.
# "+" rather than "~": the package was "0.1" before, and "0.1~deb12" would sort below it.
cmake_host_system_information(RESULT ORVENTO_DEBIAN_RELEASE QUERY DISTRIB_VERSION_ID)
string(REGEX REPLACE "[.].*" "" ORVENTO_DEBIAN_RELEASE "${ORVENTO_DEBIAN_RELEASE}")
set(ORVENTO_DEB_VERSION ${PROJECT_VERSION})
if(ORVENTO_DEBIAN_RELEASE)
  string(APPEND ORVENTO_DEB_VERSION "+deb${ORVENTO_DEBIAN_RELEASE}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORVENTO_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ORVENTO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "panel and station that tune a radio receiver over a serial line")
# Debian shows the description as it stands: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
  "A small desktop panel that tunes an external radio receiver over an RS-232
line: twenty channel buttons in two banks, a lamp beside each, a frequency
display, step buttons, a rotary dial and a choice of serial port. Every
selection sends the channel's two-character command to the receiver at
1200 baud without blocking the window.

The same channels without a screen: orvento-station keeps the receiver's line
and takes remote control from trackers and scripts over Hamlib's rigctld
protocol, limited to the clients it is told to allow. It comes as the system
service orvento-station, sandboxed and disabled until it is enabled, with its
configuration in ${ORVENTO_STATION_CONFIG}.

A receiver simulator on a pseudo-terminal comes with it, so that the panel
can be tried without a receiver.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_VERSION ${ORVENTO_DEB_VERSION})
set(CPACK_DEBIAN_FILE_NAME ${ORVENTO_PACKAGE}_${ORVENTO_DEB_VERSION}_${ORVENTO_DEB_ARCHITECTURE}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ORVENTO_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ORVENTO_HOMEPAGE})
# Libraries come from the binaries; what no binary shows is named here: the font the frequency
# display asks for ("Arial", which Liberation Sans stands in for metrically), the icon theme
# the desktop looks the icon up in, Qt's platform plugins, which Qt loads only at run time, and
# procps for the /bin/kill that the station's service reloads it with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, hicolor-icon-theme, qt6-qpa-plugins, procps")
# The station's configuration is the user's to edit: an upgrade keeps their changes.
file(WRITE ${CMAKE_BINARY_DIR}/deb-control/conffiles "${ORVENTO_STATION_CONFIG}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb-control/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
