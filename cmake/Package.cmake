# The Debian package: `make package` (or `cpack -G DEB` in a build directory) makes
# lexdrill_<version>_<arch>.deb from the binary and the manual page, gzipped as Debian installs
# manual pages.
find_program(LEXDRILL_GZIP gzip)
if(NOT LEXDRILL_GZIP)
  message(STATUS "gzip not found: no package can be made")
  return()
endif()

# Next to the page; -n: no name and no time stamp in the gzip header, so that the same page
# gives the same bytes.
set(LEXDRILL_MAN_PAGE_GZ ${PROJECT_BINARY_DIR}/man/lexdrill.1.gz)
add_custom_command(OUTPUT ${LEXDRILL_MAN_PAGE_GZ}
  COMMAND ${LEXDRILL_GZIP} -9n --keep --force ${LEXDRILL_MAN_PAGE}
  DEPENDS ${LEXDRILL_MAN_PAGE}
  COMMENT "Compressing the manual page for the package"
  VERBATIM)
add_custom_target(lexdrill_man_gz ALL DEPENDS ${LEXDRILL_MAN_PAGE_GZ})
# Only the package asks for this component; a plain install leaves it out.
install(FILES ${LEXDRILL_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT PackagedManual EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lexdrill)
set(CPACK_PACKAGE_VENDOR "lexdrill developers")
set(CPACK_PACKAGE_CONTACT "lexdrill developers <dev@lexdrill.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vocabulary drill for the terminal, Spanish to English")
# The long description, in lines short enough for a package list (79 columns with the blank
# the control file puts before each).
set(CPACK_PACKAGE_DESCRIPTION
  "lexdrill shows a Spanish word or phrase and asks for its English meaning,
twenty pairs in a run, with a second try after a wrong answer, and ends with
the score as a percentage. It draws its own 80x25 text screen with a line
editor in any xterm-compatible terminal; with standard input or output
redirected it reads and writes plain bytes, so that a whole run can be driven
by a file.")
# One package holding the binary and the compressed page, not the plain one.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};Runtime;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};PackagedManual;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the libraries the binary is linked against (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
