# make install: the programs as qvlox-log and qvlox-reporter (log and reporter alone would clash
# with other commands) and a manual page for each. make uninstall (uninstall.cmake) removes what
# the last install listed in install_manifest.txt.
include(GNUInstallDirs)
install(PROGRAMS $<TARGET_FILE:log> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME qvlox-log)
install(PROGRAMS $<TARGET_FILE:reporter> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME qvlox-reporter)
install(FILES ${CMAKE_SOURCE_DIR}/man/qvlox-log.1 ${CMAKE_SOURCE_DIR}/man/qvlox-reporter.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

