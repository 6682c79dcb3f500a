# The release's date, from the changelog's trailer line, the one place that
# gives it: every time stamp in the packages (packaging/cpack_project.cmake),
# the RPM changelog's and the manual page's dates.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in trailer REGEX "^ -- ")
string(REGEX MATCH "[A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ [0-9:]+ [-+][0-9]+$" release_date "${trailer}")
if(NOT release_date)
    message(FATAL_ERROR "packaging/changelog.in has no trailer line with a date")
endif()
# In the C locale: under another, date names the days in its language,
# and rpmbuild drops a changelog it cannot read.
execute_process(COMMAND env LC_ALL=C date -u -d "${release_date}" +%s
    OUTPUT_VARIABLE PREPROCESSORE_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND env LC_ALL=C date -u -d @${PREPROCESSORE_RELEASE_EPOCH} +%F
    OUTPUT_VARIABLE PREPROCESSORE_RELEASE_DAY OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
