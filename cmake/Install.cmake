# Install rules: the drill and its manual page, under CMAKE_INSTALL_PREFIX (and DESTDIR).
#
#   cmake --install <build> [--prefix <dir>]     with DESTDIR=<root> in the environment for a
#                                                staged install
#
# The binary is installed under the component Runtime, the manual page under Manual; a plain
# `cmake --install` installs both.
include(GNUInstallDirs)

# The manual page carries the version and a date. The date is the day of the configure, or the
# day SOURCE_DATE_EPOCH names when it is set (string(TIMESTAMP) reads it), so that a packager's
# rebuild gives the same page.
string(TIMESTAMP LEXDRILL_MAN_DATE "%Y-%m-%d" UTC)
set(LEXDRILL_MAN_PAGE ${PROJECT_BINARY_DIR}/man/lexdrill.1)
configure_file(${PROJECT_SOURCE_DIR}/man/lexdrill.1.in ${LEXDRILL_MAN_PAGE} @ONLY)

# A Release install strips the binary, as `cmake --install --strip` would; the other build
# types keep their symbols and debug information. The flag is the one CMake's own install code
# reads for the target below, so it has to be set before it.
install(CODE [[
  if(CMAKE_INSTALL_CONFIG_NAME STREQUAL "Release")
    set(CMAKE_INSTALL_DO_STRIP TRUE)
  endif()
]] COMPONENT Runtime)
install(TARGETS lexdrill RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(FILES ${LEXDRILL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Manual)
