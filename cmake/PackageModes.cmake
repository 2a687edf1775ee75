# Run by CPack between staging the package's files and packing them (CPACK_PRE_BUILD_SCRIPTS):
# every directory of the package 0755, whatever the umask made them (CPack creates some of them
# itself), as Debian's dh_fixperms leaves them. The files' modes are the install rules' own.
file(GLOB_RECURSE directories LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path ${directories})
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
