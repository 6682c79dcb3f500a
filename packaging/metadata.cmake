# What the packages say of the program, stated once for every packaging:
# CPack's Debian package and RPM (packaging/CMakeLists.txt), RPM's build
# file (rpm-build.in) and the Debian control file (debian.cmake).
set(PREPROCESSORE_LICENSE MIT)
set(PREPROCESSORE_DEBIAN_SECTION text)
set(PREPROCESSORE_RPM_GROUP "Applications/Text")
# Debian's synopses start in lower case, RPM's summaries with a capital.
set(PREPROCESSORE_SYNOPSIS "uppercase filter for ASCII text")
set(PREPROCESSORE_SUMMARY "Uppercase filter for ASCII text")
# Lines within 80 columns, as Debian asks.
set(PREPROCESSORE_DESCRIPTION_LINES
    "preprocessore copies standard input to standard output with every ASCII"
    "lowercase letter (a to z) turned into uppercase. Every other byte, NUL and"
    "bytes from 0x80 up included, passes unchanged, whatever the locale."
    "It is the opening pass of a schema preprocessor: it runs in constant"
    "memory, converts with the widest vector unit the processor has, or a"
    "machine word at a time where it has none, and reports read and write"
    "failures on standard error and in its exit status.")
string(JOIN "\n" PREPROCESSORE_DESCRIPTION ${PREPROCESSORE_DESCRIPTION_LINES})
# What building and testing take, by Debian's names; rpm-build.in names
# RPM's.
# A C++ compiler comes with build-essential.
set(PREPROCESSORE_BUILD_DEPENDS "cmake (>= 3.25)" ninja-build "libgtest-dev <!nocheck>"
    "libgmock-dev <!nocheck>" "strace <!nocheck>" "groff-base <!nocheck>" "man-db <!nocheck>")
# Placeholders, which a build sets with -DPREPROCESSORE_MAINTAINER and
# -DPREPROCESSORE_HOMEPAGE.
set(PREPROCESSORE_DEFAULT_MAINTAINER "preprocessore authors <preprocessore@example.org>")
set(PREPROCESSORE_DEFAULT_HOMEPAGE "https://preprocessore.example.org/")
