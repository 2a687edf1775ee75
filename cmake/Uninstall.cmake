# make uninstall: removes what the last plain install from a build directory wrote, the files
# of CMake's install_manifest.txt and the directories that install created (as
# cmake/InstallRecord.cmake recorded them) once they are empty; no directory that was there
# before.
#
#   DESTDIR=<root> cmake -D BUILD=<build> -D PREFIX=<prefix> -P cmake/Uninstall.cmake
#
# PREFIX and DESTDIR must be those of the install: the record says where it went, and an
# uninstall elsewhere removes nothing.
foreach(variable BUILD PREFIX)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "usage: cmake -D BUILD=<build> -D PREFIX=<prefix> -P ${CMAKE_SCRIPT_MODE_FILE}")
  endif()
endforeach()
set(manifest "${BUILD}/install_manifest.txt")
set(record "${BUILD}/install_directories.txt")
if(NOT EXISTS "${manifest}" OR NOT EXISTS "${record}")
  message(FATAL_ERROR "nothing to uninstall: no install from ${BUILD} is recorded")
endif()
set(root "$ENV{DESTDIR}${PREFIX}")
file(STRINGS "${record}" directories)
list(POP_FRONT directories recorded_root)
if(NOT recorded_root STREQUAL root)
  message(FATAL_ERROR "the install from ${BUILD} went to ${recorded_root}, not to ${root}: "
    "uninstall with the PREFIX and DESTDIR it had")
endif()

# The manifest names the files as they are on the system, without DESTDIR.
file(STRINGS "${manifest}" files)
foreach(file ${files})
  string(FIND "${file}" "${PREFIX}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${manifest} names ${file}, outside ${PREFIX}: nothing removed")
  endif()
endforeach()
# remove(PATH): PATH removed, or the uninstall stops there (file(REMOVE) does not say when it
# cannot remove a file).
function(remove path)
  message(STATUS "Removing: ${path}")
  file(REMOVE_RECURSE "${path}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(FATAL_ERROR "cannot remove ${path}: uninstall as the user who installed "
      "(as root, or with sudo, for a system directory)")
  endif()
endfunction()
foreach(file ${files})
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    remove("${path}")
  endif()
endforeach()
# The deepest first, so that a directory is empty once what it held is gone; one that still
# holds something (a file of someone else's) stays.
list(SORT directories ORDER DESCENDING)
foreach(directory ${directories})
  if(IS_DIRECTORY "${directory}" AND NOT IS_SYMLINK "${directory}")
    file(GLOB entries LIST_DIRECTORIES true "${directory}/*")  # hidden ones too
    if(entries)
      message(STATUS "Keeping: ${directory} (not empty)")
    else()
      remove("${directory}")
    endif()
  endif()
endforeach()
remove("${manifest}")
remove("${record}")
