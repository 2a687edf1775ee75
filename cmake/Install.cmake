# Install rules: the drill, its manual page, its copyright file and the example word lists,
# under CMAKE_INSTALL_PREFIX (and DESTDIR).
#
#   cmake --install <build> [--prefix <dir>]     with DESTDIR=<root> in the environment for a
#                                                staged install
#
# The binary is installed under the component Runtime, the manual page under Manual, the
# copyright file (debian/copyright) and the examples under Documentation; a plain `cmake --install`
# installs all three, and keeps the record that `make uninstall` removes them by
# (cmake/Uninstall.cmake).
include(GNUInstallDirs)

# First of every install: the directories it puts files in, those not there yet created 0755
# whatever the umask, and for a plain install a record of them, kept in install_directories.txt
# beside CMake's own install_manifest.txt of the files. The package runs it as the component
# Unspecified.
set(LEXDRILL_INSTALL_DIRECTORIES
  ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR}
  ${CMAKE_INSTALL_DOCDIR}/examples)
install(CODE "
  set(LEXDRILL_INSTALL_DIRECTORIES \"${LEXDRILL_INSTALL_DIRECTORIES}\")
  set(LEXDRILL_INSTALL_RECORD \"${PROJECT_BINARY_DIR}/install_directories.txt\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallDirectories.cmake\")")

# The manual page carries the version and a date. The date is the day of the configure, or the
# day SOURCE_DATE_EPOCH names when it is set (string(TIMESTAMP) reads it), so that a packager's
# rebuild gives the same page.
string(TIMESTAMP LEXDRILL_MAN_DATE "%Y-%m-%d" UTC)
set(LEXDRILL_MAN_PAGE ${PROJECT_BINARY_DIR}/man/lexdrill.1)
configure_file(${PROJECT_SOURCE_DIR}/man/lexdrill.1.in ${LEXDRILL_MAN_PAGE} @ONLY)

install(TARGETS lexdrill RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
# A Release install strips the binary, as Debian's packaging does: the symbols and debug
# information, and the compilers' .comment and .note sections. The other build types keep them.
install(CODE "
  if(CMAKE_INSTALL_CONFIG_NAME STREQUAL \"Release\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:lexdrill>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT Runtime)
install(FILES ${LEXDRILL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Manual)
# The copyright file is the package's, debian/copyright: who holds the copyright and the licence,
# in the machine-readable form Debian reads.
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT Documentation)
install(FILES ${PROJECT_SOURCE_DIR}/examples/spanish.tsv ${PROJECT_SOURCE_DIR}/examples/french.tsv
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT Documentation)
