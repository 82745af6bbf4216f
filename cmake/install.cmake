# make install and the package: the programs as qvlox-log and qvlox-reporter (log and reporter
# alone would clash with other commands), the club's board qvlox-board, the printout converter
# qvlox-prn2pdf, the club's Syncthing set-up as qvlox-club, every manual page of man/ gzipped,
# the copyright, the changelog and the documents of docs/. make uninstall (uninstall.cmake)
# removes what the last install listed in install_manifest.txt.
include(GNUInstallDirs)
# The installed programs, the one list of them: the install's test checks that these and no
# others are installed, the documents' test that the README and docs/DEVELOPING.md name each,
# the package's that its description does. The built ones are stripped; qvlox-club is a script.
set(built_programs qvlox-log qvlox-reporter qvlox-board qvlox-prn2pdf)
set(QVLOX_INSTALLED_PROGRAMS ${built_programs} qvlox-club)
install(PROGRAMS $<TARGET_FILE:log> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME qvlox-log)
install(PROGRAMS $<TARGET_FILE:reporter> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME qvlox-reporter)
install(PROGRAMS $<TARGET_FILE:qvlox-board> DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS $<TARGET_FILE:qvlox-prn2pdf> DESTINATION ${CMAKE_INSTALL_BINDIR})
# qvlox-club, a script, gives its --version and the address for bug reports from lines of its
# own.
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/syncthing-club club_version REGEX "^version=")
if(NOT club_version STREQUAL "version=${PROJECT_VERSION}")
  message(FATAL_ERROR "tools/syncthing-club: its line \"${club_version}\" must be "
                      "\"version=${PROJECT_VERSION}\", the version of project()")
endif()
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/syncthing-club club_bugs REGEX "^bugs=")
if(NOT club_bugs STREQUAL "bugs=${QVLOX_BUG_ADDRESS}")
  message(FATAL_ERROR "tools/syncthing-club: its line \"${club_bugs}\" must be "
                      "\"bugs=${QVLOX_BUG_ADDRESS}\", the address of QVLOX_BUG_ADDRESS")
endif()
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/syncthing-club DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME qvlox-club)
# The programs are installed under new names, which install(TARGETS) cannot give, so the strip
# of `cmake --install --strip` (and of the package) is done here; as Debian's strip, it also
# drops the compilers' .comment notes.
foreach(program IN LISTS built_programs)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()

# The manual pages, gzipped as Debian ships them (-n: no name or time stamp, so that the same
# page gives the same file). Each page's title line gives its date and the project's version, in
# the source so that a checkout's `man man/qvlox-log.1` shows them too; a page that names another
# version stops the configuration.
string(REPLACE "." "\\." version_pattern ${PROJECT_VERSION})
file(GLOB manual_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.[1-8])
set(gzipped_pages)
foreach(page IN LISTS manual_pages)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([1-8])$" "\\1" section ${name})
  file(STRINGS ${page} title REGEX "^\\.TH " LIMIT_COUNT 1)
  set(date_pattern "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]")
  if(NOT title MATCHES " \"${date_pattern}\" \"qvlox ${version_pattern}\" ")
    message(FATAL_ERROR "man/${name}: the title line (${title}) must give the page's date as "
                        "YYYY-MM-DD and \"qvlox ${PROJECT_VERSION}\", the version of project()")
  endif()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND gzip -9 -n -c ${page} > ${CMAKE_BINARY_DIR}/man/${name}.gz
                     DEPENDS ${page} VERBATIM)
  list(APPEND gzipped_pages ${CMAKE_BINARY_DIR}/man/${name}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${gzipped_pages})

# The copyright, the changelog and the documents of docs/, where Debian keeps them for a
# package; the changelog and the documents gzipped, as Debian's policy asks of any document
# over 4 kB.
file(GLOB documents CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
set(gzipped_documents)
foreach(document IN ITEMS ${CMAKE_SOURCE_DIR}/cmake/package/changelog ${documents})
  get_filename_component(name ${document} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
                     COMMAND gzip -9 -n -c ${document} > ${CMAKE_BINARY_DIR}/doc/${name}.gz
                     DEPENDS ${document} VERBATIM)
  list(APPEND gzipped_documents ${CMAKE_BINARY_DIR}/doc/${name}.gz)
endforeach()
add_custom_target(package_documents ALL DEPENDS ${gzipped_documents})
install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/copyright ${gzipped_documents}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
