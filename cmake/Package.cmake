# The Debian package: `make package` (or `cpack -G DEB` in a build directory) makes
# lexdrill_<version>_<arch>.deb from the binary, the manual page and the changelog, gzipped as
# Debian installs them, and the copyright file. debian/ builds the same package the Debian way
# (dpkg-buildpackage); its control file and changelog are the one home of what both say.
set(LEXDRILL_DEBIAN ${PROJECT_SOURCE_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${LEXDRILL_DEBIAN}/control ${LEXDRILL_DEBIAN}/changelog)

# The changelog's newest entry is this version's.
file(STRINGS ${LEXDRILL_DEBIAN}/changelog LEXDRILL_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT LEXDRILL_CHANGELOG_TOP MATCHES "^${PROJECT_NAME} \\(([^)]*)\\) ")
  message(FATAL_ERROR "debian/changelog does not begin with an entry of ${PROJECT_NAME}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog's newest entry is ${CMAKE_MATCH_1}, the project's "
    "version ${PROJECT_VERSION}: give the version a changelog entry (dch -v ${PROJECT_VERSION})")
endif()

# A package's binary uses the system's C++ run-time, so that the run-time's updates reach it.
if(LEXDRILL_STATIC_RUNTIME)
  message(STATUS "LEXDRILL_STATIC_RUNTIME is on: no package is made with the run-time linked in")
  return()
endif()
find_program(LEXDRILL_GZIP gzip)
find_program(LEXDRILL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT LEXDRILL_GZIP OR NOT LEXDRILL_DPKG_SHLIBDEPS)
  message(STATUS "gzip or dpkg-shlibdeps not found: no package can be made")
  return()
endif()

# lexdrill_compressed(NAME SOURCE): SOURCE.gz beside SOURCE, gzipped with -9n (no name and no
# time stamp in the header, so that the same text gives the same bytes, as dh_compress makes
# them), built by the target lexdrill_NAME_gz.
function(lexdrill_compressed name source)
  set(output ${source}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${LEXDRILL_GZIP} -9n --keep --force ${source}
    DEPENDS ${source}
    COMMENT "Compressing ${source} for the package"
    VERBATIM)
  add_custom_target(lexdrill_${name}_gz ALL DEPENDS ${output})
endfunction()
lexdrill_compressed(man ${LEXDRILL_MAN_PAGE})
configure_file(${LEXDRILL_DEBIAN}/changelog ${PROJECT_BINARY_DIR}/doc/changelog COPYONLY)
lexdrill_compressed(changelog ${PROJECT_BINARY_DIR}/doc/changelog)
# Only the package asks for these components; a plain install leaves them out.
install(FILES ${LEXDRILL_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT PackagedManual EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT PackagedChangelog EXCLUDE_FROM_ALL)

# The package's Recommends: what dpkg-shlibdeps gives for the terminfo library the configure
# found, as if the drill linked the functions it looks up in it (cmake/TerminfoRecommends.cmake).
# Built with everything else, into terminfo-probe/recommends, which cpack reads as it makes the
# package (cmake/PackageConfig.cmake) and debian/rules passes on as ${terminfo:Recommends}.
if(LEXDRILL_TERMINFO)
  set(LEXDRILL_RECOMMENDS ${PROJECT_BINARY_DIR}/terminfo-probe/recommends)
  set(looked_up_in ${PROJECT_SOURCE_DIR}/src/platform/terminal_description.cpp)
  add_custom_command(OUTPUT ${LEXDRILL_RECOMMENDS}
    COMMAND ${CMAKE_COMMAND} -D COMPILER=${CMAKE_CXX_COMPILER}
      -D LIBRARY=${LEXDRILL_TINFO_SHARED} -D LOOKED_UP_IN=${looked_up_in}
      -D DIRECTORY=${PROJECT_BINARY_DIR}/terminfo-probe -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
      -D SHLIBDEPS=${LEXDRILL_DPKG_SHLIBDEPS} -D OUTPUT=${LEXDRILL_RECOMMENDS}
      -P ${PROJECT_SOURCE_DIR}/cmake/TerminfoRecommends.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/TerminfoRecommends.cmake ${looked_up_in}
      ${LEXDRILL_TINFO_SHARED}
    COMMENT "Finding the package's dependency on the terminfo library"
    VERBATIM)
  add_custom_target(lexdrill_recommends ALL DEPENDS ${LEXDRILL_RECOMMENDS})
  set(CPACK_LEXDRILL_RECOMMENDS ${LEXDRILL_RECOMMENDS})
endif()

# lexdrill_control_field(VARIABLE FIELD): the value of FIELD in debian/control, its first
# stanza that has it.
file(READ ${LEXDRILL_DEBIAN}/control LEXDRILL_CONTROL)
function(lexdrill_control_field variable field)
  if(NOT LEXDRILL_CONTROL MATCHES "(^|\n)${field}: ([^\n]*)")
    message(FATAL_ERROR "debian/control has no ${field}")
  endif()
  set(${variable} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "lexdrill developers")
lexdrill_control_field(CPACK_PACKAGE_CONTACT Maintainer)
lexdrill_control_field(CPACK_DEBIAN_PACKAGE_SECTION Section)
lexdrill_control_field(CPACK_DEBIAN_PACKAGE_PRIORITY Priority)
# The description: its summary, then the long text, whose lines in debian/control begin with
# the blank that the package's control file puts before each again.
lexdrill_control_field(CPACK_PACKAGE_DESCRIPTION_SUMMARY Description)
string(REGEX MATCH "\nDescription: [^\n]*((\n [^\n]*)+)" LEXDRILL_DESCRIPTION "${LEXDRILL_CONTROL}")
string(REGEX REPLACE "\n " "\n" LEXDRILL_DESCRIPTION "${CMAKE_MATCH_1}")
string(SUBSTRING "${LEXDRILL_DESCRIPTION}" 1 -1 CPACK_PACKAGE_DESCRIPTION)
# One package holding the binary, the compressed page and changelog, and the copyright file.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};Runtime;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};PackagedManual;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};PackagedChangelog;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};Documentation;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends: from the libraries the binary is linked against (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageModes.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageConfig.cmake)
include(CPack)
