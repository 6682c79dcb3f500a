# Cross-building with Debian's cross compilers (g++-TRIPLE) for the processor
# that PREPROCESSORE_TRIPLE names, for example arm-linux-gnueabihf. The tests
# run under qemu-user, with PREPROCESSORE_QEMU_CPU as its processor model
# where set; qemu finds the target's libraries under /usr/TRIPLE, so that the
# machine needs no binfmt registration.
set(CMAKE_SYSTEM_NAME Linux)
if(NOT PREPROCESSORE_TRIPLE)
    message(FATAL_ERROR "Set PREPROCESSORE_TRIPLE to a Debian cross compiler's triple")
endif()
# Try-compiles read this file too, and need the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PREPROCESSORE_TRIPLE PREPROCESSORE_QEMU_CPU)
set(triple ${PREPROCESSORE_TRIPLE})
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${triple})
set(CMAKE_CXX_COMPILER ${triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu's name for the processor, from cmake/processors.txt.
include(${CMAKE_CURRENT_LIST_DIR}/../processors.cmake)
preprocessore_processor(triple ${triple} qemu qemu_processor)
if(NOT qemu_processor)
    message(FATAL_ERROR "cmake/processors.txt has no row for the triple ${triple}")
endif()
set(qemu qemu-${qemu_processor} -L /usr/${triple})
if(PREPROCESSORE_QEMU_CPU)
    list(APPEND qemu -cpu ${PREPROCESSORE_QEMU_CPU})
endif()

if(qemu_processor STREQUAL "i386")
    # qemu-i386 7.2 hangs on programs that fork. The tests fork, and run on
    # this x86-64 processor through the target's dynamic loader; the program
    # does not, and runs under qemu, on the processor model asked for.
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${triple}/lib/ld-linux.so.2 --library-path /usr/${triple}/lib)
    set(PREPROCESSORE_PROGRAM_EMULATOR ${qemu})
else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu})
endif()
