# Run by CPack on the staged files before each package is made, so that the
# packages do not depend on the builder: every file and directory readable
# by all and writable by its owner alone, whatever the umask (executables
# keep their execute bits); every time stamp the release's; the compiler's
# .comment note stripped from the program, as lintian asks. The RPM also
# carries the licence where RPM keeps licences, marked %license; a Debian
# package keeps it in its copyright file.
set(staging ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(CPACK_GENERATOR STREQUAL "RPM")
    file(COPY ${CPACK_PREPROCESSORE_LICENSE} DESTINATION ${staging}/usr/share/licenses/preprocessore)
endif()
file(GLOB_RECURSE programs "${staging}/*")
list(FILTER programs INCLUDE REGEX "/bin/preprocessore$")
if(NOT programs)
    message(FATAL_ERROR "no program staged under ${staging}")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND ${CPACK_PREPROCESSORE_OBJCOPY} --remove-section=.comment ${program}
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND chmod -R u=rwX,go=rX ${staging} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${staging} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
    COMMAND_ERROR_IS_FATAL ANY)
