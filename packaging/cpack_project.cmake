# Read by CPack before each package is made. Every time stamp in the
# packages is the release's date in the changelog, unless the builder sets
# SOURCE_DATE_EPOCH, as Debian's tools do; rpmbuild and dpkg-deb read it
# from the environment.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_PREPROCESSORE_CHANGELOG_EPOCH})
endif()

# The .deb depends on the C library from the newest symbol version the
# program asks of it, the rule by which libc6's symbols file, and so
# dpkg-shlibdeps, decide: for glibc each symbol version is the release that
# brought it. readelf reads any processor's programs.
if(CPACK_GENERATOR STREQUAL "DEB")
    # In the C locale: readelf translates its labels.
    execute_process(COMMAND env LC_ALL=C readelf --version-info --wide ${CPACK_PREPROCESSORE_PROGRAM}
        OUTPUT_VARIABLE versions COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" versions "${versions}")
    set(newest 0)
    foreach(version IN LISTS versions)
        string(REPLACE "Name: GLIBC_" "" version "${version}")
        if(version VERSION_GREATER newest)
            set(newest ${version})
        endif()
    endforeach()
    if(newest VERSION_EQUAL 0)
        message(FATAL_ERROR "${CPACK_PREPROCESSORE_PROGRAM} asks no version of the C library")
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
endif()

# The tarball holds the static program in the dynamic one's place, with
# everything else of the install.
if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENTS_ALL Unspecified portable)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
