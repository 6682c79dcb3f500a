# The protections Debian asks of a packaged program, given by the project
# itself, so that the README's install and a packager's plain Release build
# have them as well as a distribution's build.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

set(PREPROCESSORE_HARDENING_COMPILE_OPTIONS "")
check_cxx_compiler_flag(-fstack-protector-strong PREPROCESSORE_HAS_STACK_PROTECTOR)
if(PREPROCESSORE_HAS_STACK_PROTECTOR)
    list(APPEND PREPROCESSORE_HARDENING_COMPILE_OPTIONS -fstack-protector-strong)
endif()
# Control-flow protection exists on x86 only.
check_cxx_compiler_flag(-fcf-protection PREPROCESSORE_HAS_CF_PROTECTION)
if(PREPROCESSORE_HAS_CF_PROTECTION)
    list(APPEND PREPROCESSORE_HARDENING_COMPILE_OPTIONS -fcf-protection)
endif()

# Relocations read-only once resolved, and all of them resolved at start.
set(PREPROCESSORE_HARDENING_LINK_OPTIONS "")
check_linker_flag(CXX "LINKER:-z,relro,-z,now" PREPROCESSORE_HAS_RELRO_NOW)
if(PREPROCESSORE_HAS_RELRO_NOW)
    list(APPEND PREPROCESSORE_HARDENING_LINK_OPTIONS "LINKER:-z,relro,-z,now")
endif()

add_library(preprocessore_hardening INTERFACE)
target_compile_options(preprocessore_hardening INTERFACE ${PREPROCESSORE_HARDENING_COMPILE_OPTIONS})
target_link_options(preprocessore_hardening INTERFACE ${PREPROCESSORE_HARDENING_LINK_OPTIONS})

# Fortified library calls need the optimiser, so a Debug build goes without.
# A level already in the flags, a packager's, stands. Level 3 is the
# strongest; glibc falls back to 2 where the compiler cannot do 3. The -U
# clears a compiler's built-in level, which would otherwise be redefined.
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    target_compile_options(preprocessore_hardening INTERFACE
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
endif()
