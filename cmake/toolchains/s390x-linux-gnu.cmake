# IBM Z: big-endian, and at Debian's baseline without a vector unit.
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
