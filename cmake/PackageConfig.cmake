# Read by cpack as it makes the package (CPACK_PROJECT_CONFIG_FILE): the Recommends the build
# found for the terminfo library (cmake/TerminfoRecommends.cmake). A build without the library
# recommends nothing.
if(CPACK_LEXDRILL_RECOMMENDS)
  if(NOT EXISTS "${CPACK_LEXDRILL_RECOMMENDS}")
    message(FATAL_ERROR "no ${CPACK_LEXDRILL_RECOMMENDS}: build the tree before packaging it")
  endif()
  file(STRINGS "${CPACK_LEXDRILL_RECOMMENDS}" CPACK_DEBIAN_PACKAGE_RECOMMENDS LIMIT_COUNT 1)
endif()
