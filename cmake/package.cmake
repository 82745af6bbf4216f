# make deb: the Debian package qvlox_VERSION_ARCH.deb of what cmake/install.cmake installs,
# under /usr, with the programs stripped. Its library dependencies come from dpkg-shlibdeps;
# the fonts are found at run time through fontconfig, so they are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(QVLOX_MAINTAINER "qvlox developers <${QVLOX_BUG_ADDRESS}>"
    CACHE STRING "The Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT ${QVLOX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QVLOX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "contest logging aid for amateur-radio operators")
set(CPACK_PACKAGE_DESCRIPTION
    "Two full-screen 80x25 terminal programs that share one set of data files.
qvlox-log is used at the radio during a contest, the ARRL Field Day
included: it checks call signs, warns about duplicates, writes every contact
to disk at once and keeps the score. qvlox-reporter prints the log sorted in
ten orders, and writes it as Cabrillo or ADIF. qvlox-prn2pdf turns a captured
printout into a PDF. The stations of a club can share one log through
Syncthing: qvlox-club sets a station up and runs its Syncthing, and
qvlox-board shows the club's score on a web page for a screen in the tent.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# Hamlib is loaded by name only when a radio is asked for (--rig), so dpkg-shlibdeps cannot see
# it, and the programs run without it: qvlox-log --rig then says which package it needs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "syncthing, libhamlib4 | libhamlib4t64")
include(CPack)
