# make install: the programs as qvlox-log and qvlox-reporter (log and reporter alone would clash
# with other commands) and qvlox-prn2pdf, with a manual page each. make uninstall
# (uninstall.cmake) removes what the last install listed in install_manifest.txt.
include(GNUInstallDirs)
install(PROGRAMS $<TARGET_FILE:log> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME qvlox-log)
install(PROGRAMS $<TARGET_FILE:reporter> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME qvlox-reporter)
# The converter of a captured printout to PDF has its own name already.
install(PROGRAMS $<TARGET_FILE:qvlox-prn2pdf> DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/man/qvlox-log.1 ${CMAKE_SOURCE_DIR}/man/qvlox-reporter.1
              ${CMAKE_SOURCE_DIR}/man/qvlox-prn2pdf.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The club's Syncthing set-up as qvlox-club, with its page and the page of the data files.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/syncthing-club DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME qvlox-club)
install(FILES ${CMAKE_SOURCE_DIR}/man/qvlox-club.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/man/qvlox-files.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
