# What the cross toolchain files share: Debian's cross compiler for CMAKE_SYSTEM_PROCESSOR (set
# by the file that includes this one) and its libraries, with the programs run under
# qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(LEXDRILL_CROSS_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
set(CMAKE_CXX_COMPILER ${LEXDRILL_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${LEXDRILL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR}-static -L /usr/${LEXDRILL_CROSS_TRIPLE})
# The terminal's description library is not installed for the targets: cross builds go without.
# The CSV library is, in the cross compiler's tree, by scripts/install-deps cross.
set(LEXDRILL_TERMINFO OFF CACHE BOOL "Read the terminal's description with terminfo")
