# Run first by an install (cmake/Install.cmake): creates the directories the install puts files
# in that are not there yet, each 0755 whatever the umask (CMake's own rules would make them
# as the umask says), and, for a plain install, records them, so that `make uninstall` removes
# those and no others (cmake/Uninstall.cmake).
#
# In: LEXDRILL_INSTALL_DIRECTORIES, the install's directories relative to the prefix;
# LEXDRILL_INSTALL_RECORD, the record file: the root (DESTDIR and prefix) on its first line,
# then one created directory a line. A new install to the same root keeps the directories an
# earlier one created; an install elsewhere starts a new record. A component install (the
# package's) keeps no record: `make uninstall` undoes plain installs.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(created)
foreach(directory ${LEXDRILL_INSTALL_DIRECTORIES})
  set(missing)
  set(path "${root}/${directory}")
  while(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
    list(PREPEND missing "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
  foreach(path ${missing})
    file(MAKE_DIRECTORY "${path}")
    file(CHMOD "${path}" PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
  list(APPEND created ${missing})
endforeach()

if(NOT CMAKE_INSTALL_COMPONENT)
  if(EXISTS "${LEXDRILL_INSTALL_RECORD}")
    file(STRINGS "${LEXDRILL_INSTALL_RECORD}" recorded)
    list(POP_FRONT recorded recorded_root)
    if(recorded_root STREQUAL root)
      list(PREPEND created ${recorded})
    endif()
  endif()
  list(REMOVE_DUPLICATES created)
  list(JOIN created "\n" lines)
  file(WRITE "${LEXDRILL_INSTALL_RECORD}" "${root}\n${lines}\n")
endif()
