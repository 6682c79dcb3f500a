# Run by CPack on the packages it made: rewrites the Debian package and the
# tarball so that a rebuild of one commit gives the same bytes anywhere.
# CPack's own archives follow the file system in their order, their owners
# and Installed-Size, and stamp the time of the build.
set(epoch $ENV{SOURCE_DATE_EPOCH})

# Debian's own tool builds the package again: entries sorted, owned by root,
# time stamps clamped to the epoch, fixed modes in the ar container.
# Installed-Size counts each file's KiB and one for every other entry, as
# dpkg-gencontrol does, rather than the build file system's directory sizes.
function(repack_deb package)
    set(tree ${package}.tree)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${tree} ${tree}/*)
    # The package's root directory is one of dpkg-gencontrol's entries too.
    set(kib 1)
    foreach(entry IN LISTS entries)
        if(entry MATCHES "^DEBIAN")
            continue()
        endif()
        if(IS_DIRECTORY ${tree}/${entry} OR IS_SYMLINK ${tree}/${entry})
            math(EXPR kib "${kib} + 1")
        else()
            file(SIZE ${tree}/${entry} bytes)
            math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
        endif()
    endforeach()
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "Installed-Size: [0-9]+" "Installed-Size: ${kib}" control "${control}")
    # A program serves every architecture's packages alike.
    string(REGEX REPLACE "(Architecture: [^\n]+\n)" "\\1Multi-Arch: foreign\n" control "${control}")
    file(WRITE ${tree}/DEBIAN/control "${control}")
    execute_process(COMMAND chmod -R u=rwX,go=rX ${tree} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND find ${tree} -exec touch -h -d @${epoch} {} + COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endfunction()

# Sorted by name, owned by 0:0, every time stamp the epoch, and gzip without
# the file's name or time.
function(repack_tarball tarball)
    set(tree ${tarball}.tree)
    file(REMOVE_RECURSE ${tree})
    file(MAKE_DIRECTORY ${tree})
    execute_process(COMMAND tar -xzf ${tarball} -C ${tree} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND chmod -R u=rwX,go=rX ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB top RELATIVE ${tree} ${tree}/*)
    execute_process(
        COMMAND tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@${epoch} --format=gnu
                    -C ${tree} -cf - ${top}
        COMMAND gzip -9n
        OUTPUT_FILE ${tarball}
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.deb$")
        repack_deb(${package})
    elseif(package MATCHES "\\.tar\\.gz$")
        repack_tarball(${package})
    endif()
endforeach()

# The checksums beside the packages, in sha256sum's format, in a file named
# for the processor so that several processors' can sit in one folder;
# written anew after each package so that it ends up naming every one: those
# already copied out to the package directory, and this one, still in
# CPack's own.
file(GLOB made ${CPACK_PACKAGE_DIRECTORY}/*.deb ${CPACK_PACKAGE_DIRECTORY}/*.rpm ${CPACK_PACKAGE_DIRECTORY}/*.tar.gz)
set(names "")
foreach(package IN LISTS made CPACK_PACKAGE_FILES)
    get_filename_component(name ${package} NAME)
    list(APPEND names ${name})
    set(path_of_${name} ${package})
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(sums "")
foreach(name IN LISTS names)
    file(SHA256 ${path_of_${name}} hash)
    string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PREPROCESSORE_CHECKSUMS} "${sums}")
