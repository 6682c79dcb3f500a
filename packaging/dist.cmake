# The release tarball, run by the dist target: the commit checked out, as
# git archive gives it, with RPM's build file beside it, compressed without a
# name or time, and its checksum. The same bytes from any clone of the
# commit, whatever the umask, time zone or language.
#
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=... -DRPM_BUILD_FILE=... -P dist.cmake
set(name preprocessore-${VERSION})
set(tarball ${OUTPUT_DIR}/${name}.tar.gz)
# What git archive leaves out is marked export-ignore in .gitattributes.
execute_process(
    COMMAND env LC_ALL=C git -C ${SOURCE_DIR} -c tar.umask=0022 -c core.autocrlf=false archive --format=tar
            --prefix=${name}/ --add-file=${RPM_BUILD_FILE} HEAD
    COMMAND gzip -9n
    OUTPUT_FILE ${tarball}
    COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${tarball} hash)
file(WRITE ${tarball}.sha256 "${hash}  ${name}.tar.gz\n")
message(STATUS "Release tarball: ${tarball}")
