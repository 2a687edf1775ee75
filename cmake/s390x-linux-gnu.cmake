# Cross-building for s390x, 64-bit and big-endian, with Debian's cross compiler; the programs
# run under qemu-user. It keeps byte order honest: the stores' little-endian numbers, the
# 80-bit format's bits and the transcripts must come out as on the little-endian machines.
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
