# What the package recommends of the terminfo library, run by the build (cmake -P). The drill
# loads the library at run time, so no link of its own tells dpkg-shlibdeps about it; a probe
# does instead: a shared object that needs that library alone and refers to the functions the
# drill looks up in it. dpkg-shlibdeps reads the library's shlibs and symbols for the probe's
# needs and answers with a dependency such as "libtinfo6 (>= 6)", written to OUTPUT: the one
# value both packages recommend.
#
# In: COMPILER; LIBRARY, the terminfo library the configure found; LOOKED_UP_IN, the source
# that looks the functions up, each as LookUp(library, "name", ...); DIRECTORY, the probe's own,
# which gets a DEBIAN folder so that dpkg-shlibdeps takes it for a package's tree; SOURCE_DIR,
# whose debian/control dpkg-shlibdeps reads; SHLIBDEPS, the dpkg-shlibdeps to run; OUTPUT.
file(READ "${LOOKED_UP_IN}" source)
string(REGEX MATCHALL "LookUp\\(library,[ \n]*\"[a-z_]+\"" calls "${source}")
set(declarations "")
set(functions "")
foreach(call ${calls})
  string(REGEX REPLACE ".*\"([a-z_]+)\"" "\\1" function "${call}")
  string(APPEND declarations "extern \"C\" void ${function}();\n")
  list(APPEND functions ${function})
endforeach()
if(NOT functions)
  message(FATAL_ERROR "${LOOKED_UP_IN} looks up no function as LookUp(library, \"name\", ...)")
endif()
list(JOIN functions ", " used)
file(MAKE_DIRECTORY "${DIRECTORY}/DEBIAN")
file(WRITE "${DIRECTORY}/probe.cpp"
  "${declarations}extern \"C\" void (*const lexdrill_terminfo_probe[])() = {${used}};\n")
execute_process(
  COMMAND "${COMPILER}" -shared -nostdlib -fPIC -o "${DIRECTORY}/probe.so" "${DIRECTORY}/probe.cpp"
    "${LIBRARY}"
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND "${SHLIBDEPS}" -O -pterminfo -dRecommends "${DIRECTORY}/probe.so"
  WORKING_DIRECTORY "${SOURCE_DIR}"
  OUTPUT_VARIABLE substvar
  COMMAND_ERROR_IS_FATAL ANY)
if(NOT substvar MATCHES "^terminfo:Recommends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps gave no dependency for ${LIBRARY}: '${substvar}'")
endif()
file(WRITE "${OUTPUT}" "${CMAKE_MATCH_1}\n")
