# NEWS is the one place that says what each version brought and when: the
# release date in every time stamp of the packages and on the manual page,
# and the Debian and RPM changelogs, are read from it here. Its entries:
#
#   preprocessore VERSION, YYYY-MM-DD
#
#     * What the version brought, one paragraph a change, indented as
#       Debian's changelogs are.
#
# Newest first. Usable from a build and from a script (cmake -P).

# Sets, in the caller's scope, news_versions, the versions newest first,
# and for each VERSION news_day_VERSION (YYYY-MM-DD), news_epoch_VERSION
# (noon UTC that day, in seconds) and news_entries_VERSION (its lines).
function(preprocessore_read_news news)
    file(STRINGS ${news} lines)
    set(versions "")
    set(version "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^preprocessore ([0-9][^,]*), ([0-9]+-[0-9]+-[0-9]+)$")
            set(version ${CMAKE_MATCH_1})
            list(APPEND versions ${version})
            set(news_day_${version} ${CMAKE_MATCH_2} PARENT_SCOPE)
            # In the C locale, which reads any date the same way.
            execute_process(COMMAND env LC_ALL=C TZ=UTC date -u -d "${CMAKE_MATCH_2} 12:00:00" +%s
                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            set(news_epoch_${version} ${epoch} PARENT_SCOPE)
            set(entries_${version} "")
        elseif(version AND line MATCHES "^  ")
            list(APPEND entries_${version} "${line}")
        elseif(NOT line STREQUAL "")
            message(FATAL_ERROR "NEWS: a line neither a version's heading nor an entry: ${line}")
        endif()
    endforeach()
    if(NOT versions)
        message(FATAL_ERROR "NEWS names no version")
    endif()
    foreach(version IN LISTS versions)
        set(news_entries_${version} "${entries_${version}}" PARENT_SCOPE)
    endforeach()
    set(news_versions ${versions} PARENT_SCOPE)
endfunction()

# The date of `epoch` in `format`, in the C locale: under another, date
# names days and months in its language, which changelogs must not.
function(preprocessore_format_date epoch format result)
    execute_process(COMMAND env LC_ALL=C date -u -d @${epoch} ${format}
        OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

# A Debian changelog of every version in NEWS, each VERSION`revision`.
function(preprocessore_debian_changelog revision maintainer result)
    set(text "")
    foreach(version IN LISTS news_versions)
        preprocessore_format_date(${news_epoch_${version}} -R date)
        string(APPEND text "preprocessore (${version}${revision}) unstable; urgency=medium\n\n")
        foreach(line IN LISTS news_entries_${version})
            string(APPEND text "${line}\n")
        endforeach()
        string(APPEND text "\n -- ${maintainer}  ${date}\n\n")
    endforeach()
    string(STRIP "${text}" text)
    set(${result} "${text}\n" PARENT_SCOPE)
endfunction()

# The same in RPM's form: "* DATE NAME - VERSION-1", then a "- " line for
# each entry.
function(preprocessore_rpm_changelog maintainer result)
    set(text "")
    foreach(version IN LISTS news_versions)
        preprocessore_format_date(${news_epoch_${version}} "+%a %b %d %Y" date)
        string(APPEND text "* ${date} ${maintainer} - ${version}-1\n")
        set(entry "")
        foreach(line IN LISTS news_entries_${version})
            if(line MATCHES "^  [*] (.*)")
                if(entry)
                    string(APPEND text "- ${entry}\n")
                endif()
                set(entry "${CMAKE_MATCH_1}")
            else()
                string(STRIP "${line}" line)
                string(APPEND entry " ${line}")
            endif()
        endforeach()
        if(entry)
            string(APPEND text "- ${entry}\n")
        endif()
        string(APPEND text "\n")
    endforeach()
    string(STRIP "${text}" text)
    set(${result} "${text}\n" PARENT_SCOPE)
endfunction()
