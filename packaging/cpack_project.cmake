# Read by CPack before each package is made. Every time stamp in the
# packages is the release's date in the changelog, unless the builder sets
# SOURCE_DATE_EPOCH, as Debian's tools do; rpmbuild and dpkg-deb read it
# from the environment.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_PREPROCESSORE_CHANGELOG_EPOCH})
endif()
